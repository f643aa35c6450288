#pragma once
// The schedule's answers about one document's instalments, as the journal's
// windows ask for them: the document of a journal entry, whether it has
// stored ones, those computed from payment terms, what the instalments
// editor opens on (the subject's bank and account), and the instalments
// that go with a deleted entry.

#include "journal/FinestreEsterne.h"
#include "journal/VoceGiornale.h"
#include "platform/core/Importo.h"
#include "schedule/RecordScadenze.h"

#include <QDate>
#include <QStringList>

#include <optional>
#include <vector>

class TTabXForm;

namespace db {
class Database;
class Transaction;
}

namespace schedule {

// The document of a journal entry: a supplier's (`fornitore`) or a
// customer's, with its payment terms (0: none) and its kind as the journal
// names it ("FT" invoice, "NC" credit note: its instalments are those of
// that kind; empty: not known, the instalments are those of either kind and
// the instalments editor does not offer the choice).
TDocumentoScadenze DocumentoScadenze(bool fornitore, const QDate &dataDocumento, const QString &numeroDocumento,
                                     const QString &lineaDocumento, const QString &soggetto, qint64 pagamento = 0,
                                     const QString &tipoDoc = QString());

// The instalments request of a journal entry as it is stored (its document,
// the subject of its reason's kind, payment terms, document kind and
// totals). `codiciIvaReverse` lists the reverse-charge VAT codes (setting
// CodIVAAcqReverse) whose VAT the totals leave out.
TDocumentoScadenze RichiestaScadenze(const journal::VoceGiornale &voce, const QString &codiciIvaReverse);

// True when the document has stored instalments.
bool ScadenzePresenti(TTabXForm *sessione, const TDocumentoScadenze &documento);

// The instalments of a document of `totale` with `imposta` VAT on the
// terms `pagamento` (no bank, start from the terms' own rule on the
// document date); an error of the computation raises std::runtime_error
// with its text.
std::vector<journal::RataCalcolata> CalcolaRate(TTabXForm *sessione, qint64 pagamento, const QDate &dataDocumento,
                                                const platform::Importo &totale, const platform::Importo &imposta);

// What the instalments editor opens on: the document, its terms and the
// subject's bank (the account number only when the terms ask for one).
// With `genera` the terms must exist and have instalments: false (and
// nothing to open) otherwise.
bool InfoScadenzeDocumento(TTabXForm *sessione, const TDocumentoScadenze &documento, bool genera,
                           TDocumentoScadenze &info);

// The instalments of a document whose entry is being deleted. With a
// transaction (the delete's own) they go in it, unless some have a life of
// their own (issued, paid, posted, ...); without one they are only looked
// at, in a read of their own. The answer names those instalments, one line
// each. Only the subject's own instalments go with its entry.
QStringList EliminaScadenzeDocumento(TTabXForm *sessione, db::Transaction *tr,
                                     const TDocumentoScadenze &documento);
// The instalments of the document `prima` (a journal entry's, as stored
// before its store) when the entry is stored again as `dopo` (none: no
// longer a document with instalments: no register, no party, no
// references), in the store's transaction `tr`. The same document keeps
// them; another (the party corrected, other references) takes them, with
// its party's payer data when the party changed. What stops them (some the
// schedule has worked on, rows the new document has of its own, an entry
// that is no longer a document) is thrown as ledger::ErroreRegola naming
// them, and another user's hold on them as a db::Error in Italian: the
// caller undoes its transaction.
void SeguiRegistrazione(TTabXForm *sessione, db::Transaction &tr, const TDocumentoScadenze &prima,
                        const std::optional<TDocumentoScadenze> &dopo);

// The instalments that would go with the document's entry (those with no
// life of their own), one line each ("Rata 1 del 31/12/2026 di 491,29"),
// read as committed.
QStringList ScadenzeCheVannoConDocumento(TTabXForm *sessione, const TDocumentoScadenze &documento);

// Whether the collection or payment entry `registrazione` paid and posted
// instalments, of customers or of suppliers, or is the posting of unpaid
// bills, of their payment or the transfer of bills to the bank that still
// marks them (what the entry's delete may undo), read in `tr`. The instalments name the entry
// whatever its header holds (one entry for several instalments has no
// subject nor document).
bool IncassoConScadenzeContabilizzate(db::Database &archivio, db::Transaction &tr, qint64 registrazione);

} // namespace schedule
