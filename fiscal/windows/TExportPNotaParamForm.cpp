/*
 * Edits the settings for delivering exported entries by FTP and by mail, and lets the user try
 * both connections. The constructor loads the stored settings into the controls and then reads the
 * controls back into m_mostrate; on Ok that snapshot is compared with the current state to find
 * what changed. The FTP test uses what is in the fields, saved or not, while the mail test uses an
 * account stored elsewhere. Both tests go through the ReteConsegna pointer and run inside
 * inAttesa, which shows a waiting text.
 */
#include "fiscal/windows/TExportPNotaParamForm.h"
#include "fiscal/windows/CampiExportPnota.h"

#include "fiscal/ConsegnaExportPNota.h"
#include "fiscal/EsportazionePNota.h"
#include "fiscal/ReteCurl.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

using namespace fiscal::exportpnota;

namespace fiscal::exportpnota {

using namespace campi;

TExportPNotaParamForm::TExportPNotaParamForm(QWidget *owner, TTabXForm *sessione)
    : QDialog(owner), ReteConsegna(&ReteReale()), m_sessione(sessione), m_pannello(this)
{
    setObjectName(QStringLiteral("ExportPNotaParamForm"));
    setWindowTitle(QStringLiteral("Parametri export prima nota - Utente: ") + sessione->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + sessione->DittaCorrente);
    // With CustomizeWindowHint the window gets no default decorations beyond those listed, so
    // there is a title but no close button, and the user leaves through Ok, Annulla or the Esc
    // key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialogs::CaricaIcona(this);
    auto *principale = new QVBoxLayout(this);

    GroupFTP = new QGroupBox(QStringLiteral("Caricamento su FTP automatico dei dati export"), this);
    GroupFTP->setObjectName(QStringLiteral("GroupFTP"));
    auto *gf = new QGridLayout(GroupFTP);
    CheckAbilitaFTP = new QCheckBox(QStringLiteral("Abilita caricamento su FTP"), GroupFTP);
    CheckAbilitaFTP->setObjectName(QStringLiteral("CheckAbilitaFTP"));
    gf->addWidget(CheckAbilitaFTP, 0, 0, 1, 2);
    // The minimum width is that of the given number of letters M, one of the widest, so 30 leaves
    // room for at least about thirty ordinary characters.
    const auto campo = [](QWidget *parent, const char *nome, int caratteri) {
        QLineEdit *e = CampoTesto(parent, QString::fromLatin1(nome), false, 1000);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(caratteri, QLatin1Char('M'))));
        return e;
    };
    EditServerFTP = campo(GroupFTP, "EditServerFTP", 30);
    EditUtenteFTP = campo(GroupFTP, "EditUtenteFTP", 30);
    EditPasswordFTP = campo(GroupFTP, "EditPasswordFTP", 30);
    // This masks the display alone: text() still returns the real password, which lette and the
    // FTP test depend on.
    EditPasswordFTP->setEchoMode(QLineEdit::Password);
    EditPercorsoFTP = campo(GroupFTP, "EditPercorsoFTP", 30);
    ButtonServerFTP = BottoneDidascalia(GroupFTP, QStringLiteral("Server"), EditServerFTP, QStringLiteral("ButtonServerFTP"));
    ButtonUtenteFTP = BottoneDidascalia(GroupFTP, QStringLiteral("Utente"), EditUtenteFTP, QStringLiteral("ButtonUtenteFTP"));
    ButtonPasswordFTP =
        BottoneDidascalia(GroupFTP, QStringLiteral("Password"), EditPasswordFTP, QStringLiteral("ButtonPasswordFTP"));
    ButtonPercorsoFTP = BottoneDidascalia(GroupFTP, QStringLiteral("Percorso (su server)"), EditPercorsoFTP,
                                          QStringLiteral("ButtonPercorsoFTP"));
    // Row 0 holds the check box. The loop fills rows 1 to 4, raising r with the second widget of
    // each pair so that caption and field share a row, and leaves r at 5 for the test button.
    int r = 1;
    for (auto [b, e] : {std::pair{ButtonServerFTP, EditServerFTP}, std::pair{ButtonUtenteFTP, EditUtenteFTP},
                        std::pair{ButtonPasswordFTP, EditPasswordFTP}, std::pair{ButtonPercorsoFTP, EditPercorsoFTP}}) {
        gf->addWidget(b, r, 0);
        gf->addWidget(e, r++, 1);
    }
    ButtonTestConnessioneFTP = PulsanteComando(GroupFTP, QStringLiteral("ButtonTestConnessioneFTP"),
                                               QStringLiteral("Test connessione FTP"));
    gf->addWidget(ButtonTestConnessioneFTP, r, 1, Qt::AlignLeft);
    gf->setColumnStretch(1, 1);
    principale->addWidget(GroupFTP);

    GroupMail = new QGroupBox(QStringLiteral("Invio mail automatica con dati export        "), this);
    GroupMail->setObjectName(QStringLiteral("GroupMail"));
    auto *gm = new QGridLayout(GroupMail);
    CheckAbilitaMail = new QCheckBox(QStringLiteral("Abilita invio mail"), GroupMail);
    CheckAbilitaMail->setObjectName(QStringLiteral("CheckAbilitaMail"));
    ButtonHelpMail = PulsanteComando(GroupMail, QStringLiteral("ButtonHelpMail"), QStringLiteral("?"));
    ButtonHelpMail->setFixedWidth(ButtonHelpMail->fontMetrics().horizontalAdvance(QStringLiteral("??")) + 20);
    gm->addWidget(CheckAbilitaMail, 0, 0, 1, 2);
    gm->addWidget(ButtonHelpMail, 0, 2, Qt::AlignRight);
    EditDestinatarioMail = campo(GroupMail, "EditDestinatarioMail", 30);
    EditOggettoMail = campo(GroupMail, "EditOggettoMail", 30);
    MemoTestoMail = new QPlainTextEdit(GroupMail);
    MemoTestoMail->setObjectName(QStringLiteral("MemoTestoMail"));
    // Without this the Tab key would insert a tab in the mail text and keyboard users could not
    // move on to the next control.
    MemoTestoMail->setTabChangesFocus(true);
    MemoTestoMail->setMinimumHeight(MemoTestoMail->fontMetrics().height() * 5);
    ButtonDestinatarioMail = BottoneDidascalia(GroupMail, QStringLiteral("Destinatario"), EditDestinatarioMail,
                                               QStringLiteral("ButtonDestinatarioMail"));
    ButtonOggettoMail =
        BottoneDidascalia(GroupMail, QStringLiteral("Oggetto"), EditOggettoMail, QStringLiteral("ButtonOggettoMail"));
    ButtonTestoMail = BottoneDidascalia(GroupMail, QStringLiteral("Testo"), MemoTestoMail, QStringLiteral("ButtonTestoMail"));
    gm->addWidget(ButtonDestinatarioMail, 1, 0);
    gm->addWidget(EditDestinatarioMail, 1, 1, 1, 2);
    auto *nota = new QLabel(QStringLiteral("(E' possibile indicare più indirizzi separati da virgola)"), GroupMail);
    nota->setObjectName(QStringLiteral("LabelDestinatari"));
    gm->addWidget(nota, 2, 1, 1, 2);
    gm->addWidget(ButtonOggettoMail, 3, 0);
    gm->addWidget(EditOggettoMail, 3, 1, 1, 2);
    gm->addWidget(ButtonTestoMail, 4, 0, Qt::AlignTop);
    gm->addWidget(MemoTestoMail, 4, 1, 1, 2);
    ButtonTestConnessioneSMTP = PulsanteComando(GroupMail, QStringLiteral("ButtonTestConnessioneSMTP"),
                                                QStringLiteral("Test connessione SMTP"));
    gm->addWidget(ButtonTestConnessioneSMTP, 5, 1, Qt::AlignLeft);
    gm->setColumnStretch(1, 1);
    // The stretch factor gives the extra height to the mail group, where the message text can use
    // it, and leaves the FTP group at its natural height.
    principale->addWidget(GroupMail, 1);

    auto *bottoni = new QHBoxLayout;
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = PulsanteComando(this, QStringLiteral("ButtonCancel"), QStringLiteral("Annulla"));
    bottoni->addStretch(1);
    bottoni->addWidget(ButtonOk);
    bottoni->addWidget(ButtonCancel);
    principale->addLayout(bottoni);

    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonTestConnessioneFTP, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonTestConnessioneFTPClick(); }); });
    connect(ButtonTestConnessioneSMTP, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonTestConnessioneSMTPClick(); }); });
    connect(ButtonHelpMail, &QPushButton::clicked, this, [this] { ButtonHelpMailClick(); });

    // Every control takes its setting; the password only to the masked edit.
    const ImpostazioniConsegna i = LeggiImpostazioniConsegna(m_sessione);
    CheckAbilitaFTP->setChecked(i.ftpAbilita);
    EditServerFTP->setText(i.ftpServer);
    EditUtenteFTP->setText(i.ftpUtente);
    EditPasswordFTP->setText(i.ftpPassword);
    EditPercorsoFTP->setText(i.ftpPercorso);
    CheckAbilitaMail->setChecked(i.mailAbilita);
    EditDestinatarioMail->setText(i.mailDestinatario);
    EditOggettoMail->setText(i.mailOggetto);
    MemoTestoMail->setPlainText(i.mailTesto);
    // The snapshot is read from the controls and not copied from the loaded settings, because a
    // control may change the form of a text: a stored "a\r\nb" comes back from the mail text as
    // "a\nb". Compared with the loaded value, it would look like an edit the user never made. It
    // has to come after all the fields are filled.
    m_mostrate = lette();
    // Kept in a member of its own because lette does not carry it. A non-empty text gives the
    // reason why the stored password could not be opened, and the FTP test shows it.
    m_passwordNonApribile = i.ftpPasswordNonApribile;

    // There may be no primary screen, and then the position is left to the system. The size must
    // be settled before the centre is computed. On a free area of 1920 by 1040 at the origin, a
    // dialog of 600 by 500 goes to (959, 519) minus (299, 249), that is (660, 270).
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(s->availableGeometry().center() - rect().center());
    }
}

