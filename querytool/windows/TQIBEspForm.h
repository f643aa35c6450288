#pragma once
// "Esporta": the options of an export of the query result (kind, file or
// table name, folder, separator, text options, spreadsheet program, preset
// workbook). The folder, the program, the preset workbook and the memo
// options are kept per company: as the user's parameters when the window
// has the user's session, else in the settings file (section = company).

#include "querytool/Esportazione.h"
#include "querytool/windows/ImpostazioniDitta.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TTabXForm;

namespace querytool {

// The export kinds, in the order of the list.
enum class TipoExport { Testo, IB, Excel, ExcelX, ExcelL, ExcelLTesto, LibreOfficeXLS, LibreOfficeXLSX };
QString TestoTipoExport(TipoExport t);

// The name a kind proposes from the base name.
QString NomeProposto(TipoExport t, const QString &base);

// The installation's LibreOffice Calc (empty when none is installed).
QString ProgrammaCalcInstallazione();

class TQIBEspForm : public QDialog {
    Q_OBJECT
public:
    TQIBEspForm(QWidget *owner, TTabXForm *sessione, const QString &fileIni, const QString &ditta,
                const QString &cartellaLavoro, const QString &separatore, const QString &nomeFile);
    ~TQIBEspForm() override;

    // Outcome: 1 export, 2 closed, 8 export and open, 10 export into the
    // preset workbook and open.
    int Risultato = 2;
    QString NomeFileCompleto; // folder + name
    QString Separatore;
    QString TipoExportTesto;
    QString MemoEstesi = QStringLiteral("No");
    QString Tag;
    bool NoIntestazioni = false, RtfInChiaro = false, IntestazioniQualificate = false, LunghezzaFissa = false;
    TipoExport tipo() const;
    OpzioniTesto opzioni() const;
    QString cartella() const;
    QString nomeFile() const;
    QString programma() const;
    QString preimpostato() const;

    QPushButton *ButtonNomeFile, *ButtonSeparatore, *ButtonSelezPercorso, *ButtonEseguibile, *ButtonPreimpostato;
    QPushButton *ButtonEsportaSemplice, *ButtonApriFoglio, *ButtonApriUnione, *ButtonChiudi;
    QLineEdit *EditNomeFile, *EditSeparatore, *EditCartella, *EditTag, *EditProgramma, *EditPreimpostato;
    QCheckBox *CheckLunghezzaFissa, *CheckMemoEstesi, *CheckRtfInChiaro, *CheckNoIntestazioni,
        *CheckIntestazioniQualificate;
    QComboBox *EditTipoExport;
    QLabel *LabelTag;

    void selezionaPercorso();
    void scegliEseguibile();
    void scegliPreimpostato();
    // The confirming buttons: 1, 8, 10.
    void conferma(int risultato);

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void tipoCambiato();
    bool controlloProgramma();
    void riempiEsito(int risultato);
    ImpostazioniDitta m_imp;
    QString m_base;
    bool m_baseLetta = false;
    QString m_memoSalvato;
};

} // namespace querytool
