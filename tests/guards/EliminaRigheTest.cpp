// Taking order-linked rows out of notes and invoices, deleting an invoice's
// rows that carry stock movements, renumbering a document's rows: each one
// transaction, with the progressives of the touched articles recalculated
// inside it.

#include "tests/guards/Fixture.h"
#include "tests/support/Riesce.h"

namespace {

using namespace guardie;

class EliminaRighe : public GuardieTest {
protected:
    // Order 900 (12 chairs, 6 fulfilled; one table, fulfilled), marked
    // fulfilled, and delivery note 500 holding its reference row, the two
    // carried rows and two rows of its own.
    void notaDaOrdine(const char *tabella = "RIGHEDDT", const char *chiave = "CODICEDOCUMENTO",
                      const char *quantita = "QUANTITAINCIFRE", bool cliente = true)
    {
        ordine(900, cliente, cliente ? "C001" : "F001",
               {{"SED-NOCE", "12", "10", "120", QString(), false, "6"}, {"TAV-NOCE", "1", "10", "10", QString(), false, "1"}});
        sql(QStringLiteral("UPDATE %1 SET FATTURATO=1 WHERE ID=900").arg(cliente ? "ORDC" : "ORDF"));
        auto riga = [&](int n, const QVariant &articolo, const QString &descrizione, const QVariant &qta,
                        const QVariant &mov) {
            sql(QStringLiteral("INSERT INTO %1 (%2, NRIGA, CODICEARTICOLO, DESCRIZIONE, %3, RIFMOVORD) VALUES (500, ?, ?, "
                               "?, ?, ?)")
                    .arg(tabella, chiave, quantita),
                {n, articolo, descrizione, qta, mov});
        };
        riga(1, QVariant(), "Rif.to a Ordine Numero 12 del 01/12/2026", QVariant(), QVariant());
        riga(2, "SED-NOCE", "Sedia", "6", movimento(900, 1));
        riga(3, QVariant(), "Nota libera", QVariant(), QVariant());
        riga(4, "TAV-NOCE", "Tavolo", "1", movimento(900, 2));
        riga(5, QVariant(), "Trasporto", QVariant(), QVariant());
    }
    QString stato()
    {
        return mov(movimento(900, 1)) + " / " + mov(movimento(900, 2)) + " / " +
               scalar("SELECT FATTURATO FROM ORDC WHERE ID=900").toString();
    }
};

TEST_F(EliminaRighe, QuantitiesGoBackAndTheRowsAreRenumberedInOneTransaction)
{
    impostazione("AbilitaRilevazioneTempi", "1");
    notaDaOrdine();
    sql("INSERT INTO BARCODEUNICILAV (IDLAVORAZIONE, ORDINE, CODICEARTICOLO, CONSEGNATO) VALUES (1, 900, 'SED-NOCE', 6)");
    sql("INSERT INTO BARCODEUNICILAV (IDLAVORAZIONE, ORDINE, CODICEARTICOLO, CONSEGNATO) VALUES (1, 900, 'SGAB-BAR', 6)");
    ASSERT_TRUE(bruvo->EliminaRigheDDT("500", "DDT", false));
    EXPECT_EQ(detto(), QString());
    EXPECT_EQ(stato(), "12 0 0 - / 1 0 0 - / 0");
    EXPECT_EQ(colonna("RIGHEDDT", "CODICEDOCUMENTO", 500, "DESCRIZIONE"), (QStringList{"1:Nota libera", "2:Trasporto"}));
    // Every work row of the matching launch, whatever its article.
    EXPECT_EQ(scalar("SELECT SUM(CONSEGNATO) FROM BARCODEUNICILAV").toDouble(), 0.0);
    // The ordered articles' progressives count the reopened quantities.
    EXPECT_EQ(ordiniCli("SED-NOCE"), "12");
    EXPECT_EQ(ordiniCli("TAV-NOCE"), "1");
}

// An order of warehouse 2 carried into a note of warehouse 1: what the
// rows give back is warehouse 2's, its open orders and the committed
// quantity at the order's goods location, whether locations are kept or not.
TEST_F(EliminaRighe, TheOrderMovementsWarehouseAndLocationAreRecalculated)
{
    for (const char *ubicazioni : {"1", "0"}) {
        SCOPED_TRACE(ubicazioni);
        for (const char *t : {"RIGHEDDT", "MOVORD", "RIGHEORDC", "ORDC", "PROGMAG", "UBICAZIONIGIACENZE", "APERTUREMAG"})
            sql(QStringLiteral("DELETE FROM %1 WHERE %2").arg(t, QString(t) == "APERTUREMAG" ? "MAGAZZINO=2" : "1=1"));
        impostazione("GestioneUbicazioni", ubicazioni);
        sql("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (2, 1, '2026-01-01')");
        notaDaOrdine();
        sql("UPDATE MOVORD SET MAGAZZINO=2, UBICAZIONEMERCE='C01' WHERE RIFIDDOC=900");
        // As the carry left them: 6 chairs and no table open at C01.
        sql("INSERT INTO UBICAZIONIGIACENZE (MAGAZZINO, CODICEUBICAZIONE, CODICEARTICOLO, ESTENSIONECODICE, "
            "QUANTITAPRESENTE, QUANTITAIMPEGNATA) VALUES (2, 'C01', 'SED-NOCE', '', 0, 6)");
        sql("INSERT INTO UBICAZIONIGIACENZE (MAGAZZINO, CODICEUBICAZIONE, CODICEARTICOLO, ESTENSIONECODICE, "
            "QUANTITAPRESENTE, QUANTITAIMPEGNATA) VALUES (2, 'C01', 'TAV-NOCE', '', 0, 0)");
        ASSERT_TRUE(bruvo->EliminaRigheDDT("500", "DDT", false)) << detto().toStdString();
        auto ordini = [&](int magazzino, const char *articolo) {
            const QVariant v = scalar("SELECT ORDINICLI FROM PROGMAG WHERE CODICE=? AND MAGAZZINO=?",
                                      {QString(articolo), magazzino});
            return v.isNull() ? QString("-") : db::toImporto(v).toCanonical();
        };
        EXPECT_EQ(ordini(2, "SED-NOCE"), "12");
        EXPECT_EQ(ordini(2, "TAV-NOCE"), "1");
        EXPECT_EQ(ordini(1, "SED-NOCE"), "-");
        const QVariant impegno =
            scalar("SELECT QUANTITAIMPEGNATA FROM UBICAZIONIGIACENZE WHERE MAGAZZINO=2 AND CODICEUBICAZIONE='C01' "
                   "AND CODICEARTICOLO='SED-NOCE'");
        if (QString(ubicazioni) == "1") {
            EXPECT_EQ(db::toImporto(impegno).toCanonical(), "12");
            EXPECT_EQ(db::toImporto(scalar("SELECT QUANTITAIMPEGNATA FROM UBICAZIONIGIACENZE WHERE MAGAZZINO=2 AND "
                                           "CODICEUBICAZIONE='C01' AND CODICEARTICOLO='TAV-NOCE'"))
                          .toCanonical(),
                      "1");
        } else {
            // Locations not kept: their rows are nobody's to bring up to date.
            EXPECT_EQ(db::toImporto(impegno).toCanonical(), "6");
            sql("DELETE FROM UBICAZIONIGIACENZE");
        }
    }
}

TEST_F(EliminaRighe, AFailureKeepsEverythingAndARetryGivesBackOnce)
{
    notaDaOrdine();
    const QString prima = stato();
    // Another user holds a row of the note: the delete fails after the
    // quantities were given back.
    db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
    altra.start();
    db::Query blocco(altro().Archivio(), &altra, "UPDATE RIGHEDDT SET DESCRIZIONE=DESCRIZIONE WHERE NRIGA=4");
    blocco.exec();
    script.expectMessage(ui::Kind::Error, "in uso da un altro utente: riprovare tra qualche istante.");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->EliminaRigheDDT("500", "DDT", false); }));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(stato(), prima);
    EXPECT_EQ(colonna("RIGHEDDT", "CODICEDOCUMENTO", 500, "NRIGA").size(), 5);
    EXPECT_EQ(ordiniCli("SED-NOCE"), "-");
    altra.rollback();
    script.reset();
    ASSERT_TRUE(bruvo->EliminaRigheDDT("500", "DDT", false));
    EXPECT_EQ(stato(), "12 0 0 - / 1 0 0 - / 0");
}

