// The header of a document agreeing with its order: destination, payment
// and bank, expenses, notes, exemption, transport data and agent.

#include "tests/orders/Fixture.h"
#include "tests/support/Riesce.h"

namespace {

using namespace ordini;

// Each test compares order 900 of customer C001 with document 500, which the base fixture supplies
// both as a delivery note in DDT and as an invoice in FATTURE. A test writes both headers with
// plain SQL, announces the dialogs it expects to the script, makes the call on bruvo and reads the
// columns back. The order is built anew before each test, so tests can change it freely.
class Destinazioni : public OrdiniTest {
protected:
    void SetUp() override
    {
        OrdiniTest::SetUp();
        // Two article rows with quantities 4 and 1, then a text row without article and with
        // quantity zero. The three kinds of row matter where VAT codes are handed out.
        ordine(900, true, "C001", {{"SED-NOCE", "4"}, {"TAV-NOCE", "1"}, {"", "0", "0", "0", "testo"}});
        // Leaves row 1 with a quantity but no VAT code, row 2 with its code 22, and row 3 with
        // neither quantity nor code. It has to follow the insert of the order, whose rows it
        // changes.
        sql("UPDATE RIGHEORDC SET CODIVA=NULL WHERE CODICEDOCUMENTO=900 AND NRIGA IN (1, 3)");
    }
    // Reads one column of document 500 as text. A NULL comes back as "-", so the expectations can
    // tell it from an empty string.
    QString campo(const char *tabella, const char *colonna)
    {
        // Table and column names cannot be bound as SQL parameters, so they are put into the text
        // itself. The column fills %1 and the table %2, the reverse of the parameter order.
        const QVariant v = scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=500").arg(colonna, tabella));
        if (v.isNull())
            return "-";
        // Without this branch a date would come out in Qt's ISO form, 2026-12-15, and not as the
        // 15/12/2026 the tests expect.
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString("dd/MM/yyyy");
        return v.toString();
    }
    // Joins the six destination columns in a fixed order, so one comparison covers the whole
    // address and an untouched one reads "-|-|-|-|-|-".
    QString destinazioneDdt()
    {
        QStringList r;
        for (const char *c : {"RAGSOCDEST", "INDIRIZZODEST", "CAPDEST", "CITTADEST", "PROVINCIADEST", "NAZIONEDEST"})
            r << campo("DDT", c);
        return r.join('|');
    }
    // A null article stores a NULL code and so makes a text row; a code makes a row of goods. The
    // quantity is 1 either way, so only the article tells the two apart. The caller chooses the
    // row number and must not repeat one still in use.
    void rigaDdt(int n, const char *articolo)
    {
        sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE) VALUES (500, ?, ?, 'x', 1)",
            {n, articolo ? QVariant(articolo) : QVariant()});
    }
    const platform::Interlocutore io = ui::interlocutore();
};

