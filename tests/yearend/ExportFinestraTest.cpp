// The journal export window and its delivery: the window driven as a user
// would (defaults, proposed names, stored settings, the export's messages
// and log, the deliveries each behind its switch) with a fake network; the
// parameters dialog (settings in order, the FTP password sealed and masked,
// a write that fails, both connection tests); and the real client against
// loopback servers the tests start (pyftpdlib and the scripted SMTP server):
// upload into the folder, a wrong password logged while the mail still
// goes, a missing folder, the SMTP test on the stored account.
#include "fiscal/ConsegnaExportPNota.h"
#include "fiscal/ReteCurl.h"
#include "fiscal/windows/TExportPNotaParamForm.h"
#include "fiscal/windows/TExportPnotaForm.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Segreto.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Schiacciati.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"
#include "tests/support/ServerFtpProva.h"
#include "tests/support/ServerSmtpProva.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fiscal::exportpnota;
using EsitoRete = platform::net::Esito;

namespace {

// The network as the window sees it: each call recorded, each outcome set
// by the test.
struct ReteFinta : fiscal::exportpnota::Rete {
    QStringList chiamate;
    Server server;
    QString cartella;
    QStringList file;
    Messaggio messaggio;
    EsitoRete esitoFtp = riuscito(), esitoPosta = riuscito(), esitoProva = riuscito();
    int caricabili = 2; // files uploaded before esitoFtp, when that is a failure
    bool erroreCartella = false;
    std::function<void()> durantePosta; // runs while the mail is being sent

    static EsitoRete riuscito()
    {
        EsitoRete e;
        e.ok = true;
        return e;
    }
    static EsitoRete fallito(const QString &testo, bool connessione = false)
    {
        EsitoRete e;
        e.errore = testo;
        e.connessione = connessione;
        return e;
    }
    EsitoRete CaricaFtp(const Server &s, const QString &c, const QStringList &f,
                        const std::function<void(const QString &)> &caricato) override
    {
        chiamate << "ftp";
        server = s;
        cartella = c;
        file = f;
        for (int i = 0; i < f.size() && (esitoFtp.ok || i < caricabili); ++i)
            caricato(f[i]);
        return esitoFtp;
    }
    EsitoRete ProvaFtp(const Server &s, const QString &c, bool &errC) override
    {
        chiamate << "provaftp";
        server = s;
        cartella = c;
        errC = erroreCartella;
        return esitoProva;
    }
    EsitoRete InviaPosta(const Server &s, const Messaggio &m) override
    {
        chiamate << "posta";
        server = s;
        messaggio = m;
        if (durantePosta)
            durantePosta();
        return esitoPosta;
    }
    EsitoRete ProvaPosta(const Server &s) override
    {
        chiamate << "provaposta";
        server = s;
        return esitoProva;
    }
};

class ExportFinestra : public qt::DataModuleTest {
protected:
    // The firm's key, beside the archive the session opened.
    QString chiaveDitta() const { return platform::fileChiaveDitta(sessione->GetV("Archivio")); }
    // Through the session: its reads see its own writes.
    void imposta(const QString &nome, const QString &valore) { sessione->SettaValoreTabX(nome, valore, false); }
    void consegna(bool ftp, bool mail, const QString &server = "ftp.studio.example", const QString &cartella = "export")
    {
        ImpostazioniConsegna i;
        i.ftpAbilita = ftp;
        i.ftpServer = server;
        i.ftpUtente = "esporta";
        i.ftpPassword = "segreta-ftp";
        i.ftpPercorso = cartella;
        i.mailAbilita = mail;
        i.mailDestinatario = " studio@example.com ,  copia@example.org ";
        i.mailOggetto = "Export prima nota";
        i.mailTesto = "In allegato i file.\nSaluti";
        ASSERT_TRUE(ScriviImpostazioniConsegna(sessione.get(), i).isEmpty());
    }
    // The suite's SMTP account: both logins, the authentication one set.
    void account(int porta, bool autenticazione = true)
    {
        imposta("SmtpSegnala", "127.0.0.1");
        imposta("PortaSmtpSegnala", QString::number(porta));
        imposta("NomeAccountSegnala", "conto@bottega.example");
        imposta("PasswordSegnala", "password-conto");
        imposta("NomeAccAutSegnala", autenticazione ? "utente-aut" : "");
        imposta("PwdAccAutSegnala", "segreta");
        imposta("DescrAccountSegnala", "Bottega Adriatica");
        imposta("IndirizzoSegnala", "amministrazione@bottega.example");
    }
    std::unique_ptr<fiscal::exportpnota::TExportPnotaForm> finestra()
    {
        auto f = std::make_unique<fiscal::exportpnota::TExportPnotaForm>(nullptr, dm.get());
        f->ReteConsegna = &rete;
        f->EditDataInizioDoc->setText("01/01/2026");
        f->EditDataFineDoc->setText("31/12/2026");
        f->GruppoModoExport->button(0)->click(); // Prova
        f->EditFileName->setText(dir.filePath("mov.txt"));
        f->EditFileNameCli->setText(dir.filePath("clifor.txt"));
        return f;
    }
    QStringList righe(fiscal::exportpnota::TExportPnotaForm &f) { return f.MemoLog->toPlainText().split('\n'); }
    // No password in the log memo or in any message.
    void senzaPassword(fiscal::exportpnota::TExportPnotaForm &f)
    {
        for (const char *p : {"segreta", "password-conto", "segreta-ftp"}) {
            EXPECT_FALSE(f.MemoLog->toPlainText().contains(p)) << p;
            for (const QString &r : script.log())
                EXPECT_FALSE(r.contains(p)) << r.toStdString();
        }
    }
    ReteFinta rete;
    QTemporaryDir dir;
};

} // namespace