TEST_F(EliminaRighe, EveryKindOfDocument)
{
    struct Caso {
        const char *tabella, *chiave, *quantita;
        bool cliente, fattura;
        const char *tipo;
    };
    const Caso casi[] = {{"RIGHEDDTCAR", "CODICEDOCUMENTO", "QUANTITAINCIFRE", false, false, "DDTCAR"},
                         {"RIGHE", "CODICEFATTURA", "QUANTITA", true, true, "FATTURE"},
                         {"RIGHEFATTURECAR", "CODICEFATTURA", "QUANTITA", false, true, "FATTURECAR"}};
    for (const Caso &c : casi) {
        for (const char *t : {"RIGHEDDTCAR", "RIGHE", "RIGHEFATTURECAR", "MOVORD", "RIGHEORDC", "ORDC", "RIGHEORDF", "ORDF"})
            sql(QStringLiteral("DELETE FROM %1").arg(t));
        notaDaOrdine(c.tabella, c.chiave, c.quantita, c.cliente);
        ASSERT_TRUE(c.fattura ? bruvo->EliminaRigheOrdFT("500", c.tipo, false) : bruvo->EliminaRigheDDT("500", c.tipo, false))
            << c.tabella;
        EXPECT_EQ(mov(movimento(900, 1)) + " / " + mov(movimento(900, 2)), "12 0 0 - / 1 0 0 -") << c.tabella;
        EXPECT_EQ(scalar(QStringLiteral("SELECT FATTURATO FROM %1 WHERE ID=900").arg(c.cliente ? "ORDC" : "ORDF")).toInt(),
                  0)
            << c.tabella;
        EXPECT_EQ(colonna(c.tabella, c.chiave, 500, "DESCRIZIONE"), (QStringList{"1:Nota libera", "2:Trasporto"}))
            << c.tabella;
    }
}

