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

class QWidget;
class TDataModuleQuadrel;
class TTabXForm;
struct TPartitario;

namespace journal {

// Customer (fornitore false) or supplier (true) master window.
struct FinestraSoggetto {
    // Read-only consultation of one code, shown modally. False when the code
    // does not exist (the caller then says so).
    std::function<bool(QWidget *owner, TDataModuleQuadrel *dm, bool fornitore, const QString &codice)> Consulta;
    // The master window as a picker, opened on `codice` when not empty.
    // True with the chosen code after OK; `esiste` tells whether the code it
    // was opened on exists.
    std::function<bool(QWidget *owner, TDataModuleQuadrel *dm, bool fornitore, const QString &codice,
                       bool &esiste, QString &scelto)>
        Scegli;
};

// One invoice of the list of a supplier's invoices subject to withholding
// still to be paid.
struct FatturaRitenuta {
    QString id;               // FATTRA.ID
    QDate dataFattura;
    QString numeroFattura;
    double importoDaPagare = 0;
    QDate dataPagamento;      // null when not paid
};

struct ListaFattureRitenuta {
    // The supplier's invoices still to pay: `esistono` false when there are
    // none (nothing shown); otherwise the list is shown modally and the
    // result is true with the chosen invoice after OK.
    std::function<bool(QWidget *owner, TDataModuleQuadrel *dm, const QString &fornitore, bool &esistono,
                       FatturaRitenuta &scelta)>
        Scegli;
};

// The single ledger-card print window: the card as computed and its range
// (null dates: open), shown modally.
struct StampaPartitario {
    std::function<void(QWidget *owner, TDataModuleQuadrel *dm, const TPartitario &partitario, const QDate &inizio,
                       const QDate &fine)>
        Stampa;
};

// The instalments of one document, as the journal-entry window asks for
// them: the document, its subject and payment terms, its totals.
struct DocumentoScadenze {
    bool fornitore = false;   // SCADFOR (true) or SCADCLI
    QDate dataDocumento;
    QString numeroDocumento;
    QString lineaDocumento;   // empty: the document has no series
    QString tipoDoc;          // "FT" or "NC"
    QString soggetto;         // customer or supplier code
    qint64 pagamento = 0;     // payment terms code, 0: none
    platform::Importo totaleImposta;
    platform::Importo totaleDocumento;
};

// The instalments editor of the payment schedule.
struct FinestraScadenze {
    // True when the document has stored instalments.
    std::function<bool(TTabXForm *sessione, const DocumentoScadenze &documento)> Presenti;
    // Opens the editor modally on the document. With `genera` the payment
    // terms must exist and have instalments (otherwise nothing is shown and
    // the answer is false) and the editor generates them before it shows;
    // without it the editor shows the stored ones. True when it was shown.
    std::function<bool(QWidget *owner, TTabXForm *sessione, const DocumentoScadenze &documento, bool genera)>
        Apri;
};

// The hooks (empty until a later subsystem registers them).
FinestraSoggetto &finestraSoggetto();
FinestraScadenze &finestraScadenze();
ListaFattureRitenuta &listaFattureRitenuta();
StampaPartitario &stampaPartitario();

// The message of a command whose window is not registered.
QString MsgNonDisponibile();

} // namespace journal
