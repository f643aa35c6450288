/*
 * Builds and runs the queries behind the customer and supplier windows. The flag clienti picks the
 * table through tabellaDi, and the same SQL then serves both kinds. Values are bound as
 * parameters, while table and column names are joined into the text and so must come from code.
 * Single reads open a ReadScope and a query on its transaction; the page lists go through lista,
 * which reuses statements kept by the database. A missing record is told by nullopt or an empty
 * hash, apart from a record whose field is empty.
 */
#include "parties/LettureSoggetti.h"

#include "framework/session/DatabaseOpen.h"
#include "platform/db/Database.h"
#include "platform/db/EngineUpper.h"
#include "platform/db/ReadScope.h"

namespace parties {

namespace {

QString tabellaDi(bool clienti) { return clienti ? QStringLiteral("CLIENTI") : QStringLiteral("FORNITO"); }

// Expects a query with its parameters already bound and reads its first row. Without a row the
// hash stays empty, whereas a found record has an entry for each requested column, even a blank
// one.
QHash<QString, QString> colonneDellaRiga(db::Query &q, const QStringList &colonne)
{
    QHash<QString, QString> valori;
    q.open();
    if (!q.eof())
        for (const QString &c : colonne)
            valori.insert(c, q.asString(c));
    return valori;
}

// The first two columns of every row, in the statement's order.
QList<VoceLista> voci(db::Query &q)
{
    QList<VoceLista> l;
    for (q.open(); !q.eof(); q.next())
        l.push_back({q.value(0).toString(), q.value(1).toString()});
    // The statement is kept and used again by the next window, so its cursor must not stay open.
    q.close();
    return l;
}

// For fixed statements without parameters: nothing is bound before the rows are read.
QList<VoceLista> lista(db::Database &archivio, db::Transaction &tr, const QString &sql)
{
    return voci(archivio.keptStatement(db::Sql::Composta(sql), tr));
}

} // namespace

// --- the window's list -------------------------------------------------------------------

db::Sql LettureSoggetti::TestoElenco(bool clienti, const CriteriSoggetti *criteri, QVariantMap &parametri,
                                    QString &descrizione)
{
    // The condition on CODICE also gives the statement its WHERE, so each criterion can be
    // appended as a further AND line without knowing whether it is the first.
    QStringList righe{"SELECT * FROM " + tabellaDi(clienti) + " WHERE (CODICE IS NOT NULL)"};
    // Without criteria, parametri and descrizione are left as the caller passed them.
    if (criteri)
        descrizione = AggiungiCriteri(*criteri, righe, parametri);
    return db::Sql::Composta(righe.join(QLatin1Char('\n')));
}

// The three lists grow together: each condition appended to righe has its parameter under the same
// name in parametri. The name "rossi" adds a LIKE on UPPER(RAGSOC), binds RIC_RAGSOC to ROSSI and
// returns "UPPER(RAGSOC) LIKE %ROSSI%;". Several criteria narrow the list, as they are joined by
// AND.
QString LettureSoggetti::AggiungiCriteri(const CriteriSoggetti &criteri, QStringList &righe, QVariantMap &parametri)
{
    QString testo;
    if (!criteri.codice.isEmpty()) {
        righe << "AND(CODICE=:RIC_CODICE)";
        // Stored texts have their apostrophes replaced by "´", so the searched value needs the
        // same change to match. The description keeps the apostrophe as typed.
        parametri.insert("RIC_CODICE", session::ApiceAcuto(criteri.codice));
        testo += "CODICE=" + criteri.codice + ";";
    }
    const QPair<QString, QString> simili[] = {
        {criteri.conto, "CONTO"}, {criteri.ragioneSociale, "RAGSOC"}, {criteri.partitaIva, "PI"}};
    for (const auto &[valore, colonna] : simili) {
        if (valore.isEmpty())
            continue;
        // The column side goes through the engine's UPPER, so the typed text is raised by the
        // matching rule before it is bound.
        const QString u = db::engineUpper(valore);
        righe << "AND(UPPER(" + colonna + ") LIKE '%' || :RIC_" + colonna + " || '%')";
        parametri.insert("RIC_" + colonna, session::ApiceAcuto(u));
        testo += "UPPER(" + colonna + ") LIKE %" + u + "%;";
    }
    return testo;
}

// --- one record -----------------------------------------------------------------------------

QHash<QString, QString> LettureSoggetti::Colonne(db::Database &archivio, bool clienti, const QString &codice,
                                                 const QStringList &colonne)
{
    // Declared before the query, so that the query is destroyed first and never outlives the
    // transaction it runs on. The other reads with a ReadScope keep this order too.
    db::ReadScope l(archivio);
    db::Query q(archivio, &l.transaction(),
                db::Sql::Composta("SELECT " + colonne.join(',') + " FROM " + tabellaDi(clienti) + " WHERE CODICE=?"));
    q.bind(0, codice);
    return colonneDellaRiga(q, colonne);
}

// These names are read from one table and meant for the other, so a column added here must exist
// in both CLIENTI and FORNITO.
const QStringList &LettureSoggetti::ColonneDaAltroSoggetto()
{
    static const QStringList colonne{
        "RAGSOC", "DESCRIZIONESINTETICA", "NATURAGIURIDICA", "INDIRIZZO", "CAP", "CITTA", "PROVINCIA", "NAZIONE",
        "CODICEPAESE", "TIPOPAESE", "TELEFONO1", "TELEFONO2", "FAX", "PI", "CF", "PIESTERA", "CODICEPAGAMENTO",
        "CODICEBANCA", "DESCRIZIONEBANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB", "NCONTOCORRENTE", "CIN", "EMAIL",
        "CODICEIBAN"};
    return colonne;
}

const QStringList &LettureSoggetti::DestinazioniDaAltroSoggetto()
{
    // Eight columns for each destination, told apart by the final 1 or 2.
    static const QStringList colonne{"DRAGSOC1",      "DINDIRIZZO1", "DCAP1",       "DCITTA1",      "DPROVINCIA1",
                                     "DNAZIONE1",     "DCODICEPAESE1", "DTIPOPAESE1", "DRAGSOC2",   "DINDIRIZZO2",
                                     "DCAP2",         "DCITTA2",     "DPROVINCIA2", "DNAZIONE2",    "DCODICEPAESE2",
                                     "DTIPOPAESE2"};
    return colonne;
}

QHash<QString, int> LettureSoggetti::LunghezzeTesti(db::Database &archivio, bool clienti)
{
    db::ReadScope l(archivio);
    // Firebird pads the names in its system tables with blanks; without TRIM the keys would not
    // match plain column names. The length counts characters, not bytes, and is NULL for columns
    // that are not text, which the last condition drops.
    db::Query q(archivio, &l.transaction(),
                "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
                "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$CHARACTER_LENGTH IS NOT NULL");
    q.bind(0, tabellaDi(clienti));
    QHash<QString, int> r;
    for (q.open(); !q.eof(); q.next())
        r.insert(q.value(0).toString(), q.value(1).toInt());
    return r;
}

// Runs in the caller's transaction rather than a ReadScope, so the account is seen in the same
// view as the caller's other work on the record.
std::optional<QString> LettureSoggetti::Conto(db::Database &archivio, db::Transaction &tr, bool clienti,
                                              const QString &codice)
{
    db::Query q(archivio, &tr, db::Sql::Composta("SELECT CONTO FROM " + tabellaDi(clienti) + " WHERE CODICE=?"));
    q.bind(0, codice);
    q.open();
    if (q.eof())
        return std::nullopt;
    return q.asString("CONTO");
}

QHash<QString, QString> LettureSoggetti::PerPartitaIvaOCodiceFiscale(db::Database &archivio, bool clienti,
                                                                    const QStringList &colonne,
                                                                    const QString &partitaIva,
                                                                    const QString &codiceFiscale)
{
    // Conditions and values are appended in pairs, so the position of each value is that of its
    // question mark. With both numbers given the text ends in "PI = ? OR CF = ?", and a record
    // matching either one is taken.
    QStringList condizioni;
    QVariantList parametri;
    if (!partitaIva.isEmpty()) {
        condizioni << QStringLiteral("PI = ?");
        parametri << partitaIva;
    }
    if (!codiceFiscale.isEmpty()) {
        condizioni << QStringLiteral("CF = ?");
        parametri << codiceFiscale;
    }
    // With neither number there is nothing to look for, and the statement would end in a bare
    // WHERE.
    if (condizioni.isEmpty())
        return {};
    db::ReadScope l(archivio);
    // No order is given: when several records match, which one comes first is up to the engine.
    db::Query q(archivio, &l.transaction(),
                db::Sql::Composta(QStringLiteral("SELECT FIRST 1 ") + colonne.join(QLatin1Char(',')) + QStringLiteral("\nFROM ") +
                    tabellaDi(clienti) + QStringLiteral(" WHERE ") + condizioni.join(QStringLiteral(" OR "))));
    for (int i = 0; i < parametri.size(); ++i)
        q.bind(i, parametri[i]);
    return colonneDellaRiga(q, colonne);
}

// --- checks ---------------------------------------------------------------------------------------

bool LettureSoggetti::PartitaIvaDiAltri(db::Database &archivio, bool clienti, const QString &codice,
                                        const QString &partitaIva)
{
    // A snapshot transaction that does not wait on locks, so the check cannot hang behind another
    // user's open change.
    db::Transaction t(archivio, db::TransactionParams::concurrencyNoWait());
    t.start();
    db::Query q(archivio, &t, db::Sql::Composta("SELECT COUNT(*) FROM " + tabellaDi(clienti) + "\nWHERE (CODICE<>?)\nAND(PI=?)"));
    // The record's own row is left out, so storing it again with its number unchanged raises no
    // alarm. An empty partitaIva is not turned away here, unlike in PerPartitaIvaOCodiceFiscale.
    q.bind(0, codice);
    q.bind(1, partitaIva);
    return q.scalar().toLongLong() > 0;
}

bool LettureSoggetti::ContoDiAltri(db::Database &archivio, bool clienti, const QString &codice, const QString &conto)
{
    db::ReadScope l(archivio);
    // Both tables are searched because customers and suppliers share the accounts. The record's
    // own code is excluded in its own table alone: for customer 10, supplier 10 is a different
    // party and still counts. The second parameter exists just in that statement, hence the
    // matching test before its bind.
    for (const bool c : {true, false}) {
        db::Query q(archivio, &l.transaction(),
                    db::Sql::Composta("SELECT COUNT(*) FROM " + tabellaDi(c) + "\nWHERE CONTO=?" + (c == clienti ? "\nAND CODICE<>?" : "")));
        q.bind(0, conto);
        if (c == clienti)
            q.bind(1, codice);
        if (q.scalar().toLongLong() > 0)
            return true;
    }
    return false;
}

std::optional<LettureSoggetti::Soggetto> LettureSoggetti::ConPartitaIva(db::Database &archivio, bool clienti,
                                                                        const QString &partitaIva)
{
    db::ReadScope l(archivio);
    db::Query q(archivio, &l.transaction(), db::Sql::Composta("SELECT CODICE,RAGSOC FROM " + tabellaDi(clienti) + " WHERE PI=?"));
    q.bind(0, partitaIva);
    // Takes the first row found; if several records share the number, no order decides between
    // them.
    q.open();
    if (q.eof())
        return std::nullopt;
    return Soggetto{q.asString("CODICE"), q.asString("RAGSOC")};
}

std::optional<QString> LettureSoggetti::PartitaIva(db::Database &archivio, bool clienti, const QString &codice)
{
    db::ReadScope l(archivio);
    db::Query q(archivio, &l.transaction(), db::Sql::Composta("SELECT PI FROM " + tabellaDi(clienti) + " WHERE CODICE=?"));
    q.bind(0, codice);
    q.open();
    if (q.eof())
        return std::nullopt;
    return q.asString("PI");
}

bool LettureSoggetti::Nominato(db::Database &archivio, const QString &tabella, const QString &colonna,
                               const QString &codice)
{
    // Asked before the query is prepared, since a statement naming an unknown table or column
    // would fail with an error instead of finding nothing.
    if (!archivio.tableExists(tabella) || !archivio.columnExists(tabella, colonna))
        return false;
    db::ReadScope l(archivio);
    db::Query q(archivio, &l.transaction(),
                db::Sql::Composta("SELECT\n   COUNT(*) AS TOT\nFROM\n   " + tabella + "\nWHERE\n   " + colonna + "=?"));
    q.bind(0, codice);
    return q.scalar().toLongLong() > 0;
}

bool LettureSoggetti::ClienteConFatture(db::Database &archivio, const QString &codice)
{
    // A record without a code yet cannot be named by an invoice, so the database is not asked.
    if (codice.isEmpty() || !archivio.tableExists(QStringLiteral("FATTURE")))
        return false;
    try {
        db::ReadScope l(archivio);
        // One row is enough for the answer; counting all the customer's invoices would be wasted
        // work.
        db::Query q(archivio, &l.transaction(), "SELECT FIRST 1\n  ID\nFROM\n  FATTURE\nWHERE\n  CODICECLIENTE=?");
        q.bind(0, codice);
        q.open();
        return !q.eof() && !q.value(0).toString().isEmpty();
    } catch (const db::Error &) {
        return false; // invoices without the columns this reads: none to tell
    }
}

// Has three outcomes: nullopt for an unknown code, true for a rate that is NULL or 0, false for a
// rate such as 22. The caller must test for nullopt first, as an unknown code is not the same as
// one that does not exempt.
std::optional<bool> LettureSoggetti::CodiceIvaEsente(db::Database &archivio, const QString &codice)
{
    db::ReadScope l(archivio);
    // The code is cast to text so that whatever was typed can be compared; against a numeric
    // column, letters would raise a conversion error.
    db::Query q(archivio, &l.transaction(),
                u"SELECT ALIQUOTA FROM CODIVA WHERE CAST(CODICE AS VARCHAR(20))=?");
    q.bind(0, codice);
    q.open();
    if (q.eof())
        return std::nullopt;
    // The rate as a whole number: above 0 it does not exempt.
    return q.isNull(QStringLiteral("ALIQUOTA")) || q.asImporto(0).units() <= 0;
}

// --- the pages' lists ---------------------------------------------------------------------------

QList<VoceLista> LettureSoggetti::SpeseIncasso(db::Database &archivio, db::Transaction &tr)
{
    return lista(archivio, tr, QStringLiteral("SELECT CODICE,DESCRIZIONE FROM SPESEIN ORDER BY DESCRIZIONE"));
}

QList<VoceLista> LettureSoggetti::Zone(db::Database &archivio, db::Transaction &tr)
{
    // ZONE is listed by its descriptions, so the codice field of each entry holds DESCRIZIONE and
    // the descrizione field holds DESCRIZIONE1.
    return lista(archivio, tr, QStringLiteral("SELECT DESCRIZIONE,DESCRIZIONE1 FROM ZONE\nORDER BY DESCRIZIONE"));
}

QList<VoceLista> LettureSoggetti::Utenti(db::Database &utenti)
{
    // The users are in a database of their own, so a transaction on the archive would not serve;
    // that database's kept read transaction is used.
    return lista(utenti, utenti.keptReadTransaction(),
                 QStringLiteral("SELECT\n  CODICE,\n  NOMEUTENTE\nFROM\n  UTENTI\nORDER BY\n  CODICE"));
}

// The table name goes into the SQL as it is, so callers pass a fixed name and never typed text.
// The table must have both CODICE and DESCRIZIONE.
QList<VoceLista> LettureSoggetti::Tabella(db::Database &archivio, db::Transaction &tr, const QString &tabella)
{
    return lista(archivio, tr, QStringLiteral("SELECT CODICE,DESCRIZIONE FROM ") + tabella +
                                   QStringLiteral(" ORDER BY DESCRIZIONE"));
}

// Like Zone, fills codice with DESCRIZIONE, because the classification is identified by its text.
QList<VoceLista> LettureSoggetti::Classi(db::Database &archivio, db::Transaction &tr, const QString &tabella)
{
    return lista(archivio, tr, QStringLiteral("SELECT DESCRIZIONE,DESCRIZIONE1 FROM ") + tabella +
                                   QStringLiteral("\nORDER BY DESCRIZIONE"));
}

QList<VoceLista> LettureSoggetti::Agenti(db::Database &archivio, db::Transaction &tr, bool filtro)
{
    // IS DISTINCT FROM also keeps agents whose CLASSIFICAZIONE1 is NULL; a plain <> would give
    // unknown for them and drop them from the list.
    return lista(archivio, tr,
                 filtro ? QStringLiteral("SELECT CODICE,DESCRIZIONE FROM AGENTI\nWHERE CLASSIFICAZIONE1 IS DISTINCT "
                                         "FROM 'AGGIUNTIVO'\nORDER BY DESCRIZIONE")
                        : QStringLiteral("SELECT CODICE,DESCRIZIONE FROM AGENTI\nORDER BY DESCRIZIONE"));
}

// The flag changes which mark is looked for, AGGIUNTIVO or B2B, so the list is filtered in both
// cases. Agents without a classification appear in neither.
QList<VoceLista> LettureSoggetti::AgentiB2B(db::Database &archivio, db::Transaction &tr, bool filtro)
{
    return lista(archivio, tr,
                 filtro ? QStringLiteral("SELECT CODICE,DESCRIZIONE FROM AGENTI\nWHERE CLASSIFICAZIONE1='AGGIUNTIVO'"
                                         "\nORDER BY DESCRIZIONE")
                        : QStringLiteral("SELECT CODICE,DESCRIZIONE FROM AGENTI\nWHERE CLASSIFICAZIONE1='B2B'\nORDER "
                                         "BY DESCRIZIONE"));
}

// --- banks --------------------------------------------------------------------------------------------

std::optional<BancaSoggetto> LettureSoggetti::Banca(db::Database &archivio, const QString &codice)
{
    db::ReadScope l(archivio);
    // Where the column is missing, a NULL under the same name takes its place. The statement and
    // the read by name below then work for both kinds of archive.
    const QString collegata = archivio.columnExists(QStringLiteral("BANCHE"), QStringLiteral("CODICENSBANCACOLL"))
                                  ? QStringLiteral("CODICENSBANCACOLL")
                                  : QStringLiteral("CAST(NULL AS INTEGER) AS CODICENSBANCACOLL");
    db::Query q(archivio, &l.transaction(),
                db::Sql::Composta("SELECT DESCRIZIONE,AGENZIA,CODICEBANCAABI,\nCODICESPORTELLOCAB,CONTO," + collegata +
                    "\nFROM BANCHE\nWHERE CAST(CODICE AS VARCHAR(20))=?"));
    q.bind(0, codice);
    q.open();
    if (q.eof())
        return std::nullopt;
    return BancaSoggetto{q.asString("DESCRIZIONE"),        q.asString("AGENZIA"), q.asString("CODICEBANCAABI"),
                         q.asString("CODICESPORTELLOCAB"), q.asString("CONTO"),   q.asString("CODICENSBANCACOLL")};
}

// Returns a query text for the caller to use as a filter, not a result. COALESCE makes an unset
// NSBANCA count as 0, so such a bank is left out, while a value of 1 keeps it.
QString LettureSoggetti::FiltroNostreBanche(db::Database &archivio)
{
    return archivio.columnExists(QStringLiteral("BANCHE"), QStringLiteral("NSBANCA"))
               ? QStringLiteral("SELECT CODICE FROM BANCHE WHERE COALESCE(NSBANCA,0)>0")
               : QString();
}

// --- withholding tax ------------------------------------------------------------------------------------

std::optional<DatiRitenuta> LettureSoggetti::Ritenuta(db::Database &archivio, const QString &fornitore)
{
    db::ReadScope l(archivio);
    db::Query q(archivio, &l.transaction(), "SELECT * FROM FORNRA WHERE CODICE=?");
    q.bind(0, fornitore);
    q.open();
    // Nullopt means that nothing was stored for this supplier, which differs from a stored row
    // with blank fields.
    if (q.eof())
        return std::nullopt;
    DatiRitenuta d;
    d.dataNascita = q.asDate("DATADINASCITA");
    d.sesso = q.asString("SESSO");
    d.cittaNascita = q.asString("CITTADINASCITA");
    d.provinciaNascita = q.asString("PROVINCIADINASCITA");
    d.indirizzoDomFisc = q.asString("INDIRIZZODOMFISC");
    d.capDomFisc = q.asString("CAPDOMFISC");
    d.cittaDomFisc = q.asString("CITTADOMFISC");
    d.provinciaDomFisc = q.asString("PROVINCIADOMFISC");
    // A NULL percentage leaves the optional unset, so that the caller can tell "not given" from a
    // stored 0.
    if (!q.isNull("PERCIMPONIBILE"))
        d.percImponibile = q.asDouble("PERCIMPONIBILE");
    d.causaleRitenuta = q.asString("CAUSALERITENUTA");
    return d;
}

} // namespace parties
