#pragma once
// The description of a code: the one way every area reads the description
// of a code from a table of codes (reasons, payments, the chart of accounts,
// VAT codes, registers, warehouses, ...).
//
//   const dbutil::Descrizione d = dbutil::LeggiDescrizione(tr, {"PAGAMENT"}, codice);
//   if (d.presente()) testo = d.testo();
//
// The table and the columns are names written in the code (letters, digits,
// "_" and "$"), never data: anything else is refused. The code and the
// further key values are always bound.

#include "platform/db/Database.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <initializer_list>
#include <vector>

namespace dbutil {

// Where a description is read.
struct Codifica {
    const char *tabella;                 // "PAGAMENT", "CAUSALI", "PCONTI", ...
    const char *colonna = "DESCRIZIONE"; // the column read
    // CODICE compared as text (CAST(CODICE AS VARCHAR(20))): for a code
    // typed by a user that a numeric column would refuse.
    bool codiceComeTesto = false;
    // Further key columns ("NUMERO" of a VAT register, "TIPO" of an
    // account), matched in order to the further values given.
    std::vector<const char *> altreChiavi = {};
    // The code's column, when it is not CODICE ("ID" of a titled row).
    const char *colonnaCodice = "CODICE";
};

// What the read found.
struct Descrizione {
    bool trovata = false; // a row has the code
    QVariant valore;      // the column's value, null when NULL or not found
    // Found and not NULL: what a decoder shows.
    bool presente() const { return trovata && !valore.isNull(); }
    // The value as text: empty when NULL or not found.
    QString testo() const { return valore.isNull() ? QString() : valore.toString(); }
};

// Reads through `tr` (started when not active). A whole number past the
// range of the column it is compared with is not found. Errors reach the
// caller.
Descrizione LeggiDescrizione(db::Transaction &tr, const Codifica &dove, const QVariant &codice,
                             const QVariantList &altriValori = {});
// The same in a short read of its own (db::ReadScope).
Descrizione LeggiDescrizione(db::Database &database, const Codifica &dove, const QVariant &codice,
                             const QVariantList &altriValori = {});

// The statement the read runs (for tests).
QString SqlDescrizione(const Codifica &dove);

} // namespace dbutil
