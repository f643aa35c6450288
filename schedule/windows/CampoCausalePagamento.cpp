/*
 * Keeps a reason code field and its title and description in step, and fills the code from a
 * search. Each edit blanks both texts and restarts a 200 ms single-shot timer, so the lookup runs
 * only once typing pauses.
 */
#include "schedule/windows/CampoCausalePagamento.h"

#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"
#include "schedule/CausaliIncasso.h"

#include <QLineEdit>
#include <QTimer>

namespace schedule {

void DecodificaCausaleDigitata(QWidget *finestra, db::Database &archivio, uint8_t tipo, QLineEdit *edit,
                               QLineEdit *titolo, QLineEdit *descrizione)
{
    auto *timer = new QTimer(finestra);
    timer->setSingleShot(true);
    timer->setInterval(200);
    // The fields are captured as raw pointers and the archive by reference, so they must outlive
    // finestra, whose destruction ends the connection.
    QObject::connect(timer, &QTimer::timeout, finestra, [&archivio, tipo, edit, titolo, descrizione] {
        ui::guard([&] {
            bool ok = false;
            const qlonglong id = edit->text().trimmed().toLongLong(&ok);
            QString t, d;
            if (!ok || !schedule::DecodificaCausalePagamento(archivio, tipo, id, t, d))
                return;
            titolo->setText(t);
            descrizione->setText(d);
        });
    });
    QObject::connect(edit, &QLineEdit::textChanged, finestra, [timer, titolo, descrizione] {
        timer->stop();
        titolo->clear();
        descrizione->clear();
        timer->start();
    });
}

void CercaCausalePagamento(ledger::TDataModuleQuadrel &dm, uint8_t tipo, QLineEdit *edit)
{
    QString id;
    if (tipo == 1)
        dm.RicercaCauPagF(edit->text(), id);
    else
        dm.RicercaCauPagC(edit->text(), id);
    if (!id.isEmpty()) {
        // A code that differs from the field's text fires textChanged, so a chosen reason is
        // decoded through the same timer as a typed one.
        edit->setText(id);
        edit->setFocus();
    }
}

} // namespace schedule
