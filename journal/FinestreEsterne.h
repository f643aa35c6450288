#pragma once
// The windows of later subsystems that the journal-entry window opens.
//
// The journal subsystem sits below customers and suppliers, the payment
// schedule and the withholding archive, so it cannot call their windows
// directly. Each of those subsystems fills the matching hook here when the
// library starts (the composition root, module/WindowTable.cpp,
// calls their registration); a hook left empty makes the command say that
// the function is not available in this installation.
//
// Keep every hook small: it receives the accounting data module (or the
// session) and plain values, shows its window modally, and answers with
// plain values.

#include "platform/core/Importo.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

class QWidget;
namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;
namespace ledger { struct TPartitario; }
// The instalments of one document (schedule/RecordScadenze.h): the windows
// that build one see the schedule's headers.
namespace schedule { struct TDocumentoScadenze; }

namespace journal {

// Customer (fornitore false) or supplier (true) master window.
struct FinestraSoggetto {
    // Read-only consultation of one code, shown modally. False when the code
    // does not exist (the caller then says so).
    std::function<bool(QWidget *owner, ledger::TDataModuleQuadrel *dm, bool fornitore, const QString &codice)> Consulta;
    // The master window as a picker, opened on `codice` when not empty.
    // True with the chosen code after OK; `esiste` tells whether the code it
    // was opened on exists.
    std::function<bool(QWidget *owner, ledger::TDataModuleQuadrel *dm, bool fornitore, const QString &codice,
                       bool &esiste, QString &scelto)>
        Scegli;
};

// One invoice of the list of a supplier's invoices subject to withholding
// still to be paid.
struct FatturaRitenuta {
    QString id;               // FATTRA.ID
    QDate dataFattura;
    QString numeroFattura;
    platform::Importo importoDaPagare; // total less withholding less ENASARCO
    QDate dataPagamento;      // null when not paid
};

struct ListaFattureRitenuta {
    // The supplier's invoices still to pay: `esistono` false when there are
    // none (nothing shown); otherwise the list is shown modally and the
    // result is true with the chosen invoice after OK.
    std::function<bool(QWidget *owner, ledger::TDataModuleQuadrel *dm, const QString &fornitore, bool &esistono,
                       FatturaRitenuta &scelta)>
        Scegli;
};

// The single ledger-card print window: the card as computed and its range
// (null dates: open), shown modally.
struct StampaPartitario {
    std::function<void(QWidget *owner, ledger::TDataModuleQuadrel *dm, const ledger::TPartitario &partitario, const QDate &inizio,
                       const QDate &fine)>
        Stampa;
};

// The instalments editor of the payment schedule.
struct FinestraScadenze {
    // Opens the editor modally on the document. With `genera` the payment
    // terms must exist and have instalments (otherwise nothing is shown and
    // the answer is false) and the editor generates them before it shows;
    // without it the editor shows the stored ones. True when it was shown.
    std::function<bool(QWidget *owner, TTabXForm *sessione, const schedule::TDocumentoScadenze &documento, bool genera)>
        Apri;
};

// One instalment computed from payment terms (schedule::CalcolaRate).
struct RataCalcolata {
    int numero = 0;
    QDate scadenza;
    platform::Importo importo;
};

// The withholding archive of professionals' invoices.
struct ArchivioRitenute {
    // Shows the record FATTRA.ID modally; false when the archive has no such
    // record.
    std::function<bool(QWidget *owner, ledger::TDataModuleQuadrel *dm, const QString &id)> Mostra;
};

// The unpaid-bills flow of the payment schedule.
struct RegistrazioneInsoluti {
    // The prompt: opened on `cliente`; true after OK with the chosen customer
    // and first due date (null when left empty).
    std::function<bool(QWidget *owner, ledger::TDataModuleQuadrel *dm, QString &cliente, QDate &dataInizio)> Chiedi;
    // The schedule browser of customers (not historic) on the saved query
    // `id`, shown modally.
    std::function<void(QWidget *owner, TTabXForm *sessione, const QString &id)> Interroga;
};

// Collections from customers and payments to suppliers.
struct IncassoPagamento {
    // `fornitori` true: supplier payments, false: customer collections;
    // `soggetto`, when not empty, is preset and its open instalments
    // analysed. True after OK with the key of the journal entry written.
    std::function<bool(QWidget *owner, ledger::TDataModuleQuadrel *dm, bool fornitori, const QString &soggetto,
                       QString &chiave)>
        Esegui;
};

// New customer codes: the parties' new-code dialog (the user picks the
// range the next free code comes from). It is a window of the parties' area,
// not a service of its domain, so it stays in the window table.
struct CodiciClienti {
    // The new-code dialog: true with the code confirmed, false when the user
    // cancelled.
    std::function<bool(QWidget *owner, TTabXForm *sessione, QString &codice)> Proponi;
};

// The hooks (empty until a later subsystem registers them).
FinestraSoggetto &finestraSoggetto();
FinestraScadenze &finestraScadenze();
ArchivioRitenute &archivioRitenute();
RegistrazioneInsoluti &registrazioneInsoluti();
IncassoPagamento &incassoPagamento();
ListaFattureRitenuta &listaFattureRitenuta();
StampaPartitario &stampaPartitario();
CodiciClienti &codiciClienti();

// The message of a command whose window is not registered.
QString MsgNonDisponibile();

} // namespace journal