TEST_F(Destinazioni, DestinationPaymentAndBankOfANoteWithoutGoods)
{
    sql("UPDATE ORDC SET RAGSOCDEST='Cantiere Verdi', INDIRIZZODEST='Via dell''Orto 3', CAPDEST='20100', "
        "CITTADEST='Milano', PROVINCIADEST='MI', NAZIONEDEST='IT', CODICEPAGAMENTO=3, BANCA='Banca Lombarda' WHERE ID=900");
    // Two passes: a note with no rows, then one with a single text row. The cast gives both list
    // elements the same type, which the loop over a braced list needs.
    for (const char *riga : {static_cast<const char *>(nullptr), "testo"}) {
        sql("DELETE FROM RIGHEDDT");
        // Puts foreign data back before each pass. Otherwise the second pass would find what the
        // first one copied and would succeed even if nothing were written.
        sql("UPDATE DDT SET RAGSOCDEST='Altro', INDIRIZZODEST=NULL, CODICEPAGAMENTO=1, BANCA=NULL WHERE ID=500");
        if (riga)
            rigaDdt(1, nullptr); // one text row: still without goods
        ASSERT_TRUE(bruvo->SettaDestinazione("500", "900", "ORDC", false, io));
        // The order holds a plain apostrophe, written doubled in the SQL, but the note receives an
        // acute accent in its place. The literal is not ASCII, hence fromUtf8.
        EXPECT_EQ(destinazioneDdt(), QString::fromUtf8("Cantiere Verdi|Via dell´Orto 3|20100|Milano|MI|IT"));
        EXPECT_EQ(campo("DDT", "CODICEPAGAMENTO"), "3");
        EXPECT_EQ(campo("DDT", "BANCA"), "Banca Lombarda");
    }
    // With an article row the note is refused and keeps its data.
    sql("UPDATE DDT SET RAGSOCDEST='Altro', INDIRIZZODEST=NULL, CODICEPAGAMENTO=1 WHERE ID=500");
    // Row number 2, because the text row from the second pass of the loop is still there as row 1.
    rigaDdt(2, "SED-NOCE");
    // An expected dialog is announced before the call that raises it. Here it is an error, so the
    // difference stops the call instead of being put to the user.
    script.expectMessage(ui::Kind::Error, "i dati di destinazione del DDT corrente sono diversi");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->SettaDestinazione("500", "900", "ORDC", false, io); }));
    EXPECT_TRUE(script.log().last().contains("Ragione sociale:\r\tOrd. = \"Cantiere Verdi\"\r\tDDT = \"Altro\""));
    EXPECT_EQ(campo("DDT", "RAGSOCDEST"), "Altro");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Destinazioni, WithoutDestinationColumnsThePartysOwnAddressCounts)
{
    // Neither order nor note has a destination: both are the customer's address, nothing differs.
    rigaDdt(1, "SED-NOCE");
    // The note has goods, so a difference would be refused. The call succeeds because two empty
    // destinations both stand for the address of C001.
    ASSERT_TRUE(bruvo->SettaDestinazione("500", "900", "ORDC", false, io));
    // Equal addresses cause no write: the six columns stay NULL and the party's address is not
    // spelled out in them.
    EXPECT_EQ(destinazioneDdt(), "-|-|-|-|-|-");
    // The note of another customer without rows takes the order's customer's address, with its number.
    sql("DELETE FROM RIGHEDDT");
    // Now the two sides stand for the addresses of different customers. With no rows left on the
    // note, the order's side may overwrite it.
    sql("UPDATE DDT SET CODICECLIENTE='C002' WHERE ID=500");
    ASSERT_TRUE(bruvo->SettaDestinazione("500", "900", "ORDC", false, io));
    // Street and number are joined with a comma into the one address column. The country stays
    // NULL.
    EXPECT_EQ(destinazioneDdt(), "Rossi Arredamenti S.r.l.|Via Torino, 45|20123|Milano|MI|-");
    // VerificaDestinazione compares without the province.
    sql("UPDATE DDT SET PROVINCIADEST='XX' WHERE ID=500");
    // Goods on the note again, so that from here on the data are compared and not replaced.
    rigaDdt(1, "SED-NOCE");
    // Shortens the street to the text the order is given next. The only difference left is the
    // province, XX on the note against MI on the order, and the check still passes.
    sql("UPDATE DDT SET INDIRIZZODEST='Via Torino' WHERE ID=500");
    sql("UPDATE ORDC SET RAGSOCDEST='Rossi Arredamenti S.r.l.', INDIRIZZODEST='Via Torino', CAPDEST='20123', "
        "CITTADEST='Milano', PROVINCIADEST='MI' WHERE ID=900");
    EXPECT_TRUE(bruvo->VerificaDestinazione("500", "900", "ORDC", io));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Destinazioni, BankDifferencesWarnAndKeepTheNotesData)
{
    rigaDdt(1, "SED-NOCE");
    sql("UPDATE ORDC SET BANCA='Banca Lombarda', NCONTOCORRENTE='123' WHERE ID=900");
    sql("UPDATE DDT SET BANCA='Banca Veneta' WHERE ID=500");
    // A differing bank gives a warning, not an error, so the call below still returns true.
    script.expectMessage(ui::Kind::Warning, "Banca:\r\tOrd. = \"Banca Lombarda\"\r\tDDT = \"Banca Veneta\"");
    ASSERT_TRUE(bruvo->SettaDestinazione("500", "900", "ORDC", false, io));
    EXPECT_EQ(campo("DDT", "BANCA"), "Banca Veneta");
    // Each bank column is judged by itself: the account number was empty on the note and is filled
    // from the order, although the bank's name was kept.
    EXPECT_EQ(campo("DDT", "NCONTOCORRENTE"), "123");
    // With the name emptied there is nothing to contradict. The order's bank is taken over and no
    // message is expected.
    sql("UPDATE DDT SET BANCA=NULL WHERE ID=500");
    ASSERT_TRUE(bruvo->SettaDestinazione("500", "900", "ORDC", false, io));
    EXPECT_EQ(campo("DDT", "BANCA"), "Banca Lombarda");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Destinazioni, ExpensesAddedUpOnlyWhenAsked)
{
    // One case holds the transport and packing expenses of the order, those of the document, the
    // flag passed to the call, the answer to the question and the two results.
    struct Caso {
        const char *ordT, *ordI, *docT, *docI;
        bool somma;
        // The value also serves as the condition for announcing the question, so ui::Yes and
        // ui::No must both differ from 0.
        int risposta; // 0: no question
        const char *attesoT, *attesoI;
    };
    // With 10 on the order and 5 on the document, Yes gives 15, while No or a false flag leaves 5.
    // The question comes only when both sides have an amount: 0 and 2 against an empty document
    // are taken over silently, and an order without expenses leaves 3 and 1 alone.
    const Caso casi[] = {
        {"10", "0", "5", "0", true, ui::Yes, "15", "0"},
        {"10", "0", "5", "0", true, ui::No, "5", "0"},
        {"10", "0", "5", "0", false, 0, "5", "0"},
        {"0", "2", "0", "0", true, 0, "0", "2"},
        {"0", "0", "3", "1", true, 0, "3", "1"},
    };
    for (const Caso &c : casi) {
        sql("UPDATE ORDC SET SPESETRASPORTO=?, SPESEIMBALLO=? WHERE ID=900", {c.ordT, c.ordI});
        sql("UPDATE DDT SET SPESETRASPORTO=?, SPESEIMBALLO=? WHERE ID=500", {c.docT, c.docI});
        if (c.risposta)
            script.expectMessage(ui::Kind::Confirmation, "Integro le spese trasporto", c.risposta);
        ASSERT_TRUE(bruvo->SettaDestinazione("500", "900", "ORDC", c.somma, io));
        // Compared as canonical amounts, so the text "15" matches however many decimals the column
        // holds.
        EXPECT_EQ(db::toImporto(scalar("SELECT SPESETRASPORTO FROM DDT WHERE ID=500")).toCanonical(), c.attesoT);
        EXPECT_EQ(db::toImporto(scalar("SELECT SPESEIMBALLO FROM DDT WHERE ID=500")).toCanonical(), c.attesoI);
        // The invoice's expenses follow the same rule.
        sql("UPDATE FATTURE SET SPESETRASPORTO=?, SPESEIMBALLO=? WHERE ID=500", {c.docT, c.docI});
        // The invoice call asks its own question, so the answer has to be announced a second time.
        if (c.risposta)
            script.expectMessage(ui::Kind::Confirmation, "Integro le spese trasporto", c.risposta);
        ASSERT_TRUE(bruvo->SettaDestinazioneFT("500", "900", "FT", c.somma, io));
        EXPECT_EQ(db::toImporto(scalar("SELECT SPESETRASPORTO FROM FATTURE WHERE ID=500")).toCanonical(), c.attesoT);
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The header is written in a transaction of its own: work pending in the
// session's main transaction stays pending (the window can still undo it).
TEST_F(Destinazioni, TheSessionsPendingWorkIsNotCommitted)
{
    sql("UPDATE ORDC SET SPESETRASPORTO=10, SPESEIMBALLO=0 WHERE ID=900");
    sql("UPDATE FATTURE SET SPESETRASPORTO=5, SPESEIMBALLO=0 WHERE ID=500");
    // This change runs in the session's main transaction and is left uncommitted. It is the probe
    // for whether the call below commits more than its own work.
    db::Query(dm->Archivio(), &sessione->IBTransaction1,
              "UPDATE ANAMAG SET DESCRIZIONE2='in corso' WHERE CODICE='SED-NOCE'")
        .exec();
    script.expectMessage(ui::Kind::Confirmation, "Integro le spese trasporto", ui::Yes);
    ASSERT_TRUE(bruvo->SettaDestinazioneFT("500", "900", "FT", true, io));
    // Had the call committed the main transaction, there would be nothing left to undo and
    // DESCRIZIONE2 would read "in corso". The expenses, 5 plus 10, must survive the same rollback.
    sessione->IBTransaction1.rollback();
    EXPECT_EQ(db::toImporto(scalar("SELECT SPESETRASPORTO FROM FATTURE WHERE ID=500")).toCanonical(), "15");
    EXPECT_NE(scalar("SELECT DESCRIZIONE2 FROM ANAMAG WHERE CODICE='SED-NOCE'").toString(), "in corso");
}

TEST_F(Destinazioni, OrderNotesInCapitalsWithoutThePlannerTag)
{
    sql("UPDATE ORDC SET NOTE='consegna <planner> al mattino, chiamare l''ufficio' WHERE ID=900");
    sql("UPDATE DDT SET NOTE='Fragile' WHERE ID=500");
    ASSERT_TRUE(bruvo->SettaDestinazione("500", "900", "ORDC", false, io));
    // The order's text is appended to the note's own after a carriage return. Removing the tag
    // leaves the spaces on both sides of it, hence the double space, and the apostrophe becomes an
    // acute accent as in the address.
    EXPECT_EQ(campo("DDT", "NOTE"), QString::fromUtf8("Fragile\rCONSEGNA  AL MATTINO, CHIAMARE L´UFFICIO"));
    // With this flag set on line V the order's notes are not copied, and the emptied column stays
    // NULL.
    sql("UPDATE LINEE SET DISABILITARIPNOTEDAORDADDT='1' WHERE NOME='V'");
    sql("UPDATE DDT SET NOTE=NULL WHERE ID=500");
    ASSERT_TRUE(bruvo->SettaDestinazione("500", "900", "ORDC", false, io));
    EXPECT_EQ(campo("DDT", "NOTE"), "-");
}

// The calls build on one another: the note keeps its exemption and the order its lack of one, so
// the warning returns each time, and the order's VAT codes show whether anything was written.
TEST_F(Destinazioni, TheNotesExemptionWinsAndTheOrdersRowsTakeItsCode)
{
    sql("UPDATE DDT SET GENERARENOTEESENZIONE=1, PROTOCOLLOESAGENZIAENTRATE='P-1' WHERE ID=500");
    impostazione("EsDocPiuRecente", "1");
    impostazione("CodiceIVAEsenzione", QString()); // the demo firm's code taken away
    // Lists the VAT codes of order 900 by row number, with 0 for a missing one. Each call starts
    // its own read committed transaction, so it sees what the tested call has just committed.
    auto codici = [&] {
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr, "SELECT COALESCE(CODIVA, 0) FROM RIGHEORDC WHERE CODICEDOCUMENTO=900 ORDER BY NRIGA");
        for (q.open(); !q.eof(); q.next())
            r << q.value(0).toString();
        return r.join(' ');
    };
    // Without the setting's code: the message names it, nothing written.
    script.expectMessage(ui::Kind::Warning, "Procedere lo stesso?", ui::Yes);
    // The messages are answered in this order: the user first agrees to go on, and only then is
    // the missing code reported.
    script.expectMessage(ui::Kind::Error, "Codice IVA esenzione non configurato");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->SettaDestinazione("500", "900", "ORDC", false, io); }));
    EXPECT_EQ(codici(), "0 22 0");

    // The header write fails after the codes were given (a note too long):
    // neither stays.
    impostazione("CodiceIVAEsenzione", "310");
    // Each text fits the column alone, but the joined note needs 3000 + 1 + 3000 = 6001
    // characters, so the header update fails.
    sql("UPDATE ORDC SET NOTE=? WHERE ID=900", {QString(3000, 'a')});
    sql("UPDATE DDT SET NOTE=? WHERE ID=500", {QString(3000, 'b')});
    script.expectMessage(ui::Kind::Warning, "Procedere lo stesso?", ui::Yes);
    script.expectMessage(ui::Kind::Error, "Errore interno SQL");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->SettaDestinazione("500", "900", "ORDC", false, io); }));
    EXPECT_EQ(codici(), "0 22 0");

    // Yes: rows with a quantity and no code get it, the note keeps its exemption data.
    sql("UPDATE ORDC SET NOTE=NULL WHERE ID=900");
    script.expectMessage(ui::Kind::Warning, "Genera note esenzione:\r\tOrd. = \"No\"\r\tDDT = \"Si\"", ui::Yes);
    ASSERT_TRUE(bruvo->SettaDestinazione("500", "900", "ORDC", false, io));
    // Row 1 receives 310, row 2 keeps its own 22, and row 3 stays without a code because its
    // quantity is zero.
    EXPECT_EQ(codici(), "310 22 0");
    EXPECT_EQ(campo("DDT", "PROTOCOLLOESAGENZIAENTRATE"), "P-1");
    // No: refused.
    script.expectMessage(ui::Kind::Warning, "Procedere lo stesso?", ui::No);
    EXPECT_FALSE(qt::riesce([&] { return bruvo->SettaDestinazione("500", "900", "ORDC", false, io); }));
    // The invoice checks the protocol; a purchase invoice never does.
    sql("UPDATE FATTURE SET PROTOCOLLOESAGENZIAENTRATE='P-2' WHERE ID=500");
    // On the invoice a different protocol is an error with no choice offered. The two methods word
    // it differently, "Fattura" here and "fattura" below, so the texts are not interchangeable.
    script.expectMessage(ui::Kind::Error, "i dati di esenzione della Fattura corrente");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->SettaDestinazioneFT("500", "900", "FT", false, io); }));
    script.expectMessage(ui::Kind::Error, "i dati di esenzione della fattura corrente");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->VerificaDestinazioneFt("500", "900"); }));
    // The false argument makes a supplier order, stored in ORDF. Its protocol X differs from the
    // invoice's P-2, yet the call succeeds without a message.
    ordine(901, false, "F001", {{"TAV-NOCE", "1"}});
    sql("UPDATE ORDF SET PROTOCOLLOESAGENZIAENTRATE='X' WHERE ID=901");
    EXPECT_TRUE(bruvo->SettaDestinazioneFT("500", "901", "ORDF", false, io));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The checks judge the headers and rows as committed when asked, not as the
