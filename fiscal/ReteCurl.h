#pragma once
// The delivery's network calls through the network client (platform/net).

#include "fiscal/Rete.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace fiscal::exportpnota {

class ReteCurl : public Rete {
public:
    platform::net::Esito CaricaFtp(const Server &server, const QString &cartella, const QStringList &file,
                                   const std::function<void(const QString &)> &caricato) override;
    platform::net::Esito ProvaFtp(const Server &server, const QString &cartella, bool &erroreCartella) override;
    platform::net::Esito InviaPosta(const Server &server, const Messaggio &messaggio) override;
    platform::net::Esito ProvaPosta(const Server &server) override;
};

// The network client (platform/net).
Rete &ReteReale();

} // namespace fiscal::exportpnota
