#pragma once
// Texts measured and cut by characters (Unicode code points, as the
// database counts the length of a column), never by the UTF-16 units of a
// QString: a character outside the basic plane (an emoji, say) is two units
// and is never cut in half.

#include <QString>

namespace platform {

// The number of characters of the text.
qsizetype lunghezzaCaratteri(const QString &testo);

// The first `n` characters of the text (all of it when shorter).
QString primiCaratteri(const QString &testo, qsizetype n);

// The text as a single-byte code page writes it, a character to a byte: a
// character outside the basic plane becomes the one "?" the code page
// writes for it, so that fields cut and filled by UTF-16 units count it as
// one position.
QString unaPosizionePerCarattere(QString testo);

} // namespace platform
