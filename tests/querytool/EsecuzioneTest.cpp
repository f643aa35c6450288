// Composed statements run on a real archive: bound values, conditions run
// and refused (nothing a query does changes the archive), the running sum
// and integer part as rows arrive, the engine's count.

#include "tests/querytool/QueryFixture.h"

#include "querytool/Esportazione.h"

#include "platform/core/Library.h"

#include <QDir>
#include <QTemporaryDir>

using namespace querytool;

namespace {

struct EsecuzioneTest : ::testing::Test {
    qt::TempDb t;
    std::unique_ptr<CatalogoQuery> cat;
    std::unique_ptr<TIBFQuer> h;
    void SetUp() override
    {
        qtest::creaTabelle(t.db());
        t.db().execute("CREATE PROCEDURE QSCRIVI RETURNS (X INTEGER) AS BEGIN "
                       "INSERT INTO QCLI (CODICE, RAGSOC) VALUES (99, 'scritto'); X = 1; SUSPEND; END");
        cat = std::make_unique<CatalogoQuery>(t.db());
        h = std::make_unique<TIBFQuer>(*cat, "QPROVA");
    }
    QList<int> codici(const Righe &r)
    {
        QList<int> out;
        for (const auto &riga : qtest::esegui(t.db(), h->EseguiInterrogazione(r, false)))
            out << riga[0].toInt();
        std::sort(out.begin(), out.end());
        return out;
    }
    qint64 conta(const QString &sql)
    {
        db::Transaction tr(t.db(), db::TransactionParams::readCommitted());
        db::Query q(t.db(), &tr, db::Sql::Composta(sql));
        return q.scalar().toLongLong();
    }
};

TEST_F(EsecuzioneTest, ValoriLegatiTrovanoCioCheIlTestoDice)
{
    const struct {
        const char *nome;
        Righe righe;
        QList<int> attesi;
    } casi[] = {
        {"apostrofo", qtest::righe({{"CODICE", 1}, {"NOME", 0, "D'ANGELO"}}), {1}},
        {"maiuscole e minuscole", qtest::righe({{"CODICE", 1}, {"NOME", 0, "ross"}}), {2, 4}},
        {"testo a forma di data su colonna di testo", qtest::righe({{"CODICE", 1}, {"NOME", 0, "01/02/2024"}}), {3}},
        {"condizione con data su colonna di testo", qtest::righe({{"CODICE", 1}, {"NOME", 0, "(NOME='01/02/2024')"}}),
         {3}},
        {"condizione con data su colonna data", qtest::righe({{"CODICE", 1}, {"DATA", 0, "(DATA='01/02/2024')"}}), {1}},
        {"intervallo di date", qtest::righe({{"CODICE", 1}, {"DATA", 0, "(DATA>='01/02/2024')AND(DATA<='29/02/2024')"}}),
         {1, 4}},
        {"testo oltre 256 caratteri", qtest::righe({{"CODICE", 1}, {"DESCR", 0, "ago"}}), {2, 4}},
        {"memo", qtest::righe({{"CODICE", 1}, {"NOTE", 0, "NOTA"}}), {1, 2}},
        {"numero come testo", qtest::righe({{"CODICE", 1}, {"IMPORTO", 0, "-4"}}), {4}},
        {"giunzione P con ricerca", qtest::righe({{"CODICE", 1}, {"CLIENTE", 0}, {"QCLI = A", 9, "P"},
                                                  {"A.CODICE", 8, "CLIENTE"}, {"A.RAGSOC", 1, "alfa"}}),
         {1, 2, 3, 4}},
        {"giunzione con condizione nel WHERE", qtest::righe({{"CODICE", 1}, {"CLIENTE", 0}, {"QCLI = A", 9},
                                                             {"A.CODICE", 8, "CLIENTE"}, {"A.CITTA", 1, "milano"}}),
         {1, 3, 4}},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(codici(c.righe), c.attesi);
    }
}

TEST_F(EsecuzioneTest, DataDigitataNellaGiunzionePComeNelWhere)
{
    // F10 writes a joined date column's value dd/mm/yyyy; in the ON clause
    // of a "P" left join it must mean the same day as in the WHERE.
    const struct {
        const char *cond;
        int codice; // the row whose joined twin matches the day
    } casi[] = {
        {"(A.DATA='01/02/2024')", 1},
        {"(A.DATA='20/02/2024')", 4},
        {"(A.DATA>='02/03/2024')", 3},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.cond);
        const Righe r = qtest::righe({{"CODICE", 1}, {"QPROVA = A", 9, "P"}, {"A.CODICE", 8, "CODICE"},
                                      {"A.DATA", 0, c.cond}, {"A.CODICE", 1}});
        QList<int> uniti;
        for (const auto &riga : qtest::esegui(t.db(), h->EseguiInterrogazione(r, false)))
            if (!riga[1].isNull())
                uniti << riga[1].toInt();
        EXPECT_EQ(uniti, QList<int>{c.codice});
    }
}

