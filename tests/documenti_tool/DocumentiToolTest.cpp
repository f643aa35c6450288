// quadrel-documenti as a user runs it: the built program against a temporary
// demo installation, with no screen (messages go to the standard error).

#include "platform/db/Database.h"
#include "tests/support/Processi.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <string>

#include <signal.h>

namespace {

struct Esito {
    int codice = -1;
    QString uscita, errori;
};

Esito esegui(const QString &home, const QStringList &argomenti)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("FIREBIRD");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUADREL_DOCUMENTI_TOOL), QStringList{"--home", home, "--user", "1"} + argomenti);
    Esito e;
    if (!qt::attendiFine(p)) {
        e.errori = "il programma non e' terminato: " + QString::fromUtf8(p.readAllStandardError());
        return e;
    }
    e.codice = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.uscita = QString::fromLocal8Bit(p.readAllStandardOutput());
    e.errori = QString::fromLocal8Bit(p.readAllStandardError());
    return e;
}

QString campo(const QString &archivio, const QString &sql)
{
    db::Database d;
    db::ConnectParams c;
    c.database = archivio;
    d.connect(c);
    db::Transaction t(d);
    db::Query q(d, &t, db::Sql::Composta(sql));
    const QString v = q.scalar().toString();
    t.commit();
    return v;
}

std::string racconta(const Esito &e) { return (e.uscita + "\n--- stderr ---\n" + e.errori).toStdString(); }

TEST(DocumentiTool, WithoutAKnownOperationPrintsTheUsageAndFails)
{
    qt::TestInstallation inst;
    for (const QStringList &a : {QStringList{}, QStringList{"OperazioneInesistente", "1"}}) {
        SCOPED_TRACE(a.join(' ').toStdString());
        const Esito e = esegui(inst.folder(), a);
        EXPECT_NE(e.codice, 0) << racconta(e);
        EXPECT_NE(e.codice, -1) << racconta(e);
        EXPECT_TRUE(e.uscita.startsWith("uso: quadrel-documenti")) << racconta(e);
        EXPECT_TRUE(e.uscita.contains("  FatturaDDT DATA TIPO SELEZIONE ID_DDT...")) << racconta(e);
    }
}

// A mistyped option or one without its value is refused with the usage: the
// operation is not run as the default user or on the default installation.
TEST(DocumentiTool, AWrongOptionIsRefused)
{
    qt::TestInstallation inst;
    const struct {
        QStringList argomenti;
        const char *messaggio;
    } casi[] = {
        {{"--utente", "2", "AperturaMagazzino", "1"}, "Opzione sconosciuta '--utente'."},
        {{"--hom", inst.folder(), "AperturaMagazzino", "1"}, "Opzione sconosciuta '--hom'."},
        {{"--user"}, "Valore mancante dopo '--user'."},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.argomenti.join(' ').toStdString());
        const Esito e = esegui(inst.folder(), c.argomenti);
        EXPECT_EQ(e.codice, 2) << racconta(e);
        EXPECT_TRUE(e.errori.contains(QString::fromUtf8(c.messaggio))) << racconta(e);
        EXPECT_TRUE(e.uscita.startsWith("uso: quadrel-documenti")) << racconta(e);
        EXPECT_FALSE(e.uscita.contains("AperturaMagazzino: riuscita")) << racconta(e);
    }
}

// A price that is not a number is refused and the article's prices stay as
// they were (the writers would store 0 for it, or read an exponent); one
// typed with a comma is taken.
TEST(DocumentiTool, APriceThatIsNotANumberIsRefused)
{
    qt::TestInstallation inst;
    const QString sql = "SELECT PREZZOVENDITA || '|' || COALESCE(PREZZOLISTINOFORNITORE, '') || '|' || "
                        "COALESCE(PERCRICARICOVENDITA, '') FROM ANAMAG WHERE CODICE='TAV-NOCE'";
    const QString prima = campo(inst.archivePath(), sql);
    for (const QStringList &a : {QStringList{"RiassegnaPrezzoVendita", "TAV-NOCE", "abc"},
                                 QStringList{"RiassegnaPrezzoVendita", "TAV-NOCE", "1.234,5"},
                                 QStringList{"RiassegnaPrezzoListinoForn", "TAV-NOCE", "12,5x"},
                                 QStringList{"RiassegnaPrezzoVendita", "TAV-NOCE", "7e2"}}) {
        SCOPED_TRACE(a.join(' ').toStdString());
        const Esito e = esegui(inst.folder(), a);
        EXPECT_EQ(e.codice, 1) << racconta(e);
        EXPECT_TRUE(e.errori.contains("Prezzo non valido: " + a.last())) << racconta(e);
        EXPECT_EQ(campo(inst.archivePath(), sql), prima);
    }
    const Esito e = esegui(inst.folder(), {"RiassegnaPrezzoVendita", "TAV-NOCE", "700,5"});
    EXPECT_EQ(e.codice, 0) << racconta(e);
    EXPECT_EQ(campo(inst.archivePath(), "SELECT PREZZOVENDITA FROM ANAMAG WHERE CODICE='TAV-NOCE'").toDouble(), 700.5);
}

