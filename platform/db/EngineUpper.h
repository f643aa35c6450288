#pragma once

#include <QString>
#include <QStringView>

namespace db {

// Typed text in capitals as the archive's UPPER turns it: every code point
// by its simple upper-case mapping, accented letters included, the length
// kept (ß stays ß, where QString::toUpper writes SS). A search that compares
// UPPER of a column with typed text finds what the user typed only when both
// sides are turned the same way.
inline QString engineUpper(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        const char32_t u = QChar::toUpper(c);
        out += QString::fromUcs4(&u, 1);
    }
    return out;
}

} // namespace db
