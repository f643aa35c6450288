#pragma once
// A customer or supplier as tagged text on the clipboard, and a new record
// made from such a text under a new code, in a window of the same kind or
// of the other, of this archive or of another one.
//
// The text: "<COLUMN>value</COLUMN>" and CR LF for every column of the
// record in table order, values as the window shows them (dates in the short
// date format, numbers with the decimal comma and no grouping, empty for
// NULL), nothing escaped. The paste reads, for each column it writes, the
// text between the first opening and the first closing tag of the column.
//
// The paste never takes over what ties the copied record to the books of
// its archive: its ledger account (CONTO), its running balance (SALDO) and
// its invoice counter (NUMEROFATTURE) are left NULL in the new record.
// Every value is bound; apostrophes become "´" as every writer of the
// customers and suppliers does; decimals have their commas turned into
// points; dates are read in the short date format.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <utility>
#include <vector>

namespace parties {

QString TestoRitaglio(const std::vector<std::pair<QString, QString>> &valori);

// The columns the paste writes after CODICE, in the order of its INSERT
// (those of the books included: they are written NULL).
const QStringList &ColonneIncolla(bool clienti);
// The columns that tie a record to its archive's books: never pasted.
const QStringList &ColonneDeiConti();

struct Incolla {
    // The values of ColonneIncolla(clienti), in its order, for the parties'
    // writer (ScritturaSoggetti::IncollaSoggetto).
    QVariantList valori;
    // No tag of the window's columns holds a value.
    bool vuoto = false;
    // A date that is not a date in the short date format: nothing may be
    // written.
    QString errore;
};

// The values of a new customer (clienti) or supplier from the tagged text;
// `colonneDataset` are the columns of the window's table (a column missing
// there is written NULL, and the text is empty when none of them holds a
// value).
Incolla ComponiIncolla(bool clienti, const QString &testo, const QStringList &colonneDataset);

} // namespace parties
