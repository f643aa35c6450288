// The commitment and unload guards, the movement references written onto
// the rows of an invoice made from a note, and the regeneration of lost
// order-reference rows.

#include "tests/guards/Fixture.h"
#include "tests/support/Riesce.h"

namespace {

using namespace guardie;

class Guardie : public GuardieTest {
protected:
    const platform::Interlocutore io = ui::interlocutore();
};

TEST_F(Guardie, VerificaScaricatoAnswersEveryCaseOfTheMatrix)
{
    // The fixture marks notes billed by rows and invoices of its own making, not as invoicing writes them.
    controllaInvarianti = false;
    struct Caso {
        const char *nome;
        bool causale, numero, movimenti, fatturato;
        int fattura; // 0 none, 1 found and not unloaded, 2 found and unloaded
        bool consenti;
        int atteso;
        const char *detto; // a part of what is said, "" for nothing
    };
    const Caso casi[] = {
        {"no causal, nothing else", false, true, false, false, 0, false, 2, "non è settata la causale di magazzino"},
        {"no causal, invoiced, invoice usable", false, true, false, true, 1, false, 3, "non è settata la causale"},
        {"not posted, not invoiced", true, true, false, false, 0, false, 0, ""},
        {"no number", true, false, false, false, 0, false, 2, "non sono settati data e/o numero documento"},
        {"posted, not invoiced", true, true, true, false, 0, false, 1, ""},
        {"posted, invoiced, invoice not unloaded", true, true, true, true, 1, false, 4, ""},
        {"posted, invoiced, invoice unloaded", true, true, true, true, 2, false, 2,
         "Impossibile effettuare operazioni nel DDT ID 500 perchè la fattura emessa (ID 500) risulta già scaricata."},
        {"posted, invoiced, invoice unloaded, user allowed", true, true, true, true, 2, true, 4, ""},
        {"posted, invoiced, invoice missing", true, true, true, true, 0, false, 2,
         "perchè risulta fatturato ma la relativa fattura non è stata trovata"},
        {"not posted, invoiced, invoice missing", true, true, false, true, 0, false, 0, "non è stata trovata"},
        {"not posted, invoiced, invoice unloaded", true, true, false, true, 2, false, 0, "risulta già scaricata"},
        {"not posted, invoiced, invoice unloaded, user allowed", true, true, false, true, 2, true, 3, ""},
    };
    for (const Caso &c : casi) {
        sql("DELETE FROM MOVMAG");
        sql("DELETE FROM RIGHE");
        sql("UPDATE TIPIDOC SET CAUMAG=? WHERE LINEA='V' AND TIPODOCUMENTO='DDT'", {c.causale ? "VEN" : ""});
        sql("UPDATE DDT SET NDOCUMENTO=?, FATTURATO=? WHERE ID=500", {c.numero ? "50" : "", c.fatturato ? 1 : 0});
        sql("UPDATE FATTURE SET SCARICATO=? WHERE ID=500", {c.fattura == 2 ? 1 : 0});
        if (c.movimenti)
            movMag(500, "V", "VEN", "SED-NOCE", 1);
        if (c.fattura)
            rigaFattura("RIGHE", 500, 1, "SED-NOCE", 500);
        sessione->SettaValoreTabX("ConsentiManAvanzDDTFatt", c.consenti ? "1" : "0", true);
        sessione->IBTransaction1.commit();
        script.reset();
        EXPECT_EQ(bruvo->VerificaScaricato("500", "DDT", io), c.atteso) << c.nome;
        const QString t = detto();
        if (*c.detto)
            EXPECT_TRUE(t.contains(QString::fromUtf8(c.detto))) << c.nome << ": " << t.toStdString();
        else
            EXPECT_TRUE(t.isEmpty()) << c.nome << ": " << t.toStdString();
    }
}

TEST_F(Guardie, VerificaScaricatoOfAGoodsInNoteReadsThePurchaseInvoice)
{
    // The fixture marks notes billed by rows and invoices of its own making, not as invoicing writes them.
    controllaInvarianti = false;
    sql("UPDATE DDTCAR SET FATTURATO=1 WHERE ID=500");
    sql("UPDATE FATTURECAR SET SCARICATO=1 WHERE ID=500");
    movMag(500, "A", "CAR", "SED-NOCE", 1);
    rigaFattura("RIGHEFATTURECAR", 500, 1, "SED-NOCE", 500);
    EXPECT_EQ(bruvo->VerificaScaricato("500", "DDTCAR", io), 2);
    EXPECT_TRUE(detto().contains("nel DDT car. ID 500 perchè la fattura emessa (ID 500) risulta già scaricata."));
    sql("UPDATE FATTURECAR SET SCARICATO=0 WHERE ID=500");
    EXPECT_EQ(bruvo->VerificaScaricato("500", "DDTCAR", io), 4);
    // An invoice is never invoiced: the purchase invoice of the same id and
    // series counts as posted by those movements, not invoiced.
    EXPECT_EQ(bruvo->VerificaScaricato("500", "FATTURECAR", io), 1);
    EXPECT_EQ(detto(), QString());
}

TEST_F(Guardie, VerificaImpegnatoTellsWhetherACommitmentMayBeUndone)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10"}, {"TAV-NOCE", "1"}});
    ordine(901, false, "F001", {{"SED-NOCE", "5"}});
    ordine(902, true, "C001", {{"SED-NOCE", "1"}}, QString(), "13");
    sql("DELETE FROM MOVORD WHERE RIFIDDOC=902");
    // Committed and untouched since.
    EXPECT_EQ(bruvo->VerificaImpegnato("900", "C", io), 1);
    // Not committed.
    EXPECT_EQ(bruvo->VerificaImpegnato("902", "C", io), 0);
    EXPECT_EQ(detto(), QString());
    // Partly carried into a delivery note.
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, RIFMOVORD) VALUES (500, 1, 'SED-NOCE', ?)",
        {movimento(900, 1)});
    EXPECT_EQ(bruvo->VerificaImpegnato("900", "C", io), 2);
    EXPECT_TRUE(detto().contains("Impossibile annullare impegno dell'ordine 900 perchè ci sono DDT di evasione."));
    // A supplier order a posted purchase invoice's movement refers to.
    const qint64 m = movMag(500, "A", "CAR", "SED-NOCE", 1);
    sql("UPDATE MOVMAG SET RIFMOVORD=? WHERE ID=?", {movimento(901, 1), m});
    sql("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, RIFMOVMAG) "
        "VALUES (500, 1, 'SED-NOCE', 1, ?)",
        {m});
    EXPECT_EQ(bruvo->VerificaImpegnato("901", "F", io), 2);
    EXPECT_TRUE(detto().contains("perchè ci sono movimenti di evasione."));
    // Data missing; causal missing.
    EXPECT_EQ(bruvo->VerificaImpegnato("999", "C", io), -1);
    EXPECT_TRUE(detto().contains("Attenzione: data e/o numero doc. non impostati"));
    sql("UPDATE TIPIDOC SET CAUMAG=NULL WHERE TIPODOCUMENTO='OC'");
    EXPECT_EQ(bruvo->VerificaImpegnato("900", "C", io), -1);
    EXPECT_TRUE(detto().contains("Attenzione: causale non impostata (nel tipo doc.OC del doc n. 12)"));
    // A side other than C or F names no table.
    EXPECT_THROW(bruvo->VerificaImpegnato("900", "X", io), std::invalid_argument);
}

