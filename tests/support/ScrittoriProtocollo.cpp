/*
 * Starts p.scrittori threads, each with its own connection and transaction, and lets each write
 * p.perScrittore registrations, then number them when p.numera is set. Counts, errors and the
 * longest wait stay in variables of the thread and are merged into the shared result under a mutex
 * at its end. The total time runs from before the first thread starts until the last is joined, so
 * connecting and disconnecting are part of it. Database errors come back as messages in the
 * result, not as exceptions.
 */
#include "tests/support/ScrittoriProtocollo.h"

#include "ledger/AssegnazioneProtocollo.h"
#include "ledger/TScriviDBRegistrazione.h"
#include "platform/db/Database.h"

#include <QElapsedTimer>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace qt {

EsitoScrittori scriviInParallelo(const ParametriScrittori &p)
{
    EsitoScrittori esito;
    std::mutex m;
    // Captures by reference, so p, m and esito must outlive every thread; the joins below
    // guarantee it.
    auto scrittore = [&](int indice) {
        int scritte = 0, numerate = 0;
        double attesa = 0;
        QStringList errori;
        try {
            // Declared before the transaction and the queries: locals are destroyed in reverse
            // order, so when an exception leaves this block they go first and the connection last.
            db::Database d;
            db::ConnectParams cp;
            cp.database = p.database;
            cp.user = p.user;
            cp.password = p.password;
            d.connect(cp);
            // As the session's main transaction: concurrency, no wait; it
            // writes the registration and receives its number.
            db::Transaction tr(d, db::TransactionParams::concurrencyNoWait());
            tr.start();
            db::Query testata(d, &tr,
                              "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, "
                              "DESCRIZIONESUPPLEMENTARE, TIPOREGISTROIVA, NREGISTROIVA, IMPORTO, IMPONIBILE) "
                              "VALUES (:K, :D, :N, 'C', :DESCR, :TIPO, :NUM, 122, 100)");
            db::Query riga(d, &tr,
                           "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, IMPOSTA, "
                           "IMPORTOTOTALE) VALUES (:K, :R, :CONTO, :DA, 0, 0, 122)");
            // With numbering, the registrations go through the module's
            // writer, which numbers each in the date's turn once its header
            // and rows are written; without, the plain prepared INSERTs
            // above, the rows the benchmark measures the writer against.
            ledger::TScriviDBRegistrazione scrittore(nullptr, d, tr);
            for (int i = 0; i < p.perScrittore; ++i) {
                qint64 chiave = 0;
                // One failed registration must not end the writer: the error is recorded and the
                // loop goes on to the next one.
                try {
                    if (p.numera) {
                        ledger::TRegistrazione r;
                        r.PNota.DataRegistrazione = p.data;
                        r.PNota.Esercizio = QStringLiteral("C");
                        r.PNota.DescrizioneSupplementare = QStringLiteral("Fattura %1/%2").arg(indice).arg(i);
                        r.PNota.TipoRegistroIva = p.tipoRegistro;
                        r.PNota.NRegistroIva = p.numeroRegistro;
                        // The same amounts as the literals in the INSERTs, in cents: 12200 is 122
                        // and 10000 is 100. Change both places together, or the two branches no
                        // longer write comparable rows.
                        r.PNota.Importo = platform::Importo::fromCents(12200);
                        r.PNota.Imponibile = platform::Importo::fromCents(10000);
                        // Two rows that balance: 122 on the D side of the first account and 122 on
                        // the A side of the second. Inside this loop `m` is the row and hides the
                        // mutex of the same name.
                        for (int k = 1; k <= 2; ++k) {
                            ledger::TPNotaMov m;
                            m.Conto = k == 1 ? QStringLiteral("01001000001") : QStringLiteral("01001000002");
                            m.DareAvere = k == 1 ? QStringLiteral("D") : QStringLiteral("A");
                            m.ImportoTotale = platform::Importo::fromCents(12200);
                            r.Movimenti.push_back(m);
                        }
                        scrittore.Scrivi(r);
                        // The key is read back from the record after Scrivi, because the numbering
                        // below looks the registration up by it.
                        chiave = r.PNota.CodiceInterno;
                        ++scritte;
                    } else {
                        // The key is drawn before the header is inserted, since the header and
                        // both rows are bound to the same value.
                        chiave = d.nextGeneratorValue(QStringLiteral("PNOTACODICEINTERNO"), 1, &tr);
                        testata.bind("K", chiave);
                        testata.bind("D", p.data);
                        // Gives each writer a number range of its own: writer 0 uses 1, 2, 3 and
                        // writer 1 uses 100001, 100002. The ranges stay apart as long as
                        // perScrittore does not exceed 100000.
                        testata.bind("N", qint64(indice) * 100000 + i + 1);
                        testata.bind("DESCR", QStringLiteral("Fattura %1/%2").arg(indice).arg(i));
                        testata.bind("TIPO", p.tipoRegistro);
                        testata.bind("NUM", p.numeroRegistro);
                        testata.exec();
                        for (int r = 1; r <= 2; ++r) {
                            riga.bind("K", chiave);
                            riga.bind("R", r);
                            riga.bind("CONTO", r == 1 ? QStringLiteral("01001000001") : QStringLiteral("01001000002"));
                            riga.bind("DA", r == 1 ? QStringLiteral("D") : QStringLiteral("A"));
                            riga.exec();
                        }
                        // Each plain registration is committed on its own and counted only
                        // afterwards, so a later failure neither undoes it nor changes the count.
                        // The retaining form keeps the transaction open for the next round.
                        tr.commitRetaining();
                        ++scritte;
                    }
                } catch (const db::Error &e) {
                    // A rollback makes sense only on a transaction still active. Without it, a
                    // header whose rows failed would be committed together with the next
                    // registration.
                    if (tr.active())
                        tr.rollbackRetaining();
                    errori << e.message();
                    // Skips the numbering too, as there is no written registration to number.
                    continue;
                }
                if (!p.numera)
                    continue;
                // The clock covers the assignment alone, not the writing before it.
                QElapsedTimer t;
                t.start();
                try {
                    ledger::AssegnazioneProtocollo a(d, tr, tr);
                    a.Assegna(QString::number(chiave), true);
                    ++numerate;
                } catch (const db::Error &e) {
                    errori << e.message();
                }
                // Placed after the catch, so an assignment that fails counts towards the longest
                // wait as well. Nanoseconds divided by 1e6 give milliseconds: 2500000 becomes 2.5.
                attesa = std::max(attesa, double(t.nsecsElapsed()) / 1e6);
            }
            // Also reached when single registrations failed, since their errors were handled
            // inside the loop.
            tr.commit();
            d.disconnect();
        } catch (const db::Error &e) {
            // Catches what fails outside the loop's own handlers, such as connecting, preparing or
            // the final commit. An exception leaving a thread's function would end the whole
            // process through std::terminate.
            errori << e.message();
        }
        // Taken once per thread, after its work, so the writers do not wait for each other on this
        // mutex while they are being measured. Errors are grouped by writer, in the order the
        // writers finish.
        std::lock_guard<std::mutex> g(m);
        esito.scritte += scritte;
        esito.numerate += numerate;
        esito.errori << errori;
        esito.attesaMassimaMs = std::max(esito.attesaMassimaMs, attesa);
    };
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> fili;
    for (int i = 0; i < p.scrittori; ++i)
        fili.emplace_back(scrittore, i);
    // Every thread must be joined before esito is read: that makes their results visible here, and
    // destroying a joinable std::thread would terminate the process.
    for (auto &f : fili)
        f.join();
    esito.secondi = double(t.nsecsElapsed()) / 1e9;
    return esito;
}

} // namespace qt
