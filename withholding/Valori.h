#pragma once
// Reading what the withholding windows' fields hold.

#include "platform/core/Importo.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace withholding {

// A 32-bit integer typed as text (blanks around allowed).
bool intero(const QString &testo, qint32 *valore = nullptr);

// A decimal typed with "," as its separator and no grouping ("." refused).
bool decimaleVirgola(const QString &testo);
// The bound value of such a field: NULL when empty.
QVariant valoreDecimale(const QString &testo);

// An amount as every amount edit reads a typed one (a lone "." is the
// decimal comma, grouping dots only in their places); nothing when the text
// does not convert.
std::optional<platform::Importo> leggiImporto(const QString &testo);
// The same, 0 when empty or unreadable (what the computation uses).
platform::Importo importoOZero(const QString &testo);

} // namespace withholding