TExportPNotaParamForm::~TExportPNotaParamForm() = default;

// Ties the waiting display to this dialog and its panel. The callers pass lambdas that write to
// their local variables and read them right after the call, so the work must be finished when this
// returns.
void TExportPNotaParamForm::inAttesa(const QString &testo, const std::function<void()> &f)
{
    attesa(this, m_pannello, testo, f);
}

// Used for both the opening snapshot and the state at Ok, so the two are compared in the same
// form. A new setting has to be added here as well as to the loading code, or a change to it would
// go unnoticed. The texts are returned as typed, without trimming.
ImpostazioniConsegna TExportPNotaParamForm::lette() const
{
    ImpostazioniConsegna i;
    i.ftpAbilita = CheckAbilitaFTP->isChecked();
    i.ftpServer = EditServerFTP->text();
    i.ftpUtente = EditUtenteFTP->text();
    i.ftpPassword = EditPasswordFTP->text();
    i.ftpPercorso = EditPercorsoFTP->text();
    i.mailAbilita = CheckAbilitaMail->isChecked();
    i.mailOggetto = EditOggettoMail->text();
    i.mailTesto = MemoTestoMail->toPlainText();
    i.mailDestinatario = EditDestinatarioMail->text();
    return i;
}

void TExportPNotaParamForm::ButtonOkClick()
{
    // Only what the user changed: a setting left as it showed may hold
    // another user's value stored since the opening.
    const QString fallito = ScriviImpostazioniConsegna(m_sessione, lette(), &m_mostrate);
    // A non-empty result names the setting that could not be saved. The dialog then stays open
    // with the user's entries, and the snapshot is unchanged, so another Ok compares against the
    // same starting values.
    if (!fallito.isEmpty()) {
        ui::error(QStringLiteral("Fallito salvataggio parametro \"") + fallito + QLatin1Char('"'));
        return;
    }
    accept();
}

