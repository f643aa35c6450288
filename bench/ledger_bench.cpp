// Registration writer against plain prepared inserts of the same rows with
// the same commits, and an account's balance against a plain SUM over the
// same rows. Runs on temporary embedded databases made from the templates.

#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TScriviDBRegistrazione.h"
#include "Installazione.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Nominal count, passed through bench::scala. It is a const rather than a constexpr because the
// value comes from a call.
const int kRegistrazioni = bench::scala(10000);
constexpr int kRighe = 5;
// Rows on the measured account alone. riempiConto divides this by five to get the number of
// entries, so a multiple of 5 keeps the printed row count exact.
const int kRigheSaldo = bench::scala(100000);
constexpr int kRipetizioniSaldo = 9;

// Builds registration i from its number alone, so that a run can be repeated with the same data.
// CodiceInterno and NRegistrazione are not set here, yet the plain inserts bind both: they read
// them from the same object after the writer has had it.
ledger::TRegistrazione registrazione(int i)
{
    ledger::TRegistrazione r;
    // The remainder keeps the dates between 1 and 28 March 2024, so the entries stay within one
    // month whatever the count.
    r.PNota.DataRegistrazione = QDate(2024, 3, 1).addDays(i % 28);
    r.PNota.Esercizio = "C";
    r.PNota.Causale = "1";
    r.PNota.DescrizioneSupplementare = QStringLiteral("Fattura n. %1").arg(i);
    r.PNota.NDocumento = QString::number(i);
    r.PNota.DataDocumento = r.PNota.DataRegistrazione;
    r.PNota.CodiceCliente = "C1";
    r.PNota.FlagCliFor = 0;
    // Runs from 122 to 221 and then starts again: i = 0 and i = 100 both give 122.
    r.PNota.Importo = 122 + i % 100;
    r.PNota.Imponibile = 100;
    for (int k = 0; k < kRighe; ++k) {
        ledger::TPNotaMov m;
        // k = 0 gives 05001000001 and k = 4 gives 05001000005. The single digit keeps the code at
        // 11 characters, which holds up to nine rows.
        m.Conto = QStringLiteral("0500100000%1").arg(k + 1);
        m.DareAvere = k == 0 ? "D" : "A";
        // The second row is the VAT row: it carries code, taxable amount and tax, and its
        // ImportoTotale is not set. The other rows carry only a total.
        if (k == 1) {
            m.CodiceIva = "22";
            m.Imponibile = 100;
            m.Imposta = 22;
        } else {
            // In cents, so the amount is exact: k = 0 gives 10.50, k = 2 gives 12.50, k = 4 gives
            // 14.50.
            m.ImportoTotale = platform::Importo::fromCents(1050 + 100 * k);
        }
        // The first row has no description, which the plain insert turns into a NULL.
        m.DescrizioneSupplementare = k == 0 ? QString() : QStringLiteral("riga %1").arg(k);
        r.Movimenti.push_back(m);
    }
    return r;
}

// The plain road: the same two inserts, prepared once, with the values the
// writer bound, and one commit-retaining per registration.
struct InserimentiSemplici {
    // Declaration order matters: members are destroyed in reverse, so the queries go before the
    // transaction and the transaction before the database they were made on.
    db::Database d;
    std::unique_ptr<db::Transaction> t;
    std::unique_ptr<db::Query> h, r;

    // With `conRegistro` each registration goes into VAT register V 1 with
    // its own protocol (its code), as a sales invoice is written.
    bool conRegistro = false;

    explicit InserimentiSemplici(const QString &archivio, bool registro = false) : conRegistro(registro)
    {
        bench::connetti(d, archivio);
        // One transaction lasts as long as the object. scrivi commits it retaining, so it stays
        // open and the two statements need no new preparation.
        t = std::make_unique<db::Transaction>(d);
        t->start();
        h = std::make_unique<db::Query>(
            d, t.get(),
            db::Sql(u"INSERT INTO PNOTA(DATAREGISTRAZIONE,NREGISTRAZIONE,ESERCIZIO,CAUSALE,DESCRIZIONESUPPLEMENTARE,"
            "NDOCUMENTO,DATADOCUMENTO,LINEADOCUMENTO,IDDOCUMENTO,TIPOREGISTROIVA,NREGISTROIVA,NPROTOCOLLO,"
            "CODICECLIENTE,CODICEFORNITORE,IMPORTO,IMPONIBILE,DIVISA,CAMBIO,PAGAMENTO,NRIGABOLLATO,CODICEINTERNO,"
            "FLAGCLIFOR,NUMEROPARTITA,ANNOCOMPLIQIVA,MESECOMPLIQIVA,NOTE) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
            "?,?,?,?,?,?,?,?,?)"));
        r = std::make_unique<db::Query>(d, t.get(),
                                        db::Sql(u"INSERT INTO PNOTAMOV(CODICEREGISTRAZIONE,NRIGA,CONTO,DAREAVERE,IMPONIBILE,"
                                        "CODICEIVA,IMPOSTA,IMPORTOTOTALE,DESCRIZIONESUPPLEMENTARE) "
                                        "VALUES(?,?,?,?,?,?,?,?,?)"));
        // Prepared here, outside the timed chunks, so the measured time holds only binding,
        // execution and commits.
        h->prepare();
        r->prepare();
    }
    ~InserimentiSemplici()
    {
        // The queries are released before the transaction they run in ends. Each registration was
        // already committed by scrivi; this last commit closes the transaction that the retaining
        // commits left open.
        r.reset();
        h.reset();
        t->commit();
    }