// The recalculations of progressives refuse an article the stock does not
// know (a mistyped code or extension) rather than write a progressive row
// of no article.
TEST(DocumentiTool, ARecalculationOfAnUnknownArticleWritesNoRow)
{
    qt::TestInstallation inst;
    const QString progressivi = "SELECT COUNT(*) FROM PROGMAG";
    const QString prima = campo(inst.archivePath(), progressivi);
    for (const QStringList &a : {QStringList{"RicalcolaProgressivi", "1", "31/12/2026", "TAV-NOCE", "NONESISTE"},
                                 QStringList{"RicalcolaProgressivi", "1", "31/12/2026", "TAV-NOCE:XX"},
                                 QStringList{"RicalcoloProgMag", "1", "2", "0", "0", "NONESISTE"}}) {
        SCOPED_TRACE(a.join(' ').toStdString());
        const Esito e = esegui(inst.folder(), a);
        EXPECT_EQ(e.codice, 1) << racconta(e);
        EXPECT_TRUE(e.errori.contains("Articolo " + a.last() + " non trovato in anagrafica")) << racconta(e);
        EXPECT_EQ(campo(inst.archivePath(), progressivi), prima);
    }
}

// A warehouse, opening, id or choice that is no number, lies outside its
// column or names nothing is refused in Italian before the operation runs:
// no totals row for warehouse 0 or 40000, no operation said done.
TEST(DocumentiTool, AnArgumentThatIsNoNumberOrNamesNothingWritesNothing)
{
    qt::TestInstallation inst;
    const QString progressivi = "SELECT COUNT(*) || '/' || COALESCE(SUM(ID), 0) FROM PROGMAG";
    const QString prima = campo(inst.archivePath(), progressivi);
    struct Caso {
        QStringList argomenti;
        QString detto;
    };
    const Caso casi[] = {
        {{"RicalcolaProgressivi", "12abc", "31/12/2026", "TAV-NOCE"}, "MAGAZZINO non valido: \"12abc\""},
        {{"RicalcolaProgressivi", "-", "31/12/2026", "TAV-NOCE"}, "MAGAZZINO non valido: \"-\""},
        {{"RicalcolaProgressivi", "3000000000", "31/12/2026", "TAV-NOCE"}, "MAGAZZINO non valido: \"3000000000\""},
        {{"RicalcolaProgressivi", "40000", "31/12/2026", "TAV-NOCE"}, "Magazzino 40000 non trovato nell'archivio"},
        {{"RicalcoloProgMag", "12abc", "2", "0", "0", "TAV-NOCE"}, "MAGAZZINO non valido"},
        {{"RicalcoloProgMag", "40000", "2", "0", "0", "TAV-NOCE"}, "Magazzino 40000 non trovato"},
        {{"RicalcoloProgMag", "1", "7", "0", "0", "TAV-NOCE"}, "Apertura 7 del magazzino 1 non trovata"},
        {{"RicalcoloProgMag", "1", "x", "0", "0", "TAV-NOCE"}, "APERTURA non valido"},
        {{"CalcoloGiacenze", "0", "TAV-NOCE"}, "Magazzino 0 non trovato"},
        {{"EliminaRigheDDT", "4301", "DDTX"}, "Valore non valido: \"DDTX\" (ammessi: DDT|DDTCAR)"},
        {{"EliminaRigheFattura", "12abc", "FATTURE"}, "ID non valido: \"12abc\""},
        {{"GiraDDTSuFTI", "4301", "4101", "9"}, "SELEZIONE non valido: \"9\" (ammessi: 0-3)"},
        {{"RiversaArtListinoInAnaMag", "12abc", "X1", "1"}, "ID_LISTINO non valido: \"12abc\""},
        {{"RiversaArtMulListinoInAnaMag", "1", "3000000000", "1"}, "ULTIMO_ID non valido: \"3000000000\""},
        {{"RiversaArtMulListinoInAnaMag", "x", "5", "1"}, "PRIMO_ID non valido: \"x\""},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.argomenti.join(' ').toStdString());
        const Esito e = esegui(inst.folder(), c.argomenti);
        EXPECT_EQ(e.codice, 1) << racconta(e);
        EXPECT_TRUE(e.errori.contains(c.detto)) << racconta(e);
        EXPECT_TRUE(e.uscita.contains(c.argomenti.first() + ": non riuscita")) << racconta(e);
        EXPECT_EQ(campo(inst.archivePath(), progressivi), prima);
    }
    // The same with what exists: done.
    const Esito e = esegui(inst.folder(), {"RicalcolaProgressivi", "1", "31/12/2026", "TAV-NOCE"});
    EXPECT_EQ(e.codice, 0) << racconta(e);
}

// Two optional arguments in one group ("[MAGAZZINO APERTURA]") are two
// arguments, each checked by its name: a warehouse and opening that exist
// are taken, a bad one refused.
TEST(DocumentiTool, AnOptionalWarehouseAndOpeningAreCheckedEachByItsName)
{
    qt::TestInstallation inst;
    const QString apertura =
        campo(inst.archivePath(), "SELECT FIRST 1 IDAPERTURA FROM APERTUREMAG WHERE MAGAZZINO=1 ORDER BY DATAAPERTURA DESC");
    ASSERT_FALSE(apertura.isEmpty());
    const Esito e = esegui(inst.folder(), {"DecodificaQUtile", "TAV-NOCE", "1", apertura});
    EXPECT_EQ(e.codice, 0) << racconta(e);
    EXPECT_TRUE(e.uscita.contains("Quantita' utile: ")) << racconta(e);
    const Esito x = esegui(inst.folder(), {"DecodificaQUtile", "TAV-NOCE", "1", "x"});
    EXPECT_EQ(x.codice, 1) << racconta(x);
    EXPECT_TRUE(x.errori.contains("APERTURA non valido: \"x\"")) << racconta(x);
    const Esito m = esegui(inst.folder(), {"DecodificaQUtile", "TAV-NOCE", "40000", apertura});
    EXPECT_EQ(m.codice, 1) << racconta(m);
    EXPECT_TRUE(m.errori.contains("Magazzino 40000 non trovato")) << racconta(m);
}

