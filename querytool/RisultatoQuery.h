#pragma once
// The result of a query: the composed statement run on the tool's private
// connection in a read-only transaction of its own, only when the engine
// describes it as one SELECT; its rows read in batches as they are asked
// for, the running sums and integer parts computed as they arrive.

#include "querytool/Composizione.h"

#include "platform/db/Database.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace querytool {

// The parameters of the tool's transaction: those of the grid's, made
// read-only (nothing a query does can change the archive).
db::TransactionParams ParametriLettura(db::TransactionParams base);

// The login of the tool's own connection, one the engine holds to reading
// (SELECT on tables and views, no generator, no routine, no write): the
// installation's read-only login where it names one (QUADREL_QUERY_USER,
// with QUADREL_QUERY_PASSWORD); else, on the embedded engine, the module's
// reading name (session::UtenteLetturaIncorporato), which the archive's
// opening grants SELECT on every relation (`letturaConcessa`: the grant went
// through; false leaves the grid's login). A server without a read-only
// login: the grid's login, and the text check alone.
db::ConnectParams LoginLettura(db::ConnectParams base, bool letturaConcessa = true);
// Whether the engine holds `d`'s login to reading: not the administrator
// nor the archive's owner, and neither the login nor PUBLIC was given
// anything but SELECT (or REFERENCES): no USAGE on a generator, no EXECUTE
// on a routine, no write. Read from the catalogue at each call.
bool LoginLetturaInUso(db::Database &d);
// What the engine refused to the reading login (its text `testoMotore`, a
// "no permission" refusal), said in Italian alone: what the statement asked,
// on which table, view, procedure or generator, and what the user can do.
QString RifiutoSolaLettura(const QString &testoMotore);

class RisultatoQuery {
public:
    RisultatoQuery(db::Database &connessione, const db::TransactionParams &parametri);
    ~RisultatoQuery();
    RisultatoQuery(const RisultatoQuery &) = delete;
    RisultatoQuery &operator=(const RisultatoQuery &) = delete;

    db::Database &connessione() const { return *m_db; }

    // Restarts the transaction (the run sees the latest commits), prepares
    // the statement with `ordine` (ORDER BY lines) after it, refuses it
    // unless the engine says it is one SELECT, binds the values, executes
    // and reads the first `primoBlocco` rows. Throws ErroreComposizione for
    // a refusal, db::Error for the engine's.
    void apri(const Composta &c, const QStringList &ordine = {}, int primoBlocco = 200);
    void chiudi();
    bool aperto() const { return bool(m_q); }

    // The statement text that ran (with "?" for the values).
    QString sql() const { return m_sql; }
    // The same without the ORDER BY lines added after it.
    QString sqlBase() const { return m_sqlBase; }
    const QVariantList &valori() const { return m_valori; }

    // Columns: the statement's, then one per computed column.
    const std::vector<db::FieldInfo> &campi() const { return m_campi; }
    int colonneSql() const { return m_colonneSql; }

    int righeLette() const { return int(m_righe.size()); }
    bool tuttiLetti() const { return m_fine; }
    // Reads up to n more rows; how many it read.
    int leggiAltri(int n);
    void leggiTutti();
    const std::vector<QVariant> &riga(int i) const { return m_righe[size_t(i)]; }

    // The rows of the statement counted by the engine (COUNT(*) over the
    // same statement and values, without its ORDER BY).
    qint64 contaNelMotore();
    // A second, forward-only read of the statement that ran (same text,
    // values and order, in the same transaction), the computed columns
    // worked out afresh: `riga` gets each row in turn and answers false to
    // stop. True when every row was handed over.
    bool scorri(const std::function<bool(const std::vector<QVariant> &)> &riga);
    // The transaction the result reads in (read-only).
    db::Transaction &transazione() const { return *m_tr; }
    // The sum of a column over every row: by the engine for a column of the
    // statement, over the rows read for a computed one. An exact column sums
    // in Importo, a real one in double.
    QVariant sommaColonna(int colonna);

    // Set from another thread to stop a long read between rows (the engine's
    // own work is stopped by db::Database::annullaOperazione).
    std::atomic<bool> interrompi{false};

    // The check every road runs before it sends a statement of the result
    // to the engine, on the catalogue as it stands (ControllaSolaLettura,
    // with the archive's own procedures and functions refused unless the
    // connection works under the login that may only read; then the views
    // and computed columns the statement reads, on any login, since they
    // run with their own rights). Throws ErroreComposizione.
    void controlla(const QString &sql);

private:
    void preparaCalcoli(const Composta &c);
    struct Calcolo {
        CalcoloAggiunto::Tipo tipo;
        int sorgente = -1;
        bool esatto = false;
        platform::Importo totale;
        double totaleReale = 0;
    };
    static void calcola(std::vector<Calcolo> &calcoli, std::vector<QVariant> &riga);
    db::Database *m_db;
    std::unique_ptr<db::Transaction> m_tr;
    std::unique_ptr<db::Query> m_q;
    QString m_sql, m_sqlBase;
    QVariantList m_valori;
    std::vector<db::FieldInfo> m_campi;
    int m_colonneSql = 0;
    std::vector<std::vector<QVariant>> m_righe;
    bool m_fine = true;
    std::vector<Calcolo> m_calcoli;
};

} // namespace querytool
