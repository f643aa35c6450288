// Mailing the communication files from the communication window against
// the scripted loopback SMTP server: the checks in order, the settings
// dialog (the password stored sealed, shown masked, a clear one stored
// earlier still working), No to the question, the message received with
// both files in order, a server down and a refused login.
#include "fiscal/windows/ImpoMailIniComLiForm.h"
#include "fiscal/windows/IniComLiForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Segreto.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/ServerSmtpProva.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class InvioComunicazione : public qt::DataModuleTest {
protected:
    // The firm's key, beside the archive the session opened.
    QString chiaveDitta() const { return platform::fileChiaveDitta(sessione->GetV("Archivio")); }
    // Through the session: its reads keep their snapshot.
    void imposta(const QString &nome, const QString &valore) { sessione->SettaValoreTabX(nome, valore, false); }
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        imposta("PercorsoFiles", cartella.path());
    }
    void scrivi(const QString &nome, const QByteArray &dati)
    {
        QFile f(cartella.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    }
    // Every setting but the password and the port.
    void account()
    {
        imposta("LiqIva_DescrAccount", "Bottega Adriatica");
        imposta("LiqIva_Indirizzo", "iva@bottegaadriatica.example");
        imposta("LiqIva_NomeAccount", "iva@bottegaadriatica.example");
        imposta("LiqIva_Smtp", "127.0.0.1");
        imposta("LiqIva_OggettoMail", "Comunicazione liquidazioni IVA");
        imposta("LiqIva_TestoMail", "In allegato i file della comunicazione.");
    }
    QTemporaryDir cartella;
};

} // namespace

