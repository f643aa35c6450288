/*
 * Reads and stores the settings for delivering the exported files, and delivers the two files by
 * FTP and by mail. Passwords are opened when the settings are loaded; one that cannot be opened
 * leaves a message beside it, which the delivery functions check before using the network. The
 * network work goes through the Rete passed in, and its failures come back as lines of text for
 * the log. Neither delivery function looks at the enabling flags, so the caller must test them
 * first.
 */
#include "fiscal/ConsegnaExportPNota.h"

#include "framework/session/TTabXForm.h"
#include "platform/core/Segreto.h"

#include <exception>

namespace fiscal::exportpnota {

using EsitoRete = platform::net::Esito;

namespace {

QString leggi(TTabXForm *s, const char *nome) { return s->ValoreTabX(QString::fromLatin1(nome), false); }

// The firm's key, beside its archive: what one workstation seals every
// workstation of the firm opens.
QString chiaveDitta(TTabXForm *s) { return platform::fileChiaveDitta(s->GetV(QStringLiteral("Archivio"))); }

} // namespace

// A flag is on only when the stored text is exactly "1"; a missing or different value leaves it
// off. If the password cannot be opened, the reason ends up in ftpPasswordNonApribile.
ImpostazioniConsegna LeggiImpostazioniConsegna(TTabXForm *s)
{
    ImpostazioniConsegna i;
    i.ftpAbilita = leggi(s, "ExpPNotaFTP_Abilita") == QLatin1String("1");
    i.ftpServer = leggi(s, "ExpPNotaFTP_Server");
    i.ftpUtente = leggi(s, "ExpPNotaFTP_Utente");
    i.ftpPassword = platform::apriSegretoImpostazione(leggi(s, "ExpPNotaFTP_Password"),
                                                      QStringLiteral("Password FTP (ExpPNotaFTP_Password)"),
                                                      chiaveDitta(s), i.ftpPasswordNonApribile);
    i.ftpPercorso = leggi(s, "ExpPNotaFTP_Percorso");
    i.mailAbilita = leggi(s, "ExpPNotaMail_Abilita") == QLatin1String("1");
    i.mailDestinatario = leggi(s, "ExpPNotaMail_Destinatario");
    i.mailOggetto = leggi(s, "ExpPNotaMail_Oggetto");
    i.mailTesto = s->ValoreMTabX(QStringLiteral("ExpPNotaMail_Testo"), false);
    return i;
}

// `mostrate` holds the values as the dialog first showed them, and only settings that differ from
// it are written, so another user's change to an untouched one survives. When it is null
// everything is written. Returns an empty string on success, otherwise the label of the first
// setting that failed; those before it have already been written.
QString ScriviImpostazioniConsegna(TTabXForm *s, const ImpostazioniConsegna &i, const ImpostazioniConsegna *mostrate)
{
    const auto uno = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    // Without `mostrate` the values are compared with themselves and none counts as changed; the
    // loop below then ignores that flag.
    const ImpostazioniConsegna &m = mostrate ? *mostrate : i;
    // A password left as it showed stays as stored (one this computer cannot
    // open, sealed with another computer's key, shows empty and would be
    // lost; one another user stored meanwhile is theirs), but one still in
    // the clear is sealed as it is stored now, not as the dialog showed it.
    bool password = true;
    // Stays empty when the user has cleared the password, and is then written as such, which
    // removes the stored one.
    QString passwordSigillata;
    if (mostrate && i.ftpPassword == m.ftpPassword) {
        const QString memorizzata = leggi(s, "ExpPNotaFTP_Password");
        // Nothing is written if the stored password is empty or already sealed; sealing it again
        // would wrap the sealed text a second time.
        password = !memorizzata.isEmpty() && !platform::segretoSigillato(memorizzata);
        if (password)
            passwordSigillata = platform::sigillaSegreto(memorizzata, chiaveDitta(s));
    } else if (!i.ftpPassword.isEmpty()) {
        // Reached with a password that was changed, or with no `mostrate` to compare against.
        passwordSigillata = platform::sigillaSegreto(i.ftpPassword, chiaveDitta(s));
    }
    // `memo` picks the writer for long texts, and `etichetta` is what the caller gets back if the
    // write fails.
    struct Voce {
        const char *nome;
        QString valore;
        bool memo;
        const char *etichetta;
        bool cambiata;
    };
    // The order here is the order of writing, and so decides which failure is reported when
    // several would occur.
    const Voce voci[] = {
        {"ExpPNotaFTP_Abilita", uno(i.ftpAbilita), false, "Abilita caricamento su FTP", i.ftpAbilita != m.ftpAbilita},
        {"ExpPNotaFTP_Server", i.ftpServer, false, "Server", i.ftpServer != m.ftpServer},
        {"ExpPNotaFTP_Utente", i.ftpUtente, false, "Utente", i.ftpUtente != m.ftpUtente},
        {"ExpPNotaFTP_Password", passwordSigillata, false, "Password", password},
        {"ExpPNotaFTP_Percorso", i.ftpPercorso, false, "Percorso", i.ftpPercorso != m.ftpPercorso},
        {"ExpPNotaMail_Abilita", uno(i.mailAbilita), false, "Abilita invio mail", i.mailAbilita != m.mailAbilita},
        {"ExpPNotaMail_Oggetto", i.mailOggetto, false, "Oggetto", i.mailOggetto != m.mailOggetto},
        {"ExpPNotaMail_Testo", i.mailTesto, true, "Testo", i.mailTesto != m.mailTesto},
        {"ExpPNotaMail_Destinatario", i.mailDestinatario, false, "Destinatario",
         i.mailDestinatario != m.mailDestinatario},
    };
    for (const Voce &v : voci) {
        if (mostrate && !v.cambiata)
            continue;
        const QString nome = QString::fromLatin1(v.nome);
        const bool ok = v.memo ? s->SettaValoreMTabX(nome, v.valore, false) : s->SettaValoreTabX(nome, v.valore, false);
        if (!ok)
            return QString::fromUtf8(v.etichetta);
    }
    return QString();
}

// Host, port and address are trimmed, while logins and passwords are kept exactly as stored, since
// blanks may belong to them.
AccountPosta LeggiAccountPosta(TTabXForm *s)
{
    AccountPosta a;
    a.server.host = leggi(s, "SmtpSegnala").trimmed();
    bool numero = false;
    const int porta = leggi(s, "PortaSmtpSegnala").trimmed().toInt(&numero);
    // Text that is not a number, zero and negative values all become 0.
    a.server.porta = numero && porta > 0 ? porta : 0;
    // Of the two logins the authentication user's goes to AUTH when it is
    // set, the account's otherwise. The suite keeps these rows: its
    // passwords are read as it stores them (a sealed one is opened).
    const QString utenteAut = leggi(s, "NomeAccAutSegnala");
    // Login and password are taken as a pair, never mixed between the two accounts. Only the
    // chosen password is opened, so an unreadable one in the other pair does not stop the mail. A
    // login made of blanks counts as not set.
    if (!utenteAut.trimmed().isEmpty()) {
        a.server.utente = utenteAut;
        a.server.password = platform::apriSegretoImpostazione(
            leggi(s, "PwdAccAutSegnala"), QStringLiteral("Password utente autenticazione (PwdAccAutSegnala)"),
            chiaveDitta(s), a.passwordNonApribile);
    } else {
        a.server.utente = leggi(s, "NomeAccountSegnala");
        a.server.password = platform::apriSegretoImpostazione(leggi(s, "PasswordSegnala"),
                                                              QStringLiteral("Password account (PasswordSegnala)"),
                                                              chiaveDitta(s), a.passwordNonApribile);
    }
    a.server.secondiConnessione = SecondiLimite;
    a.server.secondiTrasferimento = 120;
    a.descrizione = leggi(s, "DescrAccountSegnala");
    a.indirizzo = leggi(s, "IndirizzoSegnala").trimmed();
    return a;
}

// The server setting may carry the port with the host, so both are filled in from the one text.
// The time limits match those of the mail account.
Server ServerFtp(const QString &server, const QString &utente, const QString &password)
{
    Server x;
    platform::net::ImpostaHostPorta(x, server);
    x.utente = utente;
    x.password = password;
    x.secondiConnessione = SecondiLimite;
    x.secondiTrasferimento = 120;
    return x;
}

// Returns the lines for the log. Files reported as uploaded are logged as they go, so if the
// second one fails the first is still listed, ahead of the failure message.
QStringList ConsegnaFtp(Rete &rete, const ImpostazioniConsegna &i, const QString &fileMovimenti,
                        const QString &fileCliFor)
{
    QStringList log;
    // A password this workstation cannot open is not sent empty: the login
    // would fail with no clue.
    if (!i.ftpPasswordNonApribile.isEmpty())
        return {QStringLiteral("Caricamento files su FTP fallito:"), i.ftpPasswordNonApribile};
    EsitoRete e;
    try {
        e = rete.CaricaFtp(ServerFtp(i.ftpServer, i.ftpUtente, i.ftpPassword), i.ftpPercorso.trimmed(),
                           {fileMovimenti, fileCliFor},
                           [&log](const QString &f) { log << QStringLiteral("Caricato su FTP file ") + f; });
    } catch (const std::exception &x) {
        // An exception is turned into an ordinary failed result, so it is reported below like any
        // other and does not stop the caller, who may still have the mail to send.
        e.ok = false;
        e.errore = QString::fromUtf8(x.what());
    }
    if (!e.ok)
        log << QStringLiteral("Caricamento files su FTP fallito:") << e.errore;
    return log;
}

// Sends one message with both files attached. The result is a single line on success, or a heading
// followed by the cause.
QStringList ConsegnaMail(Rete &rete, const ImpostazioniConsegna &i, const AccountPosta &account,
                         const QString &fileMovimenti, const QString &fileCliFor)
{
    if (!account.passwordNonApribile.isEmpty())
        return {QStringLiteral("Invio mail fallito:"), account.passwordNonApribile};
    Messaggio m;
    // The sender: name and address when both are set, else whichever is.
    if (!account.indirizzo.isEmpty())
        m.descrizioneMittente = account.descrizione;
    // With no address set, the description takes its place and is not also given as the name, so
    // the sender does not appear twice.
    m.indirizzoMittente = account.indirizzo.isEmpty() ? account.descrizione.trimmed() : account.indirizzo;
    // The setting is one text that can hold several recipients, hence the split into a list.
    m.destinatari = platform::net::IndirizziDestinatari(i.mailDestinatario);
    m.oggetto = i.mailOggetto;
    m.testo = i.mailTesto;
    m.allegati = {fileMovimenti, fileCliFor};
    EsitoRete e;
    try {
        e = rete.InviaPosta(account.server, m);
    } catch (const std::exception &x) {
        e.ok = false;
        e.errore = QString::fromUtf8(x.what());
    }
    if (e.ok)
        return {QStringLiteral("E-Mail inviata")};
    // The wording separates a failed connection, which points to the account's settings, from a
    // message that failed after connecting.
    return {QStringLiteral("Invio mail fallito:"),
            (e.connessione ? QStringLiteral("Impossibile connettersi all'account di posta elettronica: ")
                           : QStringLiteral("Impossibile effettuare l'invio del messaggio: ")) +
                e.errore};
}

} // namespace fiscal::exportpnota