    // Writes one header, its rows and a commit. The header goes first because the rows refer to it
    // by CodiceInterno, which must already be filled in and be different for each registration.
    void scrivi(const ledger::TRegistrazione &x)
    {
        // Turns an empty string into a NULL, for the optional columns of the rows.
        auto nullo = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        const ledger::TPNota &pn = x.PNota;
        // Values are matched to the INSERT by position alone, so this list and the column list
        // must change together. The description goes in twice: its first 30 characters into
        // DESCRIZIONESUPPLEMENTARE and the whole of it into NOTE.
        const QVariant v[] = {pn.DataRegistrazione, pn.NRegistrazione, pn.Esercizio, pn.Causale,
                              pn.DescrizioneSupplementare.left(30), pn.NDocumento, pn.DataDocumento, QVariant(),
                              QVariant(), conRegistro ? QVariant("V") : QVariant(), conRegistro ? QVariant(1) : QVariant(),
                              conRegistro ? QVariant(pn.CodiceInterno) : QVariant(), pn.CodiceCliente, QVariant(), QVariant::fromValue(pn.Importo),
                              QVariant::fromValue(pn.Imponibile), QVariant(), QVariant(), QVariant(), QVariant(), pn.CodiceInterno,
                              int(pn.FlagCliFor), QVariant(), QVariant(), QVariant(), pn.DescrizioneSupplementare};
        // 26 is the number of columns, of question marks and of values in v; all of them have to
        // agree.
        for (int i = 0; i < 26; ++i)
            h->bind(i, v[i]);
        h->exec();
        int n = 0;
        for (const ledger::TPNotaMov &m : x.Movimenti) {
            r->bind(0, pn.CodiceInterno);
            // Row numbers start at 1 in each registration, so five rows get 1 to 5.
            r->bind(1, ++n);
            r->bind(2, m.Conto);
            r->bind(3, m.DareAvere);
            r->bind(4, m.Imponibile);
            r->bind(5, nullo(m.CodiceIva));
            r->bind(6, m.Imposta);
            r->bind(7, m.ImportoTotale);
            r->bind(8, nullo(m.DescrizioneSupplementare));
            r->exec();
        }
        // Committing here, once per registration, is part of the measured cost.
        t->commitRetaining();
    }
};

// Fills the archive for the balance. Each entry has five rows on the measured account and a sixth
// on another one, so 100,000 account rows mean 20,000 entries and 120,000 rows in all. One
// transaction covers the entries, since this part is not timed.
void riempiConto(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    // Put in before the entries, whose fifth row carries this VAT code.
    d.execute("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'IVA 22%')");
    db::Transaction t(d);
    t.start();
    db::Query h(d, &t, "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE) VALUES (?, ?, ?)");
    db::Query r(d, &t, "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE, CODICEIVA, "
                       "IMPOSTA, IMPONIBILE) VALUES (?, ?, ?, ?, ?, ?, ?, 0)");
    const int testate = kRigheSaldo / 5;
    for (int i = 1; i <= testate; ++i) {
        h.bind(0, i);
        // Offsets 0 to 359 keep the dates within 2024, from 1 January to 25 December.
        h.bind(1, QDate(2024, 1, 1).addDays(i % 360));
        h.bind(2, i);
        h.exec();
        for (int k = 1; k <= 5; ++k) {
            r.bind(0, i);
            r.bind(1, k);
            // The same account is written out in sommaSemplice and in the CalcolaSaldo call; all
            // three must match, or the two sides measure different rows.
            r.bind(2, "05001000001");
            // Rows 1, 3 and 5 are debits, 2 and 4 credits, so the account does not cancel out.
            // Entry 1 has debits of 33.09 and credits of 22.06, a net debit of 11.03 on
            // IMPORTOTOTALE.
            r.bind(3, k % 2 ? "D" : "A");
            // Entry 1, row 3 gives 10 + 1 + 0.03 = 11.03. The remainder by 97 varies the amounts
            // between entries, the hundredths between rows.
            r.bind(4, 10.0 + (i % 97) + k / 100.0);
            r.bind(5, k == 5 ? QVariant(22) : QVariant());
            r.bind(6, k == 5 ? 2.2 : 0.0);
            r.exec();
        }
        // Other accounts' rows, as a journal has them.
        r.bind(0, i);
        r.bind(1, 6);
        r.bind(2, "30001000001");
        r.bind(3, "A");
        r.bind(4, 1.0);
        r.bind(5, QVariant());
        r.bind(6, 0.0);
        r.exec();
    }
    t.commit();
}