// Delivery notes and goods-in notes are numbered apart: delivery note 9931
// billed by invoice 9940 and goods-in note 9931 made into credit note 9941
// both stand in the sales rows' RIFDDT. Each is read with its kind.
TEST_F(Guardie, ANoteAndAGoodsInNoteOfOneIdAreToldApart)
{
    sql("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
        "VALUES (9931, 'V', 'DDT', '2026-12-10', '931', 'C001')");
    sql("INSERT INTO DDTCAR (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE) "
        "VALUES (9931, 'A', 'DDTF', '2026-12-10', 'R-931', 'F001')");
    for (int f : {9940, 9941})
        sql("INSERT INTO FATTURE (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
            "VALUES (?, 'V', 'FT', '2026-12-12', ?, 'C001')",
            {f, QString::number(f)});
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE) VALUES (9931, 1, 'SED-NOCE', 4)");
    sql("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE) VALUES (9931, 1, 'SED-NOCE', 2)");
    const qint64 reso = movMag(9931, "A", "CAR", "SED-NOCE", 1, "2");
    const qint64 consegna = movMag(9931, "V", "VEN", "SED-NOCE", 1, "4");
    sql("UPDATE RIGHEDDTCAR SET RIFMOVMAG=? WHERE CODICEDOCUMENTO=9931", {reso});
    sql("UPDATE RIGHEDDT SET RIFMOVMAG=? WHERE CODICEDOCUMENTO=9931", {consegna});
    // The credit note took the goods-in row over with its movement; the
    // invoice took the delivery note's row over, its movement not yet linked.
    rigaFattura("RIGHE", 9941, 1, "SED-NOCE", 9931, reso);
    rigaFattura("RIGHE", 9940, 1, "SED-NOCE", 9931);
    sql("UPDATE DDTCAR SET FATTURATO=1, IDFATTURA=9941 WHERE ID=9931");
    sql("UPDATE DDT SET FATTURATO=1, IDFATTURA=9940 WHERE ID=9931");
    sql("UPDATE FATTURE SET SCARICATO=1 WHERE ID=9941");
    sessione->SettaValoreTabX("ConsentiManAvanzDDTFatt", "0", true);
    sessione->IBTransaction1.commit();

    ASSERT_TRUE(bruvo->PopolaRifMovMagFattura("DDT", "9931", io)) << detto().toStdString();
    auto rif = [&](int fattura) { return scalar("SELECT RIFMOVMAG FROM RIGHE WHERE CODICEFATTURA=?", {fattura}).toLongLong(); };
    EXPECT_EQ(rif(9940), consegna);
    EXPECT_EQ(rif(9941), reso);
    ASSERT_TRUE(bruvo->AzzeraRifMovMagFattura("DDT", "9931", io));
    EXPECT_EQ(rif(9940), 0);
    EXPECT_EQ(rif(9941), reso);
    ASSERT_TRUE(bruvo->PopolaRifMovMagFattura("DDT", "9931", io));

    // The delivery note's invoice is 9940, not yet unloaded; the goods-in
    // note's is the credit note 9941, already unloaded.
    EXPECT_EQ(bruvo->VerificaScaricato("9931", "DDT", io), 4);
    EXPECT_EQ(detto(), QString());
    EXPECT_EQ(bruvo->VerificaScaricato("9931", "DDTCAR", io), 2);
    EXPECT_EQ(detto(), "warning: Impossibile effettuare operazioni nel DDT car. ID 9931 perchè la fattura emessa (ID 9941) "
                       "risulta già scaricata.");
}

