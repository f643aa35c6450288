#include "ledger/TScriviDBRegistrazione.h"
#include "tests/ledger_core_b/Fixture.h"

#include <QRandomGenerator>

#include <functional>

namespace {

class Scrittore : public lcb::Archivio {
protected:
    void SetUp() override
    {
        lcb::Archivio::SetUp();
        tr = std::make_unique<db::Transaction>(dm->Archivio());
        scrittore = std::make_unique<ledger::TScriviDBRegistrazione>(nullptr, *dm, *tr);
    }
    void TearDown() override
    {
        scrittore.reset();
        tr.reset();
        lcb::Archivio::TearDown();
    }
    ledger::TRegistrazione nuova(const QDate &data = QDate(2024, 5, 10))
    {
        ledger::TRegistrazione r;
        dm->ResetPNota(r.PNota);
        r.PNota.DataRegistrazione = data;
        r.PNota.Esercizio = "C";
        r.PNota.Causale = "1";
        for (int i = 0; i < 2; ++i) {
            dm->AggiungiMovimento(r.Movimenti);
            r.Movimenti.back().Conto = i ? "30001000001" : "05001000001";
            r.Movimenti.back().DareAvere = i ? "A" : "D";
            r.Movimenti.back().ImportoTotale = 10;
        }
        return r;
    }
    std::unique_ptr<db::Transaction> tr;
    std::unique_ptr<ledger::TScriviDBRegistrazione> scrittore;
};

TEST_F(Scrittore, AssignsNumberAndKeyAndTheNextOfTheDayFollows)
{
    ledger::TRegistrazione a = nuova(), b = nuova(), c = nuova(QDate(2024, 5, 11));
    scrittore->Scrivi(a);
    scrittore->Scrivi(b);
    scrittore->Scrivi(c);
    EXPECT_EQ(a.PNota.NRegistrazione, 1);
    EXPECT_EQ(b.PNota.NRegistrazione, 2);
    EXPECT_EQ(c.PNota.NRegistrazione, 1);
    EXPECT_GT(a.PNota.CodiceInterno, 0);
    EXPECT_EQ(b.PNota.CodiceInterno, a.PNota.CodiceInterno + 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {b.PNota.CodiceInterno}).toInt(), 2);
    EXPECT_EQ(scalar("SELECT MAX(NRIGA) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {b.PNota.CodiceInterno}).toInt(), 2);
}

// The writer puts on a header the number that would follow its own last one
// on the date; what others committed meanwhile on that date (another
// writer, another program that takes no turn) makes the turn give another
// number, which is the one stored.
TEST_F(Scrittore, NumbersOthersCommittedMeanwhileAreNotGivenAgain)
{
    ledger::TRegistrazione a = nuova();
    scrittore->Scrivi(a);
    {
        db::Transaction altra(dm->Archivio());
        ledger::TScriviDBRegistrazione altro(nullptr, *dm, altra);
        ledger::TRegistrazione x = nuova();
        altro.Scrivi(x);
        EXPECT_EQ(x.PNota.NRegistrazione, 2);
        altra.commit();
    }
    ledger::TRegistrazione b = nuova();
    scrittore->Scrivi(b);
    EXPECT_EQ(b.PNota.NRegistrazione, 3);
    {
        // Another program, which takes no turn: its own SQL.
        db::Transaction programma(dm->Archivio(), db::TransactionParams::readCommitted());
        programma.start();
        db::Query q(dm->Archivio(), &programma,
                    "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO) "
                    "VALUES (GEN_ID(PNOTACODICEINTERNO, 1), '2024-05-10', 4, 'C')");
        q.exec();
        programma.commit();
    }
    ledger::TRegistrazione c = nuova();
    scrittore->Scrivi(c);
    EXPECT_EQ(c.PNota.NRegistrazione, 5);
    for (const ledger::TRegistrazione *r : {&a, &b, &c})
        EXPECT_EQ(scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {r->PNota.CodiceInterno}).toInt(),
                  r->PNota.NRegistrazione);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE='2024-05-10'").toInt(),
              5);
}

