/*
 * Implements the Rete interface over the network client: each FTP call opens its own session,
 * connects, then changes folder if one is given, while the mail calls are passed straight on.
 */
#include "fiscal/ReteCurl.h"

#include <QFileInfo>

namespace fiscal::exportpnota {

using platform::net::ClienteRete;
using platform::net::SessioneFtp;
using EsitoRete = platform::net::Esito;

EsitoRete ReteCurl::CaricaFtp(const Server &server, const QString &cartella, const QStringList &file,
                              const std::function<void(const QString &)> &caricato)
{
    SessioneFtp ftp(server);
    EsitoRete e = ftp.Connetti();
    if (e.ok && !cartella.isEmpty())
        e = ftp.CambiaCartella(cartella);
    // The first failure ends the loop and is the result returned; files before it are already
    // uploaded and reported. With an empty list the result is that of the connection and folder
    // change.
    for (const QString &f : file) {
        if (!e.ok)
            break;
        e = ftp.Carica(f, QFileInfo(f).fileName());
        if (e.ok && caricato)
            caricato(f);
    }
    return e;
}

EsitoRete ReteCurl::ProvaFtp(const Server &server, const QString &cartella, bool &erroreCartella)
{
    erroreCartella = false;
    SessioneFtp ftp(server);
    EsitoRete e = ftp.Connetti();
    if (e.ok && !cartella.isEmpty()) {
        e = ftp.CambiaCartella(cartella);
        erroreCartella = !e.ok;
    }
    return e;
}

EsitoRete ReteCurl::InviaPosta(const Server &server, const Messaggio &messaggio)
{
    return ClienteRete::InviaPosta(server, messaggio);
}

EsitoRete ReteCurl::ProvaPosta(const Server &server) { return ClienteRete::ProvaPosta(server); }

// One shared instance, created at the first call; callers must not delete it.
Rete &ReteReale()
{
    static ReteCurl rete;
    return rete;
}

} // namespace fiscal::exportpnota