TEST_F(EsecuzioneTest, SoloUnaSelectInSolaLettura)
{
    // A condition the user types runs as written, but only inside the one
    // SELECT the tool composed, in a read-only transaction.
    const struct {
        const char *nome;
        const char *cond;
        bool composizione; // refused before the engine runs anything
    } casi[] = {
        {"seconda istruzione", "(CODICE=1); DELETE FROM QPROVA", false},
        {"procedura che scrive", "(CODICE IN (SELECT X FROM QSCRIVI))", true},
        {"parametro", "(CODICE=?)", true},
        {"commento che chiude", "(CODICE=1) --", false},
        {"generatore", "(CODICE < GEN_ID(QGEN, 1))", true},
        {"valore successivo", "(CODICE < NEXT VALUE FOR QGEN)", true},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        const Composta s = h->EseguiInterrogazione(qtest::righe({{"CODICE", 1, c.cond}}), false);
        RisultatoQuery r(t.db(), db::TransactionParams::readCommitted());
        try {
            r.apri(s);
            r.leggiTutti();
            ADD_FAILURE() << "eseguita";
        } catch (const ErroreComposizione &) {
            EXPECT_TRUE(c.composizione);
        } catch (const db::Error &) {
            EXPECT_FALSE(c.composizione);
        }
        EXPECT_EQ(conta("SELECT COUNT(*) FROM QPROVA"), 4);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM QCLI"), 3);
        EXPECT_EQ(conta("SELECT GEN_ID(QGEN, 0) FROM RDB$DATABASE"), 0);
    }
    EXPECT_FALSE(AvanzaGeneratori("SELECT 'GEN_ID(' FROM T -- NEXT VALUE FOR G"));
}

