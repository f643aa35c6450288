/*
 * Checks how withholding invoices are calculated, stored, paid and marked as transferred, against
 * a test archive that a shared fixture fills with one withholding reason and two suppliers. Most
 * tests build an invoice in memory, pass it to CalcolaFattRa, which writes its results back into
 * the same object, and compare the fields. The storage tests go on to write it and read the FATTRA
 * table with plain SQL. Questions and warnings to the user are scripted beforehand, so a test that
 * expects one must register it before the calculation runs.
 */
#include "ledger/Arrotondamento.h"
#include "ledger/TRitenuteAcconto.h"
#include "tests/ledger_core_b/Fixture.h"

namespace {

// AG1 has a reason with a ceiling of 4000, while PR1 has no reason and so no ceiling. The ceiling
// tests depend on this difference.
class Ritenute : public lcb::Archivio {
protected:
    void SetUp() override
    {
        // The base set-up must run first: the inserts and dm below depend on it.
        lcb::Archivio::SetUp();
        sql("INSERT INTO CAURITA (CODICE, DESCRIZIONE, MAXIMPENASARCO) VALUES (2, 'Agenti', 4000)");
        sql("INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('AG1', 2)");
        sql("INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('PR1', NULL)");
        d = dm;
        ra = std::make_unique<ledger::TRitenuteAcconto>(nullptr, *d);
    }
    // The base invoice gives round figures: 1000 fully subject at 20 per cent is a withholding of
    // 200. Nothing is calculated or stored here; tests change single fields before they call
    // CalcolaFattRa.
    ledger::TFattRa fattura(const QString &fornitore = "PR1")
    {
        ledger::TFattRa f;
        f.Fornitore = fornitore;
        f.DataFattura = QDate(2024, 3, 10);
        f.NumeroFattura = "12";
        f.Compensi = 1000;
        f.PercDaAssARitenuta = 100;
        f.PercRitenuta = 20;
        return f;
    }
    // Puts an earlier invoice of AG1 straight into the table, bypassing the calculation, so that
    // its contribution can be any figure. An invalid due date is stored as NULL.
    void precedente(int id, double importo, const QDate &scadenza, const QDate &data = QDate(2024, 1, 15))
    {
        sql("INSERT INTO FATTRA (ID, FORNITORE, DATAFATTURA, IMPORTOENASARCO, SCADENZAENASARCO) VALUES (?, 'AG1', ?, "
            "?, ?)",
            {id, data, importo, scadenza.isValid() ? QVariant(scadenza) : QVariant()});
    }
    ledger::TDataModuleQuadrel *d = nullptr;
    std::unique_ptr<ledger::TRitenuteAcconto> ra;
};

TEST(ArrotondaCentesimi, HalvesGoToTheEvenCent)
{
    // 0.125 lies halfway between 12 and 13 cents and goes to 12, 0.135 between 13 and 14 and goes
    // to 14. Rounding halves up would give 0.13 for the first. Negative amounts mirror positive
    // ones.
    const std::pair<double, double> casi[] = {{0.125, 0.12}, {0.135, 0.14}, {2.5, 2.5},  {1.005, 1.0},
                                              {-0.125, -0.12}, {10.0049, 10.0}, {3.14159, 3.14}};
    for (auto [x, r] : casi)
        EXPECT_DOUBLE_EQ(ledger::ArrotondaCentesimiPari(x), r) << x;
}

TEST_F(Ritenute, WithholdingAmountsTable)
{
    struct Caso {
        const char *nome;
        double compensi, altre, percAss, percRit, iva, rimborsi;
        double imponibile, ritenuta, netto, daPagare, totale;
    };
    // In the second row the base is (1000 - 100) * 50% = 450 and the tax 23% of it, 103.5; the net
    // is 1000 - 103.5 = 896.5, and the refund of 10 is added to the amount to pay and to the
    // total. In the third, 0.625 becomes a base of 0.62 and 0.124 a tax of 0.12, but the net keeps
    // its third decimal: 0.625 - 0.12 = 0.505.
    const Caso casi[] = {
        {"professionista", 1000, 0, 100, 20, 220, 0, 1000, 200, 800, 1020, 1220},
        {"agente al 50%", 1000, 100, 50, 23, 0, 10, 450, 103.5, 896.5, 906.5, 1010},
        {"arrotondamento al pari", 0.625, 0, 100, 20, 0, 0, 0.62, 0.12, 0.505, 0.505, 0.625},
        {"nessuna quota soggetta", 500, 0, 0, 20, 0, 0, 0, 0, 500, 500, 500},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        ledger::TFattRa f = fattura();
        f.Compensi = platform::Importo::fromDouble(c.compensi);
        f.AltreSommeNonSogg = platform::Importo::fromDouble(c.altre);
        f.PercDaAssARitenuta = platform::Importo::fromDouble(c.percAss);
        f.PercRitenuta = platform::Importo::fromDouble(c.percRit);
        f.Iva = platform::Importo::fromDouble(c.iva);
        f.Rimborsi = platform::Importo::fromDouble(c.rimborsi);
        ra->CalcolaFattRa(f, false, ui::interlocutore());
        EXPECT_NEAR(f.ImponibileIrpef.toDouble(), c.imponibile, 1e-9);
        EXPECT_NEAR(f.ImportoRitenuta.toDouble(), c.ritenuta, 1e-9);
        EXPECT_NEAR(f.CompensoNetto.toDouble(), c.netto, 1e-9);
        EXPECT_NEAR(f.ImportoDaPagare.toDouble(), c.daPagare, 1e-9);
        EXPECT_NEAR(f.TotaleFattura.toDouble(), c.totale, 1e-9);
    }
}

TEST_F(Ritenute, AStoredWithholdingThatDiffers)
{
    ledger::TFattRa f = fattura();
    // With the flag false the stored 150 is replaced by the calculated 200 without a question.
    f.ImportoRitenuta = 150;
    ra->CalcolaFattRa(f, false, ui::interlocutore());
    EXPECT_EQ(f.ImportoRitenuta, 200);

    ui::ScriptedInteraction script;
    script.expectMessage("l'importo della ritenuta calcolato è diverso", ui::No);
    f = fattura();
    f.ImportoRitenuta = 150;
    ra->CalcolaFattRa(f, true, ui::interlocutore());
    EXPECT_EQ(f.ImportoRitenuta, 150);
    // Answering No keeps 150, and the net follows the kept figure: 1000 - 150.
    EXPECT_EQ(f.CompensoNetto, 850);
    // The invoice still carries 150, so the same question comes again; this time Yes takes the
    // calculated amount.
    script.expectMessage("l'importo della ritenuta calcolato è diverso", ui::Yes);
    ra->CalcolaFattRa(f, true, ui::interlocutore());
    EXPECT_EQ(f.ImportoRitenuta, 200);
    EXPECT_UI_CLEAN(script);
}

TEST_F(Ritenute, DueDates)
{
    // Due on the 16th of the month after payment, with December passing into the next year.
    const std::pair<QDate, QDate> versamento[] = {{QDate(2024, 1, 31), QDate(2024, 2, 16)},
                                                  {QDate(2024, 12, 15), QDate(2025, 1, 16)},
                                                  {QDate(2024, 2, 29), QDate(2024, 3, 16)}};
    for (auto [p, s] : versamento)
        EXPECT_EQ(ra->CalcolaScadenzaVersamento(p), s);
    // Due on the 20th of the second month after the invoice's quarter ends. 1 April and 30
    // September test the edges of a quarter, and the fourth quarter falls due in February of the
    // next year.
    const std::pair<QDate, QDate> enasarco[] = {{QDate(2024, 3, 10), QDate(2024, 5, 20)},
                                                {QDate(2024, 4, 1), QDate(2024, 8, 20)},
                                                {QDate(2024, 9, 30), QDate(2024, 11, 20)},
                                                {QDate(2024, 11, 3), QDate(2025, 2, 20)}};
    for (auto [f, s] : enasarco)
        EXPECT_EQ(ledger::CalcolaScadenzaEnasarco(f), s);

    // The payment date drives this due date, not the invoice date of 10 March. Without a
    // contribution its due date stays invalid.
    ledger::TFattRa f = fattura();
    f.DataPagamento = QDate(2024, 1, 31);
    ra->CalcolaFattRa(f, false, ui::interlocutore());
    EXPECT_EQ(f.DataScadenzaVers, QDate(2024, 2, 16));
    EXPECT_FALSE(f.ScadenzaEnasarco.isValid());
}

TEST_F(Ritenute, EnasarcoCeiling)
{
    struct Caso {
        const char *nome;
        double precedenti;
        bool avviso;
        double importo, perc;
    };
    // The new contribution is 5% of 10000, so 500. After 3800 only 200 is left below 4000 and the
    // percentage stays 5; after 4100 both amount and percentage become zero.
    const Caso casi[] = {
        {"sotto il massimale", 1000, false, 500, 5},
        {"supera: la parte restante", 3800, true, 200, 5},
        {"già oltre: zero", 4100, true, 0, 0},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nome);
        // The rows below reuse the same IDs, and those of the previous case would count towards
        // the ceiling.
        sql("DELETE FROM FATTRA");
        // The commissions of the invoice's calendar year count, with or
        // without a due date of their contribution.
        precedente(1, c.precedenti / 2, QDate(2024, 5, 20));
        precedente(2, c.precedenti / 2, QDate(), QDate(2024, 2, 5));
        precedente(3, 999, QDate(), QDate(2023, 6, 5));
        // The previous year's fourth quarter falls due in February of this
        // one, yet belongs to the previous year's ceiling.
        precedente(4, 3980, QDate(2024, 2, 20), QDate(2023, 11, 15));
        // Counting this row or the 999 one by mistake would use up the 200 left in the second
        // case.
        precedente(5, 500, QDate(), QDate(2023, 11, 5));
        ui::ScriptedInteraction script;
        if (c.avviso)
            script.expectMessage("Attenzione: massimale ENASARCO superato.");
        ledger::TFattRa f = fattura("AG1");
        f.Compensi = 10000;
        f.PercEnasarco = 5;
        ra->CalcolaFattRa(f, false, ui::interlocutore());
        EXPECT_NEAR(f.ImportoEnasarco.toDouble(), c.importo, 1e-9);
        EXPECT_EQ(f.PercEnasarco.toDouble(), c.perc);
        EXPECT_EQ(f.ScadenzaEnasarco, QDate(2024, 5, 20));
        EXPECT_UI_CLEAN(script);
    }