// Another program that takes no turn commits the writer's number at the
// very moment the writer commits it (a trigger on commit stands for it,
// once, in a transaction of its own): the writer, finding it there once its
// own entry is committed and the date's turn let go, takes the next number
// in the turn taken again, and a writer of the date after it goes on from
// there.
TEST_F(Scrittore, ANumberAnotherProgramCommitsAtTheSameMomentIsGivenUp)
{
    sql("CREATE TRIGGER ALTRO_PROGRAMMA ON TRANSACTION COMMIT AS\n"
        "BEGIN\n"
        "  IF (RDB$GET_CONTEXT('USER_SESSION', 'ALTRO_PROGRAMMA') = '1') THEN\n"
        "  BEGIN\n"
        "    RDB$SET_CONTEXT('USER_SESSION', 'ALTRO_PROGRAMMA', NULL);\n"
        "    IN AUTONOMOUS TRANSACTION DO\n"
        "      INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO)\n"
        "      SELECT GEN_ID(PNOTACODICEINTERNO, 1), '2024-05-10', COALESCE(MAX(NREGISTRAZIONE), 0) + 1, 'C'\n"
        "      FROM PNOTA WHERE DATAREGISTRAZIONE = '2024-05-10';\n"
        "  END\n"
        "END");
    ledger::TRegistrazione a = nuova();
    scrittore->Scrivi(a);
    ASSERT_EQ(a.PNota.NRegistrazione, 1);
    scalar("SELECT RDB$SET_CONTEXT('USER_SESSION', 'ALTRO_PROGRAMMA', '1') FROM RDB$DATABASE");
    ledger::TRegistrazione b = nuova(), c = nuova();
    scrittore->Scrivi(b);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE DATAREGISTRAZIONE='2024-05-10' AND NREGISTRAZIONE=2").toInt(), 1);
    EXPECT_EQ(b.PNota.NRegistrazione, 3);
    {
        db::Transaction altra(dm->Archivio());
        ledger::TScriviDBRegistrazione altro(nullptr, *dm, altra);
        altro.Scrivi(c);
        altra.commit();
    }
    EXPECT_EQ(c.PNota.NRegistrazione, 4);
    for (const ledger::TRegistrazione *r : {&a, &b, &c})
        EXPECT_EQ(scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {r->PNota.CodiceInterno}).toInt(),
                  r->PNota.NRegistrazione);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE='2024-05-10'").toInt(),
              4);
    EXPECT_EQ(scalar("SELECT MAX(NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE='2024-05-10'").toInt(), 4);
}

TEST_F(Scrittore, HeaderValuesAndTheirNulls)
{
    struct Caso {
        const char *nome;
        std::function<void(ledger::TPNota &)> imposta;
        const char *colonna;
        QVariant atteso; // null QVariant: NULL stored
    };
    const QString quaranta = QString("L'anno ") + QString(33, 'x');
    const Caso casi[] = {
        {"descrizione tagliata a 30", [&](ledger::TPNota &p) { p.DescrizioneSupplementare = quaranta; },
         "DESCRIZIONESUPPLEMENTARE", QString(QString::fromUtf8("L´anno ") + QString(23, 'x'))},
        {"nota intera", [&](ledger::TPNota &p) { p.DescrizioneSupplementare = quaranta; }, "NOTE",
         QString(QString::fromUtf8("L´anno ") + QString(33, 'x'))},
        {"descrizione vuota", [](ledger::TPNota &) {}, "NOTE", QVariant()},
        {"importo sotto il centesimo", [](ledger::TPNota &p) { p.Importo = platform::Importo::fromDouble(0.004); }, "IMPORTO", QVariant()},
        {"importo negativo di un centesimo", [](ledger::TPNota &p) { p.Importo = platform::Importo::fromDouble(-0.01); }, "IMPORTO", -0.01},
        {"imponibile", [](ledger::TPNota &p) { p.Imponibile = platform::Importo::fromDouble(1234.56); }, "IMPONIBILE", 1234.56},
        {"cambio in singola precisione", [](ledger::TPNota &p) { p.Cambio = 1.1; }, "CAMBIO", 1.1},
        {"nessun soggetto", [](ledger::TPNota &p) { p.FlagCliFor = 2; }, "FLAGCLIFOR", QVariant()},
        {"fornitore", [](ledger::TPNota &p) { p.FlagCliFor = 1; }, "FLAGCLIFOR", 1},
        {"cliente", [](ledger::TPNota &p) { p.FlagCliFor = 0; }, "FLAGCLIFOR", 0},
        {"anno di liquidazione", [](ledger::TPNota &p) { p.AnnoCompLiqIva = 2024; }, "ANNOCOMPLIQIVA", "2024"},
        {"mese di liquidazione", [](ledger::TPNota &p) { p.MeseCompLiqIva = 3; }, "MESECOMPLIQIVA", "03"},
        {"mese assente", [](ledger::TPNota &p) { p.MeseCompLiqIva = 0; }, "MESECOMPLIQIVA", QVariant()},
        {"data documento assente", [](ledger::TPNota &) {}, "DATADOCUMENTO", QVariant()},
        {"registro", [](ledger::TPNota &p) { p.TipoRegistroIva = "V"; p.NRegistroIva = 1; }, "NREGISTROIVA", 1},
        {"protocollo assente", [](ledger::TPNota &) {}, "NPROTOCOLLO", QVariant()},
    };
    // One writer for all: every parameter is set anew at each call (the
    // flag of a supplier's registration does not leak into the next one).
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        ledger::TRegistrazione r = nuova();
        c.imposta(r.PNota);
        scrittore->Scrivi(r);
        const QVariant v = scalar(QString("SELECT %1 FROM PNOTA WHERE CODICEINTERNO=?").arg(c.colonna),
                                  {r.PNota.CodiceInterno});
        if (c.atteso.isNull())
            EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
        else if (c.atteso.typeId() == QMetaType::Double)
            EXPECT_NEAR(v.toDouble(), c.atteso.toDouble(), 1e-6);
        else
            EXPECT_EQ(v.toString(), c.atteso.toString());
    }
}