// Every spelling of a text, a name or a comment the engine reads: what the
// check takes for a text is a text for the engine too, so nothing hides a
// generator from it; what the engine reads as a text never stops a query.
TEST_F(EsecuzioneTest, GeneratoriNascostiInOgniGrafia)
{
    const struct {
        const char *cond;
        bool rifiutata;
    } casi[] = {
        {"(CODICE <> q'{'}' AND GEN_ID(QGEN,1000) > 0 AND CODICE <> '')", true},
        {"(NOME <> Q'<'>' AND CODICE < NEXT VALUE FOR QGEN AND NOME <> '')", true},
        {"(NOME <> q'('' )' AND GEN_ID(QGEN,1) > 0)", true},
        {"(NOME <> q'[']' AND GEN_ID(QGEN,1) > 0 AND NOME <> '')", true},
        {"(NOME <> q'!'!' AND GEN_ID(QGEN,1) > 0 AND NOME <> '')", true},
        {"(NOME <> 'a''b' AND gen_id (QGEN,1) > 0)", true},
        {"(NOME <> \"x'\" AND GEN_ID/* */(QGEN,1) > 0)", true},
        {"(CODICE < NEXT -- a\n VALUE /* b */ FOR QGEN)", true},
        {"(CODICE > 1q'{'}' AND GEN_ID(QGEN,1) > 0 AND NOME <> '')", true},
        // the engine ends a line comment at CR, LF or CR LF
        {"(NOME <> '' -- x\r AND GEN_ID(QGEN, 1) > 0 AND NOME <> '')", true},
        {"(NOME <> '' -- x\r\n AND GEN_ID(QGEN, 1) > 0 AND NOME <> '')", true},
        {"(NOME <> '' --\rAND CODICE < NEXT VALUE FOR QGEN)", true},
        {"(NOME <> 'x)", true},
        {"(CODICE = 1) /* GEN_ID(QGEN,1)", true},
        // texts that only look like a call
        {"(NOME <> q'{GEN_ID(QGEN,1)}')", false},
        {"(NOME <> q'<'> GEN_ID(QGEN,1) <'>')", false},
        {"(NOME <> 'GEN_ID(QGEN,1) '' NEXT VALUE FOR QGEN')", false},
        {"(NOME <> 'x') -- GEN_ID(QGEN,1)", false},
        {"(NOME <> 'x' /* NEXT VALUE FOR QGEN */)", false},
        {"(MY_GEN_ID(1) > 0)", false},
        {"(NOME <> 'x' -- GEN_ID(QGEN,1)\r)", false},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.cond);
        EXPECT_EQ(AvanzaGeneratori(c.cond), c.rifiutata);
        RisultatoQuery r(t.db(), db::TransactionParams::readCommitted());
        try {
            r.apri(h->EseguiInterrogazione(qtest::righe({{"CODICE", 1}, {"NOME", 0, c.cond}}), false));
            r.leggiTutti();
            EXPECT_FALSE(c.rifiutata);
        } catch (const ErroreComposizione &) {
            EXPECT_TRUE(c.rifiutata);
            // What was refused is not kept for the export to run.
            EXPECT_TRUE(r.sql().isEmpty());
            EXPECT_TRUE(r.scorri([](const std::vector<QVariant> &) { return true; }));
        } catch (const db::Error &e) {
            // Only the last case: an unknown function, refused by the engine.
            EXPECT_FALSE(c.rifiutata) << e.message().toStdString();
        }
        EXPECT_EQ(conta("SELECT GEN_ID(QGEN, 0) FROM RDB$DATABASE"), 0);
    }
    // The values the tool bound go in where the engine reads a parameter,
    // never inside a q-string.
    EXPECT_EQ(ConValoriLetterali("SELECT 1 FROM T WHERE A <> q'{'?}' AND B = ? -- ?", {QString("o'k")}),
              "SELECT 1 FROM T WHERE A <> q'{'?}' AND B = 'o''k' -- ?");
}