    ui::ScriptedInteraction script;
    // One warning is expected for two suppliers: PR1 has an amount of 50 but no ceiling, so it is
    // warned and zeroed, while the unknown supplier starts from zero.
    script.expectMessage("Attenzione: impossibile determinare massimale ENASARCO.");
    for (const char *fornitore : {"PR1", "SCONOSCIUTO"}) {
        ledger::TFattRa f = fattura(fornitore);
        f.ImportoEnasarco = 50;
        f.PercEnasarco = 5;
        if (QString(fornitore) == "SCONOSCIUTO")
            f.ImportoEnasarco = 0; // a zero amount stays zero silently
        ra->CalcolaFattRa(f, false, ui::interlocutore());
        EXPECT_EQ(f.ImportoEnasarco, 0);
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(Ritenute, StoreFindAndPay)
{
    // No commit is called in this test, yet scalar, which does not see uncommitted changes, finds
    // the results: storing and paying commit by themselves, unlike the transfer mark tested below.
    db::Transaction tr(dm->Archivio());
    ledger::TFattRa f = fattura("PR1");
    f.NumeroFattura = "12/A'bis";
    ra->CalcolaFattRa(f, false, ui::interlocutore());
    ra->ScriviFattRa(f, tr);
    ASSERT_GT(f.Id, 0);
    const int id = f.Id;
    f.Compensi = 2000;
    ra->CalcolaFattRa(f, false, ui::interlocutore());
    // The invoice now has an Id, so this updates its row instead of adding one. The new
    // withholding is 20% of 2000, 400.
    ra->ScriviFattRa(f, tr);
    EXPECT_EQ(f.Id, id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTRA").toInt(), 1);
    EXPECT_EQ(scalar("SELECT IMPORTORITENUTA FROM FATTRA WHERE ID=?", {id}).toDouble(), 400);
    EXPECT_TRUE(scalar("SELECT DATAPAGAMENTO FROM FATTRA WHERE ID=?", {id}).isNull());
    EXPECT_TRUE(scalar("SELECT GIRORITENUTA FROM FATTRA WHERE ID=?", {id}).isNull());

    EXPECT_TRUE(ra->EsisteFattRa("12/A'bis", "PR1", QDate(2024, 3, 10)));
    // The entry's number as the journal stores it (the apostrophe as "´")
    // finds the record stored with the apostrophe: no second record.
    EXPECT_TRUE(ra->EsisteFattRa(QStringLiteral("12/A\u00B4bis"), "PR1", QDate(2024, 3, 10)));
    // Blanks around the number are ignored, but the rest must match whole, together with supplier
    // and date.
    EXPECT_TRUE(ra->EsisteFattRa(QStringLiteral(" 12/A'bis "), "PR1", QDate(2024, 3, 10)));
    EXPECT_FALSE(ra->EsisteFattRa("12/A", "PR1", QDate(2024, 3, 10)));
    EXPECT_FALSE(ra->EsisteFattRa("12/A'bis", "PR2", QDate(2024, 3, 10)));
    EXPECT_FALSE(ra->EsisteFattRa("12/A'bis", "PR1", QDate(2024, 3, 11)));

    ra->SettaPagamentoFattRa(QString::number(id), tr, QDate(2024, 12, 15));
    EXPECT_EQ(scalar("SELECT DATASCADENZAVERS FROM FATTRA WHERE ID=?", {id}).toDate(), QDate(2025, 1, 16));
    try {
        // A payment on an ID without a row must raise an error rather than pass unnoticed.
        ra->SettaPagamentoFattRa("999", tr, QDate(2024, 12, 15));
        FAIL() << "no error";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().startsWith("Aggiornamento record con ID 999fallito\r")) << e.message().toStdString();
    }
}

// The transfer's mark goes only on a row still untransferred, and neither it
// nor the mended link commits: the caller's transaction (the registration's)
// decides. A second run reuses the prepared mark in a new transaction.
TEST_F(Ritenute, TheTransferMarkTakesOnlyAnUntransferredRowAndCommitsNothing)
{
    sql("INSERT INTO FATTRA (ID, FORNITORE, DATAFATTURA) VALUES (1, 'PR1', '2024-03-10')");
    sql("INSERT INTO FATTRA (ID, FORNITORE, DATAFATTURA, GIRORITENUTA) VALUES (2, 'PR1', '2024-03-10', 70)");
    // Reads outside the transaction under test, so it shows only what has been committed.
    auto giro = [&](int id) { return scalar("SELECT GIRORITENUTA FROM FATTRA WHERE ID=?", {id}); };
    {
        db::Transaction tr(dm->Archivio());
        tr.start();
        ra->SegnaGiroRitenuta(1, 81, tr);
        tr.rollback();
    }
    EXPECT_TRUE(giro(1).isNull());
    // A refusal says by which entry (known by its key only while the entry
    // is not to be read) or that the row is gone.
    const QString nulla = ": nessuna registrazione è stata memorizzata";
    // The order matters: the first case marks row 1 with 82, and the second is refused because of
    // that mark.
    const struct {
        int id;
        QString rifiuto; // empty: marked
    } casi[] = {
        {1, {}},
        {1, "La ritenuta ID 1 è già stata girata con la registrazione di codice interno 82 (in corso di "
            "memorizzazione da un altro utente)" + nulla},
        {2, "La ritenuta ID 2 è già stata girata con la registrazione di codice interno 70 (in corso di "
            "memorizzazione da un altro utente)" + nulla},
        {999, "La ritenuta ID 999 è stata eliminata da un altro utente" + nulla},
    };
    for (const auto &c : casi) {
        db::Transaction tr(dm->Archivio());
        tr.start();
        try {
            ra->SegnaGiroRitenuta(c.id, 82, tr);
            // Fails when a refusal was expected but none came; an unexpected refusal fails in the
            // handler, where its text is compared with an empty one.
            EXPECT_TRUE(c.rifiuto.isEmpty()) << c.id;
            tr.commit();
        } catch (const ledger::RitenutaGiaGirata &e) {
            EXPECT_EQ(e.message(), c.rifiuto);
        }
    }
    EXPECT_EQ(giro(1).toInt(), 82);
    EXPECT_EQ(giro(2).toInt(), 70);

    // The mended link: set, cleared, refused on a row that is gone.
    db::Transaction tr(dm->Archivio());
    tr.start();
    // Unlike the mark, this overwrites an existing link: 70 becomes 90. An invalid QVariant clears
    // it to NULL.
    ra->ImpostaGiroRitenuta(2, qint64(90), tr, "manca");
    tr.commit();
    EXPECT_EQ(giro(2).toInt(), 90);
    tr.start();
    ra->ImpostaGiroRitenuta(2, QVariant(), tr, "manca");
    EXPECT_EQ(giro(2).toInt(), 90); // not committed yet
    tr.commit();
    EXPECT_TRUE(giro(2).isNull());
    tr.start();
    try {
        // The caller supplies the error text, which arrives unchanged when no row has the ID.
        ra->ImpostaGiroRitenuta(999, qint64(90), tr, "manca");
        FAIL() << "no error";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), "manca");
    }
    tr.rollback();
}

} // namespace
