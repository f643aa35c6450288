#pragma once
// The parties' writer of customers and suppliers for the other areas: each
// operation runs in a transaction of its own (no wait on a row another user
// holds) and throws db::Error with nothing of it written.

#include "framework/forms/TableSql.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace db {
class Database;
class Transaction;
} // namespace db

namespace parties {

class ScritturaSoggetti {
public:
    explicit ScritturaSoggetti(db::Database &archivio) : m_db(archivio) {}

    // A new customer (`clienti`) or supplier `codice`, created today, with
    // `valori` in `colonne` (column names of the caller's own, never data).
    void NuovoSoggetto(bool clienti, const QString &codice, const QStringList &colonne, const QVariantList &valori);

    // A pasted customer (`clienti`) or supplier `codice` with `valori` in
    // `colonne`, as the copied record had them: no creation date.
    void IncollaSoggetto(bool clienti, const QString &codice, const QStringList &colonne,
                         const QVariantList &valori);
    // The statement IncollaSoggetto runs (its placeholders: the code, then
    // the values), for the record of a paste the database refuses.
    static QString TestoIncolla(bool clienti, const QStringList &colonne);

    // The supplier's withholding-tax data: `valori` in `colonne` (column
    // names of the caller's own, never data; the others keep what the row
    // holds), the row made when it has none. With `segna` the supplier is
    // marked subject to withholding tax in the same transaction: data and
    // mark are kept together or not at all. A supplier that is gone is an
    // error, and nothing is written.
    void DatiRitenuta(const QString &fornitore, const QStringList &colonne, const QVariantList &valori,
                      bool segna = false);

    // Deletes the customer (`clienti`) or supplier `codice` in `tr`, the
    // caller's transaction that holds the row's lock; a supplier's
    // withholding data go with it. A record already gone throws db::Error
    // with `seMancante`.
    static void EliminaSoggetto(db::Transaction &tr, bool clienti, const QString &codice, const QString &seMancante);

    // A new customer `codice` on the account `conto` (empty: none) with the
    // supplier's name, address and VAT number: domestic, out of the VAT
    // list, created today. A supplier that is gone is an error.
    void ClienteDaFornitore(const QString &codice, const QString &conto, const QString &fornitore);

    // Writes `cliente` into the supplier's column `campo`, the one that
    // names its customer (a FORNITO column the caller has checked against
    // the catalogue). A supplier that is gone is an error.
    void CollegaCliente(const QString &fornitore, const QString &campo, const QString &cliente);

    // The bank `banca` (code, description; empty: none) copied to the
    // customer (`clienti`) or supplier `codice`, in `tr`, the caller's
    // transaction. The answer is the rows written: 0 when no record has the
    // code.
    static qint64 AgganciaBanca(db::Transaction &tr, bool clienti, const QString &codice, const QString &banca,
                                const QString &descrizione);
    // The statement AgganciaBanca runs (its placeholders: the bank's code
    // and description, the party's code), for the record of a failure.
    static QString TestoBanca(bool clienti);

    // --- the customers' and suppliers' window rows --------------------------------
    // The rows the customer (`clienti`) and supplier window keeps, in the
    // caller's transaction (the one that holds the record's lock), each
    // answering the rows it hit: a new record's placeholder (its code,
    // creation date and user), the store of the window's fields on the
    // record `codice` (every column its pages show), and the record's row
    // alone, as the window removes the placeholder of a new record given up
    // (a record's delete is EliminaSoggetto). The columns of `valori` are
    // the window's code constants, never data; every value is bound.
    static qint64 InserisciRigaSoggetto(db::Transaction &tr, bool clienti, const std::vector<TAssegnazione> &valori);
    static qint64 ScriviSoggetto(db::Transaction &tr, bool clienti, const std::vector<TAssegnazione> &valori,
                                 const QString &codice);
    static qint64 EliminaRigaSoggetto(db::Transaction &tr, bool clienti, const QString &codice);

private:
    db::Database &m_db;
};

} // namespace parties
