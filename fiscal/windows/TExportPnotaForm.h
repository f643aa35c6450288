#pragma once
// The journal-entry export window: range, mode, selection and the receipts
// fields of the export (fiscal/EsportazionePNota.h), its log, and after a clean
// export the delivery of both files by FTP and by mail
// (fiscal/ConsegnaExportPNota.h), whose settings TExportPNotaParamForm keeps.

#include "framework/forms/ModuleWindow.h"

#include <QDateTime>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;
class TTabXForm;

namespace fiscal::exportpnota {
class Rete;
}

namespace fiscal::exportpnota {

class TExportPnotaForm : public ModuleWindow {
    Q_OBJECT
public:
    TExportPnotaForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TExportPnotaForm() override;

    void ButtonExportaClick();
    void ButtonParametriClick();
    // Stores the five window settings, then closes.
    void ButtonChiudiClick();
    void ButtonHelpClienteScontriniClick();
    // The deliveries after a clean export, each when its switch is on.
    void CaricaSuFTP();
    void InviaMail();

    // The settings of the window (per user).
    static int ModoIniziale(const QString &memorizzato);
    static int SelezioneIniziale(const QString &memorizzato);
    // The proposed file name: the folder `cartellaTemp` (when it exists) +
    // `prefisso` + the stamp + ".txt".
    static QString NomeProposto(const QString &cartellaTemp, const QString &prefisso, const QDateTime &quando);

    fiscal::exportpnota::Rete *ReteConsegna; // tests: a fake

    QWidget *PanelClient;
    QGroupBox *RadioTipoExport;
    QRadioButton *RadioStandardZarpo;
    QLineEdit *EditFileName, *EditFileNameCli;
    QGroupBox *RadioGroupTipoSelezione;
    QButtonGroup *GruppoTipoSelezione;
    QGroupBox *GroupDate;
    TEditData *EditDataInizioDoc, *EditDataFineDoc;
    QGroupBox *RadioGroupModoExport;
    QButtonGroup *GruppoModoExport;
    QLineEdit *EditElencoCausaliCorrisp, *EditClienteScontrini, *EditCodiceDittaZarpo;
    QPushButton *ButtonHelpClienteScontrini;
    QPushButton *ButtonExporta, *ButtonParametri, *ButtonChiudi;
    QPlainTextEdit *MemoLog;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void log(const QStringList &righe);
    // Disables the window and shows the wait frame while `f` runs.
    void inAttesa(const QString &testo, const std::function<void()> &f);
    ledger::TDataModuleQuadrel *m_dm;
    bool m_occupata = false; // an export or a delivery is running
    bool m_centrata = false;
};

ModuleWindow *ShowExportPnotaForm(QObject *dataModule, TTabXForm *session);

} // namespace fiscal::exportpnota