// A rows table the renumbering refuses is not read by the program either:
// no statement built from the refused name, no engine text, no rows of
// another table; a refused one fails the run.
TEST(DocumentiTool, ARefusedRowsTableIsNotReadAndFails)
{
    qt::TestInstallation inst;
    for (const char *tabella : {"UTENTI", "RIGHEDDT x", "RIGHEDDT WHERE 1=1 OR NRIGA"}) {
        SCOPED_TRACE(tabella);
        const Esito e = esegui(inst.folder(), {"SistemaNumerazioneRighe", "4301", QString::fromUtf8(tabella)});
        EXPECT_EQ(e.codice, 1) << racconta(e);
        EXPECT_TRUE(e.errori.contains("Tabella righe non valida")) << racconta(e);
        EXPECT_FALSE(e.errori.contains("SQL")) << racconta(e);
        EXPECT_FALSE(e.uscita.contains(" riga ")) << racconta(e);
    }
    // The regeneration of order references refuses them too, and fails.
    for (const QStringList &a : {QStringList{"PIPPO", "CODICEDOCUMENTO"}, QStringList{"RIGHEDDT", "CODICEDOCUMENTO=0 OR 1"}}) {
        SCOPED_TRACE(a.join(' ').toStdString());
        const Esito e = esegui(inst.folder(), QStringList{"RigeneraRifOrd"} + a);
        EXPECT_EQ(e.codice, 1) << racconta(e);
        EXPECT_TRUE(e.errori.contains("non valida")) << racconta(e);
        EXPECT_TRUE(e.uscita.contains("RigeneraRifOrd: non riuscita")) << racconta(e);
    }
}

// A failed write of the document-processing module keeps its statement in
// DMBruvoElab.sql inside the folder of the parameter "Directory bin" (stored
// without a last separator, as a new installation stores it), and its
// message names that file.
TEST(DocumentiTool, TheFailedStatementGoesIntoTheBinFolder)
{
    qt::TestInstallation inst;
    const QString file = inst.folder() + "bin/DMBruvoElab.sql";
    // A movement that does not exist is said so, no file named.
    Esito e = esegui(inst.folder(), {"MettiBackOrd", "999999", "1"});
    EXPECT_TRUE(e.errori.contains("Il movimento d'ordine ID 999999 non esiste")) << racconta(e);
    EXPECT_FALSE(e.errori.contains("Errore interno")) << racconta(e);
    EXPECT_FALSE(QFile::exists(file)) << racconta(e);
    EXPECT_EQ(e.codice, 1) << racconta(e);
    // A fault of the archive's: the statement goes into the file.
    {
        db::Database d;
        db::ConnectParams c;
        c.database = inst.archivePath();
        d.connect(c);
        db::Transaction t(d);
        t.start();
        d.execute("CREATE TRIGGER T_GUASTO FOR MOVORD BEFORE UPDATE AS DECLARE X INTEGER; BEGIN X = 1 / 0; END", &t);
        t.commit();
    }
    const QString id = campo(inst.archivePath(), "SELECT ID FROM MOVORD WHERE RIFIDDOC=9003 AND RIFNRIGADOC=2");
    e = esegui(inst.folder(), {"MettiBackOrd", id, "1"});
    EXPECT_TRUE(e.errori.contains("Controllare il file " + file)) << racconta(e);
    EXPECT_TRUE(QFile::exists(file)) << racconta(e);
    EXPECT_FALSE(QFile::exists(inst.folder() + "binDMBruvoElab.sql"));
    // and the run, whose operation gives no result, fails
    EXPECT_EQ(e.codice, 1) << racconta(e);
    EXPECT_TRUE(e.uscita.contains("MettiBackOrd: non riuscita")) << racconta(e);
}