// The undo of a commitment that documents fulfil would leave their rows
// pointing at movements that are gone, and the order open to a second
// commitment: it is refused, naming why and what to take out first.
TEST_F(Guardie, TheUndoOfAFulfilledCommitmentKeepsItsMovements)
{
    ordine(951, true, "C001", {{"SED-NOCE", "4", "10", "40", QString(), false, "4"}});
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE, RIFMOVORD) "
        "VALUES (500, 1, 'SED-NOCE', 4, ?)",
        {movimento(951, 1)});
    ordine(952, false, "F001", {{"SED-NOCE", "5"}});
    sql("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, QUANTITAINCIFRE) VALUES (500, 1, 'SED-NOCE', 5)");
    const qint64 m = movMag(500, "A", "CAR", "SED-NOCE", 1, "5");
    sql("UPDATE MOVMAG SET RIFMOVORD=? WHERE ID=?", {movimento(952, 1), m});
    sql("UPDATE RIGHEDDTCAR SET RIFMOVMAG=? WHERE CODICEDOCUMENTO=500", {m});
    struct Caso {
        const char *ordine;
        bool cliente;
        const char *detto;
    };
    for (const Caso &c : {Caso{"951", true, "Impossibile annullare impegno dell'ordine 951 perchè ci sono DDT di evasione."},
                          Caso{"952", false, "Impossibile annullare impegno dell'ordine 952 perchè ci sono movimenti di "
                                             "evasione."}}) {
        SCOPED_TRACE(c.ordine);
        script.reset();
        const QString prima = scalar("SELECT LIST(ID) FROM (SELECT ID FROM MOVORD ORDER BY ID)").toString();
        script.expectMessage(ui::Kind::Error,
                             QString::fromUtf8(c.detto) +
                                 "\rEliminare prima dai documenti di evasione le righe collegate all'ordine.");
        EXPECT_FALSE(c.cliente ? bruvo->AnnullaImpegnoArticoliOrdC(c.ordine) : bruvo->AnnullaImpegnoArticoliOrdF(c.ordine));
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(scalar("SELECT LIST(ID) FROM (SELECT ID FROM MOVORD ORDER BY ID)").toString(), prima);
    }
    // Still committed: a second commitment is refused as one already done.
    script.reset();
    EXPECT_FALSE(bruvo->ImpegnoArticoliOrdC("951"));
    EXPECT_TRUE(detto().contains("è già stato eseguito"));
}

