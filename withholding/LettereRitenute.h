#pragma once
// The yearly letters to the payees of withholding tax: the data and the
// print data of the three letters, without a screen.
//
// - The withholding letters (list project Report/StRitAcc.LST): for a period
//   of payment dates, one letter per supplier with one line per instalment
//   of his invoices in FATTRA; the preview may get lines by hand.
// - The agents' letters (label project Report/StRappres.LBL): for a year of
//   payment dates, one letter per supplier with the taxable amount and the
//   withholding of the year.
// - The ENASARCO letters (label project Report/StEnasarco.LBL): for a year
//   of ENASARCO due dates, one letter per agent whose reason has ENASARCO,
//   with the year's ENASARCO amount and the reason's rate.
//
// Every value reaches SQL bound; amounts are exact. The lists and the
// look-ups read what is committed when they run (the connection's kept
// read-committed transaction), not the session's snapshot.

#include "platform/core/Importo.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class TTabXForm;
namespace db {
class Database;
class Transaction;
} // namespace db
namespace report {
class Engine;
}
namespace stampa {
class TStQXVStampa2;
}

namespace withholding::lettere {

using platform::Importo;

// --- withholding letters ----------------------------------------------------------

// The period and the options of the suppliers' list and of the preview.
struct FiltroLettere {
    QDate Inizio, Fine;          // null when the edit holds no date
    bool AncheSenzaPagamento = false; // "Mostra riferimenti fatture con ritenuta"
    bool PerRagioneSociale = false;   // "Ordinamento": "Rag.Soc." (else "Codice")
};

struct FornitoreLettera {
    QString Codice;
    QString RagSoc;
};

// One line of the preview: an instalment of an invoice, or a line typed by
// hand (whose fields not typed stay empty).
struct RigaAnteprimaRitenuta {
    QString Fornitore;
    QDate DataPagamento, DataFattura; // null: empty
    QString NumeroFattura;
    std::optional<Importo> Compensi, Rimborsi, Iva, TotaleFattura, AltreSommeNonSogg, PercDaAssARitenuta,
        ImponibileIrpef, PercRitenuta, ImportoRitenuta, CompensoNetto, ImportoDaPagare;
    QDate DataScadenzaVers;
    QString Tributo;
    QString EstremiVers;
};

// The suppliers with rows paid in the period (and, with the option, rows
// not paid yet), in the chosen order; none unless both dates are set.
std::vector<FornitoreLettera> CaricaFornitori(db::Database &db, const FiltroLettere &f);

// The preview's lines of the selected suppliers, in the chosen order: one
// per FATTRA row, two instalments of one invoice paid on one day
// included. `progresso` gets each line's percentage of the lines found.
// Read in a short transaction of its own.
std::vector<RigaAnteprimaRitenuta> GeneraAnteprima(db::Database &db, const FiltroLettere &f,
                                                   const std::set<QString> &selezionati,
                                                   const std::function<void(int)> &progresso = {});

// What the dialog of a line typed by hand holds.
struct TestiRigaManuale {
    QString Fornitore, DataPagamento, DataFattura, NumeroFattura;
    QString Onorari, Rimborsi, Iva, TotaleFattura, ImponibileIrpef, PercRitenuta, ImportoRitenuta, TotalePagato;
    QString Tributo, EstremiVers;
};
// The first failed check's warning, or an empty text.
QString ControllaRigaManuale(const TestiRigaManuale &t);
// The line (amounts that do not convert count as 0).
RigaAnteprimaRitenuta RigaManuale(const TestiRigaManuale &t);

// The due date of the payment to the tax office moved off the weekend:
// Saturday to Monday (+2), Sunday to Monday (+1); a null date stays null.
QDate DataUtileScadenza(const QDate &scadenza);

// A supplier's data in the letter's header.
struct DatiFornitore {
    QString RagSoc, Indirizzo, Cap, Citta, Provincia, CodiceFiscale, PartitaIva;
    QDate DataDiNascita;
    QString IndirizzoDomFisc, CapDomFisc, CittaDomFisc, CittaDiNascita, ProvinciaDomFisc, ProvinciaDiNascita;
};
// A supplier's data by code; an empty record when the code is unknown.
using LettoreFornitore = std::function<DatiFornitore(const QString &codice)>;
// The reader over FORNITO and FORNRA (one prepared statement, reused).
LettoreFornitore LettoreFornitoriArchivio(db::Database &db);

// Header and row fields of the withholding letters, the datasets created.
void DefinisciCampiLettere(stampa::TStQXVStampa2 &job);
// One header per run of lines of one supplier, one row per line.
void CaricaLettere(stampa::TStQXVStampa2 &job, const std::vector<RigaAnteprimaRitenuta> &righe,
                   const LettoreFornitore &fornitore);
// The whole job: template, title, constants "Anno" (the year of the start
// of the period, empty without one), "TipoReport" ("1" or "2") and the
// company block, fields and data.
std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaLettere(TTabXForm &sessione, report::Engine *motore,
                                                            const std::vector<RigaAnteprimaRitenuta> &righe,
                                                            const QDate &inizio, int tipoReport);

// --- year of the agents' and ENASARCO letters ------------------------------------

// The year typed: the warning when it is empty or not a number, else empty
// and `anno` set.
QString ControllaAnno(const QString &testo, int &anno);

// --- agents' letters --------------------------------------------------------------

struct RigaRappresentante {
    QString Fornitore, RagSoc, CodiceTributo;
    std::optional<qint32> CausaleRitenuta; // empty for a line typed by hand
    Importo Imponibile, Ritenuta;
};

// The year's taxable amount and withholding per supplier (rows paid in the
// year), by supplier code. Read in a short transaction of its own.
std::vector<RigaRappresentante> GeneraRappresentanti(db::Database &db, int anno);

// What the dialog of an agents' line typed by hand holds.
struct TestiRappresentante {
    QString Fornitore, Imponibile, Ritenuta, Tributo;
};
// "E' necessario impostare un fornitore" without a supplier, else empty.
QString ControllaRappresentante(const TestiRappresentante &t);
// The line; the name is read through `ragSoc` (empty when unknown).
RigaRappresentante RappresentanteManuale(const TestiRappresentante &t,
                                         const std::function<QString(const QString &)> &ragSoc);
// A supplier's company name, as committed; empty when the code is unknown.
QString RagioneSocialeFornitore(db::Database &db, const QString &codice);

void DefinisciCampiRappresentanti(stampa::TStQXVStampa2 &job);
// One label record per line, in the preview's order.
void CaricaRappresentanti(stampa::TStQXVStampa2 &job, const std::vector<RigaRappresentante> &righe,
                          const LettoreFornitore &fornitore);
// The whole job, "Anno" as typed.
std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaRappresentanti(TTabXForm &sessione, report::Engine *motore,
                                                                   const std::vector<RigaRappresentante> &righe,
                                                                   const QString &anno);

// --- ENASARCO letters -------------------------------------------------------------

struct RigaEnasarco {
    QString Codice, RagSoc;
    Importo ImportoEnasarco;
    std::optional<Importo> PercEnasarco;
};

// The agents' ENASARCO of the year (rows due in the year) with the reason's
// current rate, by code.
std::vector<RigaEnasarco> GeneraEnasarco(db::Database &db, int anno);

// The job of the letters with an amount above 0; null when there is none
// (the window then says "Nessuna lettera con importo maggiore di 0").
std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaEnasarco(TTabXForm &sessione, report::Engine *motore,
                                                             int anno, const QString &annoTesto);

} // namespace withholding::lettere