// session's snapshot saw them before: an invoice made since in a
// transaction of its own with an exemption the order lacks, a note whose
// goods another user carried since.
TEST_F(Destinazioni, TheChecksReadWhatIsCommittedNow)
{
    // Written outside the session's main transaction, after SetUp has already used the database. A
    // check reading from an older snapshot would not find invoice 501.
    ASSERT_TRUE(sqlAltro("INSERT INTO FATTURE (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, "
                         "GENERARENOTEESENZIONE, PROTOCOLLOESAGENZIAENTRATE) VALUES (501, 'V', 'FT', '2026-12-14', "
                         "'0051', 'C001', 1, 'P-9')"));
    script.expectMessage(ui::Kind::Error, "i dati di esenzione della fattura corrente");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->VerificaDestinazioneFt("501", "900"); }));

    sql("UPDATE ORDC SET RAGSOCDEST='Cantiere Verdi' WHERE ID=900");
    ASSERT_TRUE(sqlAltro("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE) "
                         "VALUES (500, 1, 'SED-NOCE', 'x', 1)"));
    // Two messages follow each other here: the refusal, then a warning that lists the differing
    // fields in a format of its own, "ord= ...".
    script.expectMessage(ui::Kind::Error, "i dati di destinazione del DDT corrente sono diversi");
    script.expectMessage(ui::Kind::Warning, "Ragione sociale: ord= Cantiere Verdi");
    EXPECT_FALSE(qt::riesce([&] { return bruvo->VerificaDestinazione("500", "900", "ORDC", io); }));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Destinazioni, TransportDataOnlyOntoADocumentWithoutAny)
{
    sql("UPDATE ORDC SET DATAINIZIOTRASP='2026-12-15', ORAINIZIOTRASP='08:30', VETTORE='Trasporti dell''Adda', "
        "PESO=12.5, COLLI=3, SPESETRASPORTO=20 WHERE ID=900");
    // A stored zero already counts as transport data. The copy is skipped as a whole, yet the call
    // returns true; only NULL, set further down, leaves the note open.
    sql("UPDATE DDT SET COLLI=0 WHERE ID=500");
    ASSERT_TRUE(bruvo->PopolaTraspDDT("500", "900", "ORDC"));
    sessione->IBTransaction1.commitRetaining();
    EXPECT_EQ(campo("DDT", "VETTORE"), "-");
    sql("UPDATE DDT SET COLLI=NULL WHERE ID=500");
    ASSERT_TRUE(bruvo->PopolaTraspDDT("500", "900", "ORDC"));
    sessione->IBTransaction1.commitRetaining();
    // PORTO stays NULL because the order has none. The carrier keeps its plain apostrophe, unlike
    // the destination address.
    EXPECT_EQ(QStringList({campo("DDT", "DATAINIZIOTRASP"), campo("DDT", "VETTORE"), campo("DDT", "COLLI"),
                           campo("DDT", "PORTO")})
                  .join('|'),
              "15/12/2026|Trasporti dell'Adda|3|-");
    EXPECT_EQ(db::toImporto(scalar("SELECT PESO FROM DDT WHERE ID=500")).toCanonical(), "12.5");
    ASSERT_TRUE(bruvo->PopolaTraspFT("500", "900", "ORDC"));
    sessione->IBTransaction1.commitRetaining();
    EXPECT_EQ(campo("FATTURE", "VETTORE"), "Trasporti dell'Adda");
}