// The guards tell what is committed when they are asked, whatever the
// session read before: the note this window posted since, the invoice
// another user posted since, the order another user carried into a note.
TEST_F(Guardie, TheGuardsReadWhatIsCommittedNow)
{
    // The fixture marks notes billed by rows and invoices of its own making, not as invoicing writes them.
    controllaInvarianti = false;
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE) "
        "VALUES (500, 1, 'SED-NOCE', 'Sedia', 2)");
    EXPECT_EQ(bruvo->VerificaScaricato("500", "DDT", io), 0);
    ASSERT_TRUE(bruvo->ScaricaArticoliDDTC("500")) << detto().toStdString();
    EXPECT_EQ(bruvo->VerificaScaricato("500", "DDT", io), 1);

    ASSERT_TRUE(sqlAltro("UPDATE DDT SET FATTURATO=1 WHERE ID=500"));
    ASSERT_TRUE(sqlAltro("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODICEARTICOLO, QUANTITA, RIFDDT, DADDT) "
                         "VALUES (500, 1, 'SED-NOCE', 2, 500, 1)"));
    EXPECT_EQ(bruvo->VerificaScaricato("500", "DDT", io), 4);
    ASSERT_TRUE(sqlAltro("UPDATE FATTURE SET SCARICATO=1 WHERE ID=500"));
    EXPECT_EQ(bruvo->VerificaScaricato("500", "DDT", io), 2);
    EXPECT_TRUE(detto().contains("perchè la fattura emessa (ID 500) risulta già scaricata."));

    ordine(900, true, "C001", {{"SED-NOCE", "10"}});
    EXPECT_EQ(bruvo->VerificaImpegnato("900", "C", io), 1);
    ASSERT_TRUE(sqlAltro("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, RIFMOVORD) "
                         "VALUES (500, 2, 'SED-NOCE', ?)",
                         {movimento(900, 1)}));
    EXPECT_EQ(bruvo->VerificaImpegnato("900", "C", io), 2);
    EXPECT_TRUE(detto().contains("perchè ci sono DDT di evasione."));
}

// The references are written from what is committed when they are asked
// for: a second note invoiced after the first one's references were written
// gets its own, its movements and its invoice's rows having been committed
// by their own transactions since.
TEST_F(Guardie, ASecondNotesReferencesAreWrittenToo)
{
    // The fixture marks notes billed by rows and invoices of its own making, not as invoicing writes them.
    controllaInvarianti = false;
    sql("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
        "VALUES (501, 'V', 'DDT', '2026-12-14', '51', 'C001')");
    const qint64 primo = movMag(500, "V", "VEN", "SED-NOCE", 1);
    rigaFattura("RIGHE", 500, 1, "SED-NOCE", 500);
    ASSERT_TRUE(bruvo->PopolaRifMovMagFattura("DDT", "500", io));
    // The second note posted and invoiced by another user.
    ASSERT_TRUE(sqlAltro("INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, RIFIDDOC, RIFLINEADOC, RIFNRIGADOC, "
                         "CODICEARTICOLO, QUANTITA, PREZZO) VALUES (GEN_ID(IDMOVMAGCOUNTER, 1), 1, 'VEN', "
                         "'2026-12-14', 501, 'V', 1, 'TAV-NOCE', 1, 10)"));
    ASSERT_TRUE(sqlAltro("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODICEARTICOLO, QUANTITA, RIFDDT, DADDT) "
                         "VALUES (500, 2, 'TAV-NOCE', 1, 501, 1)"));
    const QString secondo = scalar("SELECT ID FROM MOVMAG WHERE RIFIDDOC=501").toString();
    ASSERT_TRUE(bruvo->PopolaRifMovMagFattura("DDT", "501", io));
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "RIFMOVMAG"),
              (QStringList{"1:" + QString::number(primo), "2:" + secondo}));
    ASSERT_TRUE(bruvo->AzzeraRifMovMagFattura("DDT", "501", io));
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "RIFMOVMAG"), (QStringList{"1:" + QString::number(primo), "2:-"}));
}

