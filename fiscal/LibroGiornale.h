#pragma once
// The journal book: every registration of a date range (which may begin or
// end in the middle of a day, by registration number), in date and number
// order, numbered with the book's progressive numbers, its rows as debit
// and credit lines, laid out in pages of a fixed number of rows. The
// history of its definitive prints is StoricoLibroGiornale.h.

#include "platform/core/Importo.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }
namespace db {
class Database;
}
namespace report {
class Engine;
}
namespace stampa {
class TStQXVStampa2;
}

namespace fiscal {

struct TDatiMovimentoGiornale {
    QString Conto;
    QString DescrizioneConto;
    platform::Importo Dare;
    platform::Importo Avere;
    QString DescrizioneSupplementare;
};

struct TDatiRegistrazioneGiornale {
    qint64 CodiceInterno = 0; // the journal entry (PNOTA.CODICEINTERNO)
    int Numero = 0; // progressive number in the book
    QDate DataRegistrazione;
    QString CodiceCausale;
    QString DescrizioneCausale;
    QString NDocumento;
    QString DataDocumento; // dd/MM/yyyy
    QString DescrizioneSupplementare;
    std::vector<TDatiMovimentoGiornale> Movimenti;
};

struct TDatiStampaGiornale {
    std::vector<TDatiRegistrazioneGiornale> Registrazioni;
};

void ResetDatiStampa(TDatiStampaGiornale &dati);

// The range and options of a journal book print.
struct SelezioneGiornale {
    QDate DataIniziale;
    std::optional<int> NumeroIniziale; // registration number within the start day
    QDate DataFinale;
    std::optional<int> NumeroFinale;
    bool EscludiFatture = false;  // only registrations without protocol number
    int PrimoNumero = 1;          // the book's number of the first registration
};

// Reads the range in one statement (registrations with their rows) in a
// read-only transaction of its own; `progresso` (may be empty) gets 0, then
// the registrations started over those counted in the range x 100, rounded,
// each time that figure changes.
void ComponiDatiStampaGiornale(db::Database &archivio, const SelezioneGiornale &selezione, TDatiStampaGiornale &dati,
                               const std::function<void(int)> &progresso = {});

struct OpzioniLayoutGiornale {
    int PrimaPagina = 1;
    int RighePerPagina = 52;
    bool DescrizioneTestata = false;   // "Descrizione suppl. Testata"
    bool DescrizioneMovimenti = false; // "Descrizione suppl. Movimenti"
};

// The rows a registration takes in the book.
int RigheRegistrazione(const TDatiRegistrazioneGiornale &r, const OpzioniLayoutGiornale &o);

// The header field (NPagina) and the row fields, after the driver's link
// field; the datasets are created.
void DefinisciCampiLibroGiornale(stampa::TStQXVStampa2 &job);
// Lays the data out: a header record per page, numbered from the first
// page; a registration that does not fit in the rows left starts a page (a
// registration longer than a page starts on the current one when 4 rows are
// left, and goes on on the next, the last row before the break marked
// FineBlocco). Returns the last page.
int ImpaginaLibroGiornale(stampa::TStQXVStampa2 &job, const TDatiStampaGiornale &dati, const OpzioniLayoutGiornale &o);

struct OpzioniStampaGiornale {
    OpzioniLayoutGiornale Layout;
    int Anno = 0;
    QString DataIniziale, DataFinale, DataStampa; // as typed
    bool NumeraPagine = false;
    bool AggiungiAnno = false;
    double TotaleIniziale = 0;
};

// The print job (template Report/StLibGio.LST under the session's bin
// folder) with its constants, fields and pages; `ultimaPagina` gets the last.
std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaGiornale(ledger::TDataModuleQuadrel *dm, report::Engine *motore,
                                                             const TDatiStampaGiornale &dati,
                                                             const OpzioniStampaGiornale &opzioni, int &ultimaPagina);

} // namespace fiscal
