#pragma once
// The statement of the query, to copy to the clipboard.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace querytool {

// The hidden helper's window of "Copia Sql nel clipboard": the text in a
// memo; "Ok" copies it whole to the clipboard.
class TIBFQuerForm : public QDialog {
    Q_OBJECT
public:
    explicit TIBFQuerForm(QWidget *owner);
    QPlainTextEdit *MemoPerClipboard;
    QPushButton *ButtonOk;
};

} // namespace querytool