TEST_F(Guardie, MovementReferencesPairTheNotesMovementsAndTheInvoiceRowsInRowOrder)
{
    // The fixture marks notes billed by rows and invoices of its own making, not as invoicing writes them.
    controllaInvarianti = false;
    // Two chairs' rows and a table's row in the note, posted; the invoice holds them in the same order.
    const qint64 tavolo = movMag(500, "V", "VEN", "TAV-NOCE", 3);
    const qint64 sedia2 = movMag(500, "V", "VEN", "SED-NOCE", 2); // written before the first row's
    const qint64 sedia1 = movMag(500, "V", "VEN", "SED-NOCE", 1);
    rigaFattura("RIGHE", 500, 4, "SED-NOCE", 500);
    rigaFattura("RIGHE", 500, 5, "SED-NOCE", 500);
    rigaFattura("RIGHE", 500, 6, "TAV-NOCE", 500);
    rigaFattura("RIGHE", 500, 7, "TAV-NOCE", 777); // from another note
    ASSERT_TRUE(bruvo->PopolaRifMovMagFattura("DDT", "500", io));
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "RIFMOVMAG"),
              (QStringList{"4:" + QString::number(sedia1), "5:" + QString::number(sedia2),
                           "6:" + QString::number(tavolo), "7:-"}));
    ASSERT_TRUE(bruvo->AzzeraRifMovMagFattura("DDT", "500", io));
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "RIFMOVMAG"), (QStringList{"4:-", "5:-", "6:-", "7:-"}));

    // Three chairs' movements against two invoice rows: refused, nothing kept.
    movMag(500, "V", "VEN", "SED-NOCE", 8);
    script.expectMessage(ui::Kind::Warning, "Impossibile conciliare le righe DDT ID 500 con la fattura di competenza");
    EXPECT_FALSE(bruvo->PopolaRifMovMagFattura("DDT", "500", io));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "RIFMOVMAG"), (QStringList{"4:-", "5:-", "6:-", "7:-"}));

    // A note type without a stock causal.
    sql("UPDATE TIPIDOC SET CAUMAG=NULL WHERE LINEA='V' AND TIPODOCUMENTO='DDT'");
    script.expectMessage(ui::Kind::Warning,
                         "Impossibile effettuare operazioni in DDT id 500 perchè non è settata la causale di magazzino.");
    EXPECT_FALSE(bruvo->PopolaRifMovMagFattura("DDT", "500", io));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// A delivery note and an invoice of one series may share their id (and so
// may a goods-in note and a purchase invoice): the movements the invoice's
// own posting wrote neither make the note posted nor pair with the rows the
// invoice took from the note.
TEST_F(Guardie, TheMovementsOfTheInvoiceWithTheNotesIdAndSeriesAreNotTheNotes)
{
    // The fixture marks notes billed by rows and invoices of its own making, not as invoicing writes them.
    controllaInvarianti = false;
    struct Caso {
        const char *nota, *linea, *causale, *righe, *operazioneFattura;
    };
    const Caso casi[] = {
        {"DDT", "V", "VEN", "RIGHE", "FT. 50"},
        {"DDTCAR", "A", "CAR", "RIGHEFATTURECAR", "FTCAR. 50"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nota);
        sql("DELETE FROM MOVMAG");
        sql("DELETE FROM RIGHE");
        sql("DELETE FROM RIGHEFATTURECAR");
        // The invoice's own row 3, posted.
        const qint64 propria = movMag(500, c.linea, c.causale, "TAV-NOCE", 3);
        sql("UPDATE MOVMAG SET NOMEOPERAZIONE=? WHERE ID=?", {c.operazioneFattura, propria});
        EXPECT_EQ(bruvo->VerificaScaricato("500", c.nota, io), 0);
        // The note posted; the invoice holds its two rows, then its own.
        const qint64 sedia = movMag(500, c.linea, c.causale, "SED-NOCE", 1);
        const qint64 tavolo = movMag(500, c.linea, c.causale, "TAV-NOCE", 2);
        rigaFattura(c.righe, 500, 1, "SED-NOCE", 500);
        rigaFattura(c.righe, 500, 2, "TAV-NOCE", 500);
        rigaFattura(c.righe, 500, 3, "TAV-NOCE", QVariant(), propria, 0);
        ASSERT_TRUE(bruvo->PopolaRifMovMagFattura(c.nota, "500", io));
        EXPECT_EQ(colonna(c.righe, "CODICEFATTURA", 500, "RIFMOVMAG"),
                  (QStringList{"1:" + QString::number(sedia), "2:" + QString::number(tavolo),
                               "3:" + QString::number(propria)}));
    }
}