TEST_F(EliminaRighe, ADocumentWithoutLinkedRowsLosesOnlyItsReferenceRows)
{
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (500, 2, 'Rif.to a Ordine Numero 3 del 01/10/2026')");
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (500, 4, 'Prima')");
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (500, 7, 'Seconda')");
    ASSERT_TRUE(bruvo->EliminaRigheDDT("500", "DDT", false));
    EXPECT_EQ(colonna("RIGHEDDT", "CODICEDOCUMENTO", 500, "DESCRIZIONE"), (QStringList{"1:Prima", "2:Seconda"}));
}

// The orders the note's rows point at are fulfilled by those rows: their
// commitments stay, and the refusal says what to take out first.
TEST_F(EliminaRighe, TheCommitmentsOnlyModeKeepsTheCommitmentsTheRowsFulfil)
{
    notaDaOrdine();
    const QString prima = stato();
    script.expectMessage(ui::Kind::Error, "Impossibile annullare impegno dell'ordine 900 perchè ci sono DDT di evasione.");
    EXPECT_FALSE(bruvo->EliminaRigheDDT("500", "DDT", true));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    script.reset();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVORD WHERE RIFIDDOC=900").toInt(), 2);
    EXPECT_EQ(stato(), prima);
    EXPECT_EQ(colonna("RIGHEDDT", "CODICEDOCUMENTO", 500, "NRIGA").size(), 5);
    // Nothing to undo: nothing called, true.
    sql("DELETE FROM RIGHEDDT");
    EXPECT_TRUE(bruvo->EliminaRigheDDT("500", "DDT", true));
    EXPECT_EQ(detto(), QString());
}

