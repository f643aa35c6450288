/*
 * Stores one named setting in TABX by counting its rows and then updating or inserting, inside a
 * transaction that the caller owns and commits. scrivi turns the typed text into its stored form,
 * checks it against the column length read from Firebird's system tables, then runs the statements
 * that istruzioni builds on first need. The length and the statements stay in the object, so one
 * instance serves a run of writes to the same column. The static reads need no instance.
 */
#include "framework/session/ImpostazioniTabX.h"

#include "framework/session/DatabaseOpen.h"

namespace session {

// The count, update and insert for one scope. The column name is put into the text because SQL
// takes no parameter for an identifier; the values are bound.
struct ImpostazioniTabX::Istruzioni {
    Istruzioni(db::Database &db, db::Transaction &tr, const QString &colonna, bool perUtente)
        : conta(db, &tr), aggiorna(db, &tr), inserisci(db, &tr)
    {
        // The company-wide condition leaves UTENTE out, so a row that belongs to a user also
        // counts as existing and is updated.
        const QString dove = perUtente ? QStringLiteral(" WHERE (NOME = :NOME) AND (UTENTE = :UTENTE)")
                                       : QStringLiteral(" WHERE (NOME = :NOME)");
        conta.setSql(db::Sql::Composta(QStringLiteral("SELECT COUNT(*) FROM TABX") + dove));
        aggiorna.setSql(db::Sql::Composta(QStringLiteral("UPDATE TABX SET %1 = :VALORE").arg(colonna) + dove));
        inserisci.setSql(db::Sql::Composta(QStringLiteral("INSERT INTO TABX (CODICE, NOME, %1, UTENTE) VALUES "
                                        "(GEN_ID(CODICETABXCOUNTER, 1), :NOME, :VALORE, :UTENTE)")
                             .arg(colonna)));
    }
    db::Query conta, aggiorna, inserisci;
};

ImpostazioniTabX::ImpostazioniTabX(db::Database &db, db::Transaction &tr, const QString &colonna)
    : m_db(db), m_tr(tr), m_colonna(colonna)
{
}

ImpostazioniTabX::~ImpostazioniTabX() = default;

ImpostazioniTabX::Istruzioni &ImpostazioniTabX::istruzioni(bool perUtente)
{
    // A reference to the member slot, so that the set built below is still there at the next call.
    std::unique_ptr<Istruzioni> &i = perUtente ? m_perUtente : m_ditta;
    if (!i)
        i = std::make_unique<Istruzioni>(m_db, m_tr, m_colonna, perUtente);
    return *i;
}

int ImpostazioniTabX::lunghezzaColonna(db::Database &db, db::Transaction &tr, const QString &colonna)
{
    db::Query q(db, &tr,
                u"SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
                 "ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                 "WHERE R.RDB$RELATION_NAME = 'TABX' AND R.RDB$FIELD_NAME = :COLONNA");
    q.bind("COLONNA", colonna);
    const QVariant v = q.scalar();
    return v.isNull() ? 0 : v.toInt(); // a text BLOB has no length
}

QSet<QString> ImpostazioniTabX::conRiga(db::Database &db, db::Transaction &tr, const QStringList &nomi)
{
    QSet<QString> r;
    // An empty list would give "IN ()", which is not valid SQL.
    if (nomi.isEmpty())
        return r;
    // One mark for each name: three names give "IN (?,?,?)", bound by position from 0.
    QStringList segni;
    for (qsizetype i = 0; i < nomi.size(); ++i)
        segni << QStringLiteral("?");
    db::Query q(db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT DISTINCT NOME FROM TABX WHERE NOME IN (%1)").arg(segni.join(QLatin1Char(',')))));
    for (qsizetype i = 0; i < nomi.size(); ++i)
        q.bind(int(i), nomi[i]);
    for (q.open(); !q.eof(); q.next())
        r.insert(q.value(0).toString());
    return r;
}

int ImpostazioniTabX::lunghezzaMassima()
{
    // -1 means not read yet; 0 (no limit) is an answer too and is not read again.
    if (m_lunghezza < 0)
        m_lunghezza = lunghezzaColonna(m_db, m_tr, m_colonna);
    return m_lunghezza;
}

void ImpostazioniTabX::scrivi(const QString &nome, const QString &valoreDigitato, bool perUtente, int utente)
{
    const QString valore = ApiceAcuto(valoreDigitato);
    // Measured after the apostrophes are replaced, on the text to be stored: with a limit of 10,
    // ten characters pass and eleven throw before TABX is touched.
    const int massimo = lunghezzaMassima();
    if (massimo > 0 && valore.size() > massimo)
        throw db::Error(QStringLiteral("Il valore dell'impostazione %1 (%2 caratteri) supera i %3 caratteri che "
                                       "l'archivio può contenere.")
                            .arg(nome)
                            .arg(valore.size())
                            .arg(massimo));
    Istruzioni &i = istruzioni(perUtente);
    i.conta.bind("NOME", nome);
    if (perUtente)
        i.conta.bind("UTENTE", utente);
    if (i.conta.scalar().toLongLong() > 0) {
        i.aggiorna.bind("VALORE", valore); // an existing row keeps the empty text
        i.aggiorna.bind("NOME", nome);
        if (perUtente)
            i.aggiorna.bind("UTENTE", utente);
        i.aggiorna.exec();
        // The throw keeps a caller from committing, and reporting as stored, a value that no row
        // received.
        if (i.aggiorna.rowsAffected() == 0)
            throw db::Error(QStringLiteral("L'impostazione %1 non è stata aggiornata.").arg(nome));
    } else {
        i.inserisci.bind("NOME", nome);
        i.inserisci.bind("VALORE", valore.isEmpty() ? QVariant() : QVariant(valore));
        i.inserisci.bind("UTENTE", perUtente ? QVariant(utente) : QVariant());
        i.inserisci.exec();
    }
}

} // namespace session