TEST(ExportPnotaNomi, ProposedNamesAndStoredChoices)
{
    QTemporaryDir d;
    const QDateTime quando(QDate(2026, 3, 16), QTime(10, 15, 0));
    EXPECT_EQ(fiscal::exportpnota::TExportPnotaForm::NomeProposto(d.path(), "exp_pnota_", quando), d.path() + "/exp_pnota_20260316101500.txt");
    EXPECT_EQ(fiscal::exportpnota::TExportPnotaForm::NomeProposto(d.path() + "/", "exp_clifor_", quando),
              d.path() + "/exp_clifor_20260316101500.txt");
    EXPECT_EQ(fiscal::exportpnota::TExportPnotaForm::NomeProposto(d.path() + "/manca", "exp_pnota_", quando), "exp_pnota_20260316101500.txt");
    EXPECT_EQ(fiscal::exportpnota::TExportPnotaForm::NomeProposto("", "exp_pnota_", quando), "exp_pnota_20260316101500.txt");
    for (auto [testo, modo] : {std::pair{"", 2}, {"x", 2}, {"0", 0}, {"1", 1}, {"2", 2}, {"7", 2}})
        EXPECT_EQ(fiscal::exportpnota::TExportPnotaForm::ModoIniziale(testo), modo) << testo;
    for (auto [testo, sel] : {std::pair{"", 0}, {"x", 0}, {"1", 1}, {"3", 0}})
        EXPECT_EQ(fiscal::exportpnota::TExportPnotaForm::SelezioneIniziale(testo), sel) << testo;
}

