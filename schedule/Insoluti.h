#pragma once
// Posting of unpaid RiBa bills: the configuration of our bank and of its
// reason checked, the instalments of a group head, the bank's expenses
// split among them, one entry per instalment, written with the marks of the
// instalments (session rows and live table) in one transaction.

#include "ledger/TRegistrazione.h"
#include "platform/core/Importo.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/TScritturaScadenze.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }

namespace db {
class Database;
}

namespace schedule {

// One instalment to post (TScadDaContab).
struct ScadDaContab {
    int numeroRata = 0;
    QDate dataScadenza;
    platform::Importo importoRata;
    QString numeroDocumento;
    QDate dataDocumento;
    QString lineaDocumento, idDocumento;
    qint64 codiceInterno = 0;
    int tipoDoc = 0;
    QString note;
    // The account the bill's own posting put it on when that is not our
    // bank and the bank takes no transfer ("Effetti s.b.f."): its
    // charge-back credits that account for the bill, not the bank's;
    // empty: the bank's (LuoghiEffetti fills it).
    QString contoEffetti;
};

// The instalments a posting takes: the members of a group head in the
// session (ordered by instalment number), or the instalment alone, each
// with where its charge-back finds it (LuoghiEffetti).
std::vector<ScadDaContab> ScadenzeDaContabilizzare(db::Database &archivio, qint64 sessione, qint64 chiave,
                                                   bool capogruppo);

// The refusal of the charge-back (or, with `pagamento`, of the payment) of
// unpaid instalments that make no bill the bank had: a credit note's
// instalment alone, or a group its credit notes bring to nothing or below;
// empty when they make one.
QString RifiutoNoteCredito(const std::vector<ScadDaContab> &scadenze, bool pagamento);

// The bank's expenses over n instalments, to the cent: each share rounded
// to the cent, what is left on the last, so that they add up. n >= 1.
std::vector<platform::Importo> QuoteSpese(const platform::Importo &spese, int n);

struct ConfigInsoluto {
    QString causale, descrizioneCausale;
    platform::Importo spese;
    QString codiceCliente, ragSoc, contoCliente;
    QString conto1, conto2; // conto2 empty: none
};

// The refusal of posting the unpaid bill of the session's instalment
// `chiave` (with `pagamento`, the payment of the unpaid bill) by what the
// session holds of it: not unpaid (not paid after unpaid), posted already,
// without payment terms or, for the unpaid bill, our bank, or a bill the
// bank does not have and cannot be charged back yet: posted by its own entry
// onto an account that is not our bank's ("Effetti s.b.f.") and not
// transferred, at a bank that takes its bills through the transfer
// (whatever its setting was at posting), or onto no single such account;
// or not posted at all at a bank that takes its bills through the
// transfer; or collected by another road, onto an account that is neither
// our bank's nor the bills' transit account (the one the banks' transfer
// reasons, or the invoices' move of their bills, take them from): the cash
// box, or another of our banks (BANCHE), said as such. Where the bills'
// entries decide it, not the reason they were posted on: a bill collected
// onto our bank's account is the bank's. The payment is refused while the
// charge-back the bill awaits is not posted, where the bill's own entry (or
// its transfer) credited the customer already: the payment would credit it
// twice; where the charge-back is refused for good (collected in cash),
// the payment may go on. Empty
// when it may go on or the instalment is not in the session
// (ControllaConfigInsoluto then says so).
QString RifiutoStatoInsoluto(db::Database &archivio, qint64 sessione, qint64 chiave, bool pagamento);

// Where the charge-back of the session's instalment `chiave` finds each of
// `scadenze` (its own, or a group head's members): an instalment whose own
// posting (or its head's) moved it onto an account other than our bank's
// and that was never transferred gets that account (contoEffetti) when it
// is the bills' transit account, which RifiutoStatoInsoluto has accepted
// only when the bank takes no transfer.
void LuoghiEffetti(db::Database &archivio, qint64 sessione, qint64 chiave, std::vector<ScadDaContab> &scadenze);

// The configuration of the instalment `chiave` of the session: payment
// terms, customer and account, our bank and its reason for unpaid bills;
// the refusal to show, empty when it may be posted.
// `soloCliente`: the payment terms and the customer only (the payment of an
// unpaid bill needs no bank).
QString ControllaConfigInsoluto(db::Database &archivio, qint64 sessione, qint64 chiave, ConfigInsoluto &c,
                                bool soloCliente = false);

// The entries of the payment of unpaid bills: one per instalment on the
// payment reason (its two accounts, or its one and the customer's account
// on the other side, and its expenses), the customer's row for the bill and
// the bank's row for what reached it, as `ImportoConto1` gives it; a credit
// note's instalment is a refund, as on the collections (RimborsoNotaCredito);
// the reason's commission is the bill's, once, shared over the invoices'
// instalments (QuoteCommissione), none on a credit note's;
// `descrizione` gives the grouped description of an instalment when
// `stdContabScad` is 1.
struct CausalePagamento;
std::vector<ledger::TRegistrazione> ComponiPagamentiInsoluti(ledger::TDataModuleQuadrel &dm, const CausalePagamento &causale,
                                                     const ConfigInsoluto &cliente,
                                                     const std::vector<ScadDaContab> &scadenze, const QDate &data,
                                                     int stdContabScad,
                                                     const std::function<QString(qint64)> &descrizione);

// The bank's commission on the payment of one bill over the instalments it
// gathers (`importi`: a credit note's as zero), to the cent: in proportion
// to each instalment, the rounding's rest on the largest, so that they add
// up to `spese`; all zero when no instalment is above zero.
std::vector<platform::Importo> QuoteCommissione(const platform::Importo &spese,
                                               const std::vector<platform::Importo> &importi);

// The refusal of a payment reason whose commission the bank would keep out
// of the bill as large as the bill itself (the group's net, its credit
// notes taken off); empty when it may be posted.
QString RifiutoSpesePagamento(const CausalePagamento &causale, const std::vector<ScadDaContab> &scadenze);

// One entry per instalment: customer "D" bill + share, CONTO1 "A" (the bill
// alone when the reason has CONTO2, which takes the share). A bill still on
// "Effetti s.b.f." (contoEffetti) credits that account for the bill and
// CONTO1 (or CONTO2) for the share. A credit note's instalment in a group
// takes the bill's sides reversed, so that the group nets to what the bank
// returned, and no share: the expenses are split over the invoices'.
std::vector<ledger::TRegistrazione> ComponiInsoluti(ledger::TDataModuleQuadrel &dm, const ConfigInsoluto &c,
                                            const std::vector<ScadDaContab> &scadenze);

// Writes the entries (dated `data`) and marks each instalment with its
// entry (the mark `marca`, ContabilizzatoIns or ContabilizzatoPagIns, and
// its entry's key), the group head `capo` (0: none) with the mark and no
// key; in the session and in the live table, refused when a live
// instalment carries the mark already, and a payment of an unpaid bill
// refused (ledger::ErroreRegola) as RifiutoStatoInsoluto refuses it, asked
// in the write's own transaction; `progresso` (done, total) after
// each entry with its marks. Throws db::Error, nothing kept. The session
// keeps its lock on its instalments all along: the write meets the other
// sessions' rows only (BlocchiSessioni), never its own.
void ScriviConMarche(ledger::TDataModuleQuadrel &dm, const ModoScadenze &modo, qint64 sessione,
                     std::vector<ledger::TRegistrazione> &registrazioni, const std::vector<ScadDaContab> &scadenze, qint64 capo,
                     MarcaScadenza marca, const std::function<void(int, int)> &progresso = {});

} // namespace schedule
