#pragma once
// The journal-entry export window: range, mode, selection and the receipts
// fields of the export (fiscal/ExportPNota.h), its log, and after a clean
// export the delivery of both files by FTP and by mail
// (fiscal/ConsegnaExportPNota.h); and the dialog of the delivery settings
// with the tests of the two connections.

#include "framework/forms/ModuleWindow.h"

#include <QDateTime>
#include <QDialog>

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

class TExportPNotaParamForm : public QDialog {
    Q_OBJECT
public:
    TExportPNotaParamForm(QWidget *owner, TTabXForm *sessione);
    ~TExportPNotaParamForm() override;

    // "Ok": writes the nine settings in order; the first that fails says so
    // and keeps the dialog open.
    void ButtonOkClick();
    void ButtonTestConnessioneFTPClick();
    void ButtonTestConnessioneSMTPClick();
    void ButtonHelpMailClick();

    fiscal::exportpnota::Rete *ReteConsegna; // tests: a fake

    QGroupBox *GroupFTP;
    QCheckBox *CheckAbilitaFTP;
    QPushButton *ButtonServerFTP, *ButtonUtenteFTP, *ButtonPasswordFTP, *ButtonPercorsoFTP;
    QLineEdit *EditServerFTP, *EditUtenteFTP, *EditPasswordFTP, *EditPercorsoFTP;
    QPushButton *ButtonTestConnessioneFTP;
    QGroupBox *GroupMail;
    QCheckBox *CheckAbilitaMail;
    QPushButton *ButtonDestinatarioMail, *ButtonOggettoMail, *ButtonTestoMail;
    QLineEdit *EditDestinatarioMail, *EditOggettoMail;
    QPlainTextEdit *MemoTestoMail;
    QPushButton *ButtonHelpMail;
    QPushButton *ButtonTestConnessioneSMTP;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    // Disables the dialog and shows the wait frame while `f` runs.
    void inAttesa(const QString &testo, const std::function<void()> &f);
    TTabXForm *m_sessione;
    QWidget *m_pannello;
};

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