TEST_F(Scrittore, RowValuesAndAnEmptyRegistration)
{
    ledger::TRegistrazione r = nuova();
    r.Movimenti[0].DescrizioneSupplementare = "";
    r.Movimenti[1].DescrizioneSupplementare = "Quota dell'anno";
    r.Movimenti[1].DareAvere = "";
    scrittore->Scrivi(r);
    const int k = r.PNota.CodiceInterno;
    EXPECT_TRUE(scalar("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND NRIGA=1", {k})
                    .isNull());
    EXPECT_EQ(scalar("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND NRIGA=2", {k})
                  .toString(),
              QString::fromUtf8("Quota dell´anno"));
    EXPECT_TRUE(scalar("SELECT DAREAVERE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND NRIGA=2", {k}).isNull());
    EXPECT_EQ(scalar("SELECT IMPONIBILE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND NRIGA=2", {k}).toDouble(), 0);

    ledger::TRegistrazione vuota = nuova();
    vuota.Movimenti.clear();
    scrittore->Scrivi(vuota);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {vuota.PNota.CodiceInterno}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {vuota.PNota.CodiceInterno}).toInt(),
              0);
}

TEST_F(Scrittore, AFailingThirdRowLeavesNothingAndSaysWhichRow)
{
    ledger::TRegistrazione prima = nuova();
    scrittore->Scrivi(prima);
    ledger::TRegistrazione r = nuova();
    dm->AggiungiMovimento(r.Movimenti);
    r.Movimenti.back().Conto = "123456789012345"; // longer than the column
    dm->AggiungiMovimento(r.Movimenti);
    try {
        scrittore->Scrivi(r);
        FAIL() << "no error";
    } catch (const db::Error &e) {
        const QString atteso = QString::fromUtf8("Errore interno durante l'inserimento della riga n° 3 della "
                                                 "registrazione cod.int. %1.\r")
                                   .arg(r.PNota.CodiceInterno);
        EXPECT_TRUE(e.message().startsWith(atteso)) << e.message().toStdString();
        EXPECT_GT(e.message().size(), atteso.size());
    }
    EXPECT_GT(r.PNota.CodiceInterno, prima.PNota.CodiceInterno);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {r.PNota.CodiceInterno}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {r.PNota.CodiceInterno}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 1);

    // A header that fails: the key already in use.
    ledger::TRegistrazione doppia = nuova();
    doppia.PNota.CodiceInterno = prima.PNota.CodiceInterno;
    try {
        scrittore->Scrivi(doppia);
        FAIL() << "no error";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().startsWith(
            QString("Errore interno durante l'inserimento della registrazione cod.int. %1.\r").arg(prima.PNota.CodiceInterno)))
            << e.message().toStdString();
    }
    // The writer goes on working after a failure.
    ledger::TRegistrazione dopo = nuova();
    scrittore->Scrivi(dopo);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 2);
}

// A registration date that does not exist (30/02) is said as such, not as
// another user writing on that day, and nothing is written.
TEST_F(Scrittore, ADayThatDoesNotExistIsSaidAsSuch)
{
    ledger::TRegistrazione r = nuova(QDate(2026, 2, 30));
    try {
        scrittore->Scrivi(r);
        FAIL() << "no error";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains("non è una data esistente")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("un altro utente")) << e.message().toStdString();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 0);
    // The writer goes on working.
    ledger::TRegistrazione dopo = nuova();
    scrittore->Scrivi(dopo);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 1);
}

