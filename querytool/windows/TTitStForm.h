#pragma once
// The options of the query result's print, asked before every print.

#include <QDialog>
#include <QFont>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace querytool {

// "Dialog": the print options, kept in the settings file per company.
class TTitStForm : public QDialog {
    Q_OBJECT
public:
    // `cartellaReport`: the folder whose projects "Sfoglia" may choose.
    TTitStForm(QWidget *owner, const QString &note, const QString &ditta, bool numeraPagine, const QString &titolo,
               const QString &fileIni, const QString &cartellaReport);

    int Risultato = 2;
    QString Note, Titolo;
    bool NumeraPagine = true;
    int tipo() const;
    int orientamento() const;
    bool memoEstesi() const;
    QString nomeReport() const;
    QString righe() const;

    QLineEdit *EditTitolo, *EditRighe, *EditNoteDef, *EditNomeReport, *EditNote;
    QLabel *LabelRighe;
    QCheckBox *CheckNumeraPagine, *CheckMemoEstesi;
    QRadioButton *RadioTipo[3];
    QRadioButton *RadioVerticale, *RadioOrizzontale;
    QPushButton *ButtonSfoglia, *ButtonFont, *ButtonEditaReport, *ButtonOk, *ButtonCancel;
    QFont FontStampa;   // the print font (Arial 8)
    QFont FontDialogo;  // the font dialog's (Arial 10)

    // Bound by the window: "Edita report", and every option that makes the
    // generated project stale.
    std::function<void()> EditaReport;
    std::function<void()> ProgettoScaduto;

    void sfoglia();
    void scegliFont();
    void ok();

private:
    void tipoCambiato();
    void scaduto();
    QString m_fileIni, m_ditta, m_cartellaReport;
    QButtonGroup *m_tipi, *m_orientamenti;
};

} // namespace querytool
