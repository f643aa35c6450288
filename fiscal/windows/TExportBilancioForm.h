#pragma once
// The balance's export dialog: the parts and columns that go to the file,
// written as CSV or for Excel.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
namespace fiscal { class TBilancio; }
namespace ledger { class TDataModuleQuadrel; }

namespace fiscal {

class TExportBilancioForm : public QDialog {
    Q_OBJECT
public:
    TExportBilancioForm(QWidget *owner, TBilancio *bilancio, ledger::TDataModuleQuadrel *dataModule);
    ~TExportBilancioForm() override;

    void ButtonFileClick();
    void RadioFormatoExportClick();
    void ButtonExportClick();
    // The proposed name: the stored file's folder + "BIL_" + the start year.
    static QString NomeProposto(const QString &fileMemorizzato, int anno, bool excel);

    QLineEdit *EditFile;
    QPushButton *ButtonFile;
    QGroupBox *GroupOpzioni;
    QCheckBox *CheckStaPat, *CheckConEc, *CheckContiCli, *CheckContiFor, *CheckSaldoNullo, *CheckNascondiProgressivi,
        *CheckNascondiSaldi, *CheckNascondiSaldiApertura;
    QGroupBox *RadioEsponi;
    QButtonGroup *GruppoEsponi;
    QGroupBox *RadioFormatoExport;
    QButtonGroup *GruppoFormato;
    QPushButton *ButtonExport;
    QPushButton *ButtonChiudi;

protected:
    void done(int r) override;

private:
    void salva();
    TBilancio *m_bilancio;
    ledger::TDataModuleQuadrel *m_dm;
};

} // namespace fiscal