class Rigenera : public GuardieTest {
protected:
    // Delivery-note rows at the given numbers, each from order 900's first row.
    void righeNota(std::initializer_list<int> numeri)
    {
        const qint64 m = movimento(900, 1);
        for (int n : numeri)
            sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, RIFMOVORD) "
                "VALUES (500, ?, 'SED-NOCE', ?, ?)",
                {n, "Riga " + QString::number(n), m});
    }
    const platform::Interlocutore io = ui::interlocutore();
};

TEST_F(Rigenera, RowsOneTwoFiveGetTheOrderReferenceAndTheCustomersOwn)
{
    sql("UPDATE LINEE SET ABILITARIFVSORDINE='1' WHERE NOME='V'");
    ordine(900, true, "C001", {{"SED-NOCE", "10"}}, "Consegna\r\n***Rif. vostro ordine 88/2026");
    righeNota({1, 2, 5});
    script.expectMessage("Trovati 1 documenti con rif.to ordine da rigenerare");
    script.expectMessage("Rigenerati 1 riferimenti a Ordine!");
    bruvo->RigeneraRifOrd("RIGHEDDT", "CODICEDOCUMENTO", io);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(colonna("RIGHEDDT", "CODICEDOCUMENTO", 500, "DESCRIZIONE"),
              (QStringList{"1:Riga 1", "2:Riga 2", "3:Rif.to a Ordine Numero 12 del 01/12/2026",
                           "4:Rif. vostro ordine 88/2026", "5:Riga 5"}));
    // Nothing left to regenerate.
    script.expectMessage("Nessun documento con rif.to ordine mancante!");
    bruvo->RigeneraRifOrd("RIGHEDDT", "CODICEDOCUMENTO", io);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// A document the window holds unsaved rows of: the reference would be
// written beside them, into a number the window's typed row takes. The run
// is refused whole, nothing written, and the window saves its row.
TEST_F(Rigenera, ADocumentWithUnsavedRowsIsSavedFirst)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10"}});
    righeNota({1, 3});
    db::Transaction &finestra = sessione->IBTransaction1;
    finestra.start();
    dm->Archivio().execute("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (500, 2, 'Digitata')",
                           &finestra);
    script.expectMessage(ui::Kind::Error, "Salvare prima il documento");
    EXPECT_FALSE(qt::riesce([&] {
        bruvo->RigeneraRifOrd("RIGHEDDT", "CODICEDOCUMENTO", io);
        return true;
    }));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    finestra.commit();
    EXPECT_EQ(colonna("RIGHEDDT", "CODICEDOCUMENTO", 500, "DESCRIZIONE"),
              (QStringList{"1:Riga 1", "2:Digitata", "3:Riga 3"}));
    // Another user's unsaved row in the number: said as such, never an
    // internal error.
    sql("DELETE FROM RIGHEDDT WHERE CODICEDOCUMENTO=500 AND NRIGA=2");
    altro();
    db::Transaction &suo = sessione2->IBTransaction1;
    suo.start();
    dm2->Archivio().execute("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (500, 2, 'Sua')", &suo);
    script.expectMessage("Trovati 1 documenti");
    script.expectMessage(ui::Kind::Error, "la riga 2 è stata inserita da un altro utente. Riprovare dopo");
    EXPECT_FALSE(qt::riesce([&] {
        bruvo->RigeneraRifOrd("RIGHEDDT", "CODICEDOCUMENTO", io);
        return true;
    }));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    suo.rollback();
    EXPECT_EQ(colonna("RIGHEDDT", "CODICEDOCUMENTO", 500, "NRIGA"), (QStringList{"1:1", "3:3"}));
}

