#pragma once
// The interval a row's condition takes, of dates or of values.

#include "querytool/windows/TDialogoQuery.h"

class QLineEdit;
class QPushButton;
class TEditData;

namespace querytool {

// "Range Valori".
class TRangeForm : public TDialogoQuery {
    Q_OBJECT
public:
    // `data`: the column is a date (two date edits); `numerico`: the plain
    // values are numbers, compared as numbers.
    TRangeForm(QWidget *owner, bool data, bool numerico);
    bool Data, Numerico;
    // Set by the window: the numbers are of a whole-number column (every
    // point is grouping).
    bool Intero = false;
    TEditData *EditDataDa, *EditDataA;
    QLineEdit *EditDa, *EditA;
    QPushButton *ButtonOk, *ButtonCancel;
    // The checked values (dates dd/mm/yyyy).
    QString Da, A;
    void ok();
};

} // namespace querytool
