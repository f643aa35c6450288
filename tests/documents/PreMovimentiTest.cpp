// Pre-movements of documents, their removal and the movement pre-test; the
// goods date checks.

#include "documents/TestiRighe.h"
#include "tests/documents/Fixture.h"

namespace {

using doctest::d;
using doctest::Riga;
using doctest::Tipo;

class PreMovimenti : public doctest::DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        sql("UPDATE TIPIDOC SET CAUPREMAG='PRC'");
    }
    QString precaricata(const char *articolo)
    {
        const QVariant v = scalar("SELECT QPRECARICATA FROM PROGMAG WHERE MAGAZZINO=1 AND IDAPERTURA=2 AND CODICE=?",
                                  {QString(articolo)});
        return v.isNull() ? QStringLiteral("-") : db::toImporto(v).toCanonical();
    }
};

TEST_F(PreMovimenti, WrittenThenTestedThenRemovedForEachKind)
{
    for (const Tipo *t : {&doctest::kDDT, &doctest::kCorrisp, &doctest::kDDTCar, &doctest::kFattura,
                          &doctest::kFatturaCar}) {
        SCOPED_TRACE(t->testata);
        const bool fattura = QString(t->chiave) == "CODICEFATTURA";
        // A price that rounds, a commission, a cost, an order link: the
        // test compares what the writer wrote.
        const qint64 id = documento(*t, {Riga{"TAV-NOCE", {}, "2", "10.005"}, Riga{"SED-NOCE", {}, "3", "50", "10"},
                                         Riga{"NONESISTE", {}, "1"}, Riga{"TAV-NOCE", {}, "0"}},
                                    "45");
        sql(QStringLiteral("UPDATE %1 SET PERCPROVVIGIONE=5%2 WHERE %3=?")
                .arg(t->righe, fattura ? QString() : QStringLiteral(", PREZZOACQUISTO=40, SCONTOAPPLICATO=2"), t->chiave),
            {id});
        if (QString(t->testata) != "CORRISP")
            sql(QStringLiteral("UPDATE %1 SET RIFMOVORD=77 WHERE %2=?").arg(t->righe, t->chiave), {id});
        ASSERT_TRUE(elab->CreaPreMovElab(t->testata, QString::number(id)));
        EXPECT_EQ(movimenti(id), QStringList({"1 TAV-NOCE 2 10.01", "2 SED-NOCE 3 45"}));
        EXPECT_EQ(scalar("SELECT LIST(DISTINCT CAUSALE || ' ' || NOMEOPERAZIONE) FROM MOVMAG WHERE RIFIDDOC=?", {id})
                      .toString(),
                  QStringLiteral("PRC %1 45").arg(t->testata));
        const QStringList rif = riferimenti(*t, id);
        EXPECT_NE(rif[0], "-");
        EXPECT_NE(rif[1], "-");
        EXPECT_EQ(rif[2], "-");
        EXPECT_EQ(precaricata("TAV-NOCE"), "2");
        EXPECT_EQ(elab->PreTestMovElab(t->testata, QString::number(id), false), 1);
        // No definitive movement yet.
        EXPECT_EQ(elab->PreTestMovElab(t->testata, QString::number(id), true), 0);

        ASSERT_TRUE(elab->AzzeraPreMovElab(t->testata, QString::number(id)));
        EXPECT_TRUE(movimenti(id).isEmpty());
        EXPECT_EQ(riferimenti(*t, id), QStringList({"-", "-", "-", "-"}));
        EXPECT_EQ(precaricata("TAV-NOCE"), "0");
        EXPECT_EQ(elab->PreTestMovElab(t->testata, QString::number(id), false), 0);
    }
    EXPECT_FALSE(elab->CreaPreMovElab("ORDC", "1"));
    EXPECT_EQ(elab->PreTestMovElab("BOLLA", "1", false), -1);
}

// A document without a series: its pre-movements are tested and removed as
// those of a document of a series (written under no series, they were found
// by neither, and the removal said it had succeeded).
TEST_F(PreMovimenti, ADocumentWithoutASeriesIsTestedAndClearedAsOneWithIt)
{
    for (const Tipo *t : {&doctest::kDDT, &doctest::kDDTCar}) {
        SCOPED_TRACE(t->testata);
        const qint64 id = documento(*t, {Riga{"TAV-NOCE", {}, "2", "10"}});
        sql(QStringLiteral("UPDATE %1 SET LINEA=NULL WHERE ID=?").arg(t->testata), {id});
        ASSERT_TRUE(elab->CreaPreMovElab(t->testata, QString::number(id)));
        ASSERT_EQ(movimenti(id).size(), 1);
        EXPECT_EQ(precaricata("TAV-NOCE"), "2");
        EXPECT_EQ(elab->PreTestMovElab(t->testata, QString::number(id), false), 1);
        ASSERT_TRUE(elab->AzzeraPreMovElab(t->testata, QString::number(id)));
        EXPECT_TRUE(movimenti(id).isEmpty());
        EXPECT_EQ(precaricata("TAV-NOCE"), "0");
        EXPECT_EQ(elab->PreTestMovElab(t->testata, QString::number(id), false), 0);
    }
}

