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
};

// The instalments a posting takes: the members of a group head in the
// session (ordered by instalment number), or the instalment alone.
std::vector<ScadDaContab> ScadenzeDaContabilizzare(db::Database &archivio, qint64 sessione, qint64 chiave,
                                                   bool capogruppo);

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
// bank does not have: posted onto "Effetti s.b.f." by its own entry and not
// transferred (whatever the bank's setting says now), or not posted at all
// at a bank that takes its bills through the transfer; empty when it may go
// on or the instalment is not in the session (ControllaConfigInsoluto then
// says so).
QString RifiutoStatoInsoluto(db::Database &archivio, qint64 sessione, qint64 chiave, bool pagamento);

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
// the bank's row for what reached it, as `ImportoConto1` gives it;
// `descrizione` gives the grouped description of an instalment when
// `stdContabScad` is 1.
struct CausalePagamento;
std::vector<ledger::TRegistrazione> ComponiPagamentiInsoluti(ledger::TDataModuleQuadrel &dm, const CausalePagamento &causale,
                                                     const ConfigInsoluto &cliente,
                                                     const std::vector<ScadDaContab> &scadenze, const QDate &data,
                                                     int stdContabScad,
                                                     const std::function<QString(qint64)> &descrizione);

// One entry per instalment: customer "D" bill + share, CONTO1 "A" (the bill
// alone when the reason has CONTO2, which takes the share).
std::vector<ledger::TRegistrazione> ComponiInsoluti(ledger::TDataModuleQuadrel &dm, const ConfigInsoluto &c,
                                            const std::vector<ScadDaContab> &scadenze);

// Writes the entries (dated `data`) and marks each instalment with its
// entry (the mark `marca`, ContabilizzatoIns or ContabilizzatoPagIns, and
// its entry's key), the group head `capo` (0: none) with the mark and no
// key; in the session and in the live table, refused when a live
// instalment carries the mark already; `progresso` (done, total) after
// each entry with its marks. Throws db::Error, nothing kept. The session
// keeps its lock on its instalments all along: the write meets the other
// sessions' rows only (BlocchiSessioni), never its own.
void ScriviConMarche(ledger::TDataModuleQuadrel &dm, const ModoScadenze &modo, qint64 sessione,
                     std::vector<ledger::TRegistrazione> &registrazioni, const std::vector<ScadDaContab> &scadenze, qint64 capo,
                     MarcaScadenza marca, const std::function<void(int, int)> &progresso = {});

} // namespace schedule