// The transport data commit themselves and nothing else: the windows' work
// pending in the session's main transaction stays pending.
TEST_F(Destinazioni, TransportDataLeaveTheSessionsPendingWorkUncommitted)
{
    sql("UPDATE ORDC SET VETTORE='Trasporti dell''Adda' WHERE ID=900");
    for (const bool fattura : {false, true}) {
        SCOPED_TRACE(fattura ? "fattura" : "DDT");
        // The rollback ending the first pass closes the main transaction, so each pass opens it
        // for its own pending change.
        sessione->IBTransaction1.start();
        db::Query(dm->Archivio(), &sessione->IBTransaction1, "UPDATE CLIENTI SET CODIVAABITUALE='22' WHERE CODICE='C001'")
            .exec();
        ASSERT_TRUE(fattura ? bruvo->PopolaTraspFT("500", "900", "ORDC") : bruvo->PopolaTraspDDT("500", "900", "ORDC"));
        sessione->IBTransaction1.rollback();
        // 10 is the customer's code from before the pending update. Finding 22 here would mean the
        // transport call had committed the windows' work too.
        EXPECT_EQ(scalar("SELECT CODIVAABITUALE FROM CLIENTI WHERE CODICE='C001'").toString(), "10");
        EXPECT_EQ(campo(fattura ? "FATTURE" : "DDT", "VETTORE"), "Trasporti dell'Adda");
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Destinazioni, AgentOfTheOrderOrElseOfTheCustomer)
{
    // Agents 7, 3 and 5 exist, while 99 does not. The test uses 99 further down as an order agent
    // that cannot be resolved.
    sql("INSERT INTO AGENTI (CODICE, DESCRIZIONE) VALUES ('7', 'Sette')");
    sql("INSERT INTO AGENTI (CODICE, DESCRIZIONE) VALUES ('3', 'Tre')");
    sql("INSERT INTO AGENTI (CODICE, DESCRIZIONE) VALUES ('5', 'Cinque')");
    sql("UPDATE ORDC SET AGENTE='7' WHERE ID=900");
    sql("UPDATE DDT SET AGENTE='7' WHERE ID=500");
    // The order comes first and the document second, the reverse of SettaDestinazione. With equal
    // agents no message appears.
    EXPECT_TRUE(bruvo->SettaAgeDdtDaOrdC("900", "500", io));
    EXPECT_TRUE(script.log().isEmpty());
    sql("UPDATE DDT SET AGENTE='3' WHERE ID=500");
    script.expectMessage(ui::Kind::Warning, "l'agente \"Sette\" preso dalla testata ordine diverso dall'agente \"Tre\"");
    EXPECT_TRUE(bruvo->SettaAgeDdtDaOrdC("900", "500", io));
    EXPECT_EQ(campo("DDT", "AGENTE"), "7");
    // An agent code missing from AGENTI counts as none, so the customer's agent 5 is used and the
    // warning names where it came from.
    sql("UPDATE ORDC SET AGENTE='99' WHERE ID=900");
    sql("UPDATE CLIENTI SET AGENTE='5' WHERE CODICE='C001'");
    script.expectMessage(ui::Kind::Warning, "Quindi assegno agente \"Cinque\" preso dall'anagrafica cliente");
    EXPECT_TRUE(bruvo->SettaAgeDdtDaOrdC("900", "500", io));
    EXPECT_EQ(campo("DDT", "AGENTE"), "5");
    // Through SettaDestinazione when the setting says so.
    impostazione("AgganciaAgeOrdRiversamentoDDT", "1");
    sql("UPDATE DDT SET AGENTE=NULL WHERE ID=500");
    // The order still carries the unknown agent 99, so the empty field on the note is again filled
    // with the customer's 5.
    script.expectMessage(ui::Kind::Warning, "Sul DDT ho trovato un agente con valore nullo o non valido");
    EXPECT_TRUE(bruvo->SettaDestinazione("500", "900", "ORDC", false, io));
    EXPECT_EQ(campo("DDT", "AGENTE"), "5");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

} // namespace
