#pragma once
// The sum of a numeric column of the result.

#include "querytool/windows/TDialogoQuery.h"

#include <vector>

class QComboBox;
class QPushButton;

namespace querytool {

class RisultatoQuery;

// "Calcolo somma".
class TSommaForm : public TDialogoQuery {
    Q_OBJECT
public:
    TSommaForm(QWidget *owner, RisultatoQuery &risultato);
    QComboBox *ComboCampo;
    QPushButton *ButtonCalcola, *ButtonChiudi;
    void calcola();

private:
    RisultatoQuery *m_r;
    std::vector<int> m_colonne;
};

} // namespace querytool
