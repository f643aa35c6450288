#include "stock/ArchivioMagazzino.h"

#include <QFile>

namespace stock {

std::vector<session::ArchiveAddition> stockAdditions()
{
    QFile f(QStringLiteral(":/schema/100_stock.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return session::additionsFromScript(QString::fromUtf8(f.readAll()), {QStringLiteral("PROGMAG")});
}

} // namespace stock