// Opening: caption, captions, the defaults with no stored choice, the
// proposed names in the session's temporary folder; "Chiudi" stores the
// five settings, another close does not; the help text; the size.
TEST_F(ExportFinestra, OpensWithItsSettingsAndStoresThemOnChiudi)
{
    sql("DELETE FROM TABX WHERE NOME STARTING WITH 'EXPORTPNOTA_'");
    dm->TransazionePrincipale().restart();
    auto f = std::make_unique<fiscal::exportpnota::TExportPnotaForm>(nullptr, dm.get());
    EXPECT_EQ(f->windowTitle(), "Export prima nota - Utente: " + sessione->GetNomeUser() + " - Ditta: " +
                                    sessione->DittaCorrente);
    EXPECT_EQ(f->RadioTipoExport->title(), "Tipo export");
    EXPECT_TRUE(f->RadioStandardZarpo->isChecked());
    EXPECT_EQ(f->RadioStandardZarpo->text(), "Standard ZARPO");
    EXPECT_EQ(f->GruppoModoExport->checkedId(), 2);
    EXPECT_EQ(f->GruppoModoExport->button(2)->text(), "Prova con incluso già esportato");
    EXPECT_EQ(f->GruppoTipoSelezione->checkedId(), 0);
    EXPECT_EQ(f->GruppoTipoSelezione->button(1)->text(), "Solo causali incluse");
    const QString temp = sessione->GetV("TabTempDir");
    ASSERT_TRUE(QDir(temp).exists());
    EXPECT_TRUE(f->EditFileName->text().startsWith(QDir::fromNativeSeparators(temp) + "/exp_pnota_"))
        << f->EditFileName->text().toStdString();
    EXPECT_EQ(f->EditFileNameCli->text(), QString(f->EditFileName->text()).replace("exp_pnota_", "exp_clifor_"));
    EXPECT_TRUE(f->MemoLog->isReadOnly());

    script.expectMessage(ui::Kind::Information,
                         "Se una registrazione ha la causale che rientra fra quelle dei corrispettivi e il cliente è il "
                         "cliente scontrini allora passiamo a zarpo il tipo ,movimento CP\r\u201ASe non sono verificate "
                         "tutte le condizioni allora passaimo come tipo movimento quello specificato nella tabella "
                         "CAUSALI EXPORT");
    f->ButtonHelpClienteScontrini->click();

    f->show();
    QApplication::processEvents();
    EXPECT_LE(f->frameGeometry().width(), ModuleWindow::LarghezzaMassima);
    EXPECT_LE(f->frameGeometry().height() + ModuleWindow::AltezzaTitolo, ModuleWindow::AltezzaMassima);
    const QStringList stretti = qt::controlliSchiacciati(f.get());
    EXPECT_TRUE(stretti.isEmpty()) << stretti.join("\n").toStdString();
    if (qEnvironmentVariableIsSet("QUADREL_SAVE_DIALOGS"))
        f->grab().save(qEnvironmentVariable("QUADREL_SAVE_DIALOGS") + "/export_pnota.png");

    // Closed otherwise: nothing stored.
    f->GruppoModoExport->button(1)->click();
    f->close();
    dm->TransazionePrincipale().restart();
    EXPECT_EQ(sessione->ValoreTabX("EXPORTPNOTA_MODOEXP", true), "");

    f = std::make_unique<fiscal::exportpnota::TExportPnotaForm>(nullptr, dm.get());
    f->GruppoModoExport->button(1)->click();
    f->GruppoTipoSelezione->button(1)->click();
    f->EditElencoCausaliCorrisp->setText("8,9");
    f->EditClienteScontrini->setText("C003");
    f->EditCodiceDittaZarpo->setText("0042");
    f->ButtonChiudi->click();
    dm->TransazionePrincipale().restart();
    EXPECT_EQ(sessione->ValoreTabX("EXPORTPNOTA_MODOEXP", true), "1");
    EXPECT_EQ(sessione->ValoreTabX("EXPORTPNOTA_TIPOSEL", true), "1");
    EXPECT_EQ(sessione->ValoreTabX("EXPORTPNOTA_CAUSALICORRISP", true), "8,9");
    EXPECT_EQ(sessione->ValoreTabX("EXPORTPNOTA_CLIENTECORRISP", true), "C003");
    f = std::make_unique<fiscal::exportpnota::TExportPnotaForm>(nullptr, dm.get());
    EXPECT_EQ(f->GruppoModoExport->checkedId(), 1);
    EXPECT_EQ(f->GruppoTipoSelezione->checkedId(), 1);
    EXPECT_EQ(f->EditClienteScontrini->text(), "C003");
    EXPECT_EQ(f->EditCodiceDittaZarpo->text(), "0042");
    EXPECT_UI_CLEAN(script);
}

