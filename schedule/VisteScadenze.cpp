/*
 * Builds and runs the SQL for saved instalment views, their history copies and the lookups that
 * check codes. Table names mostly come from the mode fixed at construction and are joined into the
 * text, while values go in as bound parameters. Methods without a transaction argument open and
 * finish their own; those given `tr` neither commit nor roll back, so the caller must end it and
 * should drop the work when db::Error comes out. An edit usually passes the title and code checks
 * first, then the store, and a history copy is followed later by the marks on its rows.
 */
#include "schedule/VisteScadenze.h"

#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "schedule/TScritturaScadenze.h"

namespace schedule {

db::Sql VisteScadenze::SqlViste(bool unaSola) const
{
    // The condition on ID keeps a WHERE clause present in both forms, so the single-view filter
    // can be added as a plain AND.
    QStringList r{"SELECT", "  *", "FROM", "  " + m_modo.tabellaViste(), "WHERE", "  ID IS NOT NULL"};
    // With this filter the statement carries an :ID parameter that the caller has to bind; without
    // it there is none.
    if (unaSola)
        r << QStringLiteral("  AND") << QStringLiteral("  ID=:ID");
    return db::Sql::Composta(r.join(QLatin1Char('\n')));
}

// Static because EDITASCA holds the session rows whatever the mode; CODICESESSIONE separates one
// session's rows from another's.
db::Sql VisteScadenze::SqlSessione()
{
    return u"SELECT\n  *\nFROM\n  EDITASCA\nWHERE\n  CODICESESSIONE=:S";
}

// Stores only the ID and the title; the other columns keep what the table gives them until
// Memorizza writes them. The title is not checked here, so RifiutoTitolo has to be asked first.
qint64 VisteScadenze::Nuova(const QString &titolo)
{
    db::WriteScope w(m_db);
    // The ID is drawn before the insert because it is both a value of the new row and the result.
    // Suppliers and customers have separate counters.
    const qint64 id = m_db.nextGeneratorValue(
        m_modo.fornitori() ? QStringLiteral("IDINTSCAFCOUNTER") : QStringLiteral("IDINTSCACCOUNTER"), 1, &w.transaction());
    db::Query q(m_db, &w.transaction(),
                db::Sql::Composta(QStringLiteral("INSERT INTO ") + m_modo.tabellaViste()
                    + QStringLiteral("(\nID,\nTITOLO\n)\nVALUES(\n:ID,\n:TITOLO\n)")));
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("TITOLO"), titolo);
    q.exec();
    // Reached only when the insert has not thrown, so the ID is returned only for a committed row.
    w.commit();
    return id;
}

// The number of rows deleted is not looked at: an ID that is already gone commits without an
// error.
void VisteScadenze::Elimina(qint64 id)
{
    db::WriteScope w(m_db);
    db::Query q(m_db, &w.transaction(),
                db::Sql::Composta(QStringLiteral("DELETE FROM ") + m_modo.tabellaViste() + QStringLiteral("\nWHERE\n  ID=:ID")));
    q.bind(QStringLiteral("ID"), id);
    q.exec();
    w.commit();
}

QString VisteScadenze::Titolo(qint64 id)
{
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_db, &tr, db::Sql::Composta(QStringLiteral("SELECT\n  TITOLO\nFROM\n  ") + m_modo.tabellaViste()
                               + QStringLiteral("\nWHERE\n  ID=:ID")));
    q.bind(QStringLiteral("ID"), id);
    const QString t = q.scalar().toString();
    tr.commit();
    return t;
}

// Leaves the view itself out of the count, so an edit that keeps its own title gives 0, while a
// title held by one other view gives 1. RifiutoTitolo has no such exclusion and suits new titles
// only.
int VisteScadenze::AltreConTitolo(qint64 id, const QString &titolo)
{
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_db, &tr, db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  ") + m_modo.tabellaViste()
                               + QStringLiteral("\nWHERE\n  ID<>:ID\n  AND\n  TITOLO=:TITOLO")));
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("TITOLO"), titolo);
    const int n = q.scalar().toInt();
    tr.commit();
    return n;
}

