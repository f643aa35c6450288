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

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDataModuleQuadrel;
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

struct EsitoAnteprimaFtEl {
    std::vector<RigaAnteprimaFtEl> Righe;
    QStringList Memo;
    int NonRiconosciuti = 0;
    int GiaPresenti = 0;
    int Anomalie = 0;
    int DaAcquisire = 0;
};

// Reads every file into a preview row: totals against the VAT summary and
// the duplicate check against the journal (same reason, document date and
// number), as of one read transaction of its own; a second copy of a
// document in the same preview is a duplicate too. `progresso` gets 0-100.
EsitoAnteprimaFtEl CaricaAnteprimaFtEl(db::Database &archivio, int causale, const QStringList &files,
                                       const std::function<void(int)> &progresso = {});

// What the import needs and checks before asking: the reason, the generic
// customer, the two VAT codes and the register's stored last protocol.
struct ImpostazioniAcquisizione {
    TCausale Causale;
    QString Cliente;
    QString CodIvaN4;
    QString CodIvaN1;
    int UltimoProtocollo = 0;
};

// The checks of the import in their order (reason and its first three
// template rows, customer, VAT codes and their natures, the register's last
// protocol): the refusal to show, or an empty text when all passed.
QString ControllaAcquisizione(TDataModuleQuadrel *dataModule, const QString &causale, const QString &cliente,
                              const QString &codIvaN4, const QString &codIvaN1, ImpostazioniAcquisizione &imp);

struct EsitoAcquisizione {
    QStringList Memo;
    int Acquisiti = 0;
    bool Interrotta = false;       // a write failed: the import stopped there
    QString Errore;                // the failed write's text
};

// Posts each row without error as one entry in a transaction of its own
// (the duplicate check repeated inside it), stops at the first failed
// write, then raises the register's last protocol to the highest protocol
// written, only where it is lower.
EsitoAcquisizione AcquisisciFtEl(TDataModuleQuadrel *&dataModule, const ImpostazioniAcquisizione &imp,
                                 const std::vector<RigaAnteprimaFtEl> &righe,
                                 const std::function<void(int)> &progresso = {});

} // namespace posting