// "Esporta" over the demo firm: a check stops with its message; a clean
// export logs its totals, then the upload and the mail with the settings
// and the files; a failed upload is logged and the mail still goes; a
// failed mail says whether the account could be reached; both switches off
// leave only the totals; an export that keeps no file delivers nothing.
TEST_F(ExportFinestra, ExportThenDeliveries)
{
    auto f = finestra();
    f->EditDataInizioDoc->setText("");
    script.expectMessage(ui::Kind::Information, "Si prega di specificare sia data inizio che data fine");
    f->ButtonExporta->click();
    EXPECT_TRUE(f->MemoLog->toPlainText().isEmpty());
    f->EditDataInizioDoc->setText("01/01/2026");

    consegna(true, true);
    account(2525);
    f->ButtonExporta->click();
    const QString mov = dir.filePath("mov.txt"), cli = dir.filePath("clifor.txt");
    ASSERT_TRUE(QFile::exists(mov));
    ASSERT_TRUE(QFile::exists(cli));
    QStringList r = righe(*f);
    ASSERT_EQ(r.size(), 5) << r.join("\n").toStdString();
    EXPECT_TRUE(r[0].startsWith("Totale registrazioni esportate: "));
    EXPECT_NE(r[0], "Totale registrazioni esportate: 0");
    EXPECT_EQ(r[1], "Totale registrazioni escluse export precedenti: 0");
    EXPECT_EQ(r[2], "Caricato su FTP file " + mov);
    EXPECT_EQ(r[3], "Caricato su FTP file " + cli);
    EXPECT_EQ(r[4], "E-Mail inviata");
    EXPECT_EQ(rete.chiamate, (QStringList{"ftp", "posta"}));
    EXPECT_EQ(rete.file, (QStringList{mov, cli}));
    EXPECT_EQ(rete.cartella, "export");
    // The mail: the suite's account, the authentication user's login, the
    // recipients trimmed, both files attached.
    EXPECT_EQ(rete.server.host, "127.0.0.1");
    EXPECT_EQ(rete.server.porta, 2525);
    EXPECT_EQ(rete.server.utente, "utente-aut");
    EXPECT_EQ(rete.server.password, "segreta");
    EXPECT_EQ(rete.server.secondiConnessione, 5);
    EXPECT_EQ(rete.messaggio.descrizioneMittente, "Bottega Adriatica");
    EXPECT_EQ(rete.messaggio.indirizzoMittente, "amministrazione@bottega.example");
    EXPECT_EQ(rete.messaggio.destinatari, (QStringList{"studio@example.com", "copia@example.org"}));
    EXPECT_EQ(rete.messaggio.oggetto, "Export prima nota");
    EXPECT_EQ(rete.messaggio.testo, "In allegato i file.\nSaluti");
    EXPECT_EQ(rete.messaggio.allegati, (QStringList{mov, cli}));
    EXPECT_TRUE(f->isEnabled());

    // A click on "Esporta" made while the mail blocked the window is
    // dropped, not run as a second export once the window is enabled.
    f->show();
    QApplication::processEvents();
    rete.chiamate.clear();
    rete.durantePosta = [&] {
        const QPointF centro = QRectF(f->ButtonExporta->rect()).center();
        const QPointF globale = f->ButtonExporta->mapToGlobal(centro);
        QCoreApplication::postEvent(f->ButtonExporta, new QMouseEvent(QEvent::MouseButtonPress, centro, globale,
                                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(f->ButtonExporta, new QMouseEvent(QEvent::MouseButtonRelease, centro, globale,
                                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    };
    f->ButtonExporta->click();
    rete.durantePosta = nullptr;
    QApplication::processEvents();
    EXPECT_EQ(rete.chiamate, (QStringList{"ftp", "posta"}));
    f->hide();

    // Without an authentication user the account's own login goes.
    account(2525, false);
    rete.chiamate.clear();
    f->MemoLog->clear();
    rete.esitoFtp = ReteFinta::fallito("Access denied: 530");
    rete.caricabili = 0;
    rete.esitoPosta = ReteFinta::fallito("Failed to connect", true);
    f->ButtonExporta->click();
    r = righe(*f);
    ASSERT_EQ(r.size(), 6) << r.join("\n").toStdString();
    EXPECT_EQ(r.mid(2), (QStringList{"Caricamento files su FTP fallito:", "Access denied: 530", "Invio mail fallito:",
                                     "Impossibile connettersi all'account di posta elettronica: Failed to connect"}));
    EXPECT_EQ(rete.chiamate, (QStringList{"ftp", "posta"}));
    EXPECT_EQ(rete.server.utente, "conto@bottega.example");
    EXPECT_EQ(rete.server.password, "password-conto");
    EXPECT_TRUE(QFile::exists(mov)); // the files stay

    f->MemoLog->clear();
    rete.esitoFtp = ReteFinta::riuscito();
    rete.esitoPosta = ReteFinta::fallito("RCPT failed: 550");
    consegna(false, true);
    f->ButtonExporta->click();
    EXPECT_EQ(righe(*f).mid(2), (QStringList{"Invio mail fallito:", "Impossibile effettuare l'invio del messaggio: "
                                                                     "RCPT failed: 550"}));

    // Both switches off: only the totals.
    consegna(false, false);
    rete.chiamate.clear();
    f->MemoLog->clear();
    f->ButtonExporta->click();
    EXPECT_EQ(righe(*f).size(), 2);
    EXPECT_TRUE(rete.chiamate.isEmpty());

    // A customer without legal nature: no file kept, nothing delivered.
    consegna(true, true);
    sql("UPDATE CLIENTI SET NATURAGIURIDICA = NULL");
    f->MemoLog->clear();
    f->ButtonExporta->click();
    EXPECT_TRUE(f->MemoLog->toPlainText().contains("natura giuridica mancate"));
    EXPECT_FALSE(QFile::exists(mov));
    EXPECT_TRUE(rete.chiamate.isEmpty());
    senzaPassword(*f);
    EXPECT_UI_CLEAN(script);
}

// The dialog: each control takes its setting, the password masked; "Ok"
// writes them (the password sealed); a write that fails names its setting
// and keeps the dialog open; "Annulla" writes nothing; the tests: FTP with
// the dialog's fields, SMTP always with the stored account.
TEST_F(ExportFinestra, ParametersDialog)
{
    consegna(true, false, "ftp.studio.example:2121", "/zarpo");
    account(2525);
    auto f = finestra();
    script.expectModal("ExportPNotaParamForm", [&](QDialog *d) {
        auto *p = static_cast<fiscal::exportpnota::TExportPNotaParamForm *>(d);
        EXPECT_EQ(p->windowTitle(), "Parametri export prima nota - Utente: " + sessione->GetNomeUser() + " - Ditta: " +
                                        sessione->DittaCorrente);
        EXPECT_EQ(p->ReteConsegna, &rete);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        EXPECT_TRUE(p->CheckAbilitaFTP->isChecked());
        EXPECT_FALSE(p->CheckAbilitaMail->isChecked());
        EXPECT_EQ(p->EditServerFTP->text(), "ftp.studio.example:2121");
        EXPECT_EQ(p->EditPasswordFTP->echoMode(), QLineEdit::Password);
        EXPECT_EQ(p->EditPasswordFTP->text(), "segreta-ftp");
        EXPECT_EQ(p->EditPercorsoFTP->text(), "/zarpo");
        EXPECT_EQ(p->EditDestinatarioMail->text(), " studio@example.com ,  copia@example.org ");
        EXPECT_EQ(p->MemoTestoMail->toPlainText(), "In allegato i file.\nSaluti");
        EXPECT_EQ(p->GroupMail->title(), "Invio mail automatica con dati export        ");

        p->show();
        QApplication::processEvents();
        EXPECT_LE(p->frameGeometry().width(), ModuleWindow::LarghezzaMassima);
        EXPECT_LE(p->frameGeometry().height() + ModuleWindow::AltezzaTitolo, ModuleWindow::AltezzaMassima);
        const QStringList stretti = qt::controlliSchiacciati(p);
        EXPECT_TRUE(stretti.isEmpty()) << stretti.join("\n").toStdString();
        if (qEnvironmentVariableIsSet("QUADREL_SAVE_DIALOGS"))
            p->grab().save(qEnvironmentVariable("QUADREL_SAVE_DIALOGS") + "/export_pnota_parametri.png");

        // FTP test: the fields as typed, not the stored ones.
        p->EditServerFTP->setText("altro.example:21");
        p->EditPasswordFTP->setText("digitata");
        script.expectMessage(ui::Kind::Information, "Test completato con successo");
        p->ButtonTestConnessioneFTP->click();
        EXPECT_EQ(rete.server.host, "altro.example");
        EXPECT_EQ(rete.server.porta, 21);
        EXPECT_EQ(rete.server.password, "digitata");
        EXPECT_EQ(rete.cartella, "/zarpo");
        rete.esitoProva = ReteFinta::fallito("Access denied: 530");
        script.expectMessage(ui::Kind::Warning, "Connessione non riuscita\rAccess denied: 530");
        p->ButtonTestConnessioneFTP->click();
        rete.erroreCartella = true;
        rete.esitoProva = ReteFinta::fallito("Server denied you to change to the given directory");
        script.expectMessage(ui::Kind::Warning, "Il percorso su server impostato non è raggiungibile\rServer denied");
        p->ButtonTestConnessioneFTP->click();
        EXPECT_TRUE(p->isEnabled());

        // SMTP test: the stored account whatever the dialog holds.
        rete.esitoProva = ReteFinta::riuscito();
        script.expectMessage(ui::Kind::Information, "Test completato con successo");
        p->ButtonTestConnessioneSMTP->click();
        EXPECT_EQ(rete.server.host, "127.0.0.1");
        EXPECT_EQ(rete.server.utente, "utente-aut");
        rete.esitoProva = ReteFinta::fallito("Login denied");
        script.expectMessage(ui::Kind::Warning, "Connessione non riuscita\rLogin denied");
        p->ButtonTestConnessioneSMTP->click();

        script.expectMessage(ui::Kind::Information, "Per le impostazioni di invio mail fare riferimento a:\r\r"
                                                    "Sezione documenti\rImpostazioni\rInvio mail documenti\r"
                                                    "Linguetta Segnala ft");
        p->ButtonHelpMail->click();

        // A password too long for the settings' column once sealed: the
        // settings before it are written, the dialog stays open.
        p->CheckAbilitaFTP->setChecked(false);
        p->EditPasswordFTP->setText(QString(900, 'p'));
        script.expectMessage(ui::Kind::Error, "Fallito salvataggio parametro \"Password\"");
        p->ButtonOk->click();
        EXPECT_NE(d->result(), QDialog::Accepted);

        p->EditPasswordFTP->setText("nuova-ftp");
        p->CheckAbilitaMail->setChecked(true);
        p->EditOggettoMail->setText("Prima nota di marzo");
        p->MemoTestoMail->setPlainText("Riga uno\nRiga due");
        p->ButtonOk->click();
        return d->result();
    });
    f->ButtonParametri->click();
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaFTP_Abilita'").toString(), "0");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaFTP_Server'").toString(), "altro.example:21");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaMail_Abilita'").toString(), "1");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaMail_Oggetto'").toString(), "Prima nota di marzo");
    EXPECT_EQ(scalar("SELECT MEMO FROM TABX WHERE NOME = 'ExpPNotaMail_Testo'").toString(), "Riga uno\nRiga due");
    const QString password = scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaFTP_Password'").toString();
    EXPECT_TRUE(password.startsWith("SEG1:")) << password.toStdString();
    EXPECT_FALSE(password.contains("nuova-ftp"));
    EXPECT_EQ(LeggiImpostazioniConsegna(sessione.get()).ftpPassword, "nuova-ftp");

    script.expectModal("ExportPNotaParamForm", [](QDialog *d) {
        auto *p = static_cast<fiscal::exportpnota::TExportPNotaParamForm *>(d);
        EXPECT_EQ(p->EditPasswordFTP->text(), "nuova-ftp");
        p->EditServerFTP->setText("non.salvato.example");
        p->ButtonCancel->click();
        return d->result();
    });
    f->ButtonParametri->click();
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaFTP_Server'").toString(), "altro.example:21");
    senzaPassword(*f);
    for (const QString &r : script.log())
        EXPECT_FALSE(r.contains("nuova-ftp") || r.contains("digitata")) << r.toStdString();
    EXPECT_UI_CLEAN(script);
}

// The FTP password left as the dialog showed it stays as stored: one sealed
// on another computer (this one cannot open it: shown empty) is not lost
// when the other settings are stored; one stored in the clear is sealed.
TEST_F(ExportFinestra, AnFtpPasswordLeftAsShownStaysAsStored)
{
    struct Ripristina {
        ~Ripristina() { platform::setSegretoKeyFileOverride(QString()); }
    } ripristina;
    QTemporaryDir computer1, computer2;
    platform::setSegretoKeyFileOverride(computer1.path() + "/segreti.key");
    const QString sigillata = platform::sigillaSegreto("segreta-ftp");
    platform::setSegretoKeyFileOverride(computer2.path() + "/segreti.key");
    auto f = finestra();
    const struct {
        QString memorizzata, mostrata;
    } casi[] = {{"in-chiaro", "in-chiaro"}, {sigillata, ""}};
    for (const auto &c : casi) {
        imposta("ExpPNotaFTP_Password", c.memorizzata);
        script.expectModal("ExportPNotaParamForm", [&](QDialog *d) {
            auto *p = static_cast<fiscal::exportpnota::TExportPNotaParamForm *>(d);
            EXPECT_EQ(p->EditPasswordFTP->text(), c.mostrata);
            p->EditServerFTP->setText("ftp.altro.example");
            p->ButtonOk->click();
            return d->result();
        });
        f->ButtonParametri->click();
        const QString memorizzata = scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaFTP_Password'").toString();
        if (c.mostrata.isEmpty()) {
            EXPECT_EQ(memorizzata, c.memorizzata);
        } else {
            EXPECT_TRUE(platform::segretoSigillato(memorizzata));
            EXPECT_EQ(platform::apriSegreto(memorizzata, chiaveDitta()), c.memorizzata);
        }
        EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaFTP_Server'").toString(), "ftp.altro.example");
    }
    EXPECT_UI_CLEAN(script);
}

// A password sealed on another workstation with that workstation's own key
// is not sent empty: the upload and the mail say which setting to type
// again, and the network is not tried. One stored through the dialog is
// sealed with the firm's key, beside the archive: every workstation opens it.
TEST_F(ExportFinestra, APasswordAnotherWorkstationSealedIsNotSentEmpty)
{
    struct Ripristina {
        ~Ripristina() { platform::setSegretoKeyFileOverride(QString()); }
    } ripristina;
    QTemporaryDir postazione1, postazione2;
    platform::setSegretoKeyFileOverride(postazione1.path() + "/segreti.key");
    consegna(true, true);
    account(25);
    imposta("ExpPNotaFTP_Password", platform::sigillaSegreto("segreta-ftp"));
    imposta("PwdAccAutSegnala", platform::sigillaSegreto("segreta"));

    platform::setSegretoKeyFileOverride(postazione2.path() + "/segreti.key");
    const ImpostazioniConsegna i = LeggiImpostazioniConsegna(sessione.get());
    const auto a = fiscal::exportpnota::LeggiAccountPosta(sessione.get());
    const QStringList ftp = ConsegnaFtp(rete, i, "m.txt", "c.txt");
    ASSERT_EQ(ftp.size(), 2);
    EXPECT_EQ(ftp[0], "Caricamento files su FTP fallito:");
    EXPECT_TRUE(ftp[1].contains("ExpPNotaFTP_Password")) << ftp[1].toStdString();
    const QStringList posta = ConsegnaMail(rete, i, a, "m.txt", "c.txt");
    ASSERT_EQ(posta.size(), 2);
    EXPECT_EQ(posta[0], "Invio mail fallito:");
    EXPECT_TRUE(posta[1].contains("PwdAccAutSegnala")) << posta[1].toStdString();
    EXPECT_TRUE(rete.chiamate.isEmpty()) << rete.chiamate.join(",").toStdString();

    // Typed again on this workstation: the first one opens it too.
    ImpostazioniConsegna nuova = i;
    nuova.ftpPassword = "ridigitata";
    ASSERT_TRUE(ScriviImpostazioniConsegna(sessione.get(), nuova, &i).isEmpty());
    platform::setSegretoKeyFileOverride(postazione1.path() + "/segreti.key");
    const ImpostazioniConsegna letta = LeggiImpostazioniConsegna(sessione.get());
    EXPECT_EQ(letta.ftpPassword, "ridigitata");
    EXPECT_TRUE(letta.ftpPasswordNonApribile.isEmpty());
    EXPECT_EQ(ConsegnaFtp(rete, letta, "m.txt", "c.txt").size(), 2);
    EXPECT_EQ(rete.server.password, "ridigitata");
    EXPECT_UI_CLEAN(script);
}

// A password still in the clear when the dialog opened, left as it showed,
// is sealed as it is stored at Ok: one another user stored meanwhile (sealed,
// or in the clear by an older version) is not put back to the old one.
TEST_F(ExportFinestra, AnFtpPasswordAnotherUserStoredMeanwhileIsNotPutBack)
{
    for (const bool sigillata : {true, false}) {
        SCOPED_TRACE(sigillata);
        imposta("ExpPNotaFTP_Password", "vecchia-ftp");
        fiscal::exportpnota::TExportPNotaParamForm primo(nullptr, sessione.get());
        ASSERT_EQ(primo.EditPasswordFTP->text(), "vecchia-ftp");
        imposta("ExpPNotaFTP_Password", sigillata ? platform::sigillaSegreto("nuova-ftp") : QStringLiteral("nuova-ftp"));
        primo.EditServerFTP->setText("ftp.mio.example");
        primo.ButtonOk->click();
        EXPECT_EQ(primo.result(), QDialog::Accepted);
        const QString memorizzata = scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaFTP_Password'").toString();
        EXPECT_TRUE(platform::segretoSigillato(memorizzata));
        EXPECT_EQ(platform::apriSegreto(memorizzata, chiaveDitta()), "nuova-ftp");
        EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaFTP_Server'").toString(), "ftp.mio.example");
    }
    EXPECT_UI_CLEAN(script);
}

// Ok stores the settings its user changed; those another user stored while
// the dialog was open stay.
TEST_F(ExportFinestra, OkKeepsTheSettingsAnotherUserStoredMeanwhile)
{
    consegna(true, false);
    fiscal::exportpnota::TExportPNotaParamForm primo(nullptr, sessione.get());
    {
        fiscal::exportpnota::TExportPNotaParamForm altro(nullptr, sessione.get());
        altro.EditServerFTP->setText("ftp.altro.example");
        altro.CheckAbilitaMail->setChecked(true);
        altro.ButtonOk->click();
        ASSERT_EQ(altro.result(), QDialog::Accepted);
    }
    primo.EditOggettoMail->setText("Prima nota di aprile");
    primo.ButtonOk->click();
    EXPECT_EQ(primo.result(), QDialog::Accepted);
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaMail_Oggetto'").toString(), "Prima nota di aprile");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaFTP_Server'").toString(), "ftp.altro.example");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'ExpPNotaMail_Abilita'").toString(), "1");
    EXPECT_UI_CLEAN(script);
}

