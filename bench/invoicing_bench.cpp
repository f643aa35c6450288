// A month's invoicing: 200 delivery notes of 10 rows each turned into 200
// invoices (FatturaDaDDTI: numbered header and its completion, reference
// row, rows, expenses, stamp duty over the exempt rows, VAT summary and
// totals, the note marked invoiced, one transaction), against the plain
// work of writing the same invoices: 200 prepared header INSERTs and 2,000
// prepared row INSERTs of the same values, committed per invoice, in the
// same run on the same archive. The same invoicing by the two calls a
// caller that groups notes makes (GeneraTestataFTDaDDTI, then
// GiraDDTSuFTI, each committed) is printed beside it, over 200 notes more,
// and 20 notes of 300 rows by one call each against their plain INSERTs.
// QUADREL_BENCH_SERVER=1 runs it all through a local Firebird server.

#include "Installazione.h"
#include "ModuliDocumenti.h"
#include "tests/support/FirebirdServer.h"

#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

namespace {

// The process's processor time: on a loaded machine the wall clock counts
// the waits for a processor too, this does not.
double cpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
double cpuSemplice = 0; // the plain side's last run
// The archive as the server serves it ("host:alias"), empty when the
// benchmark opens the file through the embedded engine.
QString remoto;

void connetti(db::Database &d, const QString &archivio)
{
    if (remoto.isEmpty()) {
        bench::connetti(d, archivio);
        return;
    }
    db::ConnectParams p;
    p.database = remoto;
    p.user = qt::FirebirdServer::user();
    p.password = qt::FirebirdServer::password();
    d.connect(p);
}

const int kNote = bench::scala(200);
constexpr int kRighe = 10;
// Long notes: the rows' copy must grow with a note's rows, not faster.
const int kNoteLunghe = bench::scala(20);
constexpr int kRigheLunghe = 300;
const int kPrimaNota = bench::scala(60000);

// The notes of series DB (invoiced into series FB), each with taxed rows
// and one exempt row above the stamp-duty minimum; the settings.
void prepara(const QString &archivio)
{
    db::Database d;
    bench::connetti(d, archivio);
    db::Transaction t(d);
    t.start();
    d.execute(u"INSERT INTO LINEE (NOME, DESCRIZIONE, LINEADESTINAZIONE, RIFINFATT) VALUES "
               "('DB', 'DDT prova', 'FB', 'Rif. ns. DDT n. NUMERODOC del DATADOC')",
              &t);
    d.execute(u"INSERT INTO LINEE (NOME, DESCRIZIONE, NCIFRENUMDOC) VALUES ('FB', 'Fatture prova', 4)", &t);
    d.execute(u"INSERT INTO LINEE (NOME, DESCRIZIONE, NCIFRENUMDOC) VALUES ('FP', 'Fatture piane', 4)", &t);
    d.execute(u"DELETE FROM TABX WHERE NOME IN ('MinimoPerBollo', 'ValBolli', 'CodiceIVAEsenzione', "
               "'SpazDDTInFatt')",
              &t);
    d.execute(u"INSERT INTO TABX (CODICE, NOME, TESTO) SELECT GEN_ID(CODICETABXCOUNTER, 1), N, V FROM "
               "(SELECT 'MinimoPerBollo' AS N, '77,47' AS V FROM RDB$DATABASE UNION ALL "
               "SELECT 'ValBolli', '2' FROM RDB$DATABASE UNION ALL "
               "SELECT 'CodiceIVAEsenzione', '310' FROM RDB$DATABASE)",
              &t);
    auto note = [&](int prima, int quante, int righe) {
        d.execute(db::Sql::Composta(QStringLiteral(
                      "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE k INTEGER; "
                      "BEGIN "
                      "WHILE (i < %1) DO BEGIN "
                      "INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, CODICEPAGAMENTO, "
                      "AGENTE, SPESETRASPORTO, FATTURATO) VALUES (%2 + :i, 'DB', 'DDT', DATEADD(MOD(:i, 28) DAY TO DATE "
                      "'2027-02-01'), :i + 1, IIF(MOD(:i, 2) = 0, 'C001', 'C002'), 1, 'AG01', 10, 0); "
                      "k = 1; WHILE (k <= %3) DO BEGIN "
                      "INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM, QUANTITAINCIFRE, "
                      "PREZZOUNITARIO, IMPORTO, CODIVA, RIFMOVMAG) VALUES (%2 + :i, :k, IIF(:k = %3, NULL, 'SED-NOCE'), "
                      "IIF(:k = %3, 'Estensione di garanzia', 'Sedia in noce imbottita'), 'PZ', :k, 12.5, "
                      "IIF(:k = %3, 120, 12.5 * :k), IIF(:k = %3, 310, 22), IIF(:k = %3, NULL, 100000 + :i * 10 + :k)); "
                      "k = k + 1; END "
                      "i = i + 1; END "
                      "END")
                      .arg(quante)
                      .arg(prima)
                      .arg(righe)),
                  &t);
    };
    note(kPrimaNota, 2 * kNote, kRighe);
    note(kPrimaNota + 2 * kNote, kNoteLunghe, kRigheLunghe);
    t.commit();
}

// The plain work: each invoice's header and its rows (the values the
// transfer writes, the reference row included), one commit per invoice.
double semplice(const QString &archivio, int primaFattura, int primaNota = kPrimaNota, int quante = kNote)
{
    db::Database d;
    connetti(d, archivio);
    struct Riga {
        QVariant articolo, descrizione, quantita, prezzo, importo, iva, mov;
    };
    std::vector<std::vector<Riga>> note(quante);
    {
        db::Transaction r(d);
        r.start();
        db::Query q(d, &r,
                    "SELECT CODICEDOCUMENTO, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, PREZZOUNITARIO, IMPORTO, "
                    "CODIVA, RIFMOVMAG FROM RIGHEDDT WHERE CODICEDOCUMENTO BETWEEN ? AND ? ORDER BY CODICEDOCUMENTO, NRIGA");
        q.bind(0, primaNota);
        q.bind(1, primaNota + quante - 1);
        for (q.open(); !q.eof(); q.next())
            note[q.value(0).toInt() - primaNota].push_back(
                {q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6), q.value(7)});
        r.commit();
    }
    QElapsedTimer t;
    t.start();
    const double c0 = cpu();
    db::Transaction tr(d, db::TransactionParams::concurrencyNoWait());
    db::Query testata(d, &tr,
                      "INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, TIPODOCUMENTO, CODICECLIENTE, "
                      "CODICEAGENTE, PAGAMENTO, PAGATO, STAMPATO, REGISTRATO, SCARICATO, ACC, SPESETRASPORTO, "
                      "SPESEIMBALLO, ARTICOLO15A, BOLLO, TOTALEMERCE, TOTALEIMPONIBILE, TOTALEIVA, TOTALEDOCUMENTO) "
                      "VALUES (?, 'FP', '2027-02-28', ?, 'FT', ?, 'AG01', 1, 0, 0, 0, 0, 0, 10, 0, 2, 'Bollo', "
                      "800, 810, 150.7, 962.7)");
    db::Query riga(d, &tr,
                   "INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM, QUANTITA, PREZZOUNITARIO, "
                   "IMPORTO, CODIVA, DADDT, RIFDDT, RIFMOVMAG) VALUES (?, ?, ?, ?, 'PZ', ?, ?, ?, ?, 1, ?, ?)");
    for (int n = 0; n < quante; ++n) {
        tr.start();
        const int id = primaFattura + n;
        testata.bind(0, id);
        testata.bind(1, QStringLiteral("%1").arg(n + 1, 4, 10, QLatin1Char('0')));
        testata.bind(2, n % 2 ? QStringLiteral("C002") : QStringLiteral("C001"));
        testata.exec();
        int nriga = 1;
        for (const Riga &r : note[n]) {
            riga.bind(0, id);
            riga.bind(1, nriga++);
            riga.bind(2, r.articolo);
            riga.bind(3, r.descrizione);
            riga.bind(4, r.quantita);
            riga.bind(5, r.prezzo);
            riga.bind(6, r.importo);
            riga.bind(7, r.iva);
            riga.bind(8, primaNota + n);
            riga.bind(9, r.mov);
            riga.exec();
        }
        tr.commit();
    }
    cpuSemplice = cpu() - c0;
    return t.elapsed() / 1000.0;
}

