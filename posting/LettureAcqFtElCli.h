#pragma once
// What the import window of customers' electronic invoices reads while the
// user fills its settings: the generic customer's name, whether the booking
// reason exists, and the search filter of the VAT codes of a nature. The
// reads run in the transaction the window passes, started when it is not.

#include <QString>

#include <optional>

namespace db {
class Database;
class Transaction;
} // namespace db

namespace posting {

// The customer's company name; empty when the code is unknown.
std::optional<QString> RagioneSocialeCliente(db::Database &archivio, db::Transaction &tr, const QString &codice);

// Whether the accounting reason exists.
bool EsisteCausale(db::Database &archivio, db::Transaction &tr, qint64 codice);

// The search's filter of the VAT codes without rate of `natura`; the nature
// is one of the import's own constants ("N1", "N4"), never typed text.
QString FiltroCodiciIvaSenzaAliquota(const QString &natura);

} // namespace posting