// The real client against the loopback servers.
TEST_F(ExportFinestra, DeliveryAgainstLoopbackServers)
{
    qt::ServerFtpProva ftp;
    if (!ftp.avviato())
        GTEST_SKIP() << ftp.motivo().toStdString();
    ASSERT_TRUE(QDir(ftp.cartella()).mkpath("export"));
    auto f = finestra();
    f->ReteConsegna = &ReteReale();
    const QString mov = dir.filePath("mov.txt"), cli = dir.filePath("clifor.txt");
    const QString server = "127.0.0.1:" + QString::number(ftp.porta());

    // Upload into the folder, then the mail with both files.
    consegna(true, true, server, "export");
    {
        qt::ServerSmtpProva smtp;
        account(smtp.porta());
        f->ButtonExporta->click();
        smtp.attendiFine();
        EXPECT_EQ(righe(*f).mid(2), (QStringList{"Caricato su FTP file " + mov, "Caricato su FTP file " + cli,
                                                 "E-Mail inviata"}));
        EXPECT_EQ(smtp.utente(), "utente-aut");
        EXPECT_EQ(smtp.destinatari(), (QStringList{"studio@example.com", "copia@example.org"}));
        const QByteArray m = smtp.messaggio();
        EXPECT_TRUE(m.contains("filename=\"mov.txt\"") && m.contains("filename=\"clifor.txt\""));
    }
    QFile a(mov), b(ftp.cartella() + "/export/mov.txt");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly)) << "not uploaded into the folder";
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_TRUE(QFile::exists(ftp.cartella() + "/export/clifor.txt"));

    // A wrong FTP password: logged, and the mail still goes.
    ImpostazioniConsegna i = LeggiImpostazioniConsegna(sessione.get());
    i.ftpPassword = "sbagliata-ftp";
    ASSERT_TRUE(ScriviImpostazioniConsegna(sessione.get(), i).isEmpty());
    {
        qt::ServerSmtpProva smtp;
        account(smtp.porta());
        f->MemoLog->clear();
        f->ButtonExporta->click();
        smtp.attendiFine();
        const QStringList r = righe(*f);
        ASSERT_EQ(r.size(), 5) << r.join("\n").toStdString();
        EXPECT_EQ(r[2], "Caricamento files su FTP fallito:");
        EXPECT_FALSE(r[3].isEmpty());
        EXPECT_FALSE(r[3].contains("sbagliata-ftp"));
        EXPECT_EQ(r[4], "E-Mail inviata");
        EXPECT_FALSE(smtp.messaggio().isEmpty());
    }

    // A folder that is not there: logged, nothing uploaded.
    i.ftpPassword = "segreta-ftp";
    i.ftpPercorso = "manca";
    i.mailAbilita = false;
    ASSERT_TRUE(ScriviImpostazioniConsegna(sessione.get(), i).isEmpty());
    f->MemoLog->clear();
    f->ButtonExporta->click();
    EXPECT_EQ(righe(*f).value(2), "Caricamento files su FTP fallito:");
    EXPECT_EQ(righe(*f).size(), 4);
    EXPECT_FALSE(QDir(ftp.cartella() + "/manca").exists());

    // The dialog's tests: FTP with its fields, SMTP on the stored account.
    qt::ServerSmtpProva smtp;
    account(smtp.porta());
    script.expectModal("ExportPNotaParamForm", [&](QDialog *d) {
        auto *p = static_cast<fiscal::exportpnota::TExportPNotaParamForm *>(d);
        EXPECT_EQ(p->ReteConsegna, &ReteReale());
        script.expectMessage(ui::Kind::Warning, "Il percorso su server impostato non è raggiungibile\r");
        p->ButtonTestConnessioneFTP->click();
        p->EditPercorsoFTP->setText("export");
        script.expectMessage(ui::Kind::Information, "Test completato con successo");
        p->ButtonTestConnessioneFTP->click();
        p->EditPasswordFTP->setText("sbagliata-ftp");
        script.expectMessage(ui::Kind::Warning, "Connessione non riuscita\r");
        p->ButtonTestConnessioneFTP->click();
        p->EditServerFTP->clear(); // the SMTP test reads none of the dialog's fields
        script.expectMessage(ui::Kind::Information, "Test completato con successo");
        p->ButtonTestConnessioneSMTP->click();
        p->ButtonCancel->click();
        return d->result();
    });
    f->ButtonParametri->click();
    smtp.attendiFine();
    EXPECT_EQ(smtp.utente(), "utente-aut");
    EXPECT_TRUE(smtp.comandi().contains("NOOP"));
    senzaPassword(*f);
    EXPECT_UI_CLEAN(script);
}