// Overwrites every listed column with what `v` holds, so `v` must be completely filled, not just
// in the changed fields. A missing view is not an error here: the result is 0 and the caller has
// to test it.
qint64 VisteScadenze::Memorizza(db::Transaction &tr, const VistaScadenze &v)
{
    db::Query u(m_db, &tr,
                db::Sql::Composta(QStringLiteral("UPDATE ") + m_modo.tabellaViste()
                    + QStringLiteral(" SET\nTITOLO=:TITOLO,\nDATASTAMPA=:D0,\nDATASCADENZAINIZIALE=:D1,\n"
                                     "DATASCADENZAFINALE=:D2,\nDATADOCUMENTOINIZIALE=:D3,\nDATADOCUMENTOFINALE=:D4,\n"
                                     "CODICECLIFOR=:CODICECLIFOR,\nCODICEBANCA=:CODICEBANCA,\n"
                                     "CODICEPAGAMENTO=:CODICEPAGAMENTO,\nCODICETIPOPAGAMENTO=:TIPO,\n"
                                     "CODICENSBANCA=:CODICENSBANCA,\nTIPOREPORT=:TIPOREPORT,\n"
                                     "ORDINAMENTO=:ORDINAMENTO,\nSELEZIONE=:SELEZIONE,\nSELEZIONE1=:SELEZIONE1\n"
                                     ",NOTECREDITODETR=:NOTECREDITODETR\nWHERE\n  ID=:ID")));
    u.bind(QStringLiteral("TITOLO"), v.titolo);
    u.bind(QStringLiteral("D0"), v.dataStampa);
    u.bind(QStringLiteral("D1"), v.dataScadenzaIniziale);
    u.bind(QStringLiteral("D2"), v.dataScadenzaFinale);
    u.bind(QStringLiteral("D3"), v.dataDocumentoIniziale);
    u.bind(QStringLiteral("D4"), v.dataDocumentoFinale);
    u.bind(QStringLiteral("CODICECLIFOR"), v.codiceCliFor);
    u.bind(QStringLiteral("CODICEBANCA"), v.codiceBanca);
    u.bind(QStringLiteral("CODICEPAGAMENTO"), v.codicePagamento);
    u.bind(QStringLiteral("CODICENSBANCA"), v.codiceNsBanca);
    // Parameters are matched by name, so this bind may stand out of the statement's order; TIPO
    // feeds CODICETIPOPAGAMENTO and D0 to D4 the five dates.
    u.bind(QStringLiteral("TIPO"), v.codiceTipoPagamento);
    u.bind(QStringLiteral("TIPOREPORT"), v.tipoReport);
    u.bind(QStringLiteral("ORDINAMENTO"), v.ordinamento);
    u.bind(QStringLiteral("SELEZIONE"), v.selezione);
    u.bind(QStringLiteral("SELEZIONE1"), v.selezione1);
    u.bind(QStringLiteral("NOTECREDITODETR"), v.noteCreditoDetr);
    u.bind(QStringLiteral("ID"), v.id);
    u.exec();
    return u.rowsAffected();
}

// Works on INTSCAC whatever the mode, and takes an ID the caller has already obtained. The
// constants are the values of the views' radio groups: report 1 is Standard, SELEZIONE 2 is Solo
// non pagato, SELEZIONE1 0 is Solo fatture and ORDINAMENTO 0 is Data Scad.
void VisteScadenze::NuovaInsoluti(db::Transaction &tr, qint64 id, const QString &titolo, const QVariant &dataInizio,
                                  const QString &cliente, const QVariant &tipoPagamento)
{
    db::Query i(m_db, &tr,
                u"INSERT INTO INTSCAC(\nID,\nTITOLO,\nDATASCADENZAINIZIALE,\nCODICECLIFOR,\n"
                 "CODICETIPOPAGAMENTO,\nTIPOREPORT,\nSELEZIONE,\nSELEZIONE1,\nORDINAMENTO,\n"
                 "NOTECREDITODETR\n)\nVALUES(\n:ID,\n:TITOLO,\n:DATA,\n:CLIENTE,\n:TIPO,\n1,\n2,\n"
                 "0,\n0,\n0\n)");
    i.bind("ID", id);
    i.bind("TITOLO", titolo);
    i.bind("DATA", dataInizio);
    i.bind("CLIENTE", cliente);
    i.bind("TIPO", tipoPagamento);
    i.exec();
}

