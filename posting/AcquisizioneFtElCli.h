#pragma once
// The import of electronic invoices issued to customers, without its
// window: the folder's files, the preview of each document (one row with
// its status) and the posting of the clean rows, each as one journal entry
// on the generic customer with the booking reason.
//
// Every typed code reaches SQL as a bound parameter. What the user must see
// comes back as memo lines and message texts: the window shows them.

#include "ledger/TCausale.h"
#include "platform/core/Importo.h"
#include "platform/core/Interlocutore.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }
namespace db {
class Database;
class Transaction;
}

namespace posting {

// One previewed document.
struct RigaAnteprimaFtEl {
    QDate DataDoc;
    QString NumeroDoc; // cut to 20 characters
    QString PICli;
    QString CFCli;
    QString Cognome;
    QString Nome;
    QString RagSoc;
    platform::Importo TotaleDocumento; // each rounded once to two decimals
    platform::Importo ImportoN1;
    platform::Importo ImportoN4;
    QString Status; // empty, or "ERRORE: ..."
    bool Errore() const { return Status.contains(QLatin1String("ERRORE")); }
};

inline constexpr const char *kDocumentoGiaPresente = "ERRORE: documento già presente";
inline constexpr const char *kTotaleDifferente = "ERRORE: Totale documento differente dal riepilogo IVA";

// The files the preview reads: the plain files of the folder whose name
// ends in ".xml" in either letter case, in name order regardless of case.
QStringList FileFattureElettroniche(const QString &cartella);
// The signed files (".p7m") of the folder, in the same order: the preview
// does not open their envelope, it names them as not read.
QStringList FileFirmatiFtEl(const QString &cartella);

// What the entry of a row would be off by (Dare less Avere): its rows are
// the total in Dare, the N4 amount in Avere and the N1 amount in Avere only
// when above 0. Zero for a row the booking can take.
platform::Importo SquadraturaFtEl(const RigaAnteprimaFtEl &riga);

struct EsitoAnteprimaFtEl {
    std::vector<RigaAnteprimaFtEl> Righe;
    QStringList Memo;
    int NonRiconosciuti = 0;
    int GiaPresenti = 0;
    int Anomalie = 0;
    int DaAcquisire = 0;
    // A database failure that ended the preview, as its message: nothing
    // is to be imported.
    QString Errore;
};

// Reads every file into a preview row, as of one read transaction of its
// own. A row is red, and not booked, when the document is already in the
// journal (same reason, document date and number) or in an earlier row of
// this preview that is to be imported; when the booking cannot take it (not
// an invoice issued to a customer, a missing or invalid document date, a
// missing document number, a currency other than EUR, a VAT summary line
// other than nature N1 or N4 without tax); when the writer's period rules
// refuse its date (the block date, the last closing, the journal book
// printed definitively; the rule's text is its status); when its total
// differs from the VAT summary (a file without a total takes the summary's
// plus the rounding the document declares on its total); when its entry
// would not balance;
// or when its protocol (the document number's leading digits) is already
// used in the reason's VAT register in the year, in the journal or by an
// earlier row of this preview. Files above the exchange system's size limit
// are named and not read; the signed files `firmati` are named as not read.
// `progresso` gets 0-100.
EsitoAnteprimaFtEl CaricaAnteprimaFtEl(db::Database &archivio, int causale, const QStringList &files,
                                       const QStringList &firmati = {},
                                       const std::function<void(int)> &progresso = {});

// What the import needs and checks before asking: the reason, the generic
// customer, the two VAT codes and the register's stored last protocol.
struct ImpostazioniAcquisizione {
    ledger::TCausale Causale;
    QString Cliente;
    QString CodIvaN4;
    QString CodIvaN1;
    int UltimoProtocollo = 0;
};

// The checks of the import in their order (reason and its first three
// template rows, customer, VAT codes and their natures, the register's last
// protocol): the refusal to show, or an empty text when all passed.
QString ControllaAcquisizione(ledger::TDataModuleQuadrel *dataModule, const QString &causale, const QString &cliente,
                              const QString &codIvaN4, const QString &codIvaN1, ImpostazioniAcquisizione &imp);

struct EsitoAcquisizione {
    QStringList Memo;
    int Acquisiti = 0;
    bool Interrotta = false;       // a write failed: the import stopped there
    QString Errore;                // the failed write's text
    // The register's last protocol not raised after the documents written:
    // the error's text (the memo has it too).
    QString RegistroNonAggiornato;
    // Not written: unbalanced, booked or numbered meanwhile, a text too long,
    // or refused by the books' period rules.
    int Rifiutati = 0;
    // The rows refused by the writer (a period rule, a text too long), each
    // with its reason in Status ("ERRORE: ..."), for the window to show.
    std::vector<RigaAnteprimaFtEl> NonAcquisite;
};

// Posts each row without error as one entry in a transaction of its own
// (the duplicate and protocol checks repeated inside it, the register's
// turn held), stops at the first failed write that is a fault, then raises
// the register's last protocol to the highest protocol written, only where
// it is lower. An entry that would not balance, a document booked meanwhile,
// a protocol taken meanwhile, a text too long for its field or an entry the
// books' period rules refuse (block date, last closing, printed journal) is
// that document's refusal: named in the memo, counted, not written, and the
// import goes on with the next row.
EsitoAcquisizione AcquisisciFtEl(ledger::TDataModuleQuadrel &dataModule, const ImpostazioniAcquisizione &imp,
                                 const std::vector<RigaAnteprimaFtEl> &righe,
                                 const std::function<void(int)> &progresso = {});

// The road of the import as its window runs it, over what the user typed:
// each refusal is told through the Interlocutore, then the user is asked;
// nothing comes back (nullopt) when refused or declined. The progress goes
// to the Interlocutore once the work starts.
class AcquisizioneFtElCli {
public:
    explicit AcquisizioneFtElCli(ledger::TDataModuleQuadrel &dataModule) : m_dm(dataModule) {}

    // The preview of the folder's invoices booked on the reason `causale`:
    // refused for a missing or unknown folder, a missing, malformed or
    // unknown reason, a folder without invoices (its signed files named).
    // A database failure while reading the files is the preview's Errore.
    std::optional<EsitoAnteprimaFtEl> Anteprima(const QString &percorso, const QString &causale,
                                                const platform::Interlocutore &io) const;
    // The import of a preview's rows with the settings typed: refused when
    // nothing was previewed or a setting fails its check
    // (ControllaAcquisizione).
    std::optional<EsitoAcquisizione> Acquisisci(const QString &causale, const QString &cliente,
                                                const QString &codIvaN4, const QString &codIvaN1,
                                                const std::vector<RigaAnteprimaFtEl> &righe,
                                                const platform::Interlocutore &io) const;

private:
    ledger::TDataModuleQuadrel &m_dm;
};

} // namespace posting