double testate = 0; // the headers' share of the two calls' time
double prima = 0;
double cpuNostra = 0;   // the first invoice: the session's statements prepared, the tables' descriptions loaded
double lunghe = 0;      // the long notes by one call each

double nostra(const QString &cartella, const QString &archivio, int &fatture, int &righe, int &bolli,
              double &dueChiamate)
{
    bench::installazione(cartella, archivio);
    fmt::setEntryFormats(false);
    bench::Sessione<ledger::TDataModuleQuadrel> utente;
    bench::ModuliDocumenti moduli(utente.sessione);
    documents::TDataModuleBruvoElab &elab = moduli.elab;
    QElapsedTimer t, h;
    t.start();
    const double c0 = cpu();
    qint64 ns = 0;
    for (int n = 0; n < kNote; ++n) {
        const QString nota = QString::number(kPrimaNota + n);
        if (elab.FatturaDaDDTI(nota, QStringLiteral("28/02/2027"), QStringLiteral("FT"), 0) <= 0) {
            std::fprintf(stderr, "note %s not invoiced\n", qPrintable(nota));
            std::exit(1);
        }
        if (n == 0)
            prima = t.nsecsElapsed() / 1e9;
    }
    const double secondi = t.elapsed() / 1000.0;
    cpuNostra = cpu() - c0;
    t.start();
    for (int n = kNote; n < 2 * kNote; ++n) {
        const QString nota = QString::number(kPrimaNota + n);
        h.start();
        const int f = elab.GeneraTestataFTDaDDTI(nota, QStringLiteral("28/02/2027"), QStringLiteral("FT"));
        ns += h.nsecsElapsed();
        if (f <= 0 || elab.GiraDDTSuFTI(nota, QString::number(f), 0) != f) {
            std::fprintf(stderr, "note %s not invoiced\n", qPrintable(nota));
            std::exit(1);
        }
    }
    dueChiamate = t.elapsed() / 1000.0;
    testate = ns / 1e9;
    t.start();
    for (int n = 2 * kNote; n < 2 * kNote + kNoteLunghe; ++n)
        if (elab.FatturaDaDDTI(QString::number(kPrimaNota + n), QStringLiteral("28/02/2027"), QStringLiteral("FT"), 0) <= 0) {
            std::fprintf(stderr, "note %d not invoiced\n", kPrimaNota + n);
            std::exit(1);
        }
    lunghe = t.elapsed() / 1000.0;
    db::Transaction r(utente.dm.Archivio());
    r.start();
    db::Query q(utente.dm.Archivio(), &r,
                "SELECT COUNT(*), SUM((SELECT COUNT(*) FROM RIGHE R WHERE R.CODICEFATTURA=F.ID)), "
                "SUM(IIF(F.BOLLO='Bollo', 1, 0)) FROM FATTURE F WHERE F.LINEA='FB' AND F.ID IN "
                "(SELECT IDFATTURA FROM DDT WHERE ID BETWEEN ? AND ?)");
    q.bind(0, kPrimaNota);
    q.bind(1, kPrimaNota + kNote - 1);
    q.open();
    fatture = q.value(0).toInt();
    righe = q.value(1).toInt();
    bolli = q.value(2).toInt();
    return secondi;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    const QString archivio = bench::copiaModello("demo", dir->path() + "/dati", QStringLiteral("fatture.fdb"));
    prepara(archivio);
    // With QUADREL_BENCH_SERVER set, both sides reach the archive through a
    // Firebird server of its own on this computer (the session through the
    // dati.ini beside it), as users who share a firm's archive do: every
    // statement is then a round trip.
    std::unique_ptr<qt::ArchivioServito> servito;
    if (qEnvironmentVariableIsSet("QUADREL_BENCH_SERVER")) {
        servito = std::make_unique<qt::ArchivioServito>(archivio);
        if (!servito->errore().isEmpty()) {
            std::fprintf(stderr, "server: %s\n", qPrintable(servito->errore()));
            return 2;
        }
        remoto = servito->server().remote(QStringLiteral("ditta"));
    }
    int fatture = 0, righe = 0, bolli = 0;
    double tDueChiamate = 0;
    const double tNostra = nostra(dir->path() + QStringLiteral("/host"), archivio, fatture, righe, bolli, tDueChiamate);
    // The plain work three times (its own headers each time), the median.
    std::vector<double> tempi, cpuSemplici;
    for (int primaFattura : {900000, 910000, 920000}) {
        tempi.push_back(semplice(archivio, primaFattura));
        cpuSemplici.push_back(cpuSemplice);
    }
    const double tSemplice = bench::mediana(tempi);
    std::vector<double> tempiLunghe;
    for (int primaFattura : {930000, 940000, 950000})
        tempiLunghe.push_back(semplice(archivio, primaFattura, kPrimaNota + 2 * kNote, kNoteLunghe));
    const double tSempliceLunghe = bench::mediana(tempiLunghe);
    std::printf("ratio invoicing %.2f\n", tNostra / tSemplice);
    // Without the first invoice's preparing, as the plain side's median is.
    std::printf("ratio invoicing_warm %.2f\n", (tNostra - prima) * kNote / (kNote - 1) / tSemplice);
    std::printf("ratio invoicing_two_calls %.2f\n", tDueChiamate / tSemplice);
    std::printf("ratio invoicing_long_notes %.2f\n", lunghe / tSempliceLunghe);
    bench::lati("invoicing", tNostra, tSemplice);
    std::printf("  %d delivery notes of %d rows invoiced into %d invoices (%d rows with the reference rows, %d with "
                "stamp duty) in %.3f s by one call each (the first %.3f s); %d prepared header INSERTs and %d row INSERTs, committed per invoice, "
                "%.3f s (median of 3); %d notes more by header and transfer, %.3f s (the headers %.3f s)\n",
                kNote, kRighe, fatture, righe, bolli, tNostra, prima, kNote, kNote * kRighe, tSemplice, kNote, tDueChiamate,
                testate);
    std::printf("  %d notes of %d rows by one call each %.3f s; their plain header and row INSERTs %.3f s (median of 3)\n",
                kNoteLunghe, kRigheLunghe, lunghe, tSempliceLunghe);
    std::printf("  processor time: the module %.3f s, the plain work %.3f s (median of 3), %.2f to 1\n", cpuNostra,
                bench::mediana(cpuSemplici), cpuNostra / bench::mediana(cpuSemplici));
    return fatture == kNote && bolli == kNote ? 0 : 1;
}
