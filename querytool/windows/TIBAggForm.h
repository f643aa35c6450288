#pragma once
// Joining a table to a query.

#include "querytool/windows/TDialogoQuery.h"
#include "querytool/CatalogoQuery.h"
#include "querytool/Composizione.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace querytool {

// "Aggiungi tabella": a joined table, its links and the columns it shows,
// appended to the rows on "&Riporta".
class TIBAggForm : public TDialogoQuery {
    Q_OBJECT
public:
    TIBAggForm(QWidget *owner, const QString &ditta, CatalogoQuery &catalogo, Righe &righe);
    QPushButton *ButtonScegli, *ButtonChiudi;
    QLineEdit *EditTabella;
    QWidget *Parte2;
    QComboBox *ComboCampiQuery, *ComboCampiTabella;
    QTableWidget *TabellaCollegamenti, *TabellaCampi;
    QRadioButton *RadioLeft, *RadioRight, *RadioLeftP;
    QPushButton *ButtonAggiungiCollegamento, *ButtonAzzera, *ButtonRiporta, *ButtonAnnullaTabella, *ButtonSelTutto,
        *ButtonDeselTutto;
    // Sets the table to join (what choosing it from the list does).
    void impostaTabella(const QString &nome);
    void aggiungiCollegamento();
    void azzeraCollegamenti();
    void commutaCampo(int riga);
    void selezionaTutto(bool si);
    void riporta();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    CatalogoQuery *m_cat;
    Righe *m_righe;
};

} // namespace querytool
