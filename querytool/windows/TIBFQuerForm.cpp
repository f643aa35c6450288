/*
 * Shows the text of a statement in a read-only memo and copies it to the clipboard when the user
 * confirms.
 */
#include "querytool/windows/TIBFQuerForm.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace querytool {

TIBFQuerForm::TIBFQuerForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TIBFQuerForm"));
    setWindowTitle(QStringLiteral("Form di appoggio per funzioni query"));
    resize(640, 420);
    auto *l = new QVBoxLayout(this);
    MemoPerClipboard = new QPlainTextEdit(this);
    MemoPerClipboard->setReadOnly(true);
    l->addWidget(MemoPerClipboard);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    l->addWidget(ButtonOk, 0, Qt::AlignRight);
    // The clipboard takes the memo's whole text, whatever part the user had selected. accept()
    // comes last, so the caller can report the copy once the dialog returns Accepted.
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        MemoPerClipboard->selectAll();
        QApplication::clipboard()->setText(MemoPerClipboard->toPlainText());
        accept();
    });
}

} // namespace querytool
