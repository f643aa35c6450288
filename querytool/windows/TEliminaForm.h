#pragma once
// Removing a joined table from a query.

#include "querytool/windows/TDialogoQuery.h"
#include "querytool/Composizione.h"

class QComboBox;
class QPushButton;

namespace querytool {

// "Elimina tabella collegata": the joined table to remove.
class TEliminaForm : public TDialogoQuery {
    Q_OBJECT
public:
    TEliminaForm(QWidget *owner, const Righe &righe);
    QComboBox *ComboTabella;
    QPushButton *ButtonOk, *ButtonCancel;
};

// The removal the window makes after the confirmation: the table row of
// that name and every row of its letter. Refused (false, `messaggio`) when
// a row of the query is linked to a column of that table.
bool EliminaTabella(Righe &righe, const QString &nomeTabella, QString &messaggio);

} // namespace querytool
