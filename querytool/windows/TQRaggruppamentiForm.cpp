/*
 * Lays out a dialog that asks for a field and a column name, with one flag choosing the words for
 * a sum or for a count. No grouping is done here: OK and Annulla just end the dialog as accepted
 * or rejected. The input stays in the public edits and the check box, readable as long as the
 * dialog object lives.
 */
#include "querytool/windows/TQRaggruppamentiForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace querytool {

// somma picks among texts and is not kept in a member, so code that needs to know later which
// operation was asked has to remember it. The widgets are children of the dialog and are deleted
// with it.
TQRaggruppamentiForm::TQRaggruppamentiForm(QWidget *owner, bool somma) : QDialog(owner)
{
    setObjectName(QStringLiteral("TQRaggruppamentiForm"));
    setWindowTitle(somma ? QStringLiteral("Somma per gruppi") : QStringLiteral("Conteggio per gruppi"));
    auto *l = new QVBoxLayout(this);
    auto *t = new QLabel((somma ? QStringLiteral("Somma") : QStringLiteral("Conteggia")) +
                             QStringLiteral(" i valori sul campo con il fuoco corrente per ogni combinazione di "
                                            "valori differenti sui campi selezionati"),
                         this);
    t->setWordWrap(true);
    l->addWidget(t);
    l->addWidget(new QLabel(QStringLiteral("Campo con il fuoco corrente"), this));
    EditCampo = new QLineEdit(this);
    l->addWidget(EditCampo);
    l->addWidget(new QLabel(somma ? QStringLiteral("Nome colonna con somme") : QStringLiteral("Nome colonna con conteggi"),
                            this));
    EditNomeColonna = new QLineEdit(this);
    l->addWidget(EditNomeColonna);
    CheckDeseleziona = new QCheckBox(QStringLiteral("Deseleziona tutti i campi"), this);
    l->addWidget(CheckDeseleziona);
    auto *b = new QHBoxLayout;
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    b->addStretch();
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    l->addLayout(b);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace querytool
