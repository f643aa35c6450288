#pragma once

// Dates written day/month/year with two, two and four digits, the way the
// documents and the archive's texts carry them. Both give exactly what
// QDate::fromString / QDate::toString with "dd/MM/yyyy" give; the common
// shape is read and written directly, as Qt builds a parser (or a
// formatter) for every call.

#include <QDate>
#include <QString>

namespace fmt {

QDate dataDaGgMmAaaa(const QString &testo);
QString dataInGgMmAaaa(const QDate &data);

} // namespace fmt
