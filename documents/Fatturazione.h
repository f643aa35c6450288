#pragma once
// The texts of invoicing delivery and goods-in notes that need no archive:
// which rows of a note a selection takes, the reference cut into invoice
// rows, the no-print mark of a row, the settings read as amounts.

#include "platform/core/Importo.h"

#include <QString>
#include <QStringList>

namespace documents {

// The condition on the note's rows of a row selection (appended to the
// WHERE of the rows' query; constant text): 0 every row, those whose note
// holds "<ESCL. FATT.>" left out when `esclusione` (delivery notes); 1 rows
// with an article; 2 those or rows whose note holds "<DESC. AGG.>"; 3 rows
// with a quantity other than 0 (NULL as 0) or "<DESC. AGG.>" rows; any
// other value every row.
QString CondizioneSelezione(int selezione, bool esclusione);

// The reference text as invoice description rows: line feeds removed, a
// row at each carriage return and wherever a row reaches `larghezza`
// characters (no cut by width when 0 or less), a last non-empty remainder a
// row too, and an empty row after them with `rigaVuota`.
QStringList RigheRiferimento(const QString &testo, int larghezza, bool rigaVuota);

// The note of an invoice row: "<NOSTAMPAFT>" appended (after a carriage
// return when the note is not empty) when the description holds one of the
// tags, compared in upper case; empty tags are not looked for.
QString NotaNoStampa(const QString &nota, const QString &descrizione, const QStringList &tag);

// A customer's name with its first "COD." (any case) turned into
// "COD.NEG.".
QString CodiceNegozio(const QString &ragioneSociale);

// A setting read as an amount ("," or "." before the decimals); 0 when
// empty or not a number.
platform::Importo ImpostazioneImporto(const QString &testo);

} // namespace documents
