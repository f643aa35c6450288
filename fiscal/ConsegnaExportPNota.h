#pragma once
// The delivery of the journal-entry export's two files after a clean
// export: an upload to the firm's FTP server and a mail through the suite's
// SMTP account, each when its switch is on; their settings; and the tests of
// the two connections the parameters dialog offers.
//
// The network calls go through the small interface `Rete` (Rete.h), so that
// the window is tested with a fake and the real client (ReteCurl.h) against
// loopback servers.
// Failures never raise: they become lines of the window's log. No password
// reaches a line, a message or a URL.

#include "fiscal/Rete.h"
#include "platform/net/ClienteRete.h"

#include <QString>
#include <QStringList>

class TTabXForm;

namespace fiscal::exportpnota {

using platform::net::Messaggio;
using platform::net::Server;

// Connection limit of every delivery and test: connection, login, each
// reply, an upload that stalls.
constexpr int SecondiLimite = 5;

// The delivery settings, company-wide TABX rows; the FTP password in clear
// here (stored sealed).
struct ImpostazioniConsegna {
    bool ftpAbilita = false;
    QString ftpServer, ftpUtente, ftpPassword, ftpPercorso;
    bool mailAbilita = false;
    QString mailDestinatario, mailOggetto, mailTesto;
    // The stored FTP password cannot be opened on this workstation: the
    // message that names its setting (ftpPassword is then empty, and is
    // never sent).
    QString ftpPasswordNonApribile;
};
ImpostazioniConsegna LeggiImpostazioniConsegna(TTabXForm *s);
// Writes them in the dialog's order; stops at the first write that fails
// and returns its label ("Server", "Password", ...); empty when all are
// written. The password is stored sealed; an empty one stays empty. With
// `mostrate` (the settings as a dialog showed them) only those whose value
// differs from it are written, the others staying as stored (a password
// still stored in the clear is sealed all the same, as it is stored then).
QString ScriviImpostazioniConsegna(TTabXForm *s, const ImpostazioniConsegna &i,
                                   const ImpostazioniConsegna *mostrate = nullptr);

// The suite's SMTP account (rows the document e-mail settings keep; read
// only, the passwords as the suite stores them). The login is the
// authentication user's when that is set, else the account's.
struct AccountPosta {
    Server server;
    QString descrizione, indirizzo;
    // As ImpostazioniConsegna::ftpPasswordNonApribile, for the login's password.
    QString passwordNonApribile;
};
AccountPosta LeggiAccountPosta(TTabXForm *s);

// The FTP server of the settings (a "host:port" server field gives the port).
Server ServerFtp(const QString &server, const QString &utente, const QString &password);

// The upload after a clean export: the lines for the log.
QStringList ConsegnaFtp(Rete &rete, const ImpostazioniConsegna &i, const QString &fileMovimenti,
                        const QString &fileCliFor);
// The mail after the upload: the lines for the log.
QStringList ConsegnaMail(Rete &rete, const ImpostazioniConsegna &i, const AccountPosta &account,
                         const QString &fileMovimenti, const QString &fileCliFor);

} // namespace fiscal::exportpnota