// For random amounts a sales invoice with VAT generated from its reason
// balances to the cent, and what the writer stores reads back equal.
TEST_F(Scrittore, PropertyGeneratedInvoiceBalancesAndReadsBackEqual)
{
    ledger::TCausale k;
    k.Codice = "1";
    k.Soggetto = 0;
    k.DaCliFor = "D";
    k.CliForMovPrincipale = true;
    k.IvaAutomazioni = "22";
    k.Conto[0] = "30001000001";
    k.Da[0] = "A";
    k.TipoImporto[0] = tipoimporto::Imponibile;
    k.Conto[1] = "12002000001";
    k.Da[1] = "A";
    k.TipoImporto[1] = tipoimporto::IvaImponibile;
    QRandomGenerator rng(20240510);
    for (int i = 0; i < 60; ++i) {
        const double imponibile = double(rng.bounded(1, 10000000)) / 100.0;
        ledger::TRegistrazione r = nuova();
        dm->GeneraPNotaMovCausale(k, "C1", 0, platform::Importo::fromDouble(imponibile), r.Movimenti);
        ASSERT_EQ(r.Movimenti.size(), 3u);
        // The subject's total is the taxable amount plus the generated tax.
        r.Movimenti[0].ImportoTotale = platform::Importo::fromDouble(imponibile) + r.Movimenti[2].Imposta;
        r.Movimenti[2].DescrizioneSupplementare = QString("riga %1").arg(i);
        ledger::TQuadratura q;
        dm->CalcolaQuadratura(r.Movimenti, q);
        ASSERT_TRUE(q.Differenza.isZero()) << imponibile; // exact amounts balance exactly
        EXPECT_NEAR(r.Movimenti[2].Imposta.toDouble(), std::round(imponibile * 22) / 100, 0.0051);

        scrittore->Scrivi(r);
        ledger::TMovimenti letti;
        dm->OttieniMovimentiPNota(QString::number(r.PNota.CodiceInterno), letti);
        ASSERT_EQ(letti.size(), r.Movimenti.size());
        for (size_t j = 0; j < letti.size(); ++j) {
            EXPECT_EQ(letti[j].Conto, r.Movimenti[j].Conto);
            EXPECT_EQ(letti[j].DareAvere, r.Movimenti[j].DareAvere);
            EXPECT_EQ(letti[j].CodiceIva, r.Movimenti[j].CodiceIva);
            EXPECT_EQ(letti[j].ImportoTotale, r.Movimenti[j].ImportoTotale) << imponibile;
            EXPECT_EQ(letti[j].Imponibile, r.Movimenti[j].Imponibile);
            EXPECT_EQ(letti[j].Imposta, r.Movimenti[j].Imposta);
            EXPECT_EQ(letti[j].DescrizioneSupplementare, r.Movimenti[j].DescrizioneSupplementare);
        }
        ledger::TQuadratura ql;
        dm->CalcolaQuadratura(letti, ql);
        EXPECT_TRUE(ql.Differenza.isZero());
    }
}

// Every stored column of an entry, the key and the number left out, as one
// text: the columns come from the catalogue, so a column added to the
// journal is compared without touching this test.
QString colonne(const std::function<QVariant(const QString &, const QVariantList &)> &scalare,
                const QString &tabella, const QString &chiave, const QStringList &escluse, int codice)
{
    const QString elenco =
        scalare("SELECT LIST(TRIM(RDB$FIELD_NAME), ',') FROM (SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
                "WHERE RDB$RELATION_NAME=? ORDER BY RDB$FIELD_POSITION)",
                {tabella})
            .toString();
    QStringList parti;
    for (const QString &c : elenco.split(',')) {
        if (!escluse.contains(c))
            parti << QString("'%1=' || COALESCE(CAST(%1 AS VARCHAR(4000)), '<null>')").arg(c);
    }
    return scalare(QString("SELECT LIST(R, ' / ') FROM (SELECT %1 AS R FROM %2 WHERE %3=? ORDER BY 1)")
                       .arg(parti.join(" || ';' || "), tabella, chiave),
                   {codice})
        .toString();
}