// Quantities and marks are read as every typed number of the program: a
// lone point is the decimal one unless it stands where a thousands group
// can ("9.6" is 9,6, never 96); a text that is no number is refused before
// anything is written, and a road that wrote nothing does not fail after.
TEST(DocumentiTool, QuantitiesAndMarksAreReadAsTyped)
{
    const QString mov = "(SELECT ID FROM MOVORD WHERE RIFIDDOC=9003 AND RIFNRIGADOC=2)";
    const QString stato = "SELECT (SELECT COUNT(*) FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=9103) || '|' || "
                          "(SELECT COALESCE(MAX(QUANTITAINCIFRE), 0) || '|' || COALESCE(MAX(IMPORTO), 0) FROM RIGHEDDTCAR "
                          "WHERE CODICEDOCUMENTO=9103 AND RIFMOVORD=" + mov + ") || '|' || "
                          "(SELECT QUANTITAEVASA || '|' || COALESCE(BACKORD, '-') FROM MOVORD WHERE ID=" + mov + ") "
                          "FROM RDB$DATABASE";
    const struct {
        const char *quantita;
        const char *atteso; // rows | quantity | amount | fulfilled | mark
    } casi[] = {
        {"9.6", "1|9.6000|691.2000|9.6000|1.0000"},
        {"9,6", "1|9.6000|691.2000|9.6000|1.0000"},
        {"abc", ""},
        {"1.2.3", ""},
        {"12.34,5", ""},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.quantita);
        qt::TestInstallation inst;
        const QString id = campo(inst.archivePath(), "SELECT " + mov + " FROM RDB$DATABASE");
        const QString prima = campo(inst.archivePath(), stato);
        const Esito e = esegui(inst.folder(), {"RiportaRigaDDTF", "9103", id, c.quantita, "0", "1"});
        if (*c.atteso) {
            EXPECT_EQ(e.codice, 0) << racconta(e);
            EXPECT_EQ(campo(inst.archivePath(), stato), c.atteso) << racconta(e);
            continue;
        }
        EXPECT_EQ(e.codice, 1) << racconta(e);
        EXPECT_FALSE(e.errori.contains("Errore interno")) << racconta(e);
        EXPECT_EQ(campo(inst.archivePath(), stato), prima) << racconta(e);
    }

    qt::TestInstallation inst;
    const QString id = campo(inst.archivePath(), "SELECT " + mov + " FROM RDB$DATABASE");
    const QString segno = "SELECT COALESCE(BACKORD, '-') FROM MOVORD WHERE ID=" + id;
    for (const auto &[scritto, letto] : {std::pair{"1.5", "1.5000"}, {"2,5", "2.5000"}, {"1.000", "1000.0000"}}) {
        const Esito e = esegui(inst.folder(), {"MettiBackOrd", id, scritto});
        EXPECT_EQ(e.codice, 0) << racconta(e);
        EXPECT_TRUE(e.uscita.contains("MettiBackOrd: riuscita")) << racconta(e);
        EXPECT_EQ(campo(inst.archivePath(), segno), letto) << scritto;
    }
    const Esito e = esegui(inst.folder(), {"MettiBackOrd", id, "1,5x"});
    EXPECT_EQ(e.codice, 1) << racconta(e);
    EXPECT_TRUE(e.errori.contains("Valore \"1,5x\" del campo BACKORD non numerico")) << racconta(e);
    EXPECT_FALSE(e.errori.contains("Errore interno")) << racconta(e);
    EXPECT_EQ(campo(inst.archivePath(), segno), "1000.0000");
}

// An order that does not exist is said so, not taken for a fault of the
// archive.
TEST(DocumentiTool, AnUnknownOrderIsNotMarkedComplete)
{
    qt::TestInstallation inst;
    for (const auto &[tabella, messaggio] : {std::pair{"ORDC", "L'ordine cliente ID 987654 non esiste"},
                                             {"ORDF", "L'ordine fornitore ID 987654 non esiste"}}) {
        const Esito e = esegui(inst.folder(), {"EvadiCompleto", "987654", tabella});
        EXPECT_EQ(e.codice, 1) << racconta(e);
        EXPECT_TRUE(e.errori.contains(QString::fromUtf8(messaggio))) << racconta(e);
        EXPECT_FALSE(e.errori.contains("Errore interno")) << racconta(e);
        EXPECT_FALSE(e.errori.contains("DMBruvoElab.sql")) << racconta(e);
    }
    EXPECT_FALSE(QFile::exists(inst.folder() + "bin/DMBruvoElab.sql"));
}

// A whole-order transfer with a document or an order that does not exist
// is refused and writes nothing: no empty order reference in a note, no rows
// of no document.
TEST(DocumentiTool, AWholeOrderTransferNeedsItsDocumentAndOrder)
{
    qt::TestInstallation inst;
    const QString righe = "SELECT (SELECT COUNT(*) FROM RIGHEDDT) || '|' || (SELECT COUNT(*) FROM RIGHE) || '|' || "
                          "(SELECT COUNT(*) FROM RIGHEDDTCAR) FROM RDB$DATABASE";
    const QString prima = campo(inst.archivePath(), righe);
    const struct {
        QStringList argomenti;
        const char *messaggio;
    } casi[] = {
        {{"RiportaTuttoDDTC", "4101", "888888"}, "Documento ORDC ID 888888 non trovato"},
        {{"RiportaTuttoDDTC", "999999", "9001"}, "Documento DDT ID 999999 non trovato"},
        {{"RiportaTuttoFTC", "abc", "9001"}, "ID_DOCUMENTO non valido: \"abc\""},
        {{"RiportaTuttoDDTF", "9103", "888888"}, "Documento ORDF ID 888888 non trovato"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.argomenti.join(' ').toStdString());
        const Esito e = esegui(inst.folder(), c.argomenti);
        EXPECT_EQ(e.codice, 1) << racconta(e);
        EXPECT_TRUE(e.errori.contains(QString::fromUtf8(c.messaggio))) << racconta(e);
        EXPECT_EQ(campo(inst.archivePath(), righe), prima);
    }
}