TEST_F(InvioComunicazione, ChecksSettingsAndSending)
{
    fiscal::comliq::TIniComLiForm f(nullptr, dm.get(), 1, 3, 2026);
    f.SecondiConnessione = 2;
    f.EditNomeFileCICON->setText("con.csv");
    f.EditNomeFileCIPER->setText("per.csv");
    const QString con = cartella.filePath("con.csv"), per = cartella.filePath("per.csv");

    // The files first (CI-CON named first), then the recipient, then the settings.
    script.expectMessage(ui::Kind::Warning, "Attenzione: il file \"" + con + "\" non esiste");
    EXPECT_FALSE(f.ButtonInviaMailClick());
    scrivi("con.csv", "CON;\r\n");
    script.expectMessage(ui::Kind::Warning, "Attenzione: il file \"" + per + "\" non esiste");
    EXPECT_FALSE(f.ButtonInviaMailClick());
    scrivi("per.csv", "PER;\r\n");
    f.EditNomeFileCIPER->setText("");
    script.expectMessage(ui::Kind::Warning, "Attenzione: è necessario impostare un Nome file CI-PER");
    EXPECT_FALSE(f.ButtonInviaMailClick());
    f.EditNomeFileCIPER->setText("per.csv");
    f.EditMailDestinatario->setText("");
    script.expectMessage(ui::Kind::Warning, "Attenzione: manca la mail di destinazione");
    EXPECT_FALSE(f.ButtonInviaMailClick());
    f.EditMailDestinatario->setText("studio@example.com; Copia <copia@example.com>");
    script.expectMessage(ui::Kind::Warning, "Attenzione: la configurazione per l'invio mail non è completa.\r"
                                            "Compilare tutti i campi presenti nella finestra Impostazioni mail");
    EXPECT_FALSE(f.ButtonInviaMailClick());
    EXPECT_UI_CLEAN(script);

    // A password stored in the clear by an older version still works; the
    // empty port is the default one, so the test's port goes in the setting.
    account();
    imposta("LiqIva_Password", "segreta");
    {
        qt::ServerSmtpProva smtp;
        imposta("LiqIva_PortaSmtp", QString::number(smtp.porta()));
        script.expectMessage(ui::Kind::Confirmation, "Inviare i file a studio@example.com; Copia <copia@example.com>?",
                             ui::No);
        EXPECT_FALSE(f.ButtonInviaMailClick());
        EXPECT_FALSE(smtp.sessioni()); // No: the server never hears from us
        script.expectMessage(ui::Kind::Confirmation, "Inviare i file a", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Messaggio di posta inviato");
        ASSERT_TRUE(f.ButtonInviaMailClick());
        smtp.attendiFine();
        EXPECT_EQ(smtp.password(), "segreta");
        EXPECT_EQ(smtp.destinatari(), (QStringList{"studio@example.com", "copia@example.com"}));
        const QByteArray m = smtp.messaggio();
        EXPECT_TRUE(m.contains("From: \"Bottega Adriatica\" <iva@bottegaadriatica.example>\r\n"));
        EXPECT_TRUE(m.contains("Subject: Comunicazione liquidazioni IVA\r\n"));
        const qsizetype a = m.indexOf("filename=\"con.csv\""), b = m.indexOf("filename=\"per.csv\"");
        EXPECT_TRUE(a > 0 && b > a); // both files, in order
        EXPECT_TRUE(m.contains(QByteArray("CON;\r\n").toBase64()));
        EXPECT_TRUE(m.contains(QByteArray("PER;\r\n").toBase64()));
    }

    // The dialog: loaded from the settings, the password masked; Ok stores
    // it sealed, Annulla stores nothing.
    qt::ServerSmtpProva smtp({}, false, "nuova");
    script.expectModal("ImpoMailIniComLiForm", [&](QDialog *d) {
        auto *m = static_cast<fiscal::comliq::TImpoMailIniComLiForm *>(d);
        EXPECT_EQ(m->EditPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(m->EditPassword->text(), "segreta");
        EXPECT_EQ(m->EditDescrAccount->text(), "Bottega Adriatica");
        EXPECT_EQ(m->MemoTestoMail->toPlainText(), "In allegato i file della comunicazione.");
        m->EditPassword->setText("nuova");
        m->EditPortaSmtp->setText(QString::number(smtp.porta()));
        m->ButtonOk->click();
        return d->result();
    });
    f.ButtonImpoMailClick();
    const QString memorizzata = scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_Password'").toString();
    EXPECT_FALSE(memorizzata.contains("nuova"));
    EXPECT_TRUE(memorizzata.startsWith("SEG1:")) << memorizzata.toStdString();
    script.expectModal("ImpoMailIniComLiForm", [](QDialog *d) {
        auto *m = static_cast<fiscal::comliq::TImpoMailIniComLiForm *>(d);
        EXPECT_EQ(m->EditPassword->text(), "nuova");
        m->EditSmtp->setText("altro.example.com");
        m->ButtonCancel->click();
        return d->result();
    });
    f.ButtonImpoMailClick();
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_Smtp'").toString(), "127.0.0.1");

    script.expectMessage(ui::Kind::Confirmation, "Inviare i file a", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Messaggio di posta inviato");
    ASSERT_TRUE(f.ButtonInviaMailClick());
    smtp.attendiFine();
    EXPECT_EQ(smtp.password(), "nuova");
    EXPECT_UI_CLEAN(script);
    for (const QString &riga : script.log())
        EXPECT_FALSE(riga.contains("nuova") || riga.contains("segreta")) << riga.toStdString();
}

TEST_F(InvioComunicazione, ServerDownAndRefusedLogin)
{
    account();
    imposta("LiqIva_Password", "sbagliata");
    scrivi("con.csv", "CON;\r\n");
    scrivi("per.csv", "PER;\r\n");
    int chiusa = 0;
    {
        qt::ServerSmtpProva s;
        chiusa = s.porta();
    }
    imposta("LiqIva_PortaSmtp", QString::number(chiusa));
    imposta("MailDestinatario", "studio@example.com");
    fiscal::comliq::TIniComLiForm f(nullptr, dm.get(), 1, 3, 2026);
    f.SecondiConnessione = 2;
    f.EditNomeFileCICON->setText("con.csv");
    f.EditNomeFileCIPER->setText("per.csv");
    script.expectMessage(ui::Kind::Confirmation, "Inviare i file a studio@example.com?", ui::Yes);
    script.expectMessage(ui::Kind::Error, "Attenzione: Impossibile connettersi al server SMTP 127.0.0.1\r");
    EXPECT_FALSE(f.ButtonInviaMailClick());

    qt::ServerSmtpProva smtp;
    imposta("LiqIva_PortaSmtp", QString::number(smtp.porta()));
    script.expectMessage(ui::Kind::Confirmation, "Inviare i file a studio@example.com?", ui::Yes);
    script.expectMessage(ui::Kind::Error, "Attenzione: Errore durante l'invio del messaggio di posta:\r");
    EXPECT_FALSE(f.ButtonInviaMailClick());
    EXPECT_TRUE(smtp.messaggio().isEmpty());
    EXPECT_UI_CLEAN(script);
    for (const QString &riga : script.log())
        EXPECT_FALSE(riga.contains("sbagliata")) << riga.toStdString();
}

// The key of the stored passwords damaged: the send and the settings dialog
// say so and store nothing; the sealed password opens again once the key is
// put back.
TEST_F(InvioComunicazione, UnusableKeyFileIsReportedAndNothingIsStored)
{
    fiscal::comliq::TIniComLiForm f(nullptr, dm.get(), 1, 3, 2026);
    f.SecondiConnessione = 2;
    f.EditNomeFileCICON->setText("con.csv");
    f.EditNomeFileCIPER->setText("per.csv");
    f.EditMailDestinatario->setText("studio@example.com");
    scrivi("con.csv", "CON;\r\n");
    scrivi("per.csv", "PER;\r\n");
    account();
    imposta("LiqIva_PortaSmtp", "25");
    imposta("LiqIva_Password", platform::sigillaSegreto("segreta", chiaveDitta()));
    const QString sigillata = scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_Password'").toString();
    const QString fileChiave = chiaveDitta();
    QFile k(fileChiave);
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    const QByteArray chiave = k.readAll();
    k.close();
    ASSERT_TRUE(k.open(QIODevice::WriteOnly | QIODevice::Truncate)); // emptied
    k.close();

    script.expectMessage(ui::Kind::Error, "segreti.key\" è vuoto");
    f.ButtonInviaMail->click();
    script.expectMessage(ui::Kind::Error, "segreti.key\" è vuoto");
    f.ButtonImpoMail->click(); // the dialog cannot show the password: it does not open
    // A password typed anew is not sealed with a key that would lose the others.
    imposta("LiqIva_Password", "");
    script.expectModal("ImpoMailIniComLiForm", [&](QDialog *d) {
        auto *m = static_cast<fiscal::comliq::TImpoMailIniComLiForm *>(d);
        m->EditPassword->setText("nuova");
        m->EditSmtp->setText("altro.example.com");
        script.expectMessage(ui::Kind::Error, "segreti.key\" è vuoto");
        m->ButtonOk->click();
        m->ButtonCancel->click();
        return d->result();
    });
    f.ButtonImpoMail->click();
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_Smtp'").toString(), "127.0.0.1");
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    EXPECT_TRUE(k.readAll().isEmpty()); // never replaced
    k.close();
    ASSERT_TRUE(k.open(QIODevice::WriteOnly | QIODevice::Truncate));
    k.write(chiave);
    k.close();
    EXPECT_EQ(platform::apriSegreto(sigillata, chiaveDitta()), "segreta");
    EXPECT_UI_CLEAN(script);
}

// A password sealed on another computer (this one cannot open it: shown
// empty) and left as the dialog showed it stays as stored when the other
// fields are stored; one stored in the clear is sealed.
TEST_F(InvioComunicazione, APasswordLeftAsShownIsNotLost)
{
    struct Ripristina {
        ~Ripristina() { platform::setSegretoKeyFileOverride(QString()); }
    } ripristina;
    QTemporaryDir computer1, computer2;
    platform::setSegretoKeyFileOverride(computer1.path() + "/segreti.key");
    const QString sigillata = platform::sigillaSegreto("segreta");
    platform::setSegretoKeyFileOverride(computer2.path() + "/segreti.key");
    account();
    fiscal::comliq::TIniComLiForm f(nullptr, dm.get(), 1, 3, 2026);
    const struct {
        QString memorizzata, mostrata;
    } casi[] = {{"in-chiaro", "in-chiaro"}, {sigillata, ""}};
    for (const auto &c : casi) {
        imposta("LiqIva_Password", c.memorizzata);
        script.expectModal("ImpoMailIniComLiForm", [&](QDialog *d) {
            auto *m = static_cast<fiscal::comliq::TImpoMailIniComLiForm *>(d);
            EXPECT_EQ(m->EditPassword->text(), c.mostrata);
            m->EditSmtp->setText("smtp.example.com");
            m->ButtonOk->click();
            return d->result();
        });
        f.ButtonImpoMail->click();
        const QString memorizzata = scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_Password'").toString();
        if (c.mostrata.isEmpty())
            EXPECT_EQ(memorizzata, c.memorizzata);
        else
            EXPECT_EQ(platform::apriSegreto(memorizzata, chiaveDitta()), c.memorizzata);
        EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_Smtp'").toString(), "smtp.example.com");
    }
    EXPECT_UI_CLEAN(script);
}

// A password still in the clear when the dialog opened, left as it showed,
// is sealed as it is stored at Ok: one another user stored meanwhile (sealed,
// or in the clear by an older version) is not put back to the old one.
TEST_F(InvioComunicazione, APasswordAnotherUserStoredMeanwhileIsNotPutBack)
{
    account();
    for (const bool sigillata : {true, false}) {
        SCOPED_TRACE(sigillata);
        imposta("LiqIva_Password", "vecchia");
        fiscal::comliq::TImpoMailIniComLiForm f(nullptr, dm.get());
        ASSERT_EQ(f.EditPassword->text(), "vecchia");
        imposta("LiqIva_Password", sigillata ? platform::sigillaSegreto("nuova") : QStringLiteral("nuova"));
        f.EditSmtp->setText("smtp.mio.example");
        f.ButtonOk->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        const QString memorizzata = scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_Password'").toString();
        EXPECT_TRUE(platform::segretoSigillato(memorizzata));
        EXPECT_EQ(platform::apriSegreto(memorizzata, chiaveDitta()), "nuova");
        EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_Smtp'").toString(), "smtp.mio.example");
    }
    EXPECT_UI_CLEAN(script);
}

// A stored value longer than its field's typing limit is shown whole and,
// untouched, stays as stored.
TEST_F(InvioComunicazione, ALongStoredSubjectLeftAsShownStaysWhole)
{
    account();
    const QString lungo = QStringLiteral("Comunicazione ").repeated(16);
    imposta("LiqIva_OggettoMail", lungo);
    fiscal::comliq::TImpoMailIniComLiForm f(nullptr, dm.get());
    EXPECT_EQ(f.EditOggettoMail->text(), lungo);
    f.EditNomeAccount->setText("nuovo@bottegaadriatica.example");
    f.ButtonOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_NomeAccount'").toString(),
              "nuovo@bottegaadriatica.example");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_OggettoMail'").toString(), lungo);
    EXPECT_UI_CLEAN(script);
}

// A setting the archive refuses (a default text longer than its column):
// the user is told which one and the dialog stays open, the text typed still
// in it; the account is not reported as stored.
TEST_F(InvioComunicazione, ASettingTheArchiveRefusesIsReportedAndTheDialogStaysOpen)
{
    account();
    fiscal::comliq::TIniComLiForm f(nullptr, dm.get(), 1, 3, 2026);
    const QString lungo = QString(1200, QLatin1Char('x'));
    script.expectModal("ImpoMailIniComLiForm", [&](QDialog *d) {
        auto *m = static_cast<fiscal::comliq::TImpoMailIniComLiForm *>(d);
        m->EditSmtp->setText("smtp.example.com");
        m->MemoTestoMail->setPlainText(lungo);
        script.expectMessage(ui::Kind::Error, "Fallito salvataggio parametro \"Testo di default\"");
        m->ButtonOk->click();
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_EQ(m->MemoTestoMail->toPlainText(), lungo);
        m->MemoTestoMail->setPlainText("Testo breve");
        m->ButtonOk->click();
        return d->result();
    });
    f.ButtonImpoMail->click();
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_TestoMail'").toString(), "Testo breve");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_Smtp'").toString(), "smtp.example.com");
    EXPECT_UI_CLEAN(script);
}

// Another user stores the SMTP server while this user edits the subject: Ok
// stores the subject and leaves the other user's server; a password stored
// in clear by an older version is sealed even when not retyped.
TEST_F(InvioComunicazione, OkKeepsTheSettingsAnotherUserStoredMeanwhile)
{
    account();
    imposta("LiqIva_Password", "segreta");
    fiscal::comliq::TIniComLiForm f(nullptr, dm.get(), 1, 3, 2026);
    script.expectModal("ImpoMailIniComLiForm", [&](QDialog *d) {
        auto *m = static_cast<fiscal::comliq::TImpoMailIniComLiForm *>(d);
        EXPECT_TRUE(altro().Sessione()->SettaValoreTabX("LiqIva_Smtp", "posta.example.com", false));
        m->EditOggettoMail->setText("Comunicazione del trimestre");
        m->ButtonOk->click();
        return d->result();
    });
    f.ButtonImpoMail->click();
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_Smtp'").toString(), "posta.example.com");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_OggettoMail'").toString(),
              "Comunicazione del trimestre");
    const QString password = scalar("SELECT TESTO FROM TABX WHERE NOME = 'LiqIva_Password'").toString();
    EXPECT_TRUE(password.startsWith("SEG1:")) << password.toStdString();
    EXPECT_EQ(platform::apriSegreto(password, chiaveDitta()), "segreta");
    EXPECT_UI_CLEAN(script);
}