// Rows a stock movement or an invoice stands on go only once that is
// undone: otherwise the order reopens while the goods stay unloaded or
// billed, and are delivered and unloaded a second time.
TEST_F(EliminaRighe, APostedOrInvoicedDocumentKeepsItsOrderRows)
{
    sql("UPDATE OR INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE, CAUMAG, COLLEGATOACLIOFOR) "
        "VALUES ('V', 'FT', 'Fattura', 'VEN', 'C') MATCHING (LINEA, TIPODOCUMENTO)");
    struct Caso {
        const char *nome;
        bool fattura;
        const char *detto;
    };
    const Caso casi[] = {
        {"posted delivery note", false,
         "Impossibile eliminare le righe collegate agli ordini: il DDT ID 500 è scaricato in magazzino. Annullare "
         "prima lo scarico del documento."},
        {"invoiced delivery note", false,
         "Impossibile eliminare le righe collegate agli ordini: il DDT ID 500 è fatturato (fattura ID 502). "
         "Eliminare prima le righe del DDT dalla fattura."},
        {"posted sales invoice", true,
         "Impossibile eliminare le righe collegate agli ordini: la fattura ID 500 è scaricata in magazzino. "
         "Annullare prima lo scarico del documento."},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        for (const char *t : {"RIGHEDDT", "RIGHE", "MOVORD", "RIGHEORDC", "ORDC", "MOVMAG", "PROGMAG"})
            sql(QStringLiteral("DELETE FROM %1").arg(t));
        sql("DELETE FROM FATTURE WHERE ID=502");
        sql("UPDATE DDT SET FATTURATO=0, IDFATTURA=NULL WHERE ID=500");
        if (c.fattura)
            notaDaOrdine("RIGHE", "CODICEFATTURA", "QUANTITA");
        else
            notaDaOrdine();
        const bool fatturata = QString(c.nome).startsWith("invoiced");
        if (fatturata) {
            // Invoice 502 bills the note's chairs.
            sql("INSERT INTO FATTURE (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
                "VALUES (502, 'V', 'FT', '2026-12-15', '0052', 'C001')");
            sql("UPDATE DDT SET FATTURATO=1, IDFATTURA=502 WHERE ID=500");
            rigaFattura("RIGHE", 502, 1, "SED-NOCE", 500);
        } else {
            ASSERT_TRUE(c.fattura ? bruvo->ScaricaArticoliFATTC("500") : bruvo->ScaricaArticoliDDTC("500"))
                << detto().toStdString();
        }
        script.reset();
        const QString prima = stato();
        const QString movimenti = scalar("SELECT COUNT(*) FROM MOVMAG").toString();
        script.expectMessage(ui::Kind::Error, QString::fromUtf8(c.detto));
        EXPECT_FALSE(qt::riesce([&] {
            return c.fattura ? bruvo->EliminaRigheOrdFT("500", "FATTURE", false) : bruvo->EliminaRigheDDT("500", "DDT", false);
        }));
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        script.reset();
        EXPECT_EQ(stato(), prima);
        EXPECT_EQ(colonna(c.fattura ? "RIGHE" : "RIGHEDDT", c.fattura ? "CODICEFATTURA" : "CODICEDOCUMENTO", 500, "NRIGA")
                      .size(),
                  5);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG").toString(), movimenti);
        // Once what stood on them is undone, the rows go.
        if (fatturata) {
            sql("DELETE FROM RIGHE WHERE CODICEFATTURA=502");
            sql("UPDATE DDT SET FATTURATO=0 WHERE ID=500");
        } else {
            ASSERT_TRUE(c.fattura ? bruvo->AnnullaScaricaArticoliFATTC("500") : bruvo->AnnullaScaricaArticoliDDTC("500"))
                << detto().toStdString();
        }
        ASSERT_TRUE(c.fattura ? bruvo->EliminaRigheOrdFT("500", "FATTURE", false) : bruvo->EliminaRigheDDT("500", "DDT", false))
            << detto().toStdString();
        EXPECT_EQ(stato(), "12 0 0 - / 1 0 0 - / 0");
    }
}