// A production quantity that is not a number is refused: no movements of
// nothing, no launch advanced. Points that separate no groups of three are
// no number either (never "1..2" as 12).
// (On a demo installation as `quadrel --init-demo` makes it, whose user has
// a current warehouse.)
TEST(DocumentiTool, AProductionQuantityThatIsNotANumberIsRefused)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("FIREBIRD");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUADREL_BIN_DIR "/quadrel"), {"--home", home.path(), "--init-demo"});
        ASSERT_TRUE(p.waitForFinished(240000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    const QString archivio = home.path() + "/dati/demo/archivio.fdb";
    const QString movimenti = "SELECT COUNT(*) FROM MOVMAG";
    const QString prima = campo(archivio, movimenti);
    for (const char *q : {"abc", "2x", "1..2", "1.2.3"}) {
        SCOPED_TRACE(q);
        const Esito e = esegui(home.path(), {"ProduciArticolo", "9004", "1", "SALOTTO", "OC", "23", "05/12/2026", "V",
                                             "Produzione 23", "C002", QString::fromUtf8(q)});
        EXPECT_EQ(e.codice, 1) << racconta(e);
        EXPECT_TRUE(e.errori.contains(QStringLiteral(" non valida: ") + q)) << racconta(e);
        EXPECT_EQ(campo(archivio, movimenti), prima);
    }
}

// The demo's delivery note 4301 billed as the README shows: one invoice, its
// rows carrying the note, the note marked invoiced.
TEST(DocumentiTool, InvoicesTheDemoDeliveryNote)
{
    qt::TestInstallation inst;
    const QString fatture = campo(inst.archivePath(), "SELECT COUNT(*) FROM FATTURE");
    const Esito e = esegui(inst.folder(), {"FatturaDDT", "31/12/2026", "FT", "0", "4301"});
    ASSERT_EQ(e.codice, 0) << racconta(e);
    EXPECT_TRUE(e.uscita.contains("FatturaDDT: riuscita")) << racconta(e);
    EXPECT_EQ(campo(inst.archivePath(), "SELECT COUNT(*) FROM FATTURE").toInt(), fatture.toInt() + 1);
    const QString f = campo(inst.archivePath(), "SELECT IDFATTURA FROM DDT WHERE ID=4301");
    ASSERT_FALSE(f.isEmpty());
    EXPECT_EQ(campo(inst.archivePath(), "SELECT FATTURATO || '|' || DATAFATTURA FROM DDT WHERE ID=4301"), "1|2026-12-31");
    EXPECT_GT(campo(inst.archivePath(), "SELECT COUNT(*) FROM RIGHE WHERE RIFDDT=4301 AND CODICEFATTURA=" + f).toInt(), 0);
}

// Run twice, as two users would: the demo's note 4301 is billed once and
// note 4101 posted into stock once; the second run fails with its message
// and writes nothing.
TEST(DocumentiTool, ANoteIsBilledAndPostedOnce)
{
    qt::TestInstallation inst;
    const auto fatture = [&] {
        return campo(inst.archivePath(), "SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM RIGHE) FROM FATTURE");
    };
    const Esito primo = esegui(inst.folder(), {"FatturaDDT", "31/12/2026", "FT", "0", "4301"});
    ASSERT_EQ(primo.codice, 0) << racconta(primo);
    const QString dopo = fatture();
    const Esito secondo = esegui(inst.folder(), {"FatturaDDT", "31/12/2026", "FT", "0", "4301"});
    EXPECT_EQ(secondo.codice, 1) << racconta(secondo);
    // (the accented letter as the console's encoding gives it)
    EXPECT_TRUE(secondo.errori.contains("Attenzione: il DDT ID 4301 ")) << racconta(secondo);
    EXPECT_TRUE(secondo.errori.contains(" stato fatturato")) << racconta(secondo);
    EXPECT_EQ(fatture(), dopo);

    const auto magazzino = [&] {
        return campo(inst.archivePath(), "SELECT COUNT(*) || '|' || COALESCE(SUM(QUANTITA), 0) FROM MOVMAG");
    };
    const QString prima = magazzino();
    const Esito scarico = esegui(inst.folder(), {"ScaricaArticoliDDTC", "4101"});
    ASSERT_EQ(scarico.codice, 0) << racconta(scarico);
    const QString scaricato = magazzino();
    EXPECT_NE(scaricato, prima);
    const Esito ancora = esegui(inst.folder(), {"ScaricaArticoliDDTC", "4101"});
    EXPECT_EQ(ancora.codice, 1) << racconta(ancora);
    EXPECT_TRUE(ancora.errori.contains("Attenzione: lo scarico dell'ID DDT 4101 ")) << racconta(ancora);
    EXPECT_TRUE(ancora.errori.contains(" stato eseguito")) << racconta(ancora);
    EXPECT_EQ(magazzino(), scaricato);
}

// Notes billed together belong to one party: a note of another customer, or
// one that does not exist, after the first is refused with its message and
// nothing is written (no invoice, no note marked invoiced).
TEST(DocumentiTool, NotesOfDifferentPartiesAreNotBilledTogether)
{
    qt::TestInstallation inst;
    const auto stato = [&] {
        return campo(inst.archivePath(), "SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM RIGHE) || '|' || (SELECT "
                                         "SUM(COALESCE(FATTURATO, 0)) FROM DDT) FROM FATTURE");
    };
    const QString prima = stato();
    const struct {
        const char *secondo, *messaggio;
    } casi[] = {
        {"4302", "Il DDT ID 4302 "},
        {"999999", "Documento DDT ID 999999 non trovato"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.secondo);
        const Esito e = esegui(inst.folder(), {"FatturaDDT", "31/12/2026", "FT", "0", "4301", c.secondo});
        EXPECT_EQ(e.codice, 1) << racconta(e);
        EXPECT_TRUE(e.errori.contains(QString::fromUtf8(c.messaggio))) << racconta(e);
        EXPECT_TRUE(e.uscita.contains("FatturaDDT: non riuscita")) << racconta(e);
        EXPECT_EQ(stato(), prima);
    }
}

// Notes of one customer under one term from two dates make no invoice by
// the tool either: the module's sentence, a failure, nothing written.
TEST(DocumentiTool, NotesWhosePaymentStartsFromTwoDatesAreNotBilledTogether)
{
    qt::TestInstallation inst;
    {
        db::Database d;
        db::ConnectParams c;
        c.database = inst.archivePath();
        d.connect(c);
        db::Transaction t(d);
        t.start();
        d.execute("UPDATE DDT SET CODICECLIENTE='C002', CODICEPAGAMENTO=1, DECORRENZAPAGAMENTO='2027-01-31' "
                  "WHERE ID=4302",
                  &t);
        t.commit();
    }
    const auto stato = [&] {
        return campo(inst.archivePath(), "SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM RIGHE) || '|' || (SELECT "
                                         "SUM(COALESCE(FATTURATO, 0)) FROM DDT) FROM FATTURE");
    };
    const QString prima = stato();
    const Esito e = esegui(inst.folder(), {"FatturaDDT", "31/12/2026", "FT", "0", "4301", "4302"});
    EXPECT_EQ(e.codice, 1) << racconta(e);
    EXPECT_TRUE(e.errori.contains("Il DDT ID 4302 ha la decorrenza del pagamento 31/01/2027, il DDT ID 4301 la "
                                  "decorrenza non impostata"))
        << racconta(e);
    EXPECT_TRUE(e.uscita.contains("FatturaDDT: non riuscita")) << racconta(e);
    EXPECT_EQ(stato(), prima);
}

// A note named twice is refused before anything is written; a note of
// another customer carried into an invoice that exists is refused, and the
// invoice and the note stay as they were.
TEST(DocumentiTool, ANoteNamedTwiceOrOfAnotherCustomerWritesNothing)
{
    qt::TestInstallation inst;
    const auto stato = [&] {
        return campo(inst.archivePath(), "SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM RIGHE) || '|' || (SELECT "
                                         "SUM(COALESCE(FATTURATO, 0)) FROM DDT) || '|' || (SELECT "
                                         "LIST(TOTALEDOCUMENTO) FROM FATTURE) FROM FATTURE");
    };
    const QString prima = stato();
    const Esito due = esegui(inst.folder(), {"FatturaDDT", "31/12/2026", "FT", "0", "4301", "4301"});
    EXPECT_EQ(due.codice, 1) << racconta(due);
    EXPECT_TRUE(due.errori.contains("Il DDT ID 4301 ")) << racconta(due);
    EXPECT_TRUE(due.errori.contains(" indicato pi")) << racconta(due);
    EXPECT_TRUE(due.uscita.contains("FatturaDDT: non riuscita")) << racconta(due);
    EXPECT_EQ(stato(), prima);

    const Esito una = esegui(inst.folder(), {"FatturaDDT", "31/12/2026", "FT", "0", "4301"});
    ASSERT_EQ(una.codice, 0) << racconta(una);
    const QString f = campo(inst.archivePath(), "SELECT IDFATTURA FROM DDT WHERE ID=4301");
    const QString fatturata = stato();
    const Esito altro = esegui(inst.folder(), {"GiraDDTSuFTI", "4302", f, "0"});
    EXPECT_EQ(altro.codice, 1) << racconta(altro);
    EXPECT_TRUE(altro.errori.contains("Il DDT ID 4302 ")) << racconta(altro);
    EXPECT_TRUE(altro.errori.contains(" intestato a C003, la fattura ID " + f + " a C002")) << racconta(altro);
    EXPECT_EQ(stato(), fatturata);
    EXPECT_EQ(campo(inst.archivePath(), "SELECT COALESCE(FATTURATO, 0) FROM DDT WHERE ID=4302"), "0");
}

// A note that does not exist: the module's message, a failure, and no
// invoice header left behind.
TEST(DocumentiTool, AMissingNoteFailsAndWritesNothing)
{
    qt::TestInstallation inst;
    const QString prima = campo(inst.archivePath(), "SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM RIGHE) FROM FATTURE");
    const Esito e = esegui(inst.folder(), {"FatturaDDT", "31/12/2026", "FT", "0", "999999"});
    EXPECT_EQ(e.codice, 1) << racconta(e);
    EXPECT_TRUE(e.errori.contains("Documento DDT ID 999999 non trovato")) << racconta(e);
    EXPECT_TRUE(e.uscita.contains("FatturaDDT: non riuscita")) << racconta(e);
    EXPECT_EQ(campo(inst.archivePath(), "SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM RIGHE) FROM FATTURE"), prima);
}

} // namespace

