#pragma once
// The result's sort key and the fields totalled at its end.

#include "querytool/windows/TDialogoQuery.h"
#include "querytool/TIBFQuer.h"

#include <vector>

class QListWidget;
class QPushButton;
class QRadioButton;

namespace querytool {

// "Ordinamento e Totali".
class TOrdETotForm : public TDialogoQuery {
    Q_OBJECT
public:
    TOrdETotForm(QWidget *owner, const std::vector<db::FieldInfo> &campi, TIBFQuer &helper, const QString &ditta);
    QListWidget *ListDisponibili, *ListChiave, *ListNumerici, *ListTotali;
    QRadioButton *RadioCrescente, *RadioDecrescente;
    QPushButton *ButtonAggiorna, *ButtonChiudi;
    // Double-click moves: available <-> key, numeric <-> totals.
    void sposta(QListWidget *da, int riga);
    void aggiorna();

private:
    std::vector<db::FieldInfo> m_campi;
    TIBFQuer *m_h;
};

} // namespace querytool
