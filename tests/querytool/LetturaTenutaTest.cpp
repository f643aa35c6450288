// On the embedded engine the tool reads through a login the engine holds to
// reading: the module's reading name, which the archive's opening grants
// SELECT on every relation and nothing else. The engine, not a reading of
// the text, refuses a generator, a routine or a write wherever the statement
// hides it; the text check stays as the second line, and the table export
// writes its table through the module's own connection.

#include "tests/querytool/FormeNascoste.h"

#include "framework/session/ArchiveUpgrade.h"

using namespace querytool;

namespace {

struct LetturaTenuta : ::testing::Test {
    qt::TempDb t;
    db::Database lettore;
    void SetUp() override
    {
        qtest::creaTabelle(t.db());
        qtest::creaFormeNascoste(t.db());
        ASSERT_TRUE(session::ConcediLettura(t.db()));
        lettore.connect(LoginLettura(t.db().params()));
    }
    QString utente(db::Database &d)
    {
        db::Transaction tr(d, ParametriLettura(db::TransactionParams::readCommitted()));
        db::Query q(d, &tr, "SELECT CURRENT_USER FROM RDB$DATABASE");
        return q.scalar().toString().trimmed();
    }
};

// The engine's own refusal, with no text check before it: each shape turned,
// a generator and a procedure named outright, sent straight to the engine
// under the reading login in the tool's read-only transaction.
TEST_F(LetturaTenuta, IlMotoreRifiutaAlLettoreCioCheIlTestoNasconde)
{
    EXPECT_EQ(utente(lettore), QString::fromLatin1(session::UtenteLetturaIncorporato));
    EXPECT_TRUE(LoginLetturaInUso(lettore));
    EXPECT_FALSE(LoginLetturaInUso(t.db()));
    const QString prima = qtest::statoFormeNascoste(t.db());
    auto manda = [&](const QString &sql) {
        db::Transaction tr(lettore, ParametriLettura(db::TransactionParams::readCommitted()));
        db::Query q(lettore, &tr, db::Sql::Composta(sql));
        q.open();
        while (!q.eof())
            q.next();
    };
    manda("SELECT CODICE, NOME FROM QPROVA"); // what it was given is read
    for (const qtest::FormaNascosta &f : qtest::formeNascoste) {
        SCOPED_TRACE(f.nome);
        t.db().execute(db::Sql::Composta(QString::fromUtf8(f.cambia)));
        EXPECT_THROW(manda(QStringLiteral("SELECT CODICE FROM QPROVA WHERE ") + QString::fromUtf8(f.cond)), db::Error);
        t.db().execute(db::Sql::Composta(QString::fromUtf8(f.torna)));
    }
    for (const char *sql : {"SELECT GEN_ID(QNASCOSTO, 1) FROM RDB$DATABASE",
                            "SELECT NEXT VALUE FOR QNASCOSTO FROM RDB$DATABASE", "SELECT X FROM QSCRIVE"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(manda(QString::fromUtf8(sql)), db::Error);
    }
    EXPECT_EQ(qtest::statoFormeNascoste(t.db()), prima);

    // A login given more than reading (here through PUBLIC) is not taken for
    // one held to it.
    t.db().execute("GRANT USAGE ON SEQUENCE QNASCOSTO TO PUBLIC");
    EXPECT_FALSE(LoginLetturaInUso(lettore));
    t.db().execute("REVOKE USAGE ON SEQUENCE QNASCOSTO FROM PUBLIC");
    EXPECT_TRUE(LoginLetturaInUso(lettore));
}

// Both shapes, with a generator and with a writing procedure behind them, on
// all eight roads: under the reading login and under the module's own (a
// server with no read-only login), where the text check alone stands.
TEST_F(LetturaTenuta, LeDueFormeRifiutateSuOgniStradaEConOgniLogin)
{
    {
        SCOPED_TRACE("login di sola lettura");
        qtest::formeNascosteSuOgniStrada(t.db(), lettore, "QPROVA", "CODICE", "L'interrogazione legge");
    }
    {
        SCOPED_TRACE("login del modulo");
        qtest::formeNascosteSuOgniStrada(t.db(), t.db(), "QPROVA", "CODICE", "L'interrogazione legge");
    }
}

// Under the reading login a routine the statement names outright is left to
// the engine, which refuses it: said in Italian, nothing written.
TEST_F(LetturaTenuta, UnaProceduraNelTestoLaRifiutaIlMotore)
{
    const QString prima = qtest::statoFormeNascoste(t.db());
    CatalogoQuery cat(lettore);
    TIBFQuer h(cat, "QPROVA");
    RisultatoQuery r(lettore, db::TransactionParams::readCommitted());
    try {
        r.apri(h.EseguiInterrogazione(qtest::righe({{"CODICE", 1, "(CODICE < (SELECT X FROM QSCRIVE))"}}), false));
        ADD_FAILURE() << "eseguita";
    } catch (const ErroreComposizione &e) {
        EXPECT_TRUE(e.testo().startsWith("L'interrogazione chiede all'archivio ciò che l'utente di sola lettura non "
                                         "può fare"))
            << e.testo().toStdString();
    }
    EXPECT_EQ(qtest::statoFormeNascoste(t.db()), prima);
}

// A view runs with its own rights, not the reader's: one over a procedure
// that moves a generator (given USAGE, as another program would) moves it
// for the reading login too when sent straight to the engine. The text check,
// which reads every view's source on every login, is the wall there.
TEST_F(LetturaTenuta, UnaVistaCorreConIDirittiPropriELaFermaIlControlloDelTesto)
{
    t.db().execute("CREATE PROCEDURE QAVANZA RETURNS (X BIGINT) AS BEGIN X = GEN_ID(QNASCOSTO, 1); SUSPEND; END");
    t.db().execute("GRANT USAGE ON SEQUENCE QNASCOSTO TO PROCEDURE QAVANZA");
    t.db().execute("CREATE VIEW QVAVANZA (X) AS SELECT X FROM QAVANZA");
    ASSERT_TRUE(session::ConcediLettura(t.db()));
    const QString prima = qtest::statoFormeNascoste(t.db());
    CatalogoQuery cat(lettore);
    TIBFQuer h(cat, "QPROVA");
    RisultatoQuery r(lettore, db::TransactionParams::readCommitted());
    try {
        r.apri(h.EseguiInterrogazione(qtest::righe({{"CODICE", 1, "(EXISTS (SELECT 1 FROM QVAVANZA))"}}), false));
        ADD_FAILURE() << "eseguita";
    } catch (const ErroreComposizione &e) {
        EXPECT_TRUE(e.testo().contains("la vista QVAVANZA")) << e.testo().toStdString();
    }
    EXPECT_EQ(qtest::statoFormeNascoste(t.db()), prima);
    {
        db::Transaction tr(lettore, ParametriLettura(db::TransactionParams::readCommitted()));
        db::Query q(lettore, &tr, "SELECT X FROM QVAVANZA");
        EXPECT_EQ(q.scalar().toLongLong(), 1);
    }
    EXPECT_NE(qtest::statoFormeNascoste(t.db()), prima);
}

// The table export reads through the tool's connection and writes through
// the module's: the table is the module login's, holds every row and value,
// and the tool reads it afterwards; a TMP table is replaced the same way.
TEST_F(LetturaTenuta, LEsportazioneSuTabellaScriveConLaConnessioneDelModulo)
{
    ui::ScriptedInteraction s;
    QTemporaryDir dir;
    CatalogoQuery cat(lettore);
    TIBFQuer h(cat, "QPROVA");
    const Composta c = h.EseguiInterrogazione(
        qtest::righe({{"CODICE", 1}, {"NOME", 1}, {"DATA", 1}, {"IMPORTO", 1}, {"PREZZO", 1}, {"NOTE", 1}}), false);
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta);
        RisultatoQuery r(lettore, db::TransactionParams::readCommitted());
        r.apri(c);
        if (volta == 1)
            s.expectMessage("procedo con sovrascrittura", ui::Yes);
        s.expectMessage("Export su tabella in formato interbase terminato");
        ASSERT_TRUE(EsportaTabella(r, t.db(), "TMPLETTO", dir.path(), ui::interlocutore()));
        EXPECT_UI_CLEAN(s);
    }
    {
        db::Transaction tr(t.db(), db::TransactionParams::readCommitted());
        db::Query q(t.db(), &tr,
                    "SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TMPLETTO'");
        EXPECT_EQ(q.scalar().toString(), utente(t.db()));
    }
    const auto originali = qtest::esegui(t.db(), h.EseguiInterrogazione(
                                                     qtest::righe({{"CODICE", 1}, {"NOME", 1}, {"DATA", 1},
                                                                   {"IMPORTO", 1}, {"PREZZO", 1}, {"NOTE", 1}}),
                                                     false),
                                         {"ORDER BY 1"});
    CatalogoQuery catCopia(lettore);
    TIBFQuer copia(catCopia, "TMPLETTO");
    const auto letti = qtest::esegui(lettore, copia.EseguiInterrogazione(
                                                  qtest::righe({{"CODICE", 1}, {"NOME", 1}, {"DATA", 1},
                                                                {"IMPORTO", 1}, {"PREZZO", 1}, {"NOTE", 1}}),
                                                  false),
                                     {"ORDER BY 1"});
    ASSERT_EQ(letti.size(), 4u);
    for (size_t i = 0; i < letti.size(); ++i)
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ(letti[i][k].toString(), originali[i][k].toString()) << i << "," << k;
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
