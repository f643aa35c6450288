/*
 * Lists the table names it is given and keeps the chosen one: Apri and a double-click both go
 * through apri(), which stores the name in Scelta before it calls conferma(), while Annulla calls
 * annulla() without touching Scelta.
 */
#include "querytool/windows/TListTabForm.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace querytool {

TListTabForm::TListTabForm(QWidget *owner, const QStringList &tabelle) : TDialogoQuery(owner)
{
    setObjectName(QStringLiteral("TListTabForm"));
    setWindowTitle(QStringLiteral("Tabelle"));
    auto *l = new QVBoxLayout(this);
    ListTabelle = new QListWidget(this);
    ListTabelle->addItems(tabelle);
    l->addWidget(ListTabelle);
    auto *b = new QHBoxLayout;
    ButtonApri = new QPushButton(QStringLiteral("Apri"), this);
    ButtonAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    b->addStretch();
    b->addWidget(ButtonApri);
    b->addWidget(ButtonAnnulla);
    l->addLayout(b);
    connect(ButtonApri, &QPushButton::clicked, this, [this] { apri(); });
    connect(ListTabelle, &QListWidget::itemDoubleClicked, this, [this] { apri(); });
    connect(ButtonAnnulla, &QPushButton::clicked, this, [this] { annulla(); });
}

void TListTabForm::apri()
{
    // With no current row, as in an empty list, nothing is confirmed and Scelta keeps its value.
    if (!ListTabelle->currentItem())
        return;
    Scelta = ListTabelle->currentItem()->text();
    conferma();
}

} // namespace querytool