// A second write for the same document replaces the first set: the
// projection counts the document once, and a row changed in between is
// counted as it stands now (a row that no longer moves loses its link).
TEST_F(PreMovimenti, WrittenTwiceTheDocumentCountsOnce)
{
    const qint64 id = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "2", "10"}, Riga{"SED-NOCE", {}, "1", "5"}});
    const QString chiave = QString::number(id);
    ASSERT_TRUE(elab->CreaPreMovElab("DDT", chiave));
    ASSERT_TRUE(elab->CreaPreMovElab("DDT", chiave));
    EXPECT_EQ(movimenti(id), QStringList({"1 TAV-NOCE 2 10", "2 SED-NOCE 1 5"}));
    EXPECT_EQ(precaricata("TAV-NOCE"), "2");
    EXPECT_EQ(elab->PreTestMovElab("DDT", chiave, false), 1);

    sql("UPDATE RIGHEDDT SET QUANTITAINCIFRE=3 WHERE CODICEDOCUMENTO=? AND NRIGA=1", {id});
    sql("UPDATE RIGHEDDT SET QUANTITAINCIFRE=0 WHERE CODICEDOCUMENTO=? AND NRIGA=2", {id});
    ASSERT_TRUE(elab->CreaPreMovElab("DDT", chiave));
    EXPECT_EQ(movimenti(id), QStringList({"1 TAV-NOCE 3 10"}));
    EXPECT_EQ(precaricata("TAV-NOCE"), "3");
    EXPECT_EQ(precaricata("SED-NOCE"), "0");
    EXPECT_EQ(riferimenti(doctest::kDDT, id)[1], "-");
    EXPECT_EQ(elab->PreTestMovElab("DDT", chiave, false), 1);
}

// The earlier set is the document's own, found by its id: after its type's
// pre-movement causal changed, or after the note moved to another series,
// writing again replaces it (two sets were left, the projection counting
// the note twice); removing finds it too. A posted note's movements and
// another kind's pre-movements with the same id stay.
TEST_F(PreMovimenti, WrittenAgainAfterItsCausalOrSeriesChangedTheDocumentCountsOnce)
{
    sql("INSERT INTO CAUMAG1 (CODICE, DESCRIZIONE, NOMEOPERAZIONE, MOVIMENTAQPRESENTE, MOVIMENTAQPRECARICATA, "
        "MOVIMENTAQPRESCARICATA) VALUES ('PR2', 'Precarico 2', 'Precarico', 0, 1, 0)");
    const qint64 id = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "2", "10"}});
    const QString chiave = QString::number(id);
    // A goods-in note with the same id holds pre-movements of its own.
    sql("INSERT INTO DDTCAR (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE) "
        "VALUES (?, 'A', 'DDTC', '2026-11-10', '7', 'F001')",
        {id});
    sql("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, PREZZOUNITARIO) "
        "VALUES (?, 1, 'SED-NOCE', 4, 5)",
        {id});
    ASSERT_TRUE(elab->CreaPreMovElab("DDTCAR", chiave));
    ASSERT_TRUE(elab->CreaPreMovElab("DDT", chiave));
    sql("UPDATE TIPIDOC SET CAUPREMAG='PR2' WHERE TIPODOCUMENTO='DDT'");
    sql("UPDATE RIGHEDDT SET QUANTITAINCIFRE=3 WHERE CODICEDOCUMENTO=?", {id});
    ASSERT_TRUE(elab->CreaPreMovElab("DDT", chiave));
    auto serie = [&] {
        return scalar("SELECT LIST(CAUSALE || ' ' || COALESCE(RIFLINEADOC,'-') || ' ' || CODICEARTICOLO || ' ' || "
                      "CAST(QUANTITA AS INTEGER), ', ') FROM (SELECT * FROM MOVMAG WHERE RIFIDDOC=? ORDER BY ID)",
                      {id})
            .toString();
    };
    EXPECT_EQ(serie(), "PRC A SED-NOCE 4, PR2 V TAV-NOCE 3");
    EXPECT_EQ(precaricata("TAV-NOCE"), "3");
    EXPECT_EQ(precaricata("SED-NOCE"), "4");
    EXPECT_EQ(elab->PreTestMovElab("DDT", chiave, false), 1);

    // The note moved to another series.
    sql("UPDATE DDT SET LINEA='W' WHERE ID=?", {id});
    ASSERT_TRUE(elab->CreaPreMovElab("DDT", chiave));
    EXPECT_EQ(serie(), "PRC A SED-NOCE 4, PR2 W TAV-NOCE 3");
    EXPECT_EQ(precaricata("TAV-NOCE"), "3");

    // The causal changed back: the removal finds the set all the same.
    sql("UPDATE TIPIDOC SET CAUPREMAG='PRC' WHERE TIPODOCUMENTO='DDT'");
    ASSERT_TRUE(elab->AzzeraPreMovElab("DDT", chiave));
    EXPECT_EQ(serie(), "PRC A SED-NOCE 4");
    EXPECT_EQ(precaricata("TAV-NOCE"), "0");
    EXPECT_EQ(riferimenti(doctest::kDDT, id), QStringList({"-"}));
    EXPECT_EQ(precaricata("SED-NOCE"), "4");
}