// A procedure or function of the archive can change it from inside a query
// (here each moves a generator), which no look at the statement's text can
// tell: a call of one is refused; the engine's own functions, texts and
// columns of the same name are not.
TEST_F(EsecuzioneTest, ProcedureEFunzioniDellArchivioRifiutate)
{
    t.db().execute("CREATE PROCEDURE QAVANZA RETURNS (X BIGINT) AS BEGIN X = GEN_ID(QGEN, 70); SUSPEND; END");
    t.db().execute("CREATE FUNCTION QFUNZ RETURNS BIGINT AS BEGIN RETURN GEN_ID(QGEN, 70); END");
    t.db().execute("CREATE PACKAGE QPAC AS BEGIN FUNCTION F RETURNS BIGINT; END");
    t.db().execute("CREATE PACKAGE BODY QPAC AS BEGIN FUNCTION F RETURNS BIGINT AS BEGIN RETURN GEN_ID(QGEN, 70); "
                   "END END");
    const struct {
        const char *cond;
        const char *routine; // the one named in the refusal, empty when it runs
    } casi[] = {
        {"(CODICE < (SELECT X FROM QAVANZA))", "QAVANZA"},
        {"(CODICE < (SELECT X FROM \"QAVANZA\"))", "QAVANZA"},
        {"(CODICE < qfunz ())", "QFUNZ"},
        {"(CODICE < /* */ QFUNZ/* */())", "QFUNZ"},
        {"(CODICE < QPAC.F())", "QPAC"},
        {"(NOME <> '' -- x\r AND CODICE < QFUNZ())", "QFUNZ"},
        {"(NOME <> 'QFUNZ()' AND CHAR_LENGTH(NOME) > 0 AND UPPER(NOME) <> 'QAVANZA')", ""},
        {"(CODICE > 0 /* QAVANZA */)", ""},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.cond);
        RisultatoQuery r(t.db(), db::TransactionParams::readCommitted());
        try {
            r.apri(h->EseguiInterrogazione(qtest::righe({{"CODICE", 1}, {"NOME", 0, c.cond}}), false));
            r.leggiTutti();
            EXPECT_STREQ(c.routine, "");
            r.sommaColonna(0);
            r.contaNelMotore();
        } catch (const ErroreComposizione &e) {
            EXPECT_EQ(e.nome(), QString(c.routine));
            EXPECT_TRUE(e.testo().contains("procedure o le funzioni dell'archivio")) << e.testo().toStdString();
            EXPECT_TRUE(r.sql().isEmpty());
        }
        EXPECT_EQ(conta("SELECT GEN_ID(QGEN, 0) FROM RDB$DATABASE"), 0);
    }
    // A column named like a procedure is read as the column it is.
    EXPECT_EQ(RoutineChiamata("SELECT XX.QAVANZA FROM T XX", {"QAVANZA"}), QString());
    EXPECT_EQ(RoutineChiamata("SELECT 1 FROM QAVANZA", {"QAVANZA"}), "QAVANZA");
    const QSet<QString> routine = RoutineArchivio(t.db());
    EXPECT_TRUE(routine.contains(QSet<QString>{"QAVANZA", "QFUNZ", "QPAC", "QSCRIVI"}));
    EXPECT_FALSE(routine.contains("F")); // called as QPAC.F
    EXPECT_FALSE(routine.contains("UPPER"));
}

TEST_F(EsecuzioneTest, SommaProgressivaEParteInteraMentreArrivanoLeRighe)
{
    const Composta s = h->EseguiInterrogazione(
        qtest::righe({{"CODICE", 1}, {"IMPORTO", 1, "(CALC (SOMMAPROG(IMPORTO, CODICE)) AS PROG)"},
                      {"PREZZO", 1, "(CALC (INTEROQXV(PREZZO)) AS INTERO)"},
                      {"NOME", 0, "(CALC (INTEROQXV(IMPORTO)) AS INTIMP)"}}),
        false);
    ASSERT_EQ(s.ordineSommaProg, QStringList{"XX.CODICE"});
    RisultatoQuery r(t.db(), db::TransactionParams::readCommitted());
    r.apri(s, {"ORDER BY", s.ordineSommaProg.join(", ")}, 2);
    EXPECT_EQ(r.righeLette(), 2);
    r.leggiTutti();
    ASSERT_EQ(r.righeLette(), 4);
    ASSERT_EQ(r.campi().size(), 6u);
    EXPECT_EQ(r.campi()[3].name, "PROG");
    EXPECT_EQ(r.campi()[3].kind, db::FieldKind::Decimal);
    EXPECT_EQ(r.campi()[4].kind, db::FieldKind::Float);
    const double progressive[] = {10.5, 30.5, 30.5, 26.25};
    const double interi[] = {1, 2, -3, 0};
    const int interiImporto[] = {10, 20, 0, -4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.riga(i)[3].value<platform::Importo>(), platform::Importo::fromDouble(progressive[i])) << i;
        EXPECT_EQ(r.riga(i)[4].toDouble(), interi[i]) << i;
        EXPECT_EQ(r.riga(i)[5].value<platform::Importo>(), platform::Importo(interiImporto[i])) << i;
    }
}

