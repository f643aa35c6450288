#pragma once
// The network calls of the journal-entry export's delivery, behind a small
// interface so that the window is tested with a fake and the real client
// (ReteCurl.h) against loopback servers.

#include "platform/net/ClienteRete.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace fiscal::exportpnota {

using platform::net::Messaggio;
using platform::net::Server;

class Rete {
public:
    virtual ~Rete() = default;
    // Connects with login, changes to `cartella` when it is set, then
    // uploads each file under its name without folder; `caricato` after
    // each file uploaded.
    virtual platform::net::Esito CaricaFtp(const Server &server, const QString &cartella, const QStringList &file,
                            const std::function<void(const QString &)> &caricato) = 0;
    // Connects with login and, with a folder, changes to it: `cartella` set
    // to true when that change is what failed.
    virtual platform::net::Esito ProvaFtp(const Server &server, const QString &cartella, bool &erroreCartella) = 0;
    virtual platform::net::Esito InviaPosta(const Server &server, const Messaggio &messaggio) = 0;
    virtual platform::net::Esito ProvaPosta(const Server &server) = 0;
};

} // namespace fiscal::exportpnota