void TExportPNotaParamForm::ButtonTestConnessioneFTPClick()
{
    // The dialog's fields, not the stored settings; a stored password this
    // workstation cannot open, left as shown, is not tried empty.
    if (!m_passwordNonApribile.isEmpty() && EditPasswordFTP->text().isEmpty()) {
        // Typing a password gets past this check, as the field is then no longer empty and the
        // stored one is not needed. The reason found at opening is shown in place of a network
        // error.
        ui::warning(QStringLiteral("Connessione non riuscita\r") + m_passwordNonApribile);
        return;
    }
    const Server server = ServerFtp(EditServerFTP->text(), EditUtenteFTP->text(), EditPasswordFTP->text());
    const QString cartella = EditPercorsoFTP->text().trimmed();
    // The work passed to inAttesa returns nothing, so its outcome is written to these two
    // variables, captured by reference.
    platform::net::Esito e;
    bool erroreCartella = false;
    inAttesa(QStringLiteral("Test in corso"), [&] { e = ReteConsegna->ProvaFtp(server, cartella, erroreCartella); });
    // The folder flag is looked at after success has been ruled out. It separates a folder that
    // cannot be reached from a connection that failed, so the user knows which field to correct;
    // the detail from the network layer follows in both messages.
    if (e.ok)
        ui::information(QStringLiteral("Test completato con successo"));
    else if (erroreCartella)
        ui::warning(QStringLiteral("Il percorso su server impostato non è raggiungibile\r") + e.errore);
    else
        ui::warning(QStringLiteral("Connessione non riuscita\r") + e.errore);
}

void TExportPNotaParamForm::ButtonTestConnessioneSMTPClick()
{
    // Always the stored account (the suite's document e-mail settings).
    const AccountPosta account = LeggiAccountPosta(m_sessione);
    // Unlike the FTP test, there is no password field here to type another one into, so an account
    // whose password cannot be opened ends the test before any connection is tried.
    if (!account.passwordNonApribile.isEmpty()) {
        ui::warning(QStringLiteral("Connessione non riuscita\r") + account.passwordNonApribile);
        return;
    }
    platform::net::Esito e;
    // Just the server part of the account is handed over, and the result is a single outcome with
    // no separate folder case.
    inAttesa(QStringLiteral("Test in corso"), [&] { e = ReteConsegna->ProvaPosta(account.server); });
    if (e.ok)
        ui::information(QStringLiteral("Test completato con successo"));
    else
        ui::warning(QStringLiteral("Connessione non riuscita\r") + e.errore);
}

void TExportPNotaParamForm::ButtonHelpMailClick()
{
    // The dialog has no fields for the SMTP account, so the text sends the user to the section
    // where it is set. The \r characters separate the lines of the message.
    ui::information(QStringLiteral("Per le impostazioni di invio mail fare riferimento a:\r\rSezione documenti\r"
                                   "Impostazioni\rInvio mail documenti\rLinguetta Segnala ft"));
}

} // namespace fiscal::exportpnota
