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
    // one that has none gets the three, in order.
    static const QRegularExpression procedura(QStringLiteral("^\\s*CREATE\\s+PROCEDURE\\s+(\\w+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList passi;
    for (const QString &s : db::scriptStatements(script))
        if (procedura.match(s).hasMatch())
            passi << s.trimmed();
    if (!passi.isEmpty())
        r.push_back(session::ArchiveAddition::conversion(
            QStringLiteral("PREZZIFASCE"), QStringLiteral("TROVAPREZZICONSCONTI"),
            QStringLiteral("SELECT FIRST 1 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN "
                           "('TROVAPREZZICONSCONTI', 'TROVAPREZZICONSCONTIAGE', 'TROVAPREZZICONSCONTIAGEPV')"),
            passi));
    // The article services' tables and columns.
    QFile servizi(QStringLiteral(":/schema/104_stock_services.sql"));
    if (servizi.open(QIODevice::ReadOnly))
        for (auto &a : session::additionsFromScript(QString::fromUtf8(servizi.readAll())))
            r.push_back(std::move(a));
    return r;
}

} // namespace stock