TEST_F(EsecuzioneTest, ConteggioNelMotoreConGliStessiValori)
{
    // Two columns of one name (CODICE and A.CODICE) and a bound value.
    const Composta s = h->EseguiInterrogazione(
        qtest::righe({{"CODICE", 1}, {"NOME", 0, "ross"}, {"CLIENTE", 0}, {"QCLI = A", 9}, {"A.CODICE", 8, "CLIENTE"},
                      {"A.CODICE", 1}}),
        false);
    RisultatoQuery r(t.db(), db::TransactionParams::readCommitted());
    r.apri(s, {"ORDER BY", "1 DESC"});
    EXPECT_EQ(r.contaNelMotore(), 2);
    EXPECT_EQ(r.riga(0)[0].toInt(), 4);
}

// A running sum or integer part of a joined table's column whose name the
// main table's shown column also has: computed on the column it names.
TEST_F(EsecuzioneTest, SommaProgressivaDiUnaColonnaDellaTabellaCollegata)
{
    const Composta s = h->EseguiInterrogazione(
        qtest::righe({{"CODICE", 1}, {"CLIENTE", 0}, {"QCLI = A", 9}, {"A.CODICE", 8, "CLIENTE"},
                      {"A.CODICE", 1, "(CALC (SOMMAPROG(A.CODICE, CODICE)) AS PROG)"},
                      {"NOME", 0, "(CALC (INTEROQXV(A.CODICE)) AS INTERO)"}}),
        false);
    RisultatoQuery r(t.db(), db::TransactionParams::readCommitted());
    r.apri(s, {"ORDER BY", s.ordineSommaProg.join(", ")});
    r.leggiTutti();
    ASSERT_EQ(r.righeLette(), 4);
    ASSERT_EQ(r.campi().size(), 4u);
    const int clienti[] = {1, 2, 1, 3};
    const int progressive[] = {1, 3, 4, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.riga(i)[1].toInt(), clienti[i]) << i;
        EXPECT_EQ(r.riga(i)[2].value<platform::Importo>(), platform::Importo(progressive[i])) << i;
        EXPECT_EQ(r.riga(i)[3].value<platform::Importo>(), platform::Importo(clienti[i])) << i;
    }
}

