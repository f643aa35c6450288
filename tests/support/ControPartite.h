#pragma once
// The counter-account of one journal row as the ledger card's rule finds it,
// with the two neighbour statements run for that row alone: the reference
// that every quicker way (the card's own search, the counter-account the
// archive keeps with each row) must agree with.

#include "platform/db/Database.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace qt {

struct ControPartita {
    int tipo = 0;        // 0 none, 1 one account, 2 several ("DIVERSI")
    QVariant conto;      // kind 1: the account of the first row found (may be null)
    QString descrizione; // kind 1: its description, "Conto sconosciuto" when null or empty
    // What the card shows: "", the description or "DIVERSI".
    QString testo() const;
};

class ControPartiteDiRiferimento {
public:
    // Reads through `tr` (started by the caller).
    ControPartiteDiRiferimento(db::Database &archivio, db::Transaction &tr);
    ~ControPartiteDiRiferimento();
    // The counter-account of the row (entry key, NRIGA, DAREAVERE) on the
    // card of `conto`.
    ControPartita cerca(const QVariant &registrazione, const QVariant &riga, const QVariant &dareAvere,
                        const QVariant &conto);

private:
    std::unique_ptr<db::Query> m_prima, m_dopo;
};

} // namespace qt
