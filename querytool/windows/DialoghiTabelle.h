#pragma once
// Joining tables to a query and removing them: "Aggiungi tabella" with its
// list of the archive's tables, and "Elimina tabella collegata".

#include "querytool/windows/TDialogoQuery.h"
#include "querytool/Composizione.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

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

private:
    CatalogoQuery *m_cat;
    Righe *m_righe;
};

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
