#pragma once
// The dialog of the journal-entry export's delivery settings (FTP and mail,
// fiscal/ConsegnaExportPNota.h) with the tests of the two connections.

#include "fiscal/ConsegnaExportPNota.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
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
    // The settings as the fields hold them.
    ImpostazioniConsegna lette() const;
    ImpostazioniConsegna m_mostrate; // the settings as the dialog showed them at the opening
    // The stored FTP password this workstation cannot open (its message).
    QString m_passwordNonApribile;
};

} // namespace fiscal::exportpnota
