#pragma once
// A whole number typed in a table window's field, on its way to the store:
// the text as typed and the field's caption travel in the assignment's
// value until the window's store (TTabellaForm::Memorizzazione) checks it
// against the column's type in the catalogue. A text that is no whole
// number, or a number beyond its column (a SMALLINT's 40000), is refused in
// Italian naming the field, with nothing stored; else the value becomes the
// number (NULL when empty) before any statement is composed.

#include "framework/forms/TableSql.h"

#include <QMetaType>
#include <QString>

struct InteroDigitato {
    QString campo; // the field's caption (its column when not given)
    QString testo; // as typed, trimmed
};
Q_DECLARE_METATYPE(InteroDigitato)

// An integer typed as text in the field captioned `campo`.
TAssegnazione AssegnaIntero(const QString &colonna, const QString &testo, const QString &campo);

// The refusal of `i` for a column holding [minimo, massimo]: "Il campo "N.
// Reg. IVA" deve contenere un numero intero: ..." or "... ammette un numero
// intero da -32768 a 32767: 40000 è fuori da questi limiti..."; empty when
// it may be stored (an empty text included).
QString RifiutoIntero(const InteroDigitato &i, qint64 minimo, qint64 massimo);
