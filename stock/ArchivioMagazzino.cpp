#include "stock/ArchivioMagazzino.h"

#include <QFile>
#include <QRegularExpression>

namespace stock {

std::vector<session::ArchiveAddition> stockAdditions()
{
    QFile f(QStringLiteral(":/schema/100_stock.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString script = QString::fromUtf8(f.readAll());
    std::vector<session::ArchiveAddition> r = session::additionsFromScript(script, {QStringLiteral("PROGMAG")});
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