// A view or a computed column of the archive (other programs of the suite
// make them) runs its source on every read, with its own rights: one that
// moves a generator, calls a routine of the archive, or reads another that
// does, is refused on every road, also when it changed after the result
// opened; the generator never moves and the table export makes no table.
TEST_F(EsecuzioneTest, VisteEColonneCalcolateLetteInOgniStrada)
{
    ui::ScriptedInteraction s;
    QTemporaryDir dir;
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    t.db().execute("CREATE PROCEDURE QAVANZA RETURNS (X BIGINT) AS BEGIN X = GEN_ID(QGEN, 70); SUSPEND; END");
    const QStringList innocua{"CREATE OR ALTER VIEW QV (X) AS SELECT 1 FROM RDB$DATABASE"};
    for (const QString &q : innocua)
        t.db().execute(db::Sql::Composta(q));
    t.db().execute("ALTER TABLE QCLI ADD QCOMP COMPUTED BY (1)");
    // QW reads QV: QV changes with QW made anew over it.
    const QStringList conQW{"CREATE OR ALTER VIEW QV (X) AS SELECT 1 FROM RDB$DATABASE",
                            "CREATE VIEW QW (X) AS SELECT X FROM QV"};
    const struct Oggetto {
        const char *nome;
        const char *cond;
        QStringList prima, cambia, dopo;
        const char *rifiuto; // the object the refusal names
        // The archive does not change a view another reads while a
        // statement of the result reads that one: the run alone.
        bool soloRisultato = false;
    } oggetti[] = {
        {"vista", "(EXISTS (SELECT 1 FROM QV WHERE X > 0))", innocua,
         {"CREATE OR ALTER VIEW QV (X) AS SELECT GEN_ID(QGEN, 1) FROM RDB$DATABASE"}, innocua, "la vista QV"},
        {"vista letta da una vista", "(EXISTS (SELECT 1 FROM QW WHERE X > 0))", conQW,
         {"DROP VIEW QW", "CREATE OR ALTER VIEW QV (X) AS SELECT NEXT VALUE FOR QGEN FROM RDB$DATABASE",
          "CREATE VIEW QW (X) AS SELECT X FROM QV"},
         {"DROP VIEW QW"}, "la vista QV", true},
        {"vista su una procedura", "(EXISTS (SELECT 1 FROM \"QV\" WHERE X > 0))", innocua,
         {"CREATE OR ALTER VIEW QV (X) AS SELECT X FROM QAVANZA"}, innocua, "QAVANZA"},
        {"colonna calcolata", "(EXISTS (SELECT 1 FROM QCLI C WHERE C.QCOMP > 0))", {},
         {"ALTER TABLE QCLI ALTER QCOMP COMPUTED BY (GEN_ID(QGEN, 1))"}, {"ALTER TABLE QCLI ALTER QCOMP COMPUTED BY (1)"},
         "la colonna calcolata QCLI.QCOMP"},
        {"colonna calcolata letta con *", "(EXISTS (SELECT * FROM QCLI))", {},
         {"ALTER TABLE QCLI ALTER QCOMP COMPUTED BY (GEN_ID(QGEN, 1))"}, {"ALTER TABLE QCLI ALTER QCOMP COMPUTED BY (1)"},
         "la colonna calcolata QCLI.QCOMP"},
        // Quoted names not in capitals: the engine finds them as written.
        {"vista minuscola", "(EXISTS (SELECT 1 FROM \"qv\" WHERE X > 0))", {"CREATE VIEW \"qv\" (X) AS SELECT 1 FROM RDB$DATABASE"},
         {"CREATE OR ALTER VIEW \"qv\" (X) AS SELECT GEN_ID(QGEN, 1) FROM RDB$DATABASE"}, {"DROP VIEW \"qv\""}, "la vista qv"},
        {"vista mista", "(EXISTS (SELECT 1 FROM \"Qv  \" WHERE X > 0))", {"CREATE VIEW \"Qv\" (X) AS SELECT 1 FROM RDB$DATABASE"},
         {"CREATE OR ALTER VIEW \"Qv\" (X) AS SELECT GEN_ID(QGEN, 1) FROM RDB$DATABASE"}, {"DROP VIEW \"Qv\""}, "la vista Qv"},
        {"vista con uno spazio davanti", "(EXISTS (SELECT 1 FROM \" qv\" WHERE X > 0))", {"CREATE VIEW \" qv\" (X) AS SELECT 1 FROM RDB$DATABASE"},
         {"CREATE OR ALTER VIEW \" qv\" (X) AS SELECT GEN_ID(QGEN, 1) FROM RDB$DATABASE"}, {"DROP VIEW \" qv\""}, "la vista  qv"},
        {"colonna calcolata di una tabella minuscola", "(EXISTS (SELECT 1 FROM \"qt\" WHERE \"qc\" > 0))",
         {"CREATE TABLE \"qt\" (A INTEGER, \"qc\" COMPUTED BY (1))", "INSERT INTO \"qt\" (A) VALUES (1)"},
         {"ALTER TABLE \"qt\" ALTER \"qc\" COMPUTED BY (GEN_ID(QGEN, 1))"}, {"DROP TABLE \"qt\""},
         "la colonna calcolata qt.qc"},
        {"tabella minuscola letta con *", "(EXISTS (SELECT * FROM \"qt\"))",
         {"CREATE TABLE \"qt\" (A INTEGER, \"qc\" COMPUTED BY (1))", "INSERT INTO \"qt\" (A) VALUES (1)"},
         {"ALTER TABLE \"qt\" ALTER \"qc\" COMPUTED BY (GEN_ID(QGEN, 1))"}, {"DROP TABLE \"qt\""},
         "la colonna calcolata qt.qc"},
    };
    auto esegui = [&](const QStringList &istruzioni) {
        for (const QString &q : istruzioni)
            t.db().execute(db::Sql::Composta(q));
    };
    const struct {
        const char *strada;
        std::function<void(RisultatoQuery &)> esegui;
    } strade[] = {
        {"risultato", nullptr},
        {"somma", [](RisultatoQuery &r) { r.sommaColonna(0); }},
        {"conteggio", [](RisultatoQuery &r) { r.contaNelMotore(); }},
        {"testo", [&](RisultatoQuery &r) { EsportaTesto(r, *h, dir.filePath("Q.TXT"), OpzioniTesto()); }},
        {"tabella",
         [&](RisultatoQuery &r) {
             s.expectMessage(ui::Kind::Error, "L'interrogazione legge");
             if (!EsportaTabella(r, t.db(), "TMPQV", dir.path(), ui::interlocutore()))
                 throw ErroreComposizione("rifiutata", QString());
         }},
        {"xlsx",
         [&](RisultatoQuery &r) {
             EsportaTarvexio(r, true, dir.path(), "Q.xlsx", QString(), 1, ui::interlocutore());
         }},
        {"CSV", [&](RisultatoQuery &r) { ScriviCsvLibreOffice(r, dir.filePath("Q.csv"), -1, QString(), {}); }},
    };
    for (const auto &o : oggetti) {
        for (const auto &strada : strade) {
            if (o.soloRisultato && strada.esegui)
                continue;
            SCOPED_TRACE(std::string(o.nome) + " / " + strada.strada);
            esegui(o.prima);
            const Composta c = h->EseguiInterrogazione(qtest::righe({{"CODICE", 1}, {"NOME", 0, o.cond}}), false);
            {
                RisultatoQuery r(t.db(), db::TransactionParams::readCommitted());
                QString rifiuto;
                try {
                    if (strada.esegui) {
                        r.apri(c);
                        r.leggiTutti();
                        EXPECT_EQ(r.righeLette(), 4);
                        esegui(o.cambia);
                        strada.esegui(r);
                    } else {
                        esegui(o.cambia);
                        r.apri(c);
                    }
                    ADD_FAILURE() << "eseguita";
                } catch (const ErroreComposizione &e) {
                    rifiuto = e.testo();
                } catch (const db::Error &e) {
                    ADD_FAILURE() << e.message().toStdString() << "\n" << c.sql().toStdString();
                }
                // The table export shows its refusal itself.
                if (QString::fromUtf8(strada.strada) != "tabella") {
                    EXPECT_TRUE(rifiuto.contains(o.rifiuto)) << rifiuto.toStdString();
                }
            }
            EXPECT_EQ(conta("SELECT GEN_ID(QGEN, 0) FROM RDB$DATABASE"), 0);
            EXPECT_FALSE(t.db().tableExists("TMPQV"));
            EXPECT_TRUE(QDir(dir.path()).isEmpty());
            esegui(o.dopo);
        }
    }
    EXPECT_UI_CLEAN(s);
    platform::setLibraryFolderOverride(QString());

    // The objects as they are, and a table whose computed column the query
    // does not read, run.
    esegui(conQW);
    t.db().execute("ALTER TABLE QCLI ADD QALTRA COMPUTED BY (GEN_ID(QGEN, 1))");
    EXPECT_EQ(qtest::esegui(t.db(), h->EseguiInterrogazione(
                                        qtest::righe({{"CODICE", 1},
                                                      {"NOME", 0, "(EXISTS (SELECT 1 FROM QW, QCLI WHERE QCOMP > 0))"}}),
                                        false))
                  .size(),
              4u);
    EXPECT_EQ(conta("SELECT GEN_ID(QGEN, 0) FROM RDB$DATABASE"), 0);
}