// Changes only the due-date range and the customer; title, payment type, selections and order stay
// as the query last had them.
void VisteScadenze::RiapriInsoluti(db::Transaction &tr, qint64 id, const QVariant &dataInizio, const QString &cliente)
{
    db::Query u(m_db, &tr,
                u"UPDATE INTSCAC SET\nDATASCADENZAINIZIALE=:DATA,\nDATASCADENZAFINALE=NULL,\n"
                 "CODICECLIFOR=:CLIENTE\nWHERE\n  ID=:ID");
    u.bind("DATA", dataInizio);
    u.bind("CLIENTE", cliente);
    u.bind("ID", id);
    u.exec();
    // An UPDATE that matches nothing succeeds silently, so the count is what reveals a query
    // deleted in the meantime.
    if (u.rowsAffected() != 1)
        throw db::Error(QStringLiteral("l'interrogazione ") + QString::number(id) + QStringLiteral(" non esiste più"));
}

// --- the history -----------------------------------------------------------------

qint64 VisteScadenze::Storicizza(db::Transaction &tr, const VistaScadenze &vista, const QString &titolo)
{
    // Two copies of the mode differ only in `storico`: one names the tables read, the other those
    // written, whichever side m_modo itself is on.
    ModoScadenze vivo = m_modo;
    vivo.storico = false;
    ModoScadenze storico = m_modo;
    storico.storico = true;
    const SqlVista v = ComponiSQLInterrogazione(vivo, vista);
    const qint64 id = m_db.nextGeneratorValue(QStringLiteral("IDSTOSCACLITCOUNTER"), 1, &tr);
    // The same list is joined into the INSERT and the SELECT, so columns pair up by position; a
    // column added here is copied without further change, provided both tables have it.
    const QStringList colonne{"DATASTAMPA", "DATASCADENZAINIZIALE", "DATASCADENZAFINALE", "CODICEBANCA",
                              "CODICECLIFOR", "CODICEPAGAMENTO", "CODICETIPOPAGAMENTO", "TIPOREPORT",
                              "CODICENSBANCA", "SELEZIONE", "SELEZIONE1", "DATADOCUMENTOINIZIALE",
                              "DATADOCUMENTOFINALE", "ORDINAMENTO", "NOTECREDITODETR"};
    // The casts give the parameters a type, since in a select list no column supplies one. Reading
    // from the live table makes the insert add nothing when the view is gone.
    db::Query t(m_db, &tr,
                db::Sql::Composta(QStringLiteral("INSERT INTO ") + storico.tabellaViste() + QStringLiteral("(\nID,\nTITOLO,\n")
                    + colonne.join(QStringLiteral(",\n")) + QStringLiteral("\n)\nSELECT\n  CAST(:ID AS INTEGER),\n"
                                                                          "  CAST(:TITOLO AS VARCHAR(60)),\n  ")
                    + colonne.join(QStringLiteral(",\n  ")) + QStringLiteral("\nFROM\n  ") + vivo.tabellaViste()
                    + QStringLiteral("\nWHERE\n  ID=:VISTA")));
    t.bind(QStringLiteral("ID"), id);
    t.bind(QStringLiteral("TITOLO"), titolo);
    t.bind(QStringLiteral("VISTA"), vista.id);
    t.exec();
    // Stops before the rows are copied, so no instalments are written under a header that does not
    // exist.
    if (t.rowsAffected() != 1)
        throw db::Error(QStringLiteral("l'interrogazione %1 non esiste più").arg(vista.id));
    db::Query r(m_db, &tr,
                db::Sql::Composta(QStringLiteral("INSERT INTO ") + storico.tabellaRigheStorico()
                    + ColonneCopiaNumerata(vivo, QStringLiteral("CODICETESTATA")) + QLatin1Char('\n')
                    + SqlRigheNumerate(vivo, v)));
    // The view's own filter values are bound first, then CHIAVE, the new header's ID, which ties
    // the rows to it through CODICETESTATA.
    legaParametri(r, v.parametri);
    r.bind(QStringLiteral("CHIAVE"), id);
    r.exec();
    return id;
}