TEST_F(EliminaRighe, RowsTwoFiveNineBecomeOneTwoThree)
{
    struct Caso {
        const char *tabella, *chiave;
    };
    for (const Caso &c : {Caso{"RIGHEDDT", "CODICEDOCUMENTO"}, Caso{"RIGHE", "CODICEFATTURA"},
                          Caso{"RIGHEDDTCAR", "CODICEDOCUMENTO"}, Caso{"RIGHEFATTURECAR", "CODICEFATTURA"}}) {
        for (int n : {9, 2, 5})
            sql(QStringLiteral("INSERT INTO %1 (%2, NRIGA, DESCRIZIONE) VALUES (500, ?, ?)").arg(c.tabella, c.chiave),
                {n, "Riga " + QString::number(n)});
        ASSERT_TRUE(bruvo->SistemaNumerazioneRighe("500", c.tabella)) << c.tabella;
        EXPECT_EQ(colonna(c.tabella, c.chiave, 500, "DESCRIZIONE"), (QStringList{"1:Riga 2", "2:Riga 5", "3:Riga 9"}))
            << c.tabella;
    }
    EXPECT_TRUE(bruvo->SistemaNumerazioneRighe("501", "RIGHEDDT"));
    script.expectMessage(ui::Kind::Error, "Tabella righe non valida");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->SistemaNumerazioneRighe("500", "RIGHEDDT WHERE 1=1 --"); }));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// An order's rows have their own writer: the renumbering of a document's
// rows refuses them, with nothing written.
TEST_F(EliminaRighe, AnOrdersRowsAreNotRenumbered)
{
    sql("INSERT INTO ORDC (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
        "VALUES (700, 'V', 'OC', '2026-12-01', '70', 'C001')");
    for (int n : {2, 5})
        sql("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (700, ?, 'Riga')", {n});
    script.expectMessage(ui::Kind::Error, "Tabella righe non valida");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->SistemaNumerazioneRighe("700", "RIGHEORDC"); }));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(colonna("RIGHEORDC", "CODICEDOCUMENTO", 700, "NRIGA"), (QStringList{"2:2", "5:5"}));
}

class EliminaRigheFattura : public GuardieTest {
protected:
    // Delivery note 601, without a series, of two chairs, posted by the
    // program: `movimento` is its stock movement.
    void notaSenzaSerie(qint64 &movimento)
    {
        sql("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
            "VALUES (601, NULL, 'DDT', '2026-12-11', '61', 'C001')");
        sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE) "
            "VALUES (601, 1, 'SED-NOCE', 'Sedia', 2)");
        ASSERT_TRUE(bruvo->ScaricaArticoliDDTC("601")) << detto().toStdString();
        movimento = scalar("SELECT ID FROM MOVMAG WHERE RIFIDDOC=601").toLongLong();
    }
    // Invoice 500 made from delivery note 600 (three chairs), with a table
    // posted by the invoice's own unload and two text rows.
    void SetUp() override
    {
        GuardieTest::SetUp();
        sql("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, FATTURATO, IDFATTURA) "
            "VALUES (600, 'V', 'DDT', '2026-12-10', '60', 'C001', 1, 500)");
        sql("UPDATE FATTURE SET SCARICATO=1 WHERE ID=500");
        sedie = movMag(600, "V", "VEN", "SED-NOCE", 1, "3");
        // The note's own row, which its posting linked to its movement.
        sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, RIFMOVMAG) "
            "VALUES (600, 1, 'SED-NOCE', 'Sedia', 3, ?)",
            {sedie});
        tavolo = movMag(500, "V", "VEN", "TAV-NOCE", 3);
        rigaFattura("RIGHE", 500, 1, QString(), QVariant(), QVariant(), QVariant());
        rigaFattura("RIGHE", 500, 2, "SED-NOCE", 600, sedie, 1);
        rigaFattura("RIGHE", 500, 3, "TAV-NOCE", QVariant(), tavolo, 0);
        rigaFattura("RIGHE", 500, 5, QString(), QVariant(), QVariant(), QVariant());
        QString errore;
        ASSERT_TRUE(mag->RicalcoloProgMag("1", "2", "", "14/12/2026", "SED-NOCE", "", errore)) << errore.toStdString();
    }
    QString presente(const QString &articolo)
    {
        const QVariant v = scalar("SELECT QUANTITAPRESENTE FROM PROGMAG WHERE CODICE=? AND MAGAZZINO=1", {articolo});
        return v.isNull() ? QString("-") : db::toImporto(v).toCanonical();
    }
    qint64 sedie = 0, tavolo = 0;
};