// Every command line the README shows runs as shown on a fresh demo
// installation (the one `quadrel --init-demo` creates), each on its own.
namespace {

QStringList comandiDelReadme()
{
    QFile f(QStringLiteral(QUADREL_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString testo = QString::fromUtf8(f.readAll());
    // Fenced blocks hold the set-up commands, not spans.
    static const QRegularExpression blocco(QStringLiteral("```[^`]*```"));
    testo.remove(blocco);
    // A command is a code span; one may run over a line break.
    QStringList comandi;
    static const QRegularExpression codice(QStringLiteral("`([^`]+)`"));
    for (auto it = codice.globalMatch(testo); it.hasNext();) {
        QString c = it.next().captured(1).simplified();
        if (c.startsWith(QLatin1String("... ")))
            c = QStringLiteral("build/bin/quadrel-documenti --home install ") + c.mid(4);
        if (c.startsWith(QLatin1String("build/bin/quadrel-documenti --home install ")))
            comandi << c;
    }
    return comandi;
}

// The words of a command line, double quotes grouping.
QStringList parole(const QString &riga)
{
    QStringList out;
    QString corrente;
    bool tra = false, aperta = false;
    for (QChar c : riga) {
        if (c == QLatin1Char('"')) {
            tra = !tra;
            aperta = true;
        } else if (c == QLatin1Char(' ') && !tra) {
            if (aperta || !corrente.isEmpty())
                out << corrente;
            corrente.clear();
            aperta = false;
        } else {
            corrente += c;
        }
    }
    if (aperta || !corrente.isEmpty())
        out << corrente;
    return out;
}

} // namespace

// Every command of the README, each as a case of its own (they run side by
// side), on a demo installation of its own made as a user makes it.
class ComandoDelReadme : public ::testing::TestWithParam<int> {};

TEST(DocumentiTool, TheReadmeHasItsCommands) { EXPECT_GE(comandiDelReadme().size(), 6); }

TEST_P(ComandoDelReadme, RunsOnAFreshDemoInstallation)
{
    const QStringList comandi = comandiDelReadme();
    if (GetParam() >= comandi.size())
        GTEST_SKIP() << "the README has fewer commands";
    const QString comando = comandi.at(GetParam());
    SCOPED_TRACE(comando.toStdString());
    // The installation records its own paths: the command gets one made for it.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("FIREBIRD");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUADREL_BIN_DIR "/quadrel"), {"--home", home.path(), "--init-demo"});
        ASSERT_TRUE(p.waitForFinished(240000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    QStringList argomenti = parole(comando);
    ASSERT_GE(argomenti.size(), 4);
    argomenti = argomenti.mid(3); // the program and "--home install"
    const Esito e = esegui(home.path(), argomenti);
    EXPECT_EQ(e.codice, 0) << racconta(e);
    EXPECT_TRUE(e.uscita.contains(argomenti.first() + ": riuscit")) << racconta(e);
}

// As many cases as the README may hold; those beyond its commands skip.
INSTANTIATE_TEST_SUITE_P(Readme, ComandoDelReadme, ::testing::Range(0, 12));

namespace {

const char *const kArchivioTenuto = "QUADREL_PROVA_ARCHIVIO_TENUTO";

} // namespace

// Run only as a process of the kill test below: another user, on an engine
// that shares the archive with the program's, holds the article's totals
// row; told the program's process, it kills it as soon as the program's
// save is committed (its owed totals seen), while the program's
// recalculation waits for the row, and says so; it lets the row go once its
// input is closed.
TEST(DocumentiToolProcesso, AltroUtente)
{
    const QString archivio = qEnvironmentVariable(kArchivioTenuto);
    if (archivio.isEmpty())
        GTEST_SKIP() << "solo come processo della prova dell'arresto dopo il salvataggio";
    QTemporaryDir motore;
    ASSERT_TRUE(db::preparaMotoreCondiviso(motore.path() + "/firebird"));
    db::Database d;
    db::ConnectParams c;
    c.database = archivio;
    d.connect(c);
    db::Transaction tiene(d, db::TransactionParams::concurrencyNoWait());
    tiene.start();
    d.execute(db::Sql::Composta(QStringLiteral("UPDATE PROGMAG SET ORDINICLI=ORDINICLI WHERE ID=3")), &tiene);
    std::printf("@pronto\n");
    std::fflush(stdout);
    std::string riga;
    std::getline(std::cin, riga);
    const pid_t programma = pid_t(std::stol(riga));
    // Read here, the kill follows the commit by a read's time, whatever the
    // load on the machine: the program's wait for the row is far longer.
    QElapsedTimer t;
    t.start();
    bool salvato = false;
    while (!salvato && t.elapsed() < qt::kLimiteProcessoMs) {
        db::Transaction l(d, db::TransactionParams::readCommitted());
        l.start();
        db::Query q(d, &l, u"SELECT COUNT(*) FROM PROGMAGSOSPESI");
        salvato = q.scalar().toInt() > 0;
        l.commit();
    }
    if (salvato)
        ::kill(programma, SIGKILL);
    std::printf(salvato ? "@salvato\n" : "@niente\n");
    std::fflush(stdout);
    while (std::getline(std::cin, riga)) {
    }
    tiene.rollback();
}

namespace {

// The program killed right after a save's commit, while its recalculation
// of the stock totals waits for a totals row another user holds: the note
// and the order are whole, the totals it owes are in the archive, and the
// next opening of the documents brings them up to date and clears them.
TEST(DocumentiTool, TotalsOwedByASaveSurviveAKillAfterItsCommit)
{
    qt::TestInstallation inst;
    const QString archivio = inst.archivePath();
    const QString ordiniCli = "SELECT ORDINICLI FROM PROGMAG WHERE ID=3"; // SGAB-BAR, warehouse 1
    const QString dovuti = "SELECT COUNT(*) FROM PROGMAGSOSPESI";
    const double prima = campo(archivio, ordiniCli).toDouble();
    ASSERT_GE(prima, 4.0);
    // Another user's process holds the article's totals row.
    QProcess altro;
    QProcessEnvironment envAltro = QProcessEnvironment::systemEnvironment();
    envAltro.remove("FIREBIRD");
    envAltro.insert(kArchivioTenuto, archivio);
    altro.setProcessEnvironment(envAltro);
    altro.start(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=DocumentiToolProcesso.AltroUtente"});
    QString uscitaAltro;
    ASSERT_EQ(qt::rispostaDi(altro, &uscitaAltro), "pronto") << uscitaAltro.toStdString();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("FIREBIRD");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUADREL_DOCUMENTI_TOOL),
            QStringList{"--home", inst.folder(), "--user", "1", "RiportaTuttoDDTC", "9101", "9001"});
    ASSERT_TRUE(p.waitForStarted(qt::kLimiteProcessoMs));
    // Killed by the other user's process as soon as the save is committed
    // (its owed totals with it), while the recalculation after it waits for
    // the held row.
    altro.write(QByteArray::number(p.processId()) + "\n");
    const QString detto = qt::rispostaDi(altro, &uscitaAltro);
    ASSERT_TRUE(qt::attendiFine(p)) << "il programma non e' terminato";
    altro.closeWriteChannel();
    ASSERT_TRUE(qt::attendiFine(altro)) << "l'altro utente non ha lasciato la riga";
    ASSERT_EQ(detto, "salvato") << uscitaAltro.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "il programma non e' stato fermato";

    // Whole: the note holds the order's stools, their order movement is
    // fulfilled; the totals are not yet brought up to date, and are owed.
    EXPECT_EQ(campo(archivio, "SELECT COUNT(*) FROM RIGHEDDT WHERE CODICEDOCUMENTO=9101 AND "
                               "CODICEARTICOLO='SGAB-BAR' AND RIFMOVORD IS NOT NULL"),
              "1");
    EXPECT_EQ(campo(archivio, "SELECT SUM(QUANTITAEVASA) FROM MOVORD WHERE RIFIDDOC=9001 AND CODICEARTICOLO='SGAB-BAR'")
                  .toDouble(),
              4.0);
    EXPECT_EQ(campo(archivio, ordiniCli).toDouble(), prima);
    EXPECT_GT(campo(archivio, dovuti).toInt(), 0);

    // The next opening of the documents, whatever it is for.
    const Esito e = esegui(inst.folder(), {"DiagnosticaApertureMag"});
    EXPECT_EQ(e.codice, 0) << racconta(e);
    // The order's 4 bar stools no longer open.
    EXPECT_EQ(campo(archivio, ordiniCli).toDouble(), prima - 4.0);
    EXPECT_EQ(campo(archivio, dovuti), "0");
}

} // namespace

// An article or a kind of document the archive does not know is refused in
// Italian by the services the tool calls: no price row, no invoice, the
// note not invoiced.
TEST(DocumentiTool, AnArticleOrKindThatDoesNotExistWritesNothing)
{
    qt::TestInstallation inst;
    const QString stato = "SELECT (SELECT COUNT(*) FROM LISTSCDTNET) || '|' || (SELECT COUNT(*) FROM FATTURE) || '|' || "
                          "(SELECT FATTURATO FROM DDT WHERE ID=4301) FROM RDB$DATABASE";
    const QString prima = campo(inst.archivePath(), stato);
    struct Caso {
        QStringList argomenti;
        QString detto;
    };
    const Caso casi[] = {
        {{"SettaPrezzoInListSc", "NON-ESISTE", "90", "10", "01/01/2027"}, "Articolo NON-ESISTE non trovato in anagrafica"},
        {{"SettaPrezzoInListSc", "TAV-NOCE:XX", "90", "10", "01/01/2027"}, "Articolo TAV-NOCE:XX non trovato in anagrafica"},
        {{"AggiornaStoricoPrezziVenditaForza", "NON-ESISTE", "90", "10"}, "Articolo NON-ESISTE non trovato in anagrafica"},
        {{"AggiornaStoricoPrezziPubblico", "NON-ESISTE", "90", "10", "1"}, "Articolo NON-ESISTE non trovato in anagrafica"},
        {{"FatturaDDT", "14/12/2026", "ZZ", "0", "4301"},
         "Impossibile creare la fattura: il tipo di documento \"ZZ\" non esiste."},
        {{"GeneraTestataFTDaDDTI", "4301", "14/12/2026", "ZZ"},
         "Impossibile creare la fattura: il tipo di documento \"ZZ\" non esiste."},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.argomenti.join(' ').toStdString());
        const Esito e = esegui(inst.folder(), c.argomenti);
        EXPECT_EQ(e.codice, 1) << racconta(e);
        EXPECT_TRUE(e.errori.contains(c.detto)) << racconta(e);
        EXPECT_FALSE(e.errori.contains("Errore interno")) << racconta(e);
        EXPECT_TRUE(e.uscita.contains(c.argomenti.first() + ": non riuscita")) << racconta(e);
        EXPECT_EQ(campo(inst.archivePath(), stato), prima);
    }
}
