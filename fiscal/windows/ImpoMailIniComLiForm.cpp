/*
 * Moves the mail account between the session's LiqIva_ settings and the dialog that edits it.
 * LeggiAccountPosta gathers the settings into an AccountPosta and opens the password with the
 * firm's key; the constructor puts them in the fields and then takes m_letto back from those
 * fields. Ok collects the fields again through mostrato() and hands both copies to
 * ScriviAccountPosta, which writes the differences. LeggiAccountPosta needs no dialog, so the
 * sending can call it by itself.
 */
#include "fiscal/windows/ImpoMailIniComLiForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Segreto.h"
#include "platform/ui/Interaction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <tuple>

namespace fiscal::comliq {

namespace {

QString leggi(TTabXForm *s, const char *nome) { return s->ValoreTabX(QString::fromLatin1(nome), false); }

// The firm's key, beside its archive: what one workstation seals every
// workstation of the firm opens.
QString chiaveDitta(TTabXForm *s) { return platform::fileChiaveDitta(s->GetV(QStringLiteral("Archivio"))); }

} // namespace

bool AccountPosta::completo() const
{
    // The port is left out because the sending can do without it. A value made of blanks counts as
    // missing, and so does a password that could not be opened, since it is empty: look at
    // passwordNonApribile first to tell the two cases apart.
    for (const QString *v : {&descrizione, &indirizzo, &nomeAccount, &password, &smtp, &oggetto, &testo}) {
        if (v->trimmed().isEmpty())
            return false;
    }
    return true;
}

AccountPosta LeggiAccountPosta(ledger::TDataModuleQuadrel *dm)
{
    TTabXForm *s = dm->Sessione();
    AccountPosta a;
    a.descrizione = leggi(s, "LiqIva_DescrAccount");
    a.indirizzo = leggi(s, "LiqIva_Indirizzo");
    a.nomeAccount = leggi(s, "LiqIva_NomeAccount");
    // A password that cannot be opened is reported through the last argument, in a message that
    // names the setting by this caption; the settings after it are still read.
    a.password = platform::apriSegretoImpostazione(leggi(s, "LiqIva_Password"),
                                                   QStringLiteral("Password (LiqIva_Password)"), chiaveDitta(s),
                                                   a.passwordNonApribile);
    a.smtp = leggi(s, "LiqIva_Smtp");
    a.porta = leggi(s, "LiqIva_PortaSmtp");
    a.oggetto = leggi(s, "LiqIva_OggettoMail");
    a.testo = leggi(s, "LiqIva_TestoMail");
    return a;
}

QString ScriviAccountPosta(ledger::TDataModuleQuadrel *dm, const AccountPosta &a, const AccountPosta *letto)
{
    TTabXForm *s = dm->Sessione();
    // Compares one member, chosen by pointer, with the copy read earlier. Without such a copy
    // everything counts as changed, so all eight settings are written.
    const auto cambiato = [letto](const QString AccountPosta::*campo, const AccountPosta &v) {
        return !letto || v.*campo != letto->*campo;
    };
    // A password left as it showed stays as stored (one this computer cannot
    // open, sealed with another computer's key, shows empty and would be
    // lost; one another user stored meanwhile is theirs), but one still in
    // the clear is sealed as it is stored now, not as the dialog showed it.
    const bool passwordCambiata = cambiato(&AccountPosta::password, a);
    // Read again because `letto` holds the opened text, which cannot tell whether the archive has
    // it sealed.
    const QString passwordMemorizzata = leggi(s, "LiqIva_Password");
    // A new password is sealed and written; one cleared by the user is written as an empty string,
    // with no sealing. An untouched one is skipped if the archive has it sealed or empty, and is
    // taken from the archive and sealed if it is still in the clear.
    const bool passwordDaScrivere =
        passwordCambiata || (!passwordMemorizzata.isEmpty() && !platform::segretoSigillato(passwordMemorizzata));
    const QString passwordInChiaro = passwordCambiata ? a.password : passwordMemorizzata;
    // Sealed before anything is written: a key that cannot seal stores nothing.
    const QString password = passwordDaScrivere && !passwordInChiaro.isEmpty()
                                 ? platform::sigillaSegreto(passwordInChiaro, chiaveDitta(s))
                                 : QString();
    // The third entry is the caption quoted to the user on failure, so it has to match the one in
    // the dialog.
    const std::tuple<const char *, QString, const char *, bool> valori[] = {
        {"LiqIva_DescrAccount", a.descrizione, "Descr. account", cambiato(&AccountPosta::descrizione, a)},
        {"LiqIva_Indirizzo", a.indirizzo, "Indirizzo posta", cambiato(&AccountPosta::indirizzo, a)},
        {"LiqIva_NomeAccount", a.nomeAccount, "Nome account", cambiato(&AccountPosta::nomeAccount, a)},
        {"LiqIva_Password", password, "Password", passwordDaScrivere},
        {"LiqIva_Smtp", a.smtp, "SMTP", cambiato(&AccountPosta::smtp, a)},
        {"LiqIva_PortaSmtp", a.porta, "Porta", cambiato(&AccountPosta::porta, a)},
        {"LiqIva_OggettoMail", a.oggetto, "Oggetto di default", cambiato(&AccountPosta::oggetto, a)},
        {"LiqIva_TestoMail", a.testo, "Testo di default", cambiato(&AccountPosta::testo, a)},
    };
    // Settings written before a refusal stay written. The captions must not be empty, since an
    // empty return means success.
    for (const auto &[nome, valore, etichetta, scrivere] : valori) {
        if (scrivere && !s->SettaValoreTabX(QString::fromLatin1(nome), valore, false))
            return QString::fromUtf8(etichetta);
    }
    return QString();
}

} // namespace fiscal::comliq

