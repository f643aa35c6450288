#pragma once
// The base of the query window's small dialogs. Each only collects and
// checks values; `Risultato` is 1 when confirmed.

#include "platform/db/Database.h"

#include <QDialog>

namespace querytool {

class TDialogoQuery : public QDialog {
    Q_OBJECT
public:
    int Risultato = 2;

protected:
    explicit TDialogoQuery(QWidget *owner) : QDialog(owner) {}
    void conferma()
    {
        Risultato = 1;
        accept();
    }
    void annulla()
    {
        Risultato = 2;
        reject();
    }
};

// Whether a column kind is one the dialogs count as numeric.
bool TipoNumericoDialoghi(db::FieldKind k);

} // namespace querytool
