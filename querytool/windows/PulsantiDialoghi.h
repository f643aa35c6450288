#pragma once
// The row of buttons at the foot of the query window's small dialogs.

#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace querytool::dialoghi {

inline QHBoxLayout *pulsanti(QWidget *w, QPushButton *&ok, QPushButton *&cancel,
                             const QString &testoOk = QStringLiteral("OK"),
                             const QString &testoCancel = QStringLiteral("Annulla"))
{
    auto *b = new QHBoxLayout;
    ok = new QPushButton(testoOk, w);
    cancel = new QPushButton(testoCancel, w);
    b->addStretch();
    b->addWidget(ok);
    b->addWidget(cancel);
    return b;
}

} // namespace querytool::dialoghi