// The walk through the sources: a column read by its table's other computed
// column, a view over a view, a source the catalogue does not keep; names in
// texts, comments or after another table's point do not count.
TEST(ControllaSorgenti, SegueLeDefinizioniERifiutaQuelleIlleggibili)
{
    SorgentiArchivio a;
    a.viste.insert("V1", QString("SELECT X FROM V2"));
    a.viste.insert("V2", QString("SELECT A FROM T"));
    a.viste.insert("VMUTA", std::nullopt);
    a.viste.insert("VAPERTA", QString("SELECT 'x FROM T"));
    a.calcolate["T"] = {{"A", QString("(B + 1)")}, {"B", QString("(GEN_ID(G, 1))")}, {"C", std::nullopt}};
    a.viste.insert("vq", QString("SELECT GEN_ID(G, 1) FROM RDB$DATABASE"));
    a.calcolate["tq"] = {{"cq", QString("(\"vq\".X)")}};
    const struct {
        const char *sql;
        const char *rifiuto; // empty: it runs
    } casi[] = {
        {"SELECT 1 FROM V1", "la colonna calcolata T.B"},
        {"SELECT A FROM T", "la colonna calcolata T.B"},
        {"SELECT 1 FROM VMUTA", "la vista VMUTA, la cui definizione non si può leggere"},
        {"SELECT 1 FROM VAPERTA", "la vista VAPERTA, la cui definizione non si può leggere"},
        {"SELECT C FROM T", "la colonna calcolata T.C, la cui definizione non si può leggere"},
        {"SELECT T.* FROM T", "la colonna calcolata T."},
        {"SELECT D FROM T", ""},
        {"SELECT 'V1', X.A FROM Q X /* T */", ""},
        {"SELECT 1 FROM Q -- V1\n", ""},
        // A quoted name is found as written, a plain one in capitals.
        {"SELECT 1 FROM \"vq\"", "la vista vq"},
        {"SELECT 1 FROM \"vq \"", "la vista vq"},
        {"SELECT \"cq\" FROM \"tq\"", "la vista vq"},
        {"SELECT 1 FROM vq", ""},
        {"SELECT 1 FROM \"VQ\"", ""},
        {"SELECT cq FROM \"tq\"", ""},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.sql);
        try {
            ControllaSorgenti(c.sql, a, {});
            EXPECT_STREQ(c.rifiuto, "");
        } catch (const ErroreComposizione &e) {
            EXPECT_TRUE(*c.rifiuto && e.testo().contains(c.rifiuto)) << e.testo().toStdString();
        }
    }
    // The archive's routines the same way; a name no object can have is
    // never read as safe.
    EXPECT_EQ(RoutineChiamata("SELECT X FROM \"qp\"", {"qp"}), "qp");
    EXPECT_EQ(RoutineChiamata("SELECT X FROM qp", {"qp"}), "");
    EXPECT_EQ(RoutineChiamata("SELECT X FROM qp", {"QP"}), "QP");
    EXPECT_EQ(LeggiSql("SELECT 1 FROM \"\""), LetturaSql::Illeggibile);
    EXPECT_EQ(LeggiSql("SELECT 1 FROM \"" + QString(64, QLatin1Char('a')) + "\""), LetturaSql::Illeggibile);
    EXPECT_EQ(LeggiSql("SELECT \"gen_id\"(G, 1) FROM RDB$DATABASE"), LetturaSql::Generatori);
}

} // namespace
