#include "stock/ArchivioMagazzino.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace stock {

std::vector<session::ArchiveAddition> stockAdditions()
{
    QFile f(QStringLiteral(":/schema/100_stock.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString script = QString::fromUtf8(f.readAll());
    std::vector<session::ArchiveAddition> r = session::additionsFromScript(script, {QStringLiteral("PROGMAG")});
    // One progressive row per warehouse, opening and article, where the
    // archive's rows allow it: two users adding an article's first row at
    // once would otherwise both store it, and its stock count twice. An
    // index on an expression, since an empty extension is stored NULL or
    // empty alike; a row without warehouse, opening or article is no key.
    // Added as a key, never with the table (which the upgrade creates only
    // where another program has not).
    static const QRegularExpression chiave(QStringLiteral("^\\s*CREATE\\s+UNIQUE\\s+INDEX\\s+UQ_PROGMAG_ARTICOLO\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (session::ArchiveAddition &a : r)
        a.then.erase(std::remove_if(a.then.begin(), a.then.end(),
                                    [](const QString &s) { return chiave.match(s).hasMatch(); }),
                     a.then.end());
    for (const QString &s : db::scriptStatements(script))
        if (chiave.match(s).hasMatch())
            r.push_back(session::ArchiveAddition::uniqueIndex(
                QStringLiteral("PROGMAG"), QStringLiteral("UQ_PROGMAG_ARTICOLO"), s.trimmed(),
                QStringLiteral("SELECT FIRST 1 1 FROM PROGMAG WHERE MAGAZZINO IS NOT NULL AND IDAPERTURA IS NOT NULL "
                               "AND CODICE IS NOT NULL GROUP BY MAGAZZINO, IDAPERTURA, CODICE, "
                               "COALESCE(ESTENSIONE, '') HAVING COUNT(*)>1")));
    // The price procedures belong to the firm's database: an archive that
    // has any of them keeps its own and gets none of ours (the lookup would
    // otherwise choose an added agent-aware one over the archive's own);
    // one that has none gets the three, in order, in one transaction: since
    // any one of them counts as the archive's own, a failure half way must
    // leave none behind, so that the next opening tries again.
    static const QRegularExpression procedura(QStringLiteral("^\\s*CREATE\\s+PROCEDURE\\s+(\\w+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString nomi = QStringLiteral("RDB$PROCEDURE_NAME IN "
                                        "('TROVAPREZZICONSCONTI', 'TROVAPREZZICONSCONTIAGE', 'TROVAPREZZICONSCONTIAGEPV')");
    QString corpo;
    for (const QString &s : db::scriptStatements(script))
        if (procedura.match(s).hasMatch())
            corpo += QStringLiteral("    EXECUTE STATEMENT '%1';\n")
                         .arg(s.trimmed().replace(QLatin1Char('\''), QLatin1String("''")));
    if (!corpo.isEmpty())
        r.push_back(session::ArchiveAddition::conversion(
            QStringLiteral("PREZZIFASCE"), QStringLiteral("TROVAPREZZICONSCONTI"),
            QStringLiteral("SELECT FIRST 1 1 FROM RDB$PROCEDURES WHERE %1").arg(nomi),
            {QStringLiteral("EXECUTE BLOCK AS BEGIN\n"
                            "  IF (NOT EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE %1)) THEN BEGIN\n%2  END\nEND")
                 .arg(nomi, corpo)}));
    // The article services' tables and columns.
    QFile servizi(QStringLiteral(":/schema/104_stock_services.sql"));
    if (servizi.open(QIODevice::ReadOnly))
        for (auto &a : session::additionsFromScript(QString::fromUtf8(servizi.readAll())))
            r.push_back(std::move(a));
    return r;
}

} // namespace stock