// A rewrite stores exactly what a new store of the same entry stores (rows
// replaced, every header column written), keeps the number on its date and
// takes the next one of a new date; a delete removes rows and header. Both
// the generated form and the form typed in the journal window.
TEST_F(Scrittore, ARewriteStoresWhatANewStoreStoresAndADeleteLeavesNothing)
{
    const auto scalare = [this](const QString &s, const QVariantList &v) { return scalar(s, v); };
    const auto testata = [&](int k) {
        return colonne(scalare, "PNOTA", "CODICEINTERNO", {"CODICEINTERNO", "NREGISTRAZIONE"}, k);
    };
    const auto righe = [&](int k) {
        return colonne(scalare, "PNOTAMOV", "CODICEREGISTRAZIONE", {"CODICEREGISTRAZIONE"}, k);
    };
    for (const bool digitata : {false, true}) {
        SCOPED_TRACE(digitata ? "digitata" : "generata");
        // The entry, every header column filled.
        ledger::TRegistrazione voce = nuova();
        ledger::TPNota &p = voce.PNota;
        p.DescrizioneSupplementare = "Fattura dell'anno";
        p.NDocumento = "A/15";
        p.DataDocumento = QDate(2024, 5, 2);
        p.LineaDocumento = "L1";
        p.IdDocumento = 77;
        p.TipoRegistroIva = "V";
        p.NRegistroIva = 1;
        p.NProtocollo = 9;
        p.CodiceCliente = "C1";
        p.Importo = platform::Importo::fromDouble(122.35);
        p.Imponibile = platform::Importo::fromDouble(100.29);
        p.Divisa = 2;
        p.Cambio = 1.0825;
        p.Pagamento = 3;
        p.NRigaBollato = 12;
        p.FlagCliFor = 0;
        p.NumeroPartita = "P-9";
        p.AnnoCompLiqIva = 2024;
        p.MeseCompLiqIva = 5;
        if (digitata) {
            ledger::TPNotaDigitata d;
            d.Note = "Nota a parte dell'utente";
            d.ImportoVuoto = false;
            d.ImponibileVuoto = false;
            d.CambioVuoto = false;
            p.Digitata = d;
        }
        dm->AggiungiMovimento(voce.Movimenti);
        voce.Movimenti.back().CodiceIva = "22";
        voce.Movimenti.back().Conto = "12002000001";
        voce.Movimenti.back().DareAvere = "A";
        voce.Movimenti.back().Imponibile = platform::Importo::fromDouble(100.29);
        voce.Movimenti.back().Imposta = platform::Importo::fromDouble(22.06);
        voce.Movimenti.back().DescrizioneSupplementare = "Riga dell'IVA";

        ledger::TRegistrazione nuovaVoce = voce;
        scrittore->Scrivi(nuovaVoce);

        // Another entry of the same date, with other rows, rewritten as the
        // same entry: it keeps its own number.
        ledger::TRegistrazione altra = nuova();
        for (int i = 0; i < 3; ++i) {
            dm->AggiungiMovimento(altra.Movimenti);
            altra.Movimenti.back().Conto = "06001000001";
            altra.Movimenti.back().DareAvere = "D";
        }
        scrittore->Scrivi(altra);
        const int numeroAltra = altra.PNota.NRegistrazione;
        ledger::TRegistrazione riscritta = voce;
        riscritta.PNota.CodiceInterno = altra.PNota.CodiceInterno;
        riscritta.PNota.NRegistrazione = 0;
        scrittore->Riscrivi(riscritta);
        EXPECT_EQ(riscritta.PNota.NRegistrazione, numeroAltra);
        EXPECT_TRUE(testata(riscritta.PNota.CodiceInterno).contains("LINEADOCUMENTO=L1;"));
        EXPECT_EQ(testata(riscritta.PNota.CodiceInterno), testata(nuovaVoce.PNota.CodiceInterno));
        EXPECT_EQ(righe(riscritta.PNota.CodiceInterno), righe(nuovaVoce.PNota.CodiceInterno));
        EXPECT_EQ(scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {riscritta.PNota.CodiceInterno}).toInt(),
                  numeroAltra);

        // Moved to a date with entries of its own: that date's next number.
        ledger::TRegistrazione delGiorno = nuova(QDate(2024, 6, 3));
        scrittore->Scrivi(delGiorno);
        riscritta.PNota.DataRegistrazione = QDate(2024, 6, 3);
        scrittore->Riscrivi(riscritta);
        EXPECT_EQ(riscritta.PNota.NRegistrazione, delGiorno.PNota.NRegistrazione + 1);
        EXPECT_EQ(scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {riscritta.PNota.CodiceInterno}).toInt(),
                  riscritta.PNota.NRegistrazione);

        // Delete: rows and header; a second delete finds nothing.
        EXPECT_TRUE(scrittore->Elimina(riscritta.PNota.CodiceInterno));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {riscritta.PNota.CodiceInterno}).toInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {riscritta.PNota.CodiceInterno})
                      .toInt(),
                  0);
        EXPECT_FALSE(scrittore->Elimina(riscritta.PNota.CodiceInterno));

        // A rewrite of an entry that is gone fails with the store's message
        // and leaves no rows behind.
        try {
            scrittore->Riscrivi(riscritta);
            ADD_FAILURE() << "no error";
        } catch (const ledger::TScriviDBRegistrazione::Errore &e) {
            EXPECT_EQ(e.passo, ledger::TScriviDBRegistrazione::Passo::Righe); // the rows need their header
            EXPECT_TRUE(e.message().startsWith("Errore interno durante il salvataggio dei movimenti:\r"))
                << e.message().toStdString();
        }
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {riscritta.PNota.CodiceInterno})
                      .toInt(),
                  0);
        riscritta.Movimenti.clear();
        try {
            scrittore->Riscrivi(riscritta);
            ADD_FAILURE() << "no error";
        } catch (const ledger::TScriviDBRegistrazione::Errore &e) {
            EXPECT_EQ(e.passo, ledger::TScriviDBRegistrazione::Passo::Testata);
            EXPECT_TRUE(e.message().startsWith("Errore interno durante il salvataggio dei dati:\r")) << e.message().toStdString();
        }
    }
}

