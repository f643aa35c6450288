#pragma once
// What the balance window and its export dialog share.

#include "fiscal/TBilancio.h"
#include "framework/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>

#include <memory>

namespace fiscal::bilancio {

inline QCheckBox *casella(QWidget *parent, const QString &testo, const char *nome)
{
    auto *c = new QCheckBox(testo, parent);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

// The notice window of a computation, handed to the engine for as long as it
// lives: the engine never keeps a pointer to a freed window, also after an
// error.
class Avviso {
public:
    Avviso(QWidget *padre, TBilancio &b)
        : m_b(b), m_f(std::make_unique<TComunicazioneForm>(padre, QStringLiteral("Calcolo bilancio in corso"), true))
    {
        m_f->show();
        m_b.Avanzamento = [f = m_f.get()](int percento) {
            f->BarraProgresso->setValue(percento);
            QCoreApplication::processEvents();
        };
    }
    ~Avviso() { chiudi(); }
    TComunicazioneForm *operator->() const { return m_f.get(); }
    void chiudi()
    {
        m_b.Avanzamento = {};
        m_f.reset();
    }

private:
    TBilancio &m_b;
    std::unique_ptr<TComunicazioneForm> m_f;
};

} // namespace fiscal::bilancio