void VisteScadenze::SegnaDistintaStorico(db::Transaction &tr, qint64 vista, qint64 rata, const QString &stato)
{
    // `stato` becomes a column name in the statement, where a parameter cannot stand, so only
    // these two exact names pass. A new state needs a column of that name in the history rows.
    if (stato != QLatin1String("PAGATO") && stato != QLatin1String("EMESSARICHIESTAPAGAMENTO"))
        throw db::Error(QStringLiteral("stato della scadenza non previsto: %1").arg(stato));
    db::Query q(m_db, &tr,
                db::Sql::Composta(QStringLiteral("UPDATE ") + m_modo.tabellaRigheStorico() + QStringLiteral(" SET ") + stato
                    + QStringLiteral("=1 WHERE CODICETESTATA=:T AND CODICEINTERNO=:K")));
    q.bind(QStringLiteral("T"), vista);
    q.bind(QStringLiteral("K"), rata);
    q.exec();
}

void VisteScadenze::SegnaContabilizzateStorico(db::Transaction &tr, qint64 sessione)
{
    // The outer IN limits the update to instalments the session has posted; without it the other
    // rows would be marked and lose their entry. The inner SELECT must find at most one row per
    // CODICEINTERNO in the session, as a scalar subquery may not return more.
    db::Query q(m_db, &tr,
                db::Sql::Composta(QStringLiteral("UPDATE ") + m_modo.tabellaRigheStorico()
                    + QStringLiteral(" A SET A.CONTABILIZZATO=1, A.ID_CONTABILIZZATO=(SELECT C.ID_CONTABILIZZATO "
                                     "FROM EDITASCA C WHERE C.CODICESESSIONE=:S AND "
                                     "C.CODICEINTERNO=A.CODICEINTERNO) WHERE A.CODICEINTERNO IN(SELECT "
                                     "B.CODICEINTERNO FROM EDITASCA B WHERE B.CODICESESSIONE=:S AND "
                                     "B.CONTABILIZZATO=1)")));
    q.bind(QStringLiteral("S"), sessione);
    q.exec();
}

// The tests run from cheapest to dearest, and the database is asked only for a title of acceptable
// length: 40 characters pass, 41 are refused. An empty result means accepted.
QString VisteScadenze::RifiutoTitolo(const QString &titolo)
{
    if (titolo.isEmpty())
        return QStringLiteral("Attenzione: è necessario inserire un titolo");
    if (titolo.size() > 40)
        return QStringLiteral("Attenzione: il titolo inserito è troppo lungo (max 40 car.)");
    if (conta(QStringLiteral("SELECT\n  COUNT(*)\nFROM\n  ") + m_modo.tabellaViste()
                  + QStringLiteral("\nWHERE\n  TITOLO=?"),
              titolo)
        > 0)
        return QStringLiteral("Attenzione: il titolo inserito è già stato usato");
    return {};
}

// Expects a statement with exactly one positional parameter and the count in its first column.
int VisteScadenze::conta(const QString &sql, const QVariant &valore)
{
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_db, &tr, db::Sql::Composta(sql));
    q.bind(0, valore);
    const int n = q.scalar().toInt();
    tr.commit();
    return n;
}

bool VisteScadenze::EsisteSoggetto(const QVariant &codice)
{
    return conta(QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  ") + m_modo.tabellaSoggetti()
                     + QStringLiteral("\nWHERE\n  CODICE=?"),
                 codice)
           > 0;
}

std::optional<QString> VisteScadenze::RagioneSociale(const QVariant &codice)
{
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_db, &tr, db::Sql::Composta(QStringLiteral("SELECT\n  RAGSOC\nFROM\n  ") + m_modo.tabellaSoggetti()
                               + QStringLiteral("\nWHERE\n  CODICE=:C")));
    q.bind(QStringLiteral("C"), codice);
    q.open();
    // Stays without a value when no row is found, which callers can tell apart from a party whose
    // name is blank.
    std::optional<QString> r;
    if (!q.eof())
        r = q.asString(QStringLiteral("RAGSOC"));
    q.close();
    tr.commit();
    return r;
}

