// Protocol numbering under contention through a real Firebird server: 8
// writers store 200 registrations each on one VAT register and number every
// one of them, against 8 writers storing the same registrations without
// numbering, in the same run, on two copies of the same archive served by a
// server that the benchmark starts on its own port and stops at the end.

#include "Installazione.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ScrittoriProtocollo.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int kScrittori = 8;
const int kPerScrittore = bench::scala(200);

qt::EsitoScrittori corsa(const qt::FirebirdServer &server, const QString &file, bool numera)
{
    const QString path = qt::copyTemplateForServer(server, QStringLiteral("demo"), file, false);
    qt::ParametriScrittori p;
    p.database = server.remote(path);
    p.user = qt::FirebirdServer::user();
    p.password = qt::FirebirdServer::password();
    p.scrittori = kScrittori;
    p.perScrittore = kPerScrittore;
    p.numera = numera;
    return qt::scriviInParallelo(p);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::Crescita crescita;
    qt::FirebirdServer server;
    if (!server.running()) {
        std::fprintf(stderr, "server: %s\n", server.error().toUtf8().constData());
        return 1;
    }
    const qt::EsitoScrittori senza = corsa(server, QStringLiteral("senza.fdb"), false);
    const qt::EsitoScrittori con = corsa(server, QStringLiteral("con.fdb"), true);
    for (const qt::EsitoScrittori *e : {&senza, &con})
        if (!e->errori.isEmpty())
            std::fprintf(stderr, "%d errors, first: %s\n", int(e->errori.size()), e->errori.first().toUtf8().constData());
    std::printf("ratio protocol_contention %.2f\n", con.secondi / senza.secondi);
    bench::lati("protocol_contention", con.secondi, senza.secondi);
    std::printf("  %d writers x %d registrations through the server: numbered %.2f s (%d numbers, longest "
                "assignment %.0f ms), not numbered %.2f s\n",
                kScrittori, kPerScrittore, con.secondi, con.numerate, con.attesaMassimaMs, senza.secondi);
    return con.errori.isEmpty() && senza.errori.isEmpty() && con.numerate == kScrittori * kPerScrittore ? 0 : 1;
}
