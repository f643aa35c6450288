#pragma once
// "Impostazioni mail": the SMTP account of the VAT communication's mailing,
// eight company-wide settings. The password is shown masked and stored
// sealed (platform/core/Segreto.h): reading the settings table does not
// reveal it; a clear value stored by an older version still reads.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }

namespace fiscal::comliq {

// The account as the sending reads it (the password opened).
struct AccountPosta {
    QString descrizione, indirizzo, nomeAccount, password, smtp, porta, oggetto, testo;
    // The stored password cannot be opened on this workstation: the message
    // naming its setting (password is then empty and never sent).
    QString passwordNonApribile;
    // True when every setting but the port has a value.
    bool completo() const;
};
AccountPosta LeggiAccountPosta(ledger::TDataModuleQuadrel *dm);
// Stores the eight settings, the password sealed, in order; stops at the
// first the archive refuses and returns its caption in the dialog (empty
// when all are stored). With `letto` (the account as read when it was
// shown) only the settings that differ from it are written, so that another
// user's value stored meanwhile stays; a password still stored in clear is
// sealed all the same.
QString ScriviAccountPosta(ledger::TDataModuleQuadrel *dm, const AccountPosta &a,
                           const AccountPosta *letto = nullptr);

class TImpoMailIniComLiForm : public QDialog {
    Q_OBJECT
public:
    TImpoMailIniComLiForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule);

    // "Ok": stores the eight fields and closes; a setting not stored is
    // reported and the dialog stays open.
    void ButtonOkClick();

    QLineEdit *EditDescrAccount, *EditIndirizzo, *EditNomeAccount, *EditPassword, *EditSmtp, *EditPortaSmtp,
        *EditOggettoMail;
    QPlainTextEdit *MemoTestoMail;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    ledger::TDataModuleQuadrel *m_dm;
    AccountPosta m_letto; // as shown when the dialog opened
    AccountPosta mostrato() const;
};

} // namespace fiscal::comliq