// INFO10 is asked for only on request because it belongs to customers; pass `alternativo` as true
// in customers mode only.
std::optional<DatiSoggetto> VisteScadenze::Soggetto(const QVariant &codice, bool alternativo)
{
    QString sql = QStringLiteral("SELECT\n  RAGSOC,\n  CIN,\n  CODICEIBAN\n");
    if (alternativo)
        sql += QStringLiteral("  ,INFO10\n");
    sql += QStringLiteral("FROM\n  ") + m_modo.tabellaSoggetti() + QStringLiteral("\nWHERE\n  CODICE=?");
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_db, &tr, db::Sql::Composta(sql));
    q.bind(0, codice);
    q.open();
    std::optional<DatiSoggetto> r;
    if (!q.eof()) {
        const std::vector<QVariant> v = q.row();
        // Indexes follow the select list: 0 RAGSOC, 1 CIN, 2 CODICEIBAN. The fourth value exists
        // only when INFO10 was added, hence the test before v[3] is read.
        r = DatiSoggetto{v[0].toString(), v[1].toString(), v[2].toString(), alternativo ? v[3].toString() : QString()};
    }
    q.close();
    tr.rollback();
    return r;
}

bool VisteScadenze::EsisteBanca(const QVariant &codice)
{
    return conta(QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  BANCHE\nWHERE\n  CODICE=?"), codice) > 0;
}

bool VisteScadenze::EsistePagamento(const QVariant &codice)
{
    return conta(QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  PAGAMENT\nWHERE\n  CODICE=?"), codice) > 0;
}

// Both lists are emptied and then filled in step, so the same index gives a code and its
// description. The table must stay independent of the mode, as caricaTipiPagamento calls this with
// a default one.
void VisteScadenze::TipiPagamento(QStringList &codici, QStringList &descrizioni)
{
    codici.clear();
    descrizioni.clear();
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_db, &tr, u"SELECT\n  CODICE,\n  DESCRIZIONE\nFROM\n  TIPIPAG\nORDER BY\n  DESCRIZIONE");
    for (q.open(); !q.eof(); q.next()) {
        codici << q.asString(QStringLiteral("CODICE"));
        descrizioni << q.asString(QStringLiteral("DESCRIZIONE"));
    }
    tr.commit();
}

std::optional<StatiCorrentiScadenza> VisteScadenze::StatiCorrenti(qint64 codiceInterno)
{
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_db, &tr, db::Sql::Composta(QStringLiteral("SELECT\n  *\nFROM\n  ") + m_modo.tabellaScadenze()
                               + QStringLiteral("\nWHERE\n  CODICEINTERNO=:K")));
    q.bind(QStringLiteral("K"), codiceInterno);
    q.open();
    std::optional<StatiCorrentiScadenza> r;
    if (!q.eof()) {
        StatiCorrentiScadenza s;
        s.emessa = q.asInt(QStringLiteral("EMESSARICHIESTAPAGAMENTO")) == 1;
        const qint64 p = q.asInt(QStringLiteral("PAGATO"));
        // PAGATO has four values: 1 paid and 3 unpaid bill later paid both count as paid, while 0
        // to pay and 2 unpaid bill do not.
        s.pagata = p == 1 || p == 3;
        s.contabilizzata = q.asInt(QStringLiteral("CONTABILIZZATO")) == 1;
        // The table depends on the mode and may lack this column, so its presence is tested before
        // it is read; without it the instalment counts as not transferred.
        s.girata = q.fieldIndex(QStringLiteral("ID_GIRO_EFFETTO_A_BANCA")) >= 0
                   && q.asInt(QStringLiteral("ID_GIRO_EFFETTO_A_BANCA")) > 0;
        r = s;
    }
    q.close();
    tr.rollback();
    return r;
}

} // namespace schedule