TEST_F(EliminaRigheFattura, TheMovementsGoWithTheirProgressivesRecalculated)
{
    EXPECT_EQ(presente("SED-NOCE"), "-3");
    ASSERT_TRUE(bruvo->EliminaRigheFattura("500", "FATTURE", 1));
    EXPECT_EQ(detto(), QString());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG").toInt(), 0);
    EXPECT_EQ(presente("SED-NOCE"), "0");
    EXPECT_EQ(presente("TAV-NOCE"), "0");
    EXPECT_EQ(scalar("SELECT FATTURATO FROM DDT WHERE ID=600").toInt(), 0);
    EXPECT_EQ(scalar("SELECT SCARICATO FROM FATTURE WHERE ID=500").toInt(), 0);
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "DESCRIZIONE"), (QStringList{"1:Riga 1", "2:Riga 5"}));
}

// A posted row's location goes back with its movement, as the posting's
// undo brings it back: the article's recalculation of every location could
// not, for it visits only locations that still have movements.
TEST_F(EliminaRigheFattura, TheDeletedMovementsLocationIsRecalculated)
{
    impostazione("GestioneUbicazioni", "1");
    sql("UPDATE MOVMAG SET UBICAZIONE='B07', QUANTITA=2.5 WHERE ID=?", {tavolo});
    {
        db::Transaction t(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
        t.start();
        ASSERT_TRUE(mag->CalcoloUbicazioneGiacenzeV2("1", "B07", "TAV-NOCE", "", t)) << detto().toStdString();
        t.commit();
    }
    EXPECT_EQ(db::toImporto(scalar("SELECT QUANTITAPRESENTE FROM UBICAZIONIGIACENZE WHERE CODICEUBICAZIONE='B07'"))
                  .toCanonical(),
              "-2.5");
    ASSERT_TRUE(bruvo->EliminaRigheFattura("500", "FATTURE", 1)) << detto().toStdString();
    EXPECT_EQ(db::toImporto(scalar("SELECT QUANTITAPRESENTE FROM UBICAZIONIGIACENZE WHERE CODICEUBICAZIONE='B07'"))
                  .toCanonical(),
              "0");
    EXPECT_EQ(presente("TAV-NOCE"), "0");
}

// The location's row held by another user: said in Italian, nothing
// deleted; once let go, the same call goes through.
TEST_F(EliminaRigheFattura, ALocationAnotherUserHoldsKeepsEverything)
{
    impostazione("GestioneUbicazioni", "1");
    sql("UPDATE MOVMAG SET UBICAZIONE='B07' WHERE ID=?", {tavolo});
    sql("INSERT INTO UBICAZIONIGIACENZE (MAGAZZINO, CODICEUBICAZIONE, CODICEARTICOLO, ESTENSIONECODICE, "
        "QUANTITAPRESENTE, QUANTITAIMPEGNATA) VALUES (1, 'B07', 'TAV-NOCE', '', -3, 0)");
    db::Transaction tiene(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
    tiene.start();
    altro().Archivio().execute(
        db::Sql::Composta(QStringLiteral("UPDATE UBICAZIONIGIACENZE SET QUANTITAPRESENTE=QUANTITAPRESENTE "
                                         "WHERE CODICEUBICAZIONE='B07'")),
        &tiene);
    EXPECT_FALSE(bruvo->EliminaRigheFattura("500", "FATTURE", 1));
    const QString d = detto();
    EXPECT_TRUE(d.contains("in uso da un altro utente")) << d.toStdString();
    EXPECT_FALSE(d.contains("Errore interno") || d.contains("deadlock") || d.contains("conflict")) << d.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG WHERE ID=?", {tavolo}).toInt(), 1);
    tiene.rollback();
    ASSERT_TRUE(bruvo->EliminaRigheFattura("500", "FATTURE", 1)) << detto().toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG WHERE ID=?", {tavolo}).toInt(), 0);
    EXPECT_EQ(db::toImporto(scalar("SELECT QUANTITAPRESENTE FROM UBICAZIONIGIACENZE WHERE CODICEUBICAZIONE='B07'"))
                  .toCanonical(),
              "0");
}

// Without the movement flag the notes' movements stay with the notes, whose
// own rows still point at them, and the notes are no longer invoiced. The
// invoice's own unload cannot be kept so: its movements would stay with no
// row while the invoice reads not unloaded, and posting it again would
// unload the goods twice. It is refused, nothing changed, and named.
TEST_F(EliminaRigheFattura, WithoutTheMovementFlagTheMovementsStay)
{
    script.expectMessage(ui::Kind::Error,
                         "Impossibile eliminare le righe lasciando i loro movimenti di magazzino: la fattura ID 500 "
                         "è scaricata in magazzino e i movimenti resterebbero senza la loro riga. Annullare prima lo "
                         "scarico della fattura, o eliminare le righe insieme ai movimenti.");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->EliminaRigheFattura("500", "FATTURE", 0); }));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    script.reset();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG").toInt(), 2);
    EXPECT_EQ(scalar("SELECT SCARICATO FROM FATTURE WHERE ID=500").toInt(), 1);
    EXPECT_EQ(scalar("SELECT FATTURATO FROM DDT WHERE ID=600").toInt(), 1);
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "NRIGA").size(), 4);

    // The own unload undone by hand as its undo would: only the note's row
    // carries a movement, and that one stays.
    sql("DELETE FROM RIGHE WHERE CODICEFATTURA=500 AND NRIGA=3");
    sql("DELETE FROM MOVMAG WHERE ID=?", {tavolo});
    sql("UPDATE FATTURE SET SCARICATO=0 WHERE ID=500");
    QString errore;
    ASSERT_TRUE(mag->RicalcoloProgMag("1", "2", "", "14/12/2026", "TAV-NOCE", "", errore)) << errore.toStdString();
    ASSERT_TRUE(bruvo->EliminaRigheFattura("500", "FATTURE", 0)) << detto().toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG WHERE ID=?", {sedie}).toInt(), 1);
    EXPECT_EQ(presente("SED-NOCE"), "-3");
    EXPECT_EQ(scalar("SELECT FATTURATO FROM DDT WHERE ID=600").toInt(), 0);
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "DESCRIZIONE"), (QStringList{"1:Riga 1", "2:Riga 5"}));
}

