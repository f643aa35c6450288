/*
 * Builds and runs the SQL that creates, links, updates and deletes customers and suppliers. The
 * member operations open a WriteScope of their own and commit as their last step, so an error
 * thrown on the way leaves before the commit. The static ones work in the caller's transaction and
 * never commit it. Table and column names are composed into the text because SQL cannot bind them,
 * while record values are bound as parameters.
 */
#include "parties/ScritturaSoggetti.h"

#include "framework/forms/TableSql.h"
#include "platform/db/WriteScope.h"

namespace parties {

namespace {

// Both writes name the supplier: one that hits no row means it is gone.
void sulFornitore(db::Query &q, const QString &fornitore)
{
    // rowsAffected() has a meaning only after exec(), so both are kept together here. The throw
    // comes before the caller's commit, which is therefore never reached.
    q.exec();
    if (q.rowsAffected() != 1)
        throw db::Error(QStringLiteral("il fornitore \"") + fornitore + QStringLiteral("\" non esiste più"));
}

// The one INSERT of a new customer or supplier: the code, the creation date
// when it is made here (a paste keeps the copied record's none), the
// caller's columns. Column names come from the caller's own lists, never
// from data.
QString testoNuovo(bool clienti, const QStringList &colonne, bool creatoOggi)
{
    // The first marker is the code's. For a customer with columns RAGSOC and PI created today the
    // text reads INSERT INTO CLIENTI (CODICE,DATACREAZIONE,RAGSOC,PI) VALUES(?,CURRENT_DATE,?,?).
    // CURRENT_DATE is written in the text and takes no parameter. `colonne` must hold at least one
    // name, since a comma always precedes the list.
    QStringList segni{QStringLiteral("?")};
    if (creatoOggi)
        segni << QStringLiteral("CURRENT_DATE");
    for (qsizetype i = 0; i < colonne.size(); ++i)
        segni << QStringLiteral("?");
    return QStringLiteral("INSERT INTO ") + (clienti ? QStringLiteral("CLIENTI") : QStringLiteral("FORNITO")) +
           QStringLiteral(" (CODICE,") + (creatoOggi ? QStringLiteral("DATACREAZIONE,") : QString()) +
           colonne.join(QLatin1Char(',')) + QStringLiteral(")\nVALUES(") + segni.join(QLatin1Char(',')) +
           QStringLiteral(")");
}

// The values are bound by position after the code, so `valori` must have the same number and order
// as the columns `testo` was built from.
void inserisci(db::Database &archivio, const QString &testo, const QString &codice, const QVariantList &valori)
{
    db::WriteScope w(archivio, db::TransactionParams::concurrencyNoWait());
    db::Query q(archivio, &w.transaction(), db::Sql::Composta(testo));
    int i = 0;
    q.bind(i++, codice);
    for (const QVariant &v : valori)
        q.bind(i++, v);
    q.exec();
    w.commit();
}

} // namespace

void ScritturaSoggetti::NuovoSoggetto(bool clienti, const QString &codice, const QStringList &colonne,
                                      const QVariantList &valori)
{
    inserisci(m_db, testoNuovo(clienti, colonne, true), codice, valori);
}

void ScritturaSoggetti::IncollaSoggetto(bool clienti, const QString &codice, const QStringList &colonne,
                                        const QVariantList &valori)
{
    inserisci(m_db, TestoIncolla(clienti, colonne), codice, valori);
}

QString ScritturaSoggetti::TestoIncolla(bool clienti, const QStringList &colonne)
{
    // The same builder serves the insert and this text, so what a caller records is exactly what
    // IncollaSoggetto ran.
    return testoNuovo(clienti, colonne, false);
}

void ScritturaSoggetti::ClienteDaFornitore(const QString &codice, const QString &conto, const QString &fornitore)
{
    db::WriteScope w(m_db, db::TransactionParams::concurrencyNoWait());
    // One INSERT from SELECT copies the supplier in a single step; when the supplier is gone it
    // selects nothing and inserts no row, which sulFornitore turns into an error. The CASTs give
    // the two parameters in the select list a type, which Firebird cannot infer there.
    db::Query q(m_db, &w.transaction(),
                "INSERT INTO CLIENTI(\nCODICE,\nCONTO,\nRAGSOC,\nINDIRIZZO,\nPI,\nTIPOPAESE,\nALLEGATOIVA,\n"
                "DATACREAZIONE\n)\nSELECT\n  CAST(:CODICE AS VARCHAR(20)),\n  CAST(:CONTO AS VARCHAR(11)),\n"
                "  RAGSOC,\n  INDIRIZZO,\n  PI,\n  'C',\n  0,\n  CURRENT_DATE\nFROM\n  FORNITO\nWHERE\n"
                "  CODICE=:FORNITORE");
    q.bind("CODICE", codice);
    q.bind("CONTO", conto);
    q.bind("FORNITORE", fornitore);
    sulFornitore(q, fornitore);
    w.commit();
}

void ScritturaSoggetti::CollegaCliente(const QString &fornitore, const QString &campo, const QString &cliente)
{
    // An empty name would leave the SET clause without a column, so it is refused before a
    // transaction is opened.
    if (campo.isEmpty())
        throw db::Error(QStringLiteral("il campo del cliente di riferimento non è impostato"));
    db::WriteScope w(m_db, db::TransactionParams::concurrencyNoWait());
    // `campo` becomes part of the statement itself, so it must be a column name already checked by
    // the caller; the two codes are bound.
    db::Query q(m_db, &w.transaction(),
                db::Sql::Composta(QStringLiteral("UPDATE FORNITO SET\n  %1=:CODICE\nWHERE\n  CODICE=:FORNITORE").arg(campo)));
    q.bind("CODICE", cliente);
    q.bind("FORNITORE", fornitore);
    sulFornitore(q, fornitore);
    w.commit();
}

void ScritturaSoggetti::DatiRitenuta(const QString &fornitore, const QStringList &colonne, const QVariantList &valori,
                                     bool segna)
{
    // One marker for CODICE and one for each column: two columns give "?,?,?". The binding below
    // follows the same order, code first.
    QStringList segni{QStringLiteral("?")};
    for (qsizetype i = 0; i < colonne.size(); ++i)
        segni << QStringLiteral("?");
    db::WriteScope w(m_db, db::TransactionParams::concurrencyNoWait());
    {
        // Data of a supplier deleted meanwhile would name nobody.
        db::Query c(m_db, &w.transaction(), "SELECT COUNT(*) FROM FORNITO WHERE CODICE=?");
        // Checked in the same transaction as the write. The statement on FORNRA would succeed even
        // without a supplier, so its row count could not reveal the loss.
        c.bind(0, fornitore);
        if (c.scalar().toLongLong() == 0)
            throw db::Error(QStringLiteral("il fornitore \"") + fornitore + QStringLiteral("\" non esiste più"));
    }
    // MATCHING (CODICE) updates the row that has this code or inserts one. On an update the
    // columns not named keep their values; on an insert they take the table's defaults.
    db::Query q(m_db, &w.transaction(),
                db::Sql::Composta("UPDATE OR INSERT INTO FORNRA(" + (QStringList{QStringLiteral("CODICE")} + colonne).join(",") +
                    ") VALUES (" + segni.join(",") + ")\nMATCHING (CODICE)"));
    int i = 0;
    q.bind(i++, fornitore);
    for (const QVariant &v : valori)
        q.bind(i++, v);
    q.exec();
    // The mark is set before the only commit: if the supplier's row is not hit, the throw abandons
    // the withholding data written just above as well.
    if (segna) {
        db::Query m(m_db, &w.transaction(), "UPDATE FORNITO SET ESISTERITENUTAACC=1 WHERE CODICE=?");
        m.bind(0, fornitore);
        sulFornitore(m, fornitore);
    }
    w.commit();
}

QString ScritturaSoggetti::TestoBanca(bool clienti)
{
    return clienti ? QStringLiteral("UPDATE CLIENTI SET\nCODICEBANCA=?,\nDESCRIZIONEBANCA=?\n WHERE CODICE=?")
                   : QStringLiteral("UPDATE FORNITO SET\nCODICEBANCA=?,\nDESCRIZIONEBANCA=?\n WHERE CODICE=?");
}

// A code that matches no record is not an error here: the answer is 0 and the caller decides, as
// AgganciaBancaDaAbiECab does by throwing. The bind order must follow the markers in TestoBanca.
qint64 ScritturaSoggetti::AgganciaBanca(db::Transaction &tr, bool clienti, const QString &codice, const QString &banca,
                                        const QString &descrizione)
{
    db::Query u(tr.database(), &tr, db::Sql::Composta(TestoBanca(clienti)));
    // An empty code or description is stored as NULL, so empty arguments clear the bank of the
    // record.
    u.bind(0, banca.isEmpty() ? QVariant() : QVariant(banca));
    u.bind(1, descrizione.isEmpty() ? QVariant() : QVariant(descrizione));
    u.bind(2, codice);
    u.exec();
    return u.rowsAffected();
}

void ScritturaSoggetti::EliminaSoggetto(db::Transaction &tr, bool clienti, const QString &codice,
                                        const QString &seMancante)
{
    const QString testo = clienti ? QStringLiteral("DELETE FROM CLIENTI WHERE CODICE=?")
                                  : QStringLiteral("DELETE FROM FORNITO WHERE CODICE=?");
    db::Query q(tr.database(), &tr, db::Sql::Composta(testo));
    // The party's row goes first: when it is missing the call throws with the caller's
    // `seMancante`, and the withholding data are not touched.
    TTabellaSql::eseguiSuUnaRiga(q, {codice}, seMancante);
    // A supplier's withholding data are part of its record: left behind,
    // they would become those of the next supplier given the same code.
    if (!clienti) {
        db::Query q(tr.database(), &tr, "DELETE FROM FORNRA WHERE CODICE=?");
        q.bind(0, codice);
        q.exec();
    }
}

// --- the customers' and suppliers' window rows ----------------------------------------

qint64 ScritturaSoggetti::InserisciRigaSoggetto(db::Transaction &tr, bool clienti,
                                                const std::vector<TAssegnazione> &valori)
{
    // Componi joins the opening words with the fragment made from `valori` and yields the text
    // together with its parameters, so markers and values stay in step.
    const TComandoSql c = Componi(clienti ? QStringLiteral("INSERT INTO CLIENTI") : QStringLiteral("INSERT INTO FORNITO"),
                                  TTabellaSql::colonneValori(valori));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}

qint64 ScritturaSoggetti::ScriviSoggetto(db::Transaction &tr, bool clienti, const std::vector<TAssegnazione> &valori,
                                         const QString &codice)
{
    // The same `clienti` choice must pick both the UPDATE's table and the TTabellaSql that builds
    // the assignments for the row `codice`. The row count is returned without a check, so a caller
    // must look at it to notice a vanished record.
    const TComandoSql c = clienti ? Componi(QStringLiteral("UPDATE CLIENTI"),
                                            TTabellaSql({QStringLiteral("CLIENTI")}).assegnazioni(valori, codice))
                                  : Componi(QStringLiteral("UPDATE FORNITO"),
                                            TTabellaSql({QStringLiteral("FORNITO")}).assegnazioni(valori, codice));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}

qint64 ScritturaSoggetti::EliminaRigaSoggetto(db::Transaction &tr, bool clienti, const QString &codice)
{
    // Deletes from the one table only; unlike EliminaSoggetto it leaves FORNRA alone and does not
    // throw when the row is missing.
    const TComandoSql c = clienti ? Componi(QStringLiteral("DELETE FROM\n  CLIENTI"),
                                            TTabellaSql({QStringLiteral("CLIENTI")}).sullaRiga(codice))
                                  : Componi(QStringLiteral("DELETE FROM\n  FORNITO"),
                                            TTabellaSql({QStringLiteral("FORNITO")}).sullaRiga(codice));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}

} // namespace parties
