// The multiple ledger-card print: the window's checks and selection, the
// print data of each layout through the recording engine, and one PDF read
// back as text.

#include "framework/print/StampaQXVStampa2.h"
#include "tests/support/Processi.h"
#include "journal/windows/StPartMultiForm.h"
#include "journal/partitario/TStampaPartitariMultipli.h"
#include "platform/core/Formats.h"
#include "tests/journal_partitario/Fixture.h"
#include "tests/print/FakeEngine.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "framework/widgets/EditData.h"

#include <gtest/gtest.h>

namespace {

using platform::Importo;

// The result is dereferenced without a check, so the text must be a valid canonical amount, with a
// dot for the decimals.
Importo imp(const char *s) { return *Importo::fromCanonical(s); }

// The windows and print objects of the tests keep a pointer to `fake`, so they must not outlive
// the fixture; as locals of the test body they do not. Tests that need a real PDF simply leave
// Motore alone.
class StampaPartitariTest : public jp::Archivio {
protected:
    // The base fixture goes first because registrazione() writes into the archive it opens. The
    // amounts are chosen for the tests below: Rossi ends at 100 Dare and 150 Avere, a difference
    // of 50, Bar Centrale at 80 on both sides, while 05001000003 gets no entry and so has an empty
    // card.
    void SetUp() override
    {
        jp::Archivio::SetUp();
        fmt::setEntryFormats(false);
        // Rossi: 100 Dare before October, 150 Avere in October; Bar Centrale:
        // an invoice and its collection in October (a card that balances).
        registrazione(1, QDate(2026, 9, 1), {{"05001000001", "D", 100}, {"30001000001", "A", 100}});
        registrazione(2, QDate(2026, 10, 5), {{"05001000001", "A", 150}, {"06001000001", "D", 150}});
        registrazione(3, QDate(2026, 10, 6), {{"05001000002", "D", 80}, {"30001000001", "A", 80}});
        registrazione(4, QDate(2026, 10, 7), {{"05001000002", "A", 80}, {"06001000001", "D", 80}});
        registrazione(5, QDate(2026, 10, 8), {{"12001000001", "A", 40}, {"20001000001", "D", 40}});
    }
    // The engine and the folder are replaced before the window is handed out, so that whatever it
    // prints is recorded in `fake` and its files land in the temporary folder.
    std::unique_ptr<journal::TStPartMultiForm> finestra()
    {
        auto f = std::make_unique<journal::TStPartMultiForm>(nullptr, dm.get());
        f->Stampa().Motore = &fake;
        f->Stampa().DirectoryBin = bin.path();
        f->Stampa().MostraAvviso = false;
        return f;
    }
    // Cuts the row type out of each recorded field: "Field TipoRiga=3 8000000" gives "3 8000000"
    // after the equals sign, then "3" up to the blank. The result is the sequence of records as
    // printed, which shows at once a missing or misplaced row.
    QStringList tipiRiga()
    {
        // The records handed after the print started.
        QStringList out;
        // TipoRiga may also be handed to the engine before the print starts, when fields are
        // declared; those calls are no records and must not be counted.
        bool avviata = false;
        for (const QString &c : fake.calls)
            if (c.startsWith("PrintStart"))
                avviata = true;
            else if (avviata && c.startsWith("Field TipoRiga="))
                out << c.section('=', 1).section(' ', 0, 0);
        return out;
    }
    // The index of the first call equal to `riga` after the print started.
    int dopoAvvio(const QString &riga) const
    {
        // Skips everything up to PrintStart, for the same reason as tipiRiga(): an equal call made
        // earlier would give an index outside the printed records.
        int i = 0;
        while (i < fake.calls.size() && !fake.calls[i].startsWith(QLatin1String("PrintStart")))
            ++i;
        for (; i < fake.calls.size(); ++i)
            if (fake.calls[i] == riga)
                return i;
        // Reached both when the call is missing and when no print was started. The index is meant
        // as a start for mid(), so a caller has to rule out -1 first.
        return -1;
    }
    // The calls pile up over successive prints. A test that prints twice clears them in between,
    // or the searches would find the first print again.
    qt::FakeEngine fake;
    QTemporaryDir bin;
};

TEST_F(StampaPartitariTest, ChecksInTheirOrder)
{
    auto f = finestra();
    EXPECT_EQ(f->windowTitle(),
              "Stampa partitari multipli - Utente: " + sessione->GetNomeUser() + " - Ditta: " + sessione->DittaCorrente);
    // Each case passes the checks that come before its own and stops there, which fixes their
    // order too. The fourth has a good initial account and fails on "77"; the first leaves
    // everything empty and must complain about the initial account alone.
    struct Caso {
        const char *inizio, *fine, *dataInizio, *dataFine;
        bool tag;
        const char *messaggio;
    } casi[] = {
        {"", "", "", "", false, "Specificare un conto iniziale"},
        {"99", "", "", "", false, "Conto iniziale non valido"},
        {"05001000001", "", "", "", false, "Specificare un conto finale"},
        {"05001000001", "77", "", "", false, "Conto finale non valido"},
        {"05001000001", "05001000003", "32/13/2026", "", false, "Data iniziale non valida"},
        {"05001000001", "05001000003", "", "3x/10", false, "Data finale non valida"},
        {"05001000001", "05001000003", "01/11/2026", "01/10/2026", false, "Periodo non valido"},
        {"05001000001", "05001000003", "", "", true, "Per l'esclusione Sottoconti con tag, è necessario specificare il tag"},
    };
    for (const Caso &c : casi) {
        // One window serves all the cases, so each one sets every field again; a value left over
        // from the case before could trigger another check.
        f->EditContoIniziale->setText(c.inizio);
        f->EditContoFinale->setText(c.fine);
        f->EditDataIniziale->setText(c.dataInizio);
        f->EditDataFinale->setText(c.dataFine);
        f->CheckEscludiConTag->setChecked(c.tag);
        f->EditTag->clear();
        script.expectMessage(ui::Kind::Warning, c.messaggio);
        // A failed check returns false before the question on starting the calculation, which the
        // script would otherwise have met without expecting it.
        EXPECT_FALSE(f->CalcolaPartitari()) << c.messaggio;
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(StampaPartitariTest, SelectionByRangeExclusionsAndTag)
{
    auto f = finestra();
    // Cards without movements would otherwise be dropped after the calculation, and the list of
    // seven accounts checked below would lose those such as 05001000003.
    f->CheckEscludiSenzaMovimenti->setChecked(false);
    // Only customers in the range, customers excluded: nothing.
    f->EditContoIniziale->setText("05001000001");
    f->EditContoFinale->setText("05001000003");
    f->CheckEscludiClienti->setChecked(true);
    script.expectMessage(ui::Kind::Warning, "Non sono stati individuati conti con i criteri impostati");
    EXPECT_FALSE(f->CalcolaPartitari());
    // The customers' report ignores that exclusion and takes only subjects.
    f->EditContoFinale->setText("12001000003");
    // click() acts as the user does and so runs the window's reaction to the choice, which clears
    // the exclusion of customers and disables the choice of number checked next.
    f->GruppoTipoReport->button(2)->click();
    EXPECT_FALSE(f->CheckEscludiClienti->isChecked());
    EXPECT_FALSE(f->RadioGroupTipoNumero->isEnabled());
    // The range also spans the bank accounts under 06001, which belong to no subject. The seven
    // left are four customers and three suppliers.
    script.expectMessage(ui::Kind::Confirmation, "Avviare il calcolo partitari per i 7 conti individuati con i criteri impostati?",
                         ui::Yes);
    ASSERT_TRUE(f->CalcolaPartitari());
    QStringList conti;
    for (const ledger::TPartitario &p : f->Partitari())
        conti << p.Conto;
    // The demo's generic customer of the electronic invoices among them.
    EXPECT_EQ(conti, QStringList({"05001000001", "05001000002", "05001000003", "05001000090", "12001000001",
                                  "12001000002", "12001000003"}));
    // A tag with an apostrophe is searched with the acute accent: "Macchine
    // d´ufficio" goes; answering No computes nothing.
    f->GruppoTipoReport->button(0)->click();
    // The range holds three accounts. The tag takes one out, so the question below speaks of two.
    f->EditContoIniziale->setText("01001000001");
    f->EditContoFinale->setText("01001000003");
    f->CheckEscludiConTag->setChecked(true);
    f->EditTag->setText("d'uff");
    // Only a part of the text is given here. Answering No makes CalcolaPartitari() return false,
    // just as a failed check does.
    script.expectMessage("Avviare il calcolo partitari per i 2 conti", ui::No);
    EXPECT_FALSE(f->CalcolaPartitari());
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(StampaPartitariTest, AnAccountOfSeveralSubjectsIsOneCard)
{
    // Rossi's account also belongs to a second customer (a shared account
    // of sundry customers) and to a supplier: the account is one card, in
    // every report, not one per subject.
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('C999', 'Clienti diversi', '05001000001')");
    // The account now has three subjects: its own customer, C999 and F999. Were each joined to it
    // as a row of its own, it would give three cards and the question would count four accounts
    // instead of two.
    sql("INSERT INTO FORNITO (CODICE, RAGSOC, CONTO) VALUES ('F999', 'Rossi fornitore', '05001000001')");
    auto f = finestra();
    f->CheckEscludiSenzaMovimenti->setChecked(false);
    f->EditContoIniziale->setText("05001000001");
    f->EditContoFinale->setText("05001000002");
    // `tipo` and `ordine` are button ids in the window's two groups, counted from 0.
    const struct {
        int tipo, ordine;
        QStringList conti;
    } casi[] = {{0, 0, {"05001000001", "05001000002"}},
                {2, 0, {"05001000001", "05001000002"}},
                {0, 1, {"05001000002", "05001000001"}}}; // by description: Bar Centrale first
    for (const auto &c : casi) {
        // Report and order in one number: 20 is report 2 with order 0, 1 is report 0 with order 1.
        SCOPED_TRACE(c.tipo * 10 + c.ordine);
        f->GruppoTipoReport->button(c.tipo)->click();
        f->GruppoOrdinamento->button(c.ordine)->click();
        // Expected anew at each turn, because each calculation asks its own question.
        script.expectMessage(ui::Kind::Confirmation,
                             "Avviare il calcolo partitari per i 2 conti individuati con i criteri impostati?", ui::Yes);
        ASSERT_TRUE(f->CalcolaPartitari()) << script.failures().join("\n").toStdString();
        QStringList conti;
        for (const ledger::TPartitario &p : f->Partitari())
            conti << p.Conto;
        EXPECT_EQ(conti, c.conti);
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(StampaPartitariTest, SeveralCardsAPageWithTotalsBalanceAndExclusions)
{
    auto f = finestra();
    f->EditContoIniziale->setText("05001000001");
    f->EditContoFinale->setText("05001000003");
    // Rossi's 100 of September falls before this date. It is not lost but goes into the opening
    // row, which is why the totals below are still 100 and 150.
    f->EditDataIniziale->setText("01/10/2026");
    f->CheckEscludiPareggio->setChecked(true); // Bar Centrale balances
    // The question counts the accounts selected, three, although a single card is left in the end:
    // the exclusions for no movements and for balance are applied to the cards once computed.
    script.expectMessage("per i 3 conti", ui::Yes);
    // Computes and prints in one go, so the question above is answered inside this call.
    f->VisualizzaClick();
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    // Ferramenta has no movements: excluded; Bar Centrale balances: excluded.
    ASSERT_EQ(f->Partitari().size(), 1u);
    // The title names the first and the last card printed, not the accounts typed. With one card
    // left both ends are 05001000001, though the range went up to 05001000003.
    EXPECT_TRUE(fake.calls.contains("Var Costanti.Titolo=PARTITARI MULTIPLI: DAL 05001000001 Rossi Arredamenti S.r.l. AL "
                                    "05001000001 Rossi Arredamenti S.r.l. 10000000"));
    EXPECT_TRUE(fake.calls.contains("Var Costanti.TipoNumero=2 10000000")); // registration number
    // The anchors keep the calls that are exactly "Print" and drop the longer names that begin
    // with it, such as PrintStart.
    EXPECT_EQ(fake.only({"Print"}).filter(QRegularExpression("^Print$")).size(), 1);
    // Title, opening row, the collection, totals, balance, separator.
    EXPECT_EQ(tipiRiga(), QStringList({"1", "2", "2", "3", "4", "5"}));
    // Totals 100 / 150, balance on the smaller column: 50 in Dare.
    const int totali = dopoAvvio("Field TipoRiga=3 8000000");
    // Stops the test when the totals row is missing, since mid() from -1 would search from the
    // start of all the calls.
    ASSERT_GE(totali, 0);
    // The search is limited to the 30 calls from the row's type onwards, so that the amount is
    // found among this record's fields and not in a movement or another card.
    EXPECT_TRUE(fake.calls.mid(totali, 30).contains("Field Dare=100 8000000"));
    const int saldo = dopoAvvio("Field TipoRiga=4 8000000");
    EXPECT_TRUE(fake.calls.mid(saldo, 30).contains("Field Dare=50 8000000"));
    EXPECT_TRUE(fake.calls.mid(saldo, 30).contains("Field Avere=0 8000000"));
    // The opening row has no date.
    const int apertura = dopoAvvio("Field TipoRiga=2 8000000");
    EXPECT_TRUE(fake.calls.mid(apertura, 30).contains("Field DataRegistrazione= 10000000"));

    // Without exclusions every card prints its four rows, even without
    // movements; the larger column takes the balance.
    fake.calls.clear();
    // With both exclusions off, Bar Centrale and Ferramenta come back beside Rossi.
    f->CheckEscludiPareggio->setChecked(false);
    f->CheckEscludiSenzaMovimenti->setChecked(false);
    // The second option puts the balance in the larger column: 150 - 100 = 50 now goes into Avere.
    f->GruppoOpzioniSaldi->button(1)->click();
    // With no start date there is no opening row. Rossi still shows two rows of type 2, but now
    // they are the September and the October movement.
    f->EditDataIniziale->clear();
    script.expectMessage("per i 3 conti", ui::Yes);
    f->VisualizzaClick();
    // Two cards of six records and one of four: Ferramenta, without movements, has no row of type
    // 2 but keeps its title, totals, balance and separator.
    EXPECT_EQ(tipiRiga(), QStringList({"1", "2", "2", "3", "4", "5", "1", "2", "2", "3", "4", "5", "1", "3", "4", "5"}));
    const int saldo2 = dopoAvvio("Field TipoRiga=4 8000000");
    EXPECT_TRUE(fake.calls.mid(saldo2, 30).contains("Field Avere=50 8000000"));
}

TEST_F(StampaPartitariTest, CustomersReportGivesEachCardItsHeaderAndTotals)
{
    // The print class is used here without its window: the cards are handed in directly, so no
    // selection, question or exclusion comes into play.
    journal::partitario::TStampaPartitariMultipli st(dm.get());
    st.Motore = &fake;
    st.DirectoryBin = bin.path();
    st.MostraAvviso = false;
    st.TipoReport = 2;
    // The order matters: the headers come out as 1 Rossi, 2 Ferramenta and 3 Legnami, and the rows
    // below refer to them by these numbers.
    ledger::TPartitari cards{partitario("05001000001"), partitario("05001000003"), partitario("12001000001")};
    // Fills the header and row tables without printing. The job is handed out by reference and
    // remains with `st`.
    stampa::TStQXVStampa2 &job = st.PreparaStampa(cards);
    ASSERT_EQ(job.Testate.ContaRecord(), 3);
    job.Testate.First();
    EXPECT_EQ(job.Testate.Valore("RagSoc").toString(), "Rossi Arredamenti S.r.l.");
    EXPECT_EQ(job.Testate.Valore("TipoCliFor").toString(), "Cliente");
    job.Testate.Next();
    job.Testate.Next();
    EXPECT_EQ(job.Testate.Valore("TipoCliFor").toString(), "Fornitore");
    EXPECT_EQ(job.Testate.Valore("CodicePersona").toString(), "F001");
    // Rows: Rossi's two movements (the last carries the totals), an empty
    // row for Ferramenta's card without movements, Legnami's movement.
    std::vector<std::tuple<int, int, int, QString>> righe; // header, TipoRiga, EsponiTotali, SaldoDare
    // Column 0 holds the number of the header a row belongs to, counted from 1. It is what ties
    // the two tables together.
    for (job.Righe.First(); !job.Righe.Eof(); job.Righe.Next())
        righe.emplace_back(job.Righe.Valore(0).toInt(), job.Righe.Valore("TipoRiga").toInt(),
                           job.Righe.Valore("EsponiTotali").toInt(),
                           job.Righe.Valore("SaldoDare").isNull()
                               ? QString()
                               : job.Righe.Valore("SaldoDare").value<Importo>().toCanonical());
    // The balance appears only on a card's last row, and a null is kept apart from a zero as "".
    // Rossi's second row has 150 - 100 = 50, Ferramenta's only row 0, and Legnami's has 40, placed
    // in Dare because its movement is in Avere.
    const std::vector<std::tuple<int, int, int, QString>> attese = {
        {1, 2, 0, ""}, {1, 2, 1, "50"}, {2, 5, 1, "0"}, {3, 2, 1, "40"}};
    EXPECT_EQ(righe, attese);
    // The loop has left the table at its end, so the cursor goes back to Rossi's last row, the one
    // with the totals.
    job.Righe.First();
    job.Righe.Next();
    EXPECT_EQ(job.Righe.Valore("TotaleDare").value<Importo>(), imp("100"));
    EXPECT_EQ(job.Righe.Valore("TotaleAvere").value<Importo>(), imp("150"));
    EXPECT_EQ(job.Righe.Valore("SaldoDare").value<Importo>(), imp("50")); // smaller column
}

TEST_F(StampaPartitariTest, ThePdfReadsAsLedgerCards)
{
    // Without the tool the test is skipped and not failed, as the print itself would not be at
    // fault.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is needed to read the PDF back";
    journal::partitario::TStampaPartitariMultipli st(dm.get());
    st.DirectoryBin = bin.path();
    st.MostraAvviso = false;
    ledger::TPartitari cards{partitario("05001000001"), partitario("05001000002"), partitario("06001000001")};
    // The same print object writes both layouts in turn, so nothing of the first job may remain
    // when the second starts.
    for (int tipo : {0, 2}) {
        st.TipoReport = tipo;
        const QString pdf = bin.path() + QString("/partitari%1.pdf").arg(tipo);
        ASSERT_TRUE(st.EsportaPDF(cards, pdf));
        // The job is released once the file is written, so a reference to it must not be kept past
        // the export.
        EXPECT_EQ(st.Job(), nullptr);
        QProcess p;
        // -layout keeps the words of a printed line together in the text, and the final "-" sends
        // it to standard output, where it is read below.
        p.start("pdftotext", {"-layout", pdf, "-"});
        ASSERT_TRUE(qt::attendiFine(p));
        const QString testo = QString::fromUtf8(p.readAllStandardOutput());
        if (tipo == 0) {
            EXPECT_TRUE(testo.contains("PARTITARI MULTIPLI: DAL 05001000001")) << testo.toStdString();
            EXPECT_TRUE(testo.contains("Conto 06001000001 - Banca Popolare Emiliana c/c"));
            EXPECT_TRUE(testo.contains("Totale conto"));
            // Bar Centrale's card comes to 80 on both sides, and its balance row says so in place
            // of an amount's side.
            EXPECT_TRUE(testo.contains("Saldo (conto a pareggio)"));
            EXPECT_TRUE(testo.contains("Pag. 1 di 1"));
        } else {
            // Each subject on its own page with its data; the bank is none.
            EXPECT_TRUE(testo.contains("Cliente C002 - Bar Centrale di Verdi Luca")) << testo.toStdString();
            // Three cards make three pages: the bank's card has a page of its own even though it
            // names no subject.
            EXPECT_TRUE(testo.contains("Pag. 3 di 3"));
            EXPECT_TRUE(testo.contains("Totali"));
        }
    }
}

} // namespace
