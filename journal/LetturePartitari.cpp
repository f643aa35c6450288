#include "journal/LetturePartitari.h"

#include "ledger/PianoDeiConti.h"

namespace journal::partitari {

db::Sql SelezioneConti(const QString &codice, const QString &descrizione, QVariantMap &params)
{
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"), QStringLiteral("  PCONTI"),
                    QStringLiteral("WHERE"), QStringLiteral("  CODICE IS NOT NULL")};
    if (!codice.isEmpty()) {
        sql << QStringLiteral("  AND") << QStringLiteral("  CODICE=:CODICE");
        params.insert(QStringLiteral("CODICE"), codice);
    }
    ledger::PianoDeiConti::FiltroDescrizione(sql, params, descrizione);
    return db::Sql::Composta(sql.join(QLatin1Char('\n')));
}

namespace {
// "05***" and "05001******", as the account lookup gives a mastro and a
// conto, without the asterisks; a sub-account's code as it is.
QString prefisso(const QString &codice)
{
    QString c = codice.trimmed();
    while (c.endsWith(QLatin1Char('*')))
        c.chop(1);
    return c;
}
} // namespace

std::vector<Conto> SottocontiDaStampare(db::Database &archivio, db::Transaction &tr, const CriteriConti &criteri)
{
    // An account that belongs to several customers or suppliers (a shared
    // account of sundry customers, a subject both customer and supplier)
    // meets the joins once for each: it is still one account to print.
    QString sql = QStringLiteral("SELECT DISTINCT\n  A.CODICE,\n  A.DESCRIZIONE\nFROM\n  PCONTI A\n"
                                 "  LEFT JOIN CLIENTI B ON\n  A.CODICE=B.CONTO\n"
                                 "  LEFT JOIN FORNITO C ON\n  A.CODICE=C.CONTO\n"
                                 "WHERE\n  A.TIPO=3\n  AND\n  A.CODICE>=:INIZIO\n  AND\n"
                                 "  (A.CODICE<=:FINE OR A.CODICE STARTING WITH :FINE)\n");
    if (criteri.soloClientiFornitori) {
        sql += QStringLiteral("  AND\n  (\n    B.CODICE IS NOT NULL\n    OR\n    C.CODICE IS NOT NULL\n  )\n");
    } else {
        if (criteri.escludiClienti)
            sql += QStringLiteral("  AND\n  B.CODICE IS NULL\n");
        if (criteri.escludiFornitori)
            sql += QStringLiteral("  AND\n  C.CODICE IS NULL\n");
    }
    const bool conTag = !criteri.tagEscluso.isEmpty();
    if (conTag)
        sql += QStringLiteral("  AND\n  COALESCE(A.DESCRIZIONE,'') NOT CONTAINING :TAG\n");
    sql += criteri.perDescrizione ? QStringLiteral("ORDER BY\n  DESCRIZIONE") : QStringLiteral("ORDER BY\n  CODICE");
    db::Query q(archivio, &tr, db::Sql::Composta(sql));
    // A mastro or conto stands as its prefix: as a start it comes before
    // every sub-account under it, as an end it takes them all in.
    q.bind(QStringLiteral("INIZIO"), prefisso(criteri.inizio));
    q.bind(QStringLiteral("FINE"), prefisso(criteri.fine));
    if (conTag) {
        // Descriptions are stored with their apostrophes as "´".
        QString tag = criteri.tagEscluso;
        tag.replace(QLatin1Char('\''), QStringLiteral("´"));
        q.bind(QStringLiteral("TAG"), tag);
    }
    std::vector<Conto> conti;
    for (q.open(); !q.eof(); q.next())
        conti.push_back({q.value(0).toString(), q.value(1).isNull() ? QString() : q.value(1).toString()});
    return conti;
}

} // namespace journal::partitari
