#pragma once
// A long piece of database work run off the screen's thread: the owner is
// disabled and, after a moment, a notice with "Annulla" shows; "Annulla"
// asks the engine to stop what the connection is running (Firebird's cancel
// operation) and keeps asking until the work returns.

#include "platform/db/Database.h"

#include <QDialog>

#include <atomic>
#include <exception>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace querytool {

class TAttesaQueryForm : public QDialog {
    Q_OBJECT
public:
    TAttesaQueryForm(QWidget *owner, const QString &testo);
    QLabel *LabelMessaggio;
    QPushButton *ButtonAnnulla;
};

struct EsitoAttesa {
    bool annullato = false;        // the user pressed "Annulla"
    std::exception_ptr errore;     // what the work threw (null when it ended)
};

// Runs `lavoro` on a thread of its own and waits for it with the screen
// alive. `interrompi`, when given, is set by "Annulla" too (a read between
// rows stops on it). `avanzamento`, when given, is asked on the screen's
// thread a few times a second for the notice's text (how far the work is).
EsitoAttesa EseguiConAnnulla(QWidget *owner, db::Database &connessione, const QString &testo,
                             const std::function<void()> &lavoro, std::atomic<bool> *interrompi = nullptr,
                             const std::function<QString()> &avanzamento = {});

class RisultatoQuery;

// Every row of the result read again (`RisultatoQuery::scorri`) off the
// screen's thread under the notice: `testo` followed by the percentage read
// when the number of rows is known, else by the rows read so far. False when
// "Annulla" stopped it: `righe` is left empty and nothing is said; an error
// of the read is thrown.
bool LeggiRigheConAnnulla(QWidget *owner, RisultatoQuery &risultato, const QString &testo,
                          std::vector<std::vector<QVariant>> &righe);

// How long the work runs before the notice shows (milliseconds).
extern int RitardoAvvisoAttesa;

} // namespace querytool