using namespace fiscal::comliq;

namespace fiscal::comliq {

TImpoMailIniComLiForm::TImpoMailIniComLiForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : QDialog(owner), m_dm(dataModule)
{
    setObjectName(QStringLiteral("ImpoMailIniComLiForm"));
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Impostazioni mail - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s->DittaCorrente);
    dialogs::CaricaIcona(this);
    auto *g = new QGridLayout(this);
    int r = 0;
    // Each caption is a button that puts the focus on its field.
    auto riga = [&](const QString &testo, QWidget *campo, const char *nome) {
        campo->setObjectName(QString::fromLatin1(nome));
        auto *b = new QPushButton(testo, this);
        b->setFlat(true);
        // Push buttons in a QDialog are auto-default: without this, Enter in a field could press a
        // caption. NoFocus likewise keeps Tab from stopping on the captions.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("text-align: left"));
        connect(b, &QPushButton::clicked, campo, [campo] { campo->setFocus(); });
        g->addWidget(b, r, 0, Qt::AlignTop);
        g->addWidget(campo, r++, 1);
    };
    // `caratteri` sets the minimum width, measured in zeros of the field's font, and `lunghezza`
    // the longest text accepted: edit(6, 5) has room for six digits and takes five, enough for
    // port 65535.
    auto edit = [this](int caratteri, int lunghezza) {
        auto *e = new QLineEdit(this);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(caratteri, QLatin1Char('0'))) + 14);
        e->setMaxLength(lunghezza);
        return e;
    };
    EditDescrAccount = edit(40, 200);
    EditIndirizzo = edit(40, 200);
    EditNomeAccount = edit(40, 200);
    EditPassword = edit(20, 200);
    EditPassword->setEchoMode(QLineEdit::Password);
    EditSmtp = edit(40, 200);
    EditPortaSmtp = edit(6, 5);
    EditOggettoMail = edit(40, 200);
    MemoTestoMail = new QPlainTextEdit(this);
    MemoTestoMail->setMinimumHeight(120);
    riga(QStringLiteral("Descr. account"), EditDescrAccount, "EditDescrAccount");
    riga(QStringLiteral("Indirizzo posta"), EditIndirizzo, "EditIndirizzo");
    riga(QStringLiteral("Nome account"), EditNomeAccount, "EditNomeAccount");
    riga(QStringLiteral("Password"), EditPassword, "EditPassword");
    riga(QStringLiteral("SMTP"), EditSmtp, "EditSmtp");
    riga(QStringLiteral("Porta"), EditPortaSmtp, "EditPortaSmtp");
    riga(QStringLiteral("Oggetto di default"), EditOggettoMail, "EditOggettoMail");
    riga(QStringLiteral("Testo di default"), MemoTestoMail, "MemoTestoMail");

    auto *h = new QHBoxLayout;
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    h->addStretch(1);
    h->addWidget(ButtonOk);
    h->addWidget(ButtonCancel);
    g->addLayout(h, r, 0, 1, 2);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    const AccountPosta a = LeggiAccountPosta(m_dm);
    MostraIntero(EditDescrAccount, a.descrizione);
    MostraIntero(EditIndirizzo, a.indirizzo);
    MostraIntero(EditNomeAccount, a.nomeAccount);
    MostraIntero(EditPassword, a.password);
    MostraIntero(EditSmtp, a.smtp);
    MostraIntero(EditPortaSmtp, a.porta);
    MostraIntero(EditOggettoMail, a.oggetto);
    MemoTestoMail->setPlainText(a.testo);
    // Taken from the fields and not from `a`, because a widget may change what it is given: a text
    // stored as "a\r\nb" comes back from QPlainTextEdit as "a\nb". Compared with `a`, it would
    // count as edited and be written at every Ok.
    m_letto = mostrato();
}

// Gives the texts as they stand, untrimmed. A password that could not be opened is empty both here
// and in m_letto, so leaving it alone does not count as a change.
AccountPosta TImpoMailIniComLiForm::mostrato() const
{
    AccountPosta a;
    a.descrizione = EditDescrAccount->text();
    a.indirizzo = EditIndirizzo->text();
    a.nomeAccount = EditNomeAccount->text();
    a.password = EditPassword->text();
    a.smtp = EditSmtp->text();
    a.porta = EditPortaSmtp->text();
    a.oggetto = EditOggettoMail->text();
    a.testo = MemoTestoMail->toPlainText();
    return a;
}

// After a refusal m_letto keeps the values of the opening, so the next Ok writes again every field
// that differs from them, including those already stored.
void TImpoMailIniComLiForm::ButtonOkClick()
{
    const QString fallito = ScriviAccountPosta(m_dm, mostrato(), &m_letto);
    if (!fallito.isEmpty()) {
        ui::error(QStringLiteral("Fallito salvataggio parametro \"") + fallito + QLatin1Char('"'));
        return;
    }
    accept();
}

} // namespace fiscal::comliq
