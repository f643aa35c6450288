#pragma once
// Posting of paid (or issued) instalments and of single collections and
// payments: the payment reason (CAUPAGC / CAUPAGF) read and checked, and a
// single collection or payment written with the mark of its instalment.
//
// An entry and the marks of its instalments are one transaction of their
// own (ledger::ScritturaRegistrazioni): a failure keeps neither, and a run
// keeps nothing of itself. The mark of the live instalment is written in
// the entries' transaction and re-checks that the instalment is still
// unposted, so that two users never post one instalment twice; in an
// editing session the session's rows are written into the live table then
// too (all of the run's by one statement before the commit), so that
// closing the session without saving never loses the marks of entries that
// exist.

#include "ledger/TCausale.h"
#include "ledger/TRegistrazione.h"
#include "platform/core/Importo.h"
#include "schedule/SessioniScadenze.h"

#include <QDate>
#include <QString>

#include <functional>

namespace ledger { class TDataModuleQuadrel; }
namespace schedule { class TDataModuleScadPagF; }

namespace db {
class Database;
class Transaction;
}

namespace schedule {

// A payment reason ready to post with.
struct CausalePagamento {
    QString testo;             // the ID as typed
    ledger::TCausale causale;          // its accounting reason
    QString conto1, segno1;    // the first two template rows with an account
    QString conto2, segno2;
    bool spese = false;        // additional expenses
    QString segnoSpese, contoSpese;
    platform::Importo importoSpese;
    bool ripDataNum = false, ripDataNumDesc = false;
};

// Reads the payment reason `testo` of the kind (ScadenzeClienti: CAUPAGC,
// ScadenzeFornitori: CAUPAGF) and its accounting reason in `tr`, with their
// checks in order; the refusal to show, empty when usable. `secondoConto`,
// when given, is asked for the second account when the accounting reason
// has only one (after the accounts' checks, before the expenses'): it fills
// conto2/segno2 or returns its refusal. With two template accounts the
// first (conto1) is the bank's, whatever their order in the template: the
// one on the side opposite the party's (the reason's DACLIFOR, or credited
// customers and debited suppliers when it has none).
QString LeggiCausalePagamento(ledger::TDataModuleQuadrel &dm, db::Transaction &tr, uint8_t tipo, const QString &testo,
                              CausalePagamento &c,
                              const std::function<QString(CausalePagamento &)> &secondoConto = {});

// A credit note's instalment is money that leaves the bank for the party:
// the bank's and the party's rows take the sides opposite the reason's (a
// commission or expense keeps its own, a cost either way).
void RimborsoNotaCredito(CausalePagamento &c);

// The amounts of an instalment posted on its own entry. The party's row
// (row 2) is credited (or debited) with the instalment; row 1, the bank,
// with what reached it: the instalment plus expenses charged to the party
// (on the other side of row 1), less a commission the bank kept (on its
// side); the expenses' row carries their cost.
platform::Importo ImportoConto1(const CausalePagamento &c, const platform::Importo &rata);
// The refusal of an instalment whose bank row would not be positive (a
// commission as large as the instalment); empty when it may be posted.
QString RifiutoSpese(const CausalePagamento &c, const platform::Importo &rata);

// Title and description of the payment reason `id` of the kind
// (ScadenzeClienti: CAUPAGC, ScadenzeFornitori: CAUPAGF), read in a read-committed transaction of its own; false when
// there is no such reason. The reason edits of the posting windows show them.
bool DecodificaCausalePagamento(db::Database &a, uint8_t tipo, qlonglong id, QString &titolo,
                                QString &descrizione);

// "FT N° <number> <note>" or "FT N° <number> del <date>".
QString DescrizioneFattura(const QString &numero, const QDate &data, const QString &note);

// A collection or payment straight on a live instalment (SCADCLI or
// SCADFOR, by `modo`): the entry and the instalment's posted mark (and,
// with `paga`, its paid mark) in one transaction, the mark refused when
// the instalment is posted, unpaid or grouped under a head meanwhile. Throws db::Error, nothing
// kept; the entry's key comes back in it. `attesaSecondi` bounds the wait
// for another user's write on the instalment.
void ScriviIncasso(ledger::TDataModuleQuadrel &dm, const ModoScadenze &modo, ledger::TRegistrazione &registrazione, qint64 chiave,
                   bool paga, int attesaSecondi = 30);

} // namespace schedule
