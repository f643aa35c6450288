/*
 * Steps through UTF-16 text one code point at a time, with a single helper deciding each step, so
 * that counting, cutting and replacing agree on where a character ends.
 */
#include "platform/core/Testo.h"

namespace platform {

namespace {
// Units of the character that starts at `i`: two for a whole surrogate pair.
qsizetype unita(const QString &t, qsizetype i)
{
    // An unpaired surrogate counts as one character, so the walk always advances and stays within
    // the text.
    return t.at(i).isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate() ? 2 : 1;
}
} // namespace

qsizetype lunghezzaCaratteri(const QString &testo)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < testo.size(); i += unita(testo, i))
        ++n;
    return n;
}

QString primiCaratteri(const QString &testo, qsizetype n)
{
    if (n <= 0)
        return QString();
    qsizetype i = 0;
    for (qsizetype contati = 0; i < testo.size() && contati < n; ++contati)
        i += unita(testo, i);
    return i >= testo.size() ? testo : testo.left(i);
}

QString unaPosizionePerCarattere(QString testo)
{
    // The "?" takes the pair's place at i, so the next step lands on the following character.
    for (qsizetype i = 0; i + 1 < testo.size(); ++i)
        if (unita(testo, i) == 2)
            testo.replace(i, 2, QStringLiteral("?"));
    return testo;
}

} // namespace platform
