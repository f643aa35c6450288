#pragma once
// The query window's small dialogs: sort and totals, the sum of a column,
// and the helpers that write a row's condition (range, formula, year or
// month, sum with the current grouping, the condition editor). Each only
// collects and checks values; `Risultato` is 1 when confirmed.

#include "querytool/Composizione.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TEditData;

namespace querytool {

class RisultatoQuery;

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

// "Range Valori".
class TRangeForm : public TDialogoQuery {
    Q_OBJECT
public:
    // `data`: the column is a date (two date edits); `numerico`: the plain
    // values are numbers, compared as numbers.
    TRangeForm(QWidget *owner, bool data, bool numerico);
    bool Data, Numerico;
    TEditData *EditDataDa, *EditDataA;
    QLineEdit *EditDa, *EditA;
    QPushButton *ButtonOk, *ButtonCancel;
    // The checked values (dates dd/mm/yyyy).
    QString Da, A;
    void ok();
};

// "Inserisci Formule".
class TFormuleForm : public TDialogoQuery {
    Q_OBJECT
public:
    TFormuleForm(QWidget *owner, const Righe &righe, const QString &corrente);
    QComboBox *ComboCampi;
    QLineEdit *EditFormula, *EditNomeRisposta;
    QPushButton *ButtonAggiungi, *ButtonOk, *ButtonCancel;
    void ok();
};

// "Estrazione anni e mesi".
class TRaggMesiForm : public TDialogoQuery {
    Q_OBJECT
public:
    TRaggMesiForm(QWidget *owner, const QStringList &campiData);
    QComboBox *ComboCampi;
    QRadioButton *RadioAnno, *RadioMese;
    QLineEdit *EditNomeRisposta;
    QPushButton *ButtonSelezione, *ButtonOk, *ButtonCancel;
    QString Condizione; // built on OK
    void ok();
};

// "Inserimento somma".
class TCalcSommaForm : public TDialogoQuery {
    Q_OBJECT
public:
    TCalcSommaForm(QWidget *owner, CatalogoQuery &catalogo, const QString &tabella);
    QComboBox *ComboCampo;
    QLineEdit *EditTitolo;
    QPushButton *ButtonOk, *ButtonCancel;
    void ok();
};

// "EDITAZIONE CONDIZIONE QUERY".
class TEditCondForm : public TDialogoQuery {
    Q_OBJECT
public:
    TEditCondForm(QWidget *owner, const QString &condizione);
    QPlainTextEdit *MemoCondizione;
    QPushButton *ButtonOk, *ButtonCancel;
    // The text with every carriage return and line feed removed.
    QString Testo() const;
};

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

// Whether a column kind is one the dialogs count as numeric.
bool TipoNumericoDialoghi(db::FieldKind k);

} // namespace querytool