// Only a placeholder never stored goes: an entry stored without rows and
// without an amount, but with what the user typed in it, is kept (the
// search for placeholders left behind may have found it a moment before it
// was stored).
TEST_F(Scrittore, OnlyAnEmptyPlaceholderIsDeletedAsEmpty)
{
    struct Caso {
        const char *nome;
        std::function<void(ledger::TPNota &)> testata; // what the header is stored with
        bool conRighe;
        bool eliminata;
    };
    const Caso casi[] = {
        {"placeholder", {}, false, true},
        {"stored with a document number", [](ledger::TPNota &p) { p.NDocumento = "A/7"; }, false, false},
        {"stored with a description", [](ledger::TPNota &p) { p.DescrizioneSupplementare = "Nota"; }, false, false},
        {"stored with a register",
         [](ledger::TPNota &p) {
             p.TipoRegistroIva = "V";
             p.NRegistroIva = 1;
         },
         false, false},
        {"placeholder with rows", {}, true, false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        ledger::TRegistrazione voce = nuova();
        if (!c.conRighe)
            voce.Movimenti.clear();
        if (c.testata)
            c.testata(voce.PNota);
        scrittore->Scrivi(voce);
        const qint64 k = voce.PNota.CodiceInterno;
        // As the search for placeholders deletes them, one transaction each.
        db::Transaction t(dm->Archivio(), db::TransactionParams::concurrencyNoWait());
        t.start();
        {
            ledger::TScriviDBRegistrazione w(nullptr, *dm, t, ledger::TScriviDBRegistrazione::Conferma::DalChiamante);
            EXPECT_EQ(w.EliminaSeVuota(k), c.eliminata);
        }
        t.commit();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {k}).toInt(), c.eliminata ? 0 : 1);
    }
}

// In the caller's transaction nothing is committed: undoing it keeps the
// entry as it was before the rewrite or the delete.
TEST_F(Scrittore, RewriteAndDeleteInTheCallersTransactionEndWithIt)
{
    ledger::TRegistrazione voce = nuova();
    scrittore->Scrivi(voce);
    db::Transaction t(dm->Archivio());
    t.start();
    {
        ledger::TScriviDBRegistrazione delChiamante(nullptr, *dm, t, ledger::TScriviDBRegistrazione::Conferma::DalChiamante);
        ledger::TRegistrazione cambiata = voce;
        cambiata.Movimenti.resize(1);
        cambiata.PNota.NDocumento = "X";
        delChiamante.Riscrivi(cambiata);
        EXPECT_TRUE(delChiamante.Elimina(voce.PNota.CodiceInterno));
    }
    t.rollback();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {voce.PNota.CodiceInterno}).toInt(), 2);
    EXPECT_TRUE(scalar("SELECT NDOCUMENTO FROM PNOTA WHERE CODICEINTERNO=?", {voce.PNota.CodiceInterno}).isNull());
}

} // namespace
