#pragma once
// One table of the accounting kept before this module, stored as a Paradox
// file (".DB"), read through pxlib. The file belongs to another program: it
// is opened for reading only, read whole and closed in one call, so no handle
// outlives the read and nothing is ever written beside it.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace parties {

class TabellaParadox {
public:
    using Riga = std::vector<QVariant>;

    // Reads the named fields (found without regard to case) of every record
    // of `file`, in the file's order. Values: text fields as QString (from
    // the file's code page), whole numbers and dates (days) as qint64,
    // money, number and BCD fields as platform::Importo (one rounding from
    // what the file holds), empty fields as a null QVariant. False with the
    // reason when the file is missing, cannot be opened, is damaged, lacks
    // a field, or holds text in a code page that cannot be read; the
    // library's own words are part of the reason where it gave them.
    static bool Leggi(const QString &file, const QStringList &campi, std::vector<Riga> &righe, QString &errore);
};

} // namespace parties