// A credit note made from a goods-in note holds that note's id in RIFDDT,
// numbered apart from the delivery notes: goods-in note 600 beside delivery
// note 600, both made into document 500. Each is invoiced no longer once
// its rows leave, found by its own kind.
TEST_F(EliminaRigheFattura, AGoodsInNoteWithADeliveryNotesIdIsNoLongerInvoiced)
{
    sql("INSERT INTO DDTCAR (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE, FATTURATO, "
        "IDFATTURA) VALUES (600, 'A', 'DDTC', '2026-12-09', '9', 'F001', 1, 500)");
    const qint64 carico = movMag(600, "A", "CAR", "TAV-NOCE", 1, "2");
    sql("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, RIFMOVMAG) "
        "VALUES (600, 1, 'TAV-NOCE', 'Tavolo', 2, ?)",
        {carico});
    rigaFattura("RIGHE", 500, 6, "TAV-NOCE", 600, carico, 1);
    ASSERT_TRUE(bruvo->EliminaRigheFattura("500", "FATTURE", 1)) << detto().toStdString();
    EXPECT_EQ(scalar("SELECT FATTURATO FROM DDTCAR WHERE ID=600").toInt(), 0);
    EXPECT_EQ(scalar("SELECT FATTURATO FROM DDT WHERE ID=600").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG").toInt(), 0);
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "DESCRIZIONE"), (QStringList{"1:Riga 1", "2:Riga 5"}));
}

