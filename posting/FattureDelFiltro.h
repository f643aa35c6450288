#pragma once
// The reads of the invoice-posting window over its filter: the series of
// the kind of invoice, how many invoices the filter finds, and the invoices
// themselves in the run's order, read in one read-only transaction that
// lasts while the window analyses them.

#include "posting/FiltroFatture.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

namespace db {
class Database;
class Query;
class Transaction;
} // namespace db

namespace posting {

// The names of the series of sales (FT) or purchase (FCAR) invoices, by
// name, trimmed; read committed.
QStringList LineeFatture(db::Database &archivio, bool acquisti);

// How many invoices the filter finds; read committed.
int ContaFatture(db::Database &archivio, const FiltroFatture &filtro);

// One invoice of the filter.
struct FatturaDelFiltro {
    int ID = 0;
    QString Linea;          // as stored
    QDate DataDocumento;    // null when not set
    QString NDocumento;     // as stored
    bool Registrato = false;
    QString CodiceFornitore; // purchases only, as stored
};

class FattureDelFiltro {
public:
    // Starts the read-only transaction and counts the invoices.
    FattureDelFiltro(db::Database &archivio, const FiltroFatture &filtro);
    ~FattureDelFiltro();
    FattureDelFiltro(const FattureDelFiltro &) = delete;
    FattureDelFiltro &operator=(const FattureDelFiltro &) = delete;

    int Totale() const { return m_totale; }
    // The next invoice; false after the last.
    bool Prossima(FatturaDelFiltro &f);
    // Ends the read once every invoice was seen.
    void Chiudi();

private:
    bool m_acquisti;
    int m_totale = 0;
    bool m_aperta = false;
    std::unique_ptr<db::Transaction> m_tr;
    std::unique_ptr<db::Query> m_q;
};

} // namespace posting
