/*
 * Converts the text typed in the withholding windows into integers, bound decimal values and
 * amounts. The check functions report whether a text is acceptable, while the reading ones turn
 * what they cannot convert into an empty value or zero without a message.
 */
#include "withholding/Valori.h"

#include <limits>

namespace withholding {

bool intero(const QString &testo, qint32 *valore)
{
    bool ok = false;
    // Parsed as 64 bits so that the range test can refuse 2147483648 instead of wrapping it; on
    // failure `valore` keeps its old content.
    const qlonglong n = testo.trimmed().toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return false;
    if (valore)
        *valore = qint32(n);
    return true;
}

namespace {
// Digits with at most one "," and an optional leading sign.
bool formaDecimale(const QString &t)
{
    int cifre = 0, virgole = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit())
            ++cifre;
        else if (c == QLatin1Char(','))
            ++virgole;
        else if (!(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            return false;
    }
    return cifre > 0 && virgole <= 1;
}
} // namespace

bool decimaleVirgola(const QString &testo)
{
    const QString t = testo.trimmed();
    // The shape test comes first because the replacement would otherwise let a typed dot through:
    // "12,5" becomes "12.5" and converts, while a typed "12.5" is refused.
    return formaDecimale(t) && platform::Importo::fromCanonical(QString(t).replace(QLatin1Char(','), QLatin1Char('.')))
                                   .has_value();
}

QVariant valoreDecimale(const QString &testo)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return {};
    // Non-empty text that does not convert gives NULL too, just like an empty field, so callers
    // must validate it beforehand.
    const auto v = platform::Importo::fromCanonical(QString(t).replace(QLatin1Char(','), QLatin1Char('.')));
    return v ? QVariant::fromValue(*v) : QVariant();
}

std::optional<platform::Importo> leggiImporto(const QString &testo)
{
    return platform::Importo::parseTyped(testo);
}

platform::Importo importoOZero(const QString &testo)
{
    return leggiImporto(testo).value_or(platform::Importo());
}

} // namespace withholding