TEST_F(PreMovimenti, TheTestComparesWithinItsTolerances)
{
    const qint64 id = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "1.01", "10.001"}});
    ASSERT_TRUE(elab->CreaPreMovElab("DDT", QString::number(id)));
    ASSERT_EQ(elab->PreTestMovElab("DDT", QString::number(id), false), 1);
    struct Caso {
        const char *modifica;
        int atteso;
    };
    for (const Caso &c : {Caso{"UPDATE MOVMAG SET PREZZO=10.0005 WHERE RIFIDDOC=?", 1}, // 0.0005 off
                          Caso{"UPDATE MOVMAG SET PREZZO=10.002 WHERE RIFIDDOC=?", 0},
                          Caso{"UPDATE MOVMAG SET PREZZO=10, QUANTITA=1.015 WHERE RIFIDDOC=?", 1},
                          Caso{"UPDATE MOVMAG SET QUANTITA=1 WHERE RIFIDDOC=?", 0}, // 0.01 off
                          Caso{"UPDATE MOVMAG SET QUANTITA=1.01, RIFNUMDOC='13' WHERE RIFIDDOC=?", 0},
                          Caso{"UPDATE MOVMAG SET RIFNUMDOC='12' WHERE RIFIDDOC=?", 1},
                          Caso{"UPDATE DDT SET CODICECLIENTE='C002' WHERE ID=?", 0}}) {
        sql(c.modifica, {id});
        EXPECT_EQ(elab->PreTestMovElab("DDT", QString::number(id), false), c.atteso) << c.modifica;
    }
    // A second row in the document that has no movement.
    sql("UPDATE DDT SET CODICECLIENTE='C001' WHERE ID=?", {id});
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE) VALUES (?, 2, 'SED-NOCE', 1)", {id});
    EXPECT_EQ(elab->PreTestMovElab("DDT", QString::number(id), false), 0);
    // No pre-movement causal on the type.
    sql("UPDATE TIPIDOC SET CAUPREMAG=NULL");
    EXPECT_EQ(elab->PreTestMovElab("DDT", QString::number(id), false), -1);
    EXPECT_FALSE(elab->CreaPreMovElab("DDT", QString::number(id)));
}

TEST_F(PreMovimenti, ThePostedMovementsPassTheTest)
{
    const qint64 ddt = documento(doctest::kDDT, {Riga{"TAV-NOCE", {}, "2", "99.999", "10"},
                                                 Riga{{}, {}, "1", "10", {}, {}, {},
                                                      documents::TestataKit(documents::ModoEsplosione::Kit7, "SALOTTO", "", "1")}});
    const qint64 car = documento(doctest::kDDTCar, {Riga{"TAV-NOCE", {}, "2", "10", {}, {}, {}, {}, "<PERCONERI=4,5>"},
                                                    Riga{"SED-NOCE", {}, "1"}});
    sql("UPDATE DDTCAR SET NOTE='<PERCONERI=3>' WHERE ID=?", {car});
    sql("UPDATE RIGHEDDTCAR SET RIFMOVORD=77 WHERE CODICEDOCUMENTO=?", {car});
    ASSERT_TRUE(elab->ScaricaArticoliDDTC(QString::number(ddt)));
    ASSERT_TRUE(elab->ScaricaArticoliDDTF(QString::number(car)));
    EXPECT_EQ(elab->PreTestMovElab("DDT", QString::number(ddt), true), 1);
    EXPECT_EQ(elab->PreTestMovElab("DDTCAR", QString::number(car), true), 1);
    EXPECT_EQ(elab->PreTestMovElab("DDT", QString::number(ddt), false), 0);
    sql("UPDATE RIGHEDDTCAR SET NOTE=NULL WHERE CODICEDOCUMENTO=? AND NRIGA=1", {car});
    EXPECT_EQ(elab->PreTestMovElab("DDTCAR", QString::number(car), true), 0);

    // Removing pre-movements: none there, the rows keep their links; one
    // there, only the link to it is cleared.
    const QStringList rif = riferimenti(doctest::kDDT, ddt);
    ASSERT_TRUE(elab->AzzeraPreMovElab("DDT", QString::number(ddt)));
    EXPECT_EQ(riferimenti(doctest::kDDT, ddt), rif);
    // Row 1 is re-linked by hand from its posted movement to a pre-movement:
    // a state no road makes, which leaves the posted movement without a row.
    controllaInvarianti = false;
    const qint64 pre = mov({"2026-11-10", "PRC", "2", "10", "TAV-NOCE"});
    sql("UPDATE MOVMAG SET RIFIDDOC=?, RIFLINEADOC='V' WHERE ID=?", {ddt, pre});
    sql("UPDATE RIGHEDDT SET RIFMOVMAG=? WHERE CODICEDOCUMENTO=? AND NRIGA=1", {pre, ddt});
    ASSERT_TRUE(elab->AzzeraPreMovElab("DDT", QString::number(ddt)));
    EXPECT_EQ(riferimenti(doctest::kDDT, ddt), QStringList({"-", rif[1]}));
    EXPECT_EQ(movimenti(ddt).size(), 2);
}

