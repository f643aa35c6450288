#pragma once
// The program's version as the archives it works on know it. An archive
// names the oldest version that may work on it (an upgrade that changes how
// the programs on it must behave raises it), and each connection of this
// program tells the archive its version (db::Database, in the attachment's
// context QUADREL_VERSIONE), so that the archive refuses the work of an
// older program that does not ask.

#include <QString>

namespace platform {

// Year, month and day of the release: 20261217.
constexpr int kVersioneProgramma = 20261217;

// "2026.12.17".
inline QString testoVersione(int versione)
{
    return QStringLiteral("%1.%2.%3")
        .arg(versione / 10000)
        .arg(versione / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(versione % 100, 2, 10, QLatin1Char('0'));
}

} // namespace platform