TEST_F(Rigenera, WithoutTheCustomersReferenceTheNextNumberStaysFree)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10"}});
    righeNota({1, 2, 5, 8});
    script.expectMessage("Trovati 1 documenti");
    script.expectMessage("Rigenerati 2 riferimenti a Ordine!");
    bruvo->RigeneraRifOrd("RIGHEDDT", "CODICEDOCUMENTO", io);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(colonna("RIGHEDDT", "CODICEDOCUMENTO", 500, "NRIGA"),
              (QStringList{"1:1", "2:2", "3:3", "5:5", "6:6", "8:8"}));
}

TEST_F(Rigenera, ARowNumberedBelowTheExpectedOneEndsTheRun)
{
    // Goods-in rows 0 and 3: 0 is below the first expected number; with rows
    // 1 and 3 of an invoice, the customer's reference would land on 3.
    ordine(900, false, "F001", {{"SED-NOCE", "10"}});
    const qint64 m = movimento(900, 1);
    for (int n : {0, 3})
        sql("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, DESCRIZIONE, RIFMOVORD) VALUES (500, ?, 'Riga', ?)", {n, m});
    script.expectMessage("Trovati 1 documenti");
    script.expectMessage("Rigenerati 2 riferimenti a Ordine!");
    bruvo->RigeneraRifOrd("RIGHEDDTCAR", "CODICEDOCUMENTO", io);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(colonna("RIGHEDDTCAR", "CODICEDOCUMENTO", 500, "NRIGA"), (QStringList{"0:0", "1:1", "2:2", "3:3"}));

    sql("UPDATE LINEE SET ABILITARIFVSORDINE='1' WHERE NOME='V'");
    ordine(901, true, "C001", {{"SED-NOCE", "10"}}, "***Rif. vostro ordine 88/2026");
    for (int n : {1, 3})
        sql("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, DESCRIZIONE, RIFMOVORD) VALUES (500, ?, 'Riga', ?)",
            {n, movimento(901, 1)});
    script.expectMessage("Trovati 1 documenti");
    script.expectMessage("Rigenerati 1 riferimenti a Ordine!");
    bruvo->RigeneraRifOrd("RIGHE", "CODICEFATTURA", io);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(colonna("RIGHE", "CODICEFATTURA", 500, "DESCRIZIONE"),
              (QStringList{"1:Riga", "2:Rif.to a Ordine Numero 12 del 01/12/2026", "3:Riga"}));
}

// An order's rows have their own writer, and a key other than the
// document's would take rows of several documents for one: refused with
// nothing written.
TEST_F(Rigenera, AnOrdersRowsOrAnotherKeyAreRefused)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10"}});
    const qint64 m = movimento(900, 1);
    sql("INSERT INTO ORDC (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
        "VALUES (700, 'V', 'OC', '2026-12-01', '70', 'C001')");
    sql("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, DESCRIZIONE, RIFMOVORD) VALUES (700, 3, 'Riga', ?)", {m});
    righeNota({1, 3});
    const QStringList ordine = colonna("RIGHEORDC", "CODICEDOCUMENTO", 700, "NRIGA");
    script.expectMessage(ui::Kind::Error, "non valida");
    ui::guard([&] { bruvo->RigeneraRifOrd("RIGHEORDC", "CODICEDOCUMENTO", io); });
    script.expectMessage(ui::Kind::Error, "non valida");
    ui::guard([&] { bruvo->RigeneraRifOrd("RIGHEDDT", "RIFMOVORD", io); });
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(colonna("RIGHEORDC", "CODICEDOCUMENTO", 700, "NRIGA"), ordine);
    EXPECT_EQ(colonna("RIGHEDDT", "CODICEDOCUMENTO", 500, "NRIGA"), (QStringList{"1:1", "3:3"}));
}

TEST_F(Rigenera, ATableOrColumnOutsideTheCatalogueIsRefused)
{
    script.expectMessage(ui::Kind::Error, "non valida");
    ui::guard([&] { bruvo->RigeneraRifOrd("RIGHEDDT; DROP TABLE DDT", "CODICEDOCUMENTO", io); });
    script.expectMessage(ui::Kind::Error, "non valida");
    ui::guard([&] { bruvo->RigeneraRifOrd("RIGHEDDT", "NRIGA) FROM DDT --", io); });
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

} // namespace