TEST_F(PreMovimenti, AFailedWriteLeavesNothing)
{
    sql("CREATE EXCEPTION E_PROVA 'guasto di prova'");
    sql("CREATE TRIGGER T_PROVA FOR MOVMAG BEFORE INSERT AS BEGIN IF (NEW.CODICEARTICOLO='SED-NOCE') THEN EXCEPTION "
        "E_PROVA; END");
    const qint64 id = documento(doctest::kDDT, {Riga{"TAV-NOCE"}, Riga{"SED-NOCE"}});
    const QStringList prima = progmag("TAV-NOCE");
    // The archive's refusal is told as its sentence alone.
    script.expectMessage(ui::Kind::Error, "guasto di prova");
    EXPECT_FALSE(elab->CreaPreMovElab("DDT", QString::number(id)));
    EXPECT_TRUE(movimenti(id).isEmpty());
    EXPECT_EQ(riferimenti(doctest::kDDT, id), QStringList({"-", "-"}));
    EXPECT_EQ(progmag("TAV-NOCE"), prima);
}

// --- goods dates --------------------------------------------------------------------

TEST_F(PreMovimenti, MissingGoodsDatesAreFilledWhenTheCompanyWorksByThem)
{
    struct Caso {
        const Tipo &tipo;
        const char *colonna, *impostazione;
        bool (documents::TDataModuleBruvoElab::*controllo)(const QString &);
    };
    const Caso casi[] = {
        {doctest::kCorrisp, "DATAPARTENZAMERCE", "CriteriDataPartenza", &documents::TDataModuleBruvoElab::CheckDataPartenzaCorr},
        {doctest::kDDT, "DATAPARTENZAMERCE", "CriteriDataPartenza", &documents::TDataModuleBruvoElab::CheckDataPartenzaDDT},
        {doctest::kFattura, "DATAPARTENZAMERCE", "CriteriDataPartenza", &documents::TDataModuleBruvoElab::CheckDataPartenzaFT},
        {doctest::kDDTCar, "DATAARRIVOMERCE", "CriteriDataArrivo", &documents::TDataModuleBruvoElab::CheckDataArrivoDDTCar},
        {doctest::kFatturaCar, "DATAARRIVOMERCE", "CriteriDataArrivo", &documents::TDataModuleBruvoElab::CheckDataArrivoFTCar},
    };
    const QDate oggi = scalar("SELECT CURRENT_DATE FROM RDB$DATABASE").toDate();
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.tipo.testata);
        const qint64 vuota = documento(c.tipo, {});
        const qint64 piena = documento(c.tipo, {});
        sql(QStringLiteral("UPDATE %1 SET %2='2026-11-11' WHERE ID=?").arg(c.tipo.testata, c.colonna), {piena});
        auto data = [&](qint64 id) {
            return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(c.colonna, c.tipo.testata), {id}).toDate();
        };
        // The date joins the window's unit (the session's main
        // transaction): the window saves it.
        auto controlla = [&](const QString &id) {
            const bool ok = (elab.get()->*c.controllo)(id);
            sessione->IBTransaction1.commitRetaining();
            return ok;
        };
        impostazione(c.impostazione, "0");
        EXPECT_TRUE(controlla(QString::number(vuota)));
        EXPECT_FALSE(data(vuota).isValid());
        impostazione(c.impostazione, "1");
        EXPECT_TRUE(controlla(QString::number(vuota)));
        EXPECT_TRUE(controlla(QString::number(piena)));
        EXPECT_TRUE(controlla("987654"));
        EXPECT_EQ(data(vuota), oggi);
        EXPECT_EQ(data(piena), d("2026-11-11"));
    }
}

} // namespace