// A definitive export whose second file cannot be written: the platform's
// message, no file left, no registration marked, no log row, nothing
// delivered; the same export with a writable folder marks, logs and
// delivers.
TEST_F(ExportFinestra, FileErrorMarksNothing)
{
    consegna(true, true);
    account(2525);
    auto f = finestra();
    f->GruppoModoExport->button(1)->click(); // Definitivo
    f->EditFileNameCli->setText(dir.filePath("manca/clifor.txt"));
    script.expectMessage(ui::Kind::Error, "Impossibile scrivere il file \"" + dir.filePath("manca/clifor.txt"));
    f->ButtonExporta->click();
    EXPECT_FALSE(QFile::exists(dir.filePath("mov.txt")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE INFO1 IS NOT NULL").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGEXPORTPNOTA").toInt(), 0);
    EXPECT_TRUE(rete.chiamate.isEmpty());
    EXPECT_TRUE(f->isEnabled());

    f->EditFileNameCli->setText(dir.filePath("clifor.txt"));
    f->ButtonExporta->click();
    const int esportate = righe(*f).value(0).section(": ", 1).toInt();
    EXPECT_GT(esportate, 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE INFO1 IS NOT NULL").toInt(), esportate);
    EXPECT_EQ(scalar("SELECT TOTALEREGISTRAZIONI FROM LOGEXPORTPNOTA").toInt(), esportate);
    EXPECT_EQ(rete.chiamate, (QStringList{"ftp", "posta"}));
    EXPECT_UI_CLEAN(script);
}
