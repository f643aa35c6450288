#pragma once
// The grid's search dialog "Ricerca su ...": a text (or two dates) searched
// on the current column as the user types, or in every field ("Generica").
// The dialog only gathers input; the grid runs the searches.

#include "framework/widgets/EditData.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QCheckBox;
class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace grid {

class TRQXVGridForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQXVGridForm(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *EditStringa = nullptr;
    QGroupBox *EditTipoRicerca = nullptr;
    QCheckBox *EditUpper = nullptr;
    QGroupBox *EditOrdinamento = nullptr;
    TEditData *EditData1 = nullptr; // the module's date edits
    TEditData *EditData2 = nullptr;
    QLabel *Label2 = nullptr;
    QCheckBox *EditGenerica = nullptr;
    QPushButton *ButtonAggRete = nullptr;
    QPushButton *ButtonEsegui = nullptr;

    // Selected items (-1 when none).
    int tipoRicerca() const;
    void setTipoRicerca(int i);
    int ordinamento() const;
    void setOrdinamento(int i);
    // Numeric fields: only ">=" and "LIKE %%" remain, in two columns.
    void soloTipiNumerici();
    // Date fields: the two date edits in place of the text.
    void modoData();

    bool generica() const;
    // The text box stops reacting once the generic mode has been used.
    bool testoAttivo() const { return !m_genericUsed; }

signals:
    void testoCambiato();   // typed search
    void invio();           // Enter in the text box or a date edit
    void annulla();         // Escape in the text box or a date edit
    void esegui();          // "Esegui": generic search

protected:
    // Escape in the text box or a date edit restores the base list and
    // closes; any other close (the title bar, Escape elsewhere) keeps the
    // search as it stands.
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void setGenerica(bool on);
    QButtonGroup *m_tipi = nullptr;
    QButtonGroup *m_ordini = nullptr;
    QList<QRadioButton *> m_tipoButtons;
    QString m_savedCaption;
    bool m_genericUsed = false;
};

} // namespace grid
