#pragma once
// The list of the archive's tables that "Aggiungi tabella" chooses from.

#include "querytool/windows/TDialogoQuery.h"

class QListWidget;
class QPushButton;

namespace querytool {

// The archive's tables (no system ones), to choose the one to join.
class TListTabForm : public TDialogoQuery {
    Q_OBJECT
public:
    TListTabForm(QWidget *owner, const QStringList &tabelle);
    QListWidget *ListTabelle;
    QPushButton *ButtonApri, *ButtonAnnulla;
    QString Scelta;
    void apri();
};

} // namespace querytool
