#pragma once
// The counter-account of one journal row as the ledger card's rule words it,
// worked out in memory from the rows of its entry: the reference that the
// card's own way must agree with. Written apart from the card's code, step
// by step as the rule says it: two neighbour lists (the rows before the row,
// nearest first, and the rows after it), each of at most the two nearest
// rows of the entry on another side than the row and on another account
// than the card's, compared as the archive compares (a missing value is
// distinct from any value, trailing blanks do not count).

#include "platform/db/Database.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace qt {

struct ControPartita {
    int tipo = 0;        // 0 none, 1 one account, 2 several ("DIVERSI")
    QVariant conto;      // kind 1: the account of the first row found (may be null)
    QString descrizione; // kind 1: its description, "Conto sconosciuto" when null or empty
    // What the card shows: "", the description or "DIVERSI".
    QString testo() const;
};

// A row of an entry as the archive holds it.
struct RigaDiRiferimento {
    QVariant nriga, conto, dareAvere, codiceIva;
};

// The rule on the entry's rows (in any order), for the row numbered `nriga`
// on side `dareAvere` of the card of `conto`; the description is left empty.
ControPartita contropartitaDiRiferimento(const std::vector<RigaDiRiferimento> &righe, const QVariant &nriga,
                                         const QVariant &dareAvere, const QVariant &conto);

class ControPartiteDiRiferimento {
public:
    // Reads through `tr` (started by the caller).
    ControPartiteDiRiferimento(db::Database &archivio, db::Transaction &tr);
    ~ControPartiteDiRiferimento();
    // The counter-account of the row (entry key, NRIGA, DAREAVERE) on the
    // card of `conto`, from the entry's rows as `tr` sees them, with the
    // description of the account.
    ControPartita cerca(const QVariant &registrazione, const QVariant &riga, const QVariant &dareAvere,
                        const QVariant &conto);

private:
    std::unique_ptr<db::Query> m_righe, m_descrizione;
};

} // namespace qt