// Returns the seconds and hands the sum back in totale. The sum adds debits and credits alike, so
// it is not the balance: it stands for the least work of reading the same rows. The time includes
// starting the transaction and preparing the query, but not the transaction's end, which comes
// after the clock is read.
double sommaSemplice(db::Database &d, double &totale)
{
    QElapsedTimer timer;
    timer.start();
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(d, &t, "SELECT SUM(IMPORTOTOTALE) FROM PNOTAMOV WHERE CONTO=?");
    q.bind(0, "05001000001");
    totale = q.scalar().toDouble();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin; with it the program needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    const QString base = dir->path();

    // --- writer ----------------------------------------------------------------
    const QString archivioScrittore = bench::copiaModello("archive", base + "/w", "archivio.fdb");
    // Each road writes to its own copy of the template, so all start from the same contents and no
    // road's rows burden another's indexes.
    const QString archivioSemplice = bench::copiaModello("archive", base + "/p", "archivio.fdb");
    // What the VAT register's competence index costs every write of a
    // header: the plain road again, on an archive without it.
    const QString archivioSenzaIndice = bench::copiaModello("archive", base + "/n", "archivio.fdb");
    {
        // The scope closes this connection before the plain road opens the same archive.
        db::Database d;
        bench::connetti(d, archivioSenzaIndice);
        d.execute("DROP INDEX PNOTA_COMPETENZAIVA");
    }
    // What the index of new-entry placeholders costs every write of a
    // header: the plain road again, on an archive without it.
    const QString archivioSenzaSegnaposto = bench::copiaModello("archive", base + "/g", "archivio.fdb");
    {
        db::Database d;
        bench::connetti(d, archivioSenzaSegnaposto);
        d.execute("DROP INDEX PNOTA_SEGNAPOSTO");
    }
    // What the index of protocols by register and year costs every write of
    // a header in a VAT register: plain inserts of the same registrations in
    // register V 1, on an archive with it and on one without it.
    const QString archivioProtocolli = bench::copiaModello("archive", base + "/r", "archivio.fdb");
    const QString archivioSenzaProtocolli = bench::copiaModello("archive", base + "/q", "archivio.fdb");
    {
        db::Database d;
        bench::connetti(d, archivioSenzaProtocolli);
        d.execute("DROP INDEX PNOTA_PROTOCOLLO_ANNO");
    }
    bench::installazione(base + "/host", archivioScrittore);
    // Chunks of the writer's road and of the plain road alternate, so that
    // the load of the machine weighs on both alike.
    double tScrittore = 0, tSemplice = 0, tSenzaIndice = 0, tSenzaSegnaposto = 0, tProtocolli = 0,
           tSenzaProtocolli = 0;
    // Every road writes these same objects, built before any timer starts.
    std::vector<ledger::TRegistrazione> scritte;
    scritte.reserve(kRegistrazioni);
    {
        bench::Sessione<ledger::TDataModuleQuadrel> utente;
        ledger::TDataModuleQuadrel *dm = &utente.dm;
        InserimentiSemplici semplici(archivioSemplice);
        InserimentiSemplici senzaIndice(archivioSenzaIndice);
        InserimentiSemplici senzaSegnaposto(archivioSenzaSegnaposto);
        // These two fill the register columns, which the other plain roads leave NULL, so they are
        // compared only with each other.
        InserimentiSemplici protocolli(archivioProtocolli, true);
        InserimentiSemplici senzaProtocolli(archivioSenzaProtocolli, true);
        db::Transaction tr(dm->Archivio());
        ledger::TScriviDBRegistrazione scrittore(nullptr, *dm, tr);
        for (int i = 0; i < kRegistrazioni; ++i)
            scritte.push_back(registrazione(i));
        // With 10,000 registrations this makes 20 rounds of all six roads; std::min below shortens
        // the last round when the count is not a multiple of 500.
        constexpr int blocco = 500;
        for (int inizio = 0; inizio < kRegistrazioni; inizio += blocco) {
            const int fine = std::min(kRegistrazioni, inizio + blocco);
            QElapsedTimer timer;
            // The writer must come first in each round: the plain roads bind the codes and numbers
            // found in the registrations it has just written.
            timer.start();
            for (int i = inizio; i < fine; ++i)
                scrittore.Scrivi(scritte[size_t(i)]);
            tScrittore += timer.nsecsElapsed() / 1e9;
            timer.restart();
            for (int i = inizio; i < fine; ++i)
                semplici.scrivi(scritte[size_t(i)]);
            tSemplice += timer.nsecsElapsed() / 1e9;
            timer.restart();
            for (int i = inizio; i < fine; ++i)
                senzaIndice.scrivi(scritte[size_t(i)]);
            tSenzaIndice += timer.nsecsElapsed() / 1e9;
            timer.restart();
            for (int i = inizio; i < fine; ++i)
                senzaSegnaposto.scrivi(scritte[size_t(i)]);
            tSenzaSegnaposto += timer.nsecsElapsed() / 1e9;
            timer.restart();
            for (int i = inizio; i < fine; ++i)
                protocolli.scrivi(scritte[size_t(i)]);
            tProtocolli += timer.nsecsElapsed() / 1e9;
            timer.restart();
            for (int i = inizio; i < fine; ++i)
                senzaProtocolli.scrivi(scritte[size_t(i)]);
            tSenzaProtocolli += timer.nsecsElapsed() / 1e9;
        }
    }
    std::printf("ratio writer %.3f\n", tScrittore / tSemplice);
    bench::lati("writer", tScrittore, tSemplice);
    std::printf("  writer %.3f s, plain inserts %.3f s (%d registrations of %d rows)\n", tScrittore, tSemplice,
                kRegistrazioni, kRighe);
    // The road with the index is the numerator, so the excess over 1 is the index's cost: 1.100
    // would mean writes 10% slower with it.
    std::printf("ratio writes_with_competence_index %.3f\n", tSemplice / tSenzaIndice);
    bench::lati("writes_with_competence_index", tSemplice, tSenzaIndice);
    std::printf("  plain inserts with the VAT competence index %.3f s, without it %.3f s\n", tSemplice, tSenzaIndice);
    std::printf("ratio writes_with_placeholder_index %.3f\n", tSemplice / tSenzaSegnaposto);
    bench::lati("writes_with_placeholder_index", tSemplice, tSenzaSegnaposto);
    std::printf("  plain inserts with the new-entry placeholder index %.3f s, without it %.3f s\n", tSemplice,
                tSenzaSegnaposto);
    std::printf("ratio writes_with_protocol_year_index %.3f\n", tProtocolli / tSenzaProtocolli);
    bench::lati("writes_with_protocol_year_index", tProtocolli, tSenzaProtocolli);
    std::printf("  plain inserts into a VAT register with the index of protocols by register and year %.3f s, "
                "without it %.3f s\n",
                tProtocolli, tSenzaProtocolli);

    // --- balance ---------------------------------------------------------------
    const QString archivioSaldo = bench::copiaModello("archive", base + "/s", "archivio.fdb");
    // Filled and committed before the session opens, so both sides read the same finished data.
    riempiConto(archivioSaldo);
    bench::installazione(base + "/host2", archivioSaldo);
    // Interleaved runs, the best of each side: the load of the machine
    // weighs on both alike.
    double tSaldo = 1e9, tSomma = 1e9, totale = 0;
    platform::Importo saldo;
    QString colonna;
    {
        db::Database d;
        // The plain SUM uses a connection of its own, apart from the session's.
        bench::connetti(d, archivioSaldo);
        bench::Sessione<ledger::TDataModuleQuadrel> utente;
        ledger::TDataModuleQuadrel *dm = &utente.dm;
        for (int i = 0; i < kRipetizioniSaldo; ++i) {
            tSomma = std::min(tSomma, sommaSemplice(d, totale));
            QElapsedTimer timer;
            timer.start();
            // The result comes back through saldo, the amount, and colonna, the text printed
            // beside it.
            dm->CalcolaSaldo("05001000001", saldo, colonna);
            tSaldo = std::min(tSaldo, timer.nsecsElapsed() / 1e9);
        }
    }
    if (bench::conserva())
        std::printf("databases kept in %s\n", qPrintable(base));
    std::printf("ratio saldo %.3f\n", tSaldo / tSomma);
    bench::lati("saldo", tSaldo, tSomma);
    std::printf("  CalcolaSaldo %.4f s, plain SUM %.4f s (%d rows, best of %d runs; balance %.2f %s)\n", tSaldo, tSomma,
                kRigheSaldo, kRipetizioniSaldo, saldo.toDouble(), qPrintable(colonna));
    platform::setHostFolderOverride(QString());
    return 0;
}
