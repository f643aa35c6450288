#pragma once
// A row's condition edited as free text.

#include "querytool/windows/TDialogoQuery.h"

class QPlainTextEdit;
class QPushButton;

namespace querytool {

// "EDITAZIONE CONDIZIONE QUERY".
class TEditCondForm : public TDialogoQuery {
    Q_OBJECT
public:
    TEditCondForm(QWidget *owner, const QString &condizione);
    QPlainTextEdit *MemoCondizione;
    QPushButton *ButtonOk, *ButtonCancel;
    // The text with every carriage return and line feed removed.
    QString Testo() const;
};

} // namespace querytool
