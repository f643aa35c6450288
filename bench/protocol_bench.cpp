// Protocol numbering under contention through a real Firebird server: 8
// writers store 200 registrations each on one VAT register and number every
// one of them, against 8 writers storing the same registrations without
// numbering, in the same run, on two copies of the same archive served by a
// server that the benchmark starts on its own port and stops at the end.
// Then one writer numbering 200 registrations on an archive that holds two
// years of 50,000 registrations each (a quarter of them in the same register)
// against the same on the empty archive: an assignment must not cost more
// as the year fills.

#include "Installazione.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ScrittoriProtocollo.h"

#include <QCoreApplication>

#include "platform/db/Database.h"

#include <cstdio>

namespace {

constexpr int kScrittori = 8;
const int kPerScrittore = bench::scala(200);

const int kAnno = bench::scala(100000);

// Two years of registrations before the writers' date (2023 and 2024, a
// quarter of each in register V 1 with its protocols, the rest in register
// A 1), by one statement through the server.
void riempiAnni(const QString &database)
{
    db::Database d;
    db::ConnectParams cp;
    cp.database = database;
    cp.user = qt::FirebirdServer::user();
    cp.password = qt::FirebirdServer::password();
    d.connect(cp);
    d.execute(db::Sql::Composta(QStringLiteral(
                  "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                  "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, TIPOREGISTROIVA, "
                  "NREGISTROIVA, NPROTOCOLLO, IMPORTO, IMPONIBILE) VALUES (GEN_ID(PNOTACODICEINTERNO, 1), "
                  "DATEADD(MOD(:i / 4, 120) DAY TO IIF(MOD(:i, 2) = 0, DATE '2024-01-02', DATE '2023-01-02')), "
                  ":i / 4 + 1, 'C', IIF(MOD(:i, 4) < 2, 'V', 'A'), 1, :i / 4 + 1, 122, 100); "
                  "i = i + 1; END END")
                  .arg(kAnno)));
    d.disconnect();
}

qt::EsitoScrittori corsa(const qt::FirebirdServer &server, const QString &file, bool numera, int scrittori = kScrittori,
                         bool anniPieni = false)
{
    const QString path = qt::copyTemplateForServer(server, QStringLiteral("demo"), file, false);
    qt::ParametriScrittori p;
    p.database = server.remote(path);
    p.user = qt::FirebirdServer::user();
    p.password = qt::FirebirdServer::password();
    if (anniPieni)
        riempiAnni(p.database);
    p.scrittori = scrittori;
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

    const qt::EsitoScrittori vuoto = corsa(server, QStringLiteral("vuoto.fdb"), true, 1);
    const qt::EsitoScrittori pieno = corsa(server, QStringLiteral("pieno.fdb"), true, 1, true);
    for (const qt::EsitoScrittori *e : {&vuoto, &pieno})
        if (!e->errori.isEmpty())
            std::fprintf(stderr, "%d errors, first: %s\n", int(e->errori.size()), e->errori.first().toUtf8().constData());
    std::printf("ratio protocol_full_years %.2f\n", pieno.secondi / vuoto.secondi);
    bench::lati("protocol_full_years", pieno.secondi, vuoto.secondi);
    std::printf("  one writer x %d registrations numbered: on two years of %d registrations %.2f s (longest "
                "assignment %.0f ms), on the empty archive %.2f s\n",
                kPerScrittore, kAnno / 2, pieno.secondi, pieno.attesaMassimaMs, vuoto.secondi);
    const bool tutte = con.numerate == kScrittori * kPerScrittore && vuoto.numerate == kPerScrittore &&
                       pieno.numerate == kPerScrittore;
    return con.errori.isEmpty() && senza.errori.isEmpty() && vuoto.errori.isEmpty() && pieno.errori.isEmpty() && tutte
               ? 0
               : 1;
}
