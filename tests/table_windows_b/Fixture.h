#pragma once
// A host installation with the demo firm, a session of user 1 and its
// accounting data module; helpers to run SQL on the archive and to read
// what is committed.

#include "platform/core/Formats.h"
#include "tests/support/Attesa.h"
#include "tests/support/DataModuleTest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

namespace twb {


// Types `testo` into a widget key by key, as the keyboard does.
inline void digita(QWidget *w, const QString &testo)
{
    for (const QChar c : testo) {
        const int tasto = c == QLatin1Char('.')   ? int(Qt::Key_Period)
                          : c == QLatin1Char(',') ? int(Qt::Key_Comma)
                                                  : int(c.toUpper().unicode());
        QKeyEvent p(QEvent::KeyPress, tasto, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &p);
        QKeyEvent r(QEvent::KeyRelease, tasto, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &r);
    }
}

class FinestreTest : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        fmt::setEntryFormats(true);
        qt::DataModuleTest::SetUp();
        svuotaGiornale(); // the register checks count the journal's rows
    }
    QString tabx(const QString &nome)
    {
        return scalar("SELECT TESTO FROM TABX WHERE NOME = ?", {nome}).toString();
    }
    bool tabxPresente(const QString &nome)
    {
        return scalar("SELECT COUNT(*) FROM TABX WHERE NOME = ?", {nome}).toInt() > 0;
    }
};

} // namespace twb
