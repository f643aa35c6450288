/*
 * Shows the description that belongs to typed codes: cambiato blanks it and starts the timer,
 * whose timeout runs decodificaOra, which passes the trimmed codes to the lookup in the
 * constructor's order.
 */
#include "framework/forms/TDecodificatore.h"

#include "platform/ui/Interaction.h"

#include <QLabel>
#include <QLineEdit>

#include <utility>

TDecodificatore::TDecodificatore(QObject *parent, const QList<QLineEdit *> &codici, QWidget *testo, Cerca cerca)
    : QObject(parent), m_testo(testo), m_cerca(std::move(cerca))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(200);
    for (QLineEdit *e : codici) {
        m_codici << e;
        connect(e, &QLineEdit::textChanged, this, &TDecodificatore::cambiato);
    }
    connect(&m_timer, &QTimer::timeout, this, &TDecodificatore::decodificaOra);
}

void TDecodificatore::setTesto(const QString &t)
{
    if (auto *l = qobject_cast<QLabel *>(m_testo.data()))
        l->setText(t);
    else if (auto *e = qobject_cast<QLineEdit *>(m_testo.data()))
        e->setText(t);
}

void TDecodificatore::cambiato()
{
    m_timer.stop();
    setTesto(QString());
    // Painted at once, because setText alone waits for the event loop and the old description
    // would linger.
    if (m_testo)
        m_testo->repaint();
    m_timer.start();
}

void TDecodificatore::decodificaOra()
{
    // A direct call can come during the wait; stopping the timer avoids a second, identical
    // lookup.
    m_timer.stop();
    QStringList codici;
    for (const auto &e : m_codici) {
        // One blank or destroyed control is enough to skip the lookup.
        if (!e || e->text().trimmed().isEmpty())
            return;
        codici << e->text().trimmed();
    }
    ui::guard([&] {
        QString t;
        if (m_cerca && m_cerca(codici, t))
            setTesto(t);
    });
}