// A note without a series, posted by the program, is invoiced too: once its
// rows leave the invoice it is no longer invoiced, as a note of a series.
TEST_F(EliminaRigheFattura, ANoteWithoutASeriesIsNoLongerInvoiced)
{
    qint64 movimento = 0;
    ASSERT_NO_FATAL_FAILURE(notaSenzaSerie(movimento));
    ASSERT_NE(movimento, 0);
    EXPECT_EQ(scalar("SELECT COALESCE(RIFLINEADOC, '-') FROM MOVMAG WHERE ID=?", {movimento}).toString(), "");
    sql("UPDATE DDT SET FATTURATO=1, IDFATTURA=500 WHERE ID=601");
    rigaFattura("RIGHE", 500, 6, "SED-NOCE", 601, movimento, 1);
    ASSERT_TRUE(bruvo->EliminaRigheFattura("500", "FATTURE", 1)) << detto().toStdString();
    EXPECT_EQ(scalar("SELECT FATTURATO FROM DDT WHERE ID=601").toInt(), 0);
    EXPECT_EQ(scalar("SELECT FATTURATO FROM DDT WHERE ID=600").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG").toInt(), 0);
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "DESCRIZIONE"), (QStringList{"1:Riga 1", "2:Riga 5"}));
}

// The same note's movement written under no series at all (as another
// program may write it): it goes with the rows too, not left in the stock
// while the row that carried it is deleted.
TEST_F(EliminaRigheFattura, AMovementWithoutASeriesGoesWithItsRow)
{
    qint64 movimento = 0;
    ASSERT_NO_FATAL_FAILURE(notaSenzaSerie(movimento));
    sql("UPDATE MOVMAG SET RIFLINEADOC=NULL WHERE ID=?", {movimento});
    sql("UPDATE DDT SET FATTURATO=1, IDFATTURA=500 WHERE ID=601");
    rigaFattura("RIGHE", 500, 6, "SED-NOCE", 601, movimento, 1);
    ASSERT_TRUE(bruvo->EliminaRigheFattura("500", "FATTURE", 1)) << detto().toStdString();
    EXPECT_EQ(scalar("SELECT FATTURATO FROM DDT WHERE ID=601").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG").toInt(), 0);
}

// A second note of the same series made into the invoice, never posted: its
// rows carry no movement and stay on the invoice, so it stays invoiced;
// only the note whose movements' rows leave is invoiced no longer.
TEST_F(EliminaRigheFattura, ANoteWhoseRowsStayOnTheInvoiceStaysInvoiced)
{
    // The fixture carries the note's rows into the invoice by hand, more than once per note row.
    controllaInvarianti = false;
    sql("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, FATTURATO, IDFATTURA) "
        "VALUES (602, 'V', 'DDT', '2026-12-11', '62', 'C001', 1, 500)");
    rigaFattura("RIGHE", 500, 6, "TAV-NOCE", 602, QVariant(), 1);
    ASSERT_TRUE(bruvo->EliminaRigheFattura("500", "FATTURE", 1)) << detto().toStdString();
    EXPECT_EQ(scalar("SELECT FATTURATO FROM DDT WHERE ID=600").toInt(), 0);
    EXPECT_EQ(scalar("SELECT FATTURATO FROM DDT WHERE ID=602").toInt(), 1);
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "DESCRIZIONE"),
              (QStringList{"1:Riga 1", "2:Riga 5", "3:Riga 6"}));
}

TEST_F(EliminaRigheFattura, AFailedRecalculationKeepsTheMovementsAndTheRows)
{
    // The fixture carries the note's rows into the invoice by hand, more than once per note row.
    controllaInvarianti = false;
    // Another user holds the chairs' progressive row.
    db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
    altra.start();
    db::Query blocco(altro().Archivio(), &altra, "UPDATE PROGMAG SET ID=ID WHERE CODICE='SED-NOCE'");
    blocco.exec();
    script.expectMessage(ui::Kind::Error, "in uso da un altro utente: riprovare tra qualche istante.");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->EliminaRigheFattura("500", "FATTURE", 1); }));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG").toInt(), 2);
    EXPECT_EQ(scalar("SELECT FATTURATO FROM DDT WHERE ID=600").toInt(), 1);
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "NRIGA").size(), 4);
}

} // namespace
