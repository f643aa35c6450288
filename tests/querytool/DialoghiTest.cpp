// The query window's dialogs: range, formulas, years and months, condition
// editor, sum with the grouping, sort and totals, sum of a column.

#include "tests/querytool/QueryFixture.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include "querytool/windows/TAttesaQueryForm.h"
#include "querytool/windows/TCalcSommaForm.h"
#include "querytool/windows/TEditCondForm.h"
#include "querytool/windows/TFormuleForm.h"
#include "querytool/windows/TOrdETotForm.h"
#include "querytool/windows/TRaggMesiForm.h"
#include "querytool/windows/TRangeForm.h"
#include "querytool/windows/TSommaForm.h"
#include "querytool/windows/TEliminaForm.h"
#include "querytool/windows/TIBAggForm.h"
#include "querytool/windows/TBloccaQForm.h"
#include "querytool/windows/TElabAvanForm.h"
#include "querytool/windows/TIBCamVisForm.h"
#include "querytool/windows/TIBLQueryForm.h"

#include "framework/widgets/EditData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace querytool;

namespace {

// Each test gets its own archive, a script of answers and a query window open on QPROVA. Dialogs
// are modal, so what is to be clicked in them and the messages they give must be queued on s
// before the call that opens them. The tests then check the result in the window's TabIntTmp rows
// or in its helper's codes. w is declared last, so it is destroyed first, while the archive and
// the script still exist.
struct DialoghiTest : ::testing::Test {
    qt::TempDb t;
    ui::ScriptedInteraction s;
    std::unique_ptr<TIBLQueryForm> w;
    void SetUp() override
    {
        // This is a global and not a member of the window, so it is set again for each test,
        // before the window exists.
        RitardoAvvisoAttesa = 20;
        qtest::creaTabelle(t.db());
        // The tables must exist by now, because the window starts with one row for each of
        // QPROVA's nine columns.
        w = std::make_unique<TIBLQueryForm>(nullptr, t.db(), db::TransactionParams::readCommitted(), "QPROVA", "", "",
                                            "DEMO", 0, nullptr);
    }
    // The index of the first row with this name, or -1 when there is none.
    int riga(const QString &nome)
    {
        for (size_t i = 0; i < w->TabIntTmp.size(); ++i)
            if (w->TabIntTmp[i].Nome == nome)
                return int(i);
        return -1;
    }
    // The name must be present: the -1 of a missing row would become a huge index here.
    QString cond(const QString &nome) { return w->TabIntTmp[size_t(riga(nome))].Condizione; }
    // The key acts on the current row, so the row has to be chosen first.
    void tasto(const QString &nome, int k)
    {
        w->setRigaCorrente(riga(nome));
        w->TastoRighe(k);
    }
    // F6 with the two values typed in the boxes of the column's kind.
    void intervallo(const QString &nome, const QString &da, const QString &a, const QString &messaggio = QString())
    {
        // The texts are captured by value because the script runs later, inside the tasto call
        // below.
        s.expectModal("TRangeForm", [da, a](QDialog *d) {
            auto *f = static_cast<TRangeForm *>(d);
            // The three checks return lists of what they find, so a failure names the offending
            // texts or buttons.
            EXPECT_EQ(qt::testiInglesi(d), QStringList());
            EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
            EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
            (f->Data ? static_cast<QLineEdit *>(f->EditDataDa) : f->EditDa)->setText(da);
            (f->Data ? static_cast<QLineEdit *>(f->EditDataA) : f->EditA)->setText(a);
            // A refused range gives its message during this click, and result() then reports
            // whatever state the dialog was left in.
            f->ButtonOk->click();
            return d->result();
        });
        // Queued after the dialog, in the order in which the two appear; with an empty text no
        // message is expected.
        if (!messaggio.isEmpty())
            s.expectMessage(messaggio);
        tasto(nome, Qt::Key_F6);
    }
};

// The boxes accept Italian numbers and dates, while the condition is written with a decimal point
// and full dates. A side left empty gives no comparison, and a refused range writes nothing.
TEST_F(DialoghiTest, IntervalliComeLiScriveF10)
{
    // 1.000,50 loses its thousands point and becomes 1000.50, yet 10.5 keeps its point, as only
    // one digit follows it. 1/2/24 is completed to 01/02/2024 and stays day first; the month is
    // put in front later, when the statement is composed.
    const struct {
        const char *campo, *da, *a, *atteso;
        bool rifiutato;
    } casi[] = {
        {"CODICE", "9", "10", "(CODICE>=9)AND(CODICE<=10)", false}, // numbers compared as numbers
        {"IMPORTO", "1.000,50", "", "(IMPORTO>=1000.50)", false},
        {"IMPORTO", "10.5", "20", "(IMPORTO>=10.5)AND(IMPORTO<=20)", false}, // the keypad's point
        {"PREZZO", "1.234.567", "-0,125", "", true},                          // from after to
        {"PREZZO", "-1.234.567", "-0,125", "(PREZZO>=-1234567)AND(PREZZO<=-0.125)", false},
        {"IMPORTO", "12.34,5", "", "", true}, // a thousands point out of its place
        {"CODICE", "1.000", "2.000", "(CODICE>=1000)AND(CODICE<=2000)", false},
        {"NOME", "A", "M", "(NOME>='A')AND(NOME<='M')", false},
        {"NOME", "9", "10", "", true}, // as text 9 sorts after 10
        {"NOME", "D'A", "", "(NOME>='D''A')", false},
        {"DATA", "", "31/12/2024", "(DATA<='31/12/2024')", false},
        {"DATA", "1/2/24", "29/02/2024", "(DATA>='01/02/2024')AND(DATA<='29/02/2024')", false},
        {"DATA", "31/02/2024", "", "", true},
        {"CODICE", "dieci", "", "", true},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(std::string(c.campo) + " " + c.da + " " + c.a);
        // Several cases use the same column, and a refused range must be seen to leave the
        // condition empty, not with the text of the case before.
        w->TabIntTmp[size_t(riga(c.campo))].Condizione.clear();
        intervallo(c.campo, c.da, c.a, c.rifiutato ? "Impostare correttamente i valori del range" : "");
        EXPECT_EQ(cond(c.campo), QString::fromUtf8(c.atteso));
    }
    EXPECT_UI_CLEAN(s);
}

// Each dialog writes its outcome into the Condizione of a row, in the form that the composer
// recognises later: CALC for formulas and sums, EXTRACT for years and months, a plain bracketed
// condition from the editor.
TEST_F(DialoghiTest, FormuleAnniMesiEditorESommaConRaggruppamento)
{
    s.expectModal("TFormuleForm", [](QDialog *d) {
        auto *f = static_cast<TFormuleForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        // The field list opens on the column of the row where F7 was pressed.
        EXPECT_EQ(f->ComboCampi->currentText(), "IMPORTO");
        f->EditFormula->setText("2*");
        // The button appends the chosen field to what is already typed: "2*" becomes "2*IMPORTO".
        f->ButtonAggiungi->click();
        f->EditNomeRisposta->setText("DOPPIO");
        f->ButtonOk->click();
        return d->result();
    });
    tasto("IMPORTO", Qt::Key_F7);
    EXPECT_EQ(cond("IMPORTO"), "(CALC (2*IMPORTO) AS DOPPIO)");
    // OK with no formula typed: the message comes and the row's condition stays empty.
    s.expectModal("TFormuleForm", [](QDialog *d) {
        static_cast<TFormuleForm *>(d)->ButtonOk->click();
        return d->result();
    });
    s.expectMessage("Formula non impostata!");
    tasto("PREZZO", Qt::Key_F7);
    EXPECT_EQ(cond("PREZZO"), "");

    s.expectModal("TRaggMesiForm", [this](QDialog *d) {
        auto *f = static_cast<TRaggMesiForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        // Only the two date columns are offered, since a year or a month can be extracted from
        // nothing else here.
        EXPECT_EQ(f->ComboCampi->count(), 2); // DATA, DATAREG
        // Each of the first three OK clicks lacks one more thing: the field, then the part to
        // extract, then the name. The dialog stays open after each refusal, so one script can walk
        // through them, and the messages queued below follow the same order.
        f->ButtonOk->click();
        f->ComboCampi->setCurrentIndex(0);
        f->ButtonOk->click();
        f->RadioMese->click();
        // Choosing the month proposes a name for the result; it is cleared next to reach the third
        // message.
        EXPECT_EQ(f->EditNomeRisposta->text(), "Mese");
        f->EditNomeRisposta->clear();
        f->ButtonOk->click();
        f->EditNomeRisposta->setText("MESE");
        f->ButtonOk->click();
        return d->result();
    });
    s.expectMessage("Selezionare un campo data!");
    s.expectMessage("Selezionare il dato da estrarre!");
    s.expectMessage("Impostare il nome del campo di risposta!");
    tasto("DATA", Qt::Key_F8);
    // The lower-case "from" is stored as it is; EstraiExtract puts the text in capitals when the
    // statement is composed.
    EXPECT_EQ(cond("DATA"), "(EXTRACT (MONTH from DATA)) AS MESE");

    s.expectModal("TEditCondForm", [](QDialog *d) {
        auto *f = static_cast<TEditCondForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        // The line break is removed with nothing put in its place, so 'A' and OR end up side by
        // side. SQL still reads them apart because the closing quote ends the literal.
        f->MemoCondizione->setPlainText("(NOME='A'\r\nOR NOME='B')");
        f->ButtonOk->click();
        return d->result();
    });
    tasto("NOME", Qt::Key_F9);
    EXPECT_EQ(cond("NOME"), "(NOME='A'OR NOME='B')");

    s.expectModal("TCalcSommaForm", [](QDialog *d) {
        auto *f = static_cast<TCalcSommaForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        EXPECT_EQ(f->EditTitolo->text(), "Tot");
        // findText gives -1 for an absent entry: PREZZO, a number, is listed and NOME, a text, is
        // not.
        EXPECT_GE(f->ComboCampo->findText("PREZZO"), 0);
        EXPECT_LT(f->ComboCampo->findText("NOME"), 0);
        f->ComboCampo->setCurrentText("PREZZO");
        f->ButtonOk->click();
        return d->result();
    });
    w->InserisciSomma();
    // The sum goes to the row of the chosen field, although the current row is still NOME from the
    // F9 step.
    EXPECT_EQ(cond("PREZZO"), "(Calc (Sum(PREZZO)) as Tot)");
    EXPECT_UI_CLEAN(s);
}

TEST_F(DialoghiTest, OrdinamentoETotaliScriveICodici)
{
    // Sorting and totals work on the columns of a result, so the query has to run first.
    ASSERT_TRUE(w->EseguiQuery());
    // 40 columns: a key of 31 at most.
    std::vector<db::FieldInfo> molti(40);
    for (int i = 0; i < 40; ++i)
        molti[size_t(i)].name = QStringLiteral("C%1").arg(i);
    {
        // Built directly on made-up columns, without the window. ButtonAggiorna isn't pressed, so
        // the helper's codes stay as they were for the steps that follow.
        TOrdETotForm f(nullptr, molti, w->helper(), "DEMO");
        // Each move takes the first entry out of the list, so index 0 is the next column every
        // time.
        for (int i = 0; i < 31; ++i)
            f.sposta(f.ListDisponibili, 0);
        EXPECT_EQ(f.ListChiave->count(), 31);
        // Expected before the 32nd move, which is refused and leaves the key at 31.
        s.expectMessage("Attenzione: Troppi campi in Chiave di ordinamento");
        f.sposta(f.ListDisponibili, 0);
        EXPECT_EQ(f.ListChiave->count(), 31);
    }
    // On the result: IMPORTO (4) and CODICE (0) in the key, descending,
    // a total on IMPORTO; then CODICE out of the key keeps its grouping.
    w->helper().AggTipoRaggruppamento(0, '2');
    s.expectModal("TOrdETotForm", [](QDialog *d) {
        auto *f = static_cast<TOrdETotForm *>(d);
        EXPECT_EQ(f->ListNumerici->count(), 4); // CODICE IMPORTO PREZZO CLIENTE
        // IMPORTO goes first and so becomes key 1. Taking out index 4 doesn't shift CODICE, which
        // is still at 0.
        f->sposta(f->ListDisponibili, 4);        // IMPORTO
        f->sposta(f->ListDisponibili, 0);        // CODICE
        f->sposta(f->ListNumerici, 1);           // IMPORTO
        f->RadioDecrescente->click();
        f->ButtonAggiorna->click();
        return d->result();
    });
    w->OrdinamentoETotali();
    // 10000 for descending, 100 for first in the key, 10 for the total and no grouping make 10110.
    // CODICE below is second in the key and has grouping 2, without a total: 10000 + 200 + 2 =
    // 10202.
    EXPECT_EQ(w->helper().codice(4), 10110);
    EXPECT_EQ(w->helper().codice(0), 10202);
    // The result was read again with the new order: the first row is the one with CODICE 2.
    EXPECT_EQ(w->risultato().riga(0)[0].toInt(), 2); // IMPORTO 20 first
    s.expectModal("TOrdETotForm", [](QDialog *d) {
        auto *f = static_cast<TOrdETotForm *>(d);
        // The dialog reads its state back from the codes, so the direction chosen before is shown
        // again.
        EXPECT_TRUE(f->RadioDecrescente->isChecked());
        // The key list is in sort order, IMPORTO then CODICE, hence index 1.
        f->sposta(f->ListChiave, 1); // CODICE out
        f->ButtonAggiorna->click();
        return d->result();
    });
    w->OrdinamentoETotali();
    // Leaving the key takes away both the 200 and the descending 10000, so only the grouping digit
    // of 10202 is left.
    EXPECT_EQ(w->helper().codice(0), 2);
    EXPECT_EQ(w->helper().codice(4), 10110);
    EXPECT_UI_CLEAN(s);
}

TEST_F(DialoghiTest, SommaDiUnaColonnaEsatta)
{
    // Row 1 is filtered out to show that the sum covers the rows of the result and not the whole
    // table: the codes 2, 3 and 4 give 9,00.
    w->TabIntTmp[size_t(riga("CODICE"))].Condizione = "(CODICE<>1)";
    ASSERT_TRUE(w->EseguiQuery());
    const struct {
        const char *campo, *messaggio;
    } casi[] = {{"IMPORTO", "15,75"}, {"PREZZO", "-1,25"}, {"CODICE", "9,00"}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.campo);
        s.expectModal("TSommaForm", [&](QDialog *d) {
            auto *f = static_cast<TSommaForm *>(d);
            f->ComboCampo->setCurrentText(c.campo);
            f->ButtonCalcola->click();
            // Calculating shows the sum but doesn't close the dialog, so the script ends it as
            // cancelled.
            return int(QDialog::Rejected);
        });
        s.expectMessage(c.messaggio);
        w->Somma();
    }
    // Values that add up to 0 show an empty message.
    w->RitornaAQuery();
    // The condition is changed only after going back to the rows, and it takes effect with the
    // next EseguiQuery.
    w->TabIntTmp[size_t(riga("CODICE"))].Condizione = "(CODICE=3)";
    ASSERT_TRUE(w->EseguiQuery());
    s.expectModal("TSommaForm", [&](QDialog *d) {
        auto *f = static_cast<TSommaForm *>(d);
        f->ComboCampo->setCurrentText("IMPORTO");
        f->ButtonCalcola->click();
        return int(QDialog::Rejected);
    });
    s.expectMessage(ui::Kind::Information, "");
    w->Somma();
    // The log shows the kind and the text together, so this confirms that a message did appear and
    // that it was empty.
    EXPECT_EQ(s.log().back(), "information: ");
    EXPECT_UI_CLEAN(s);
}

// F3 on the joined table's column list toggles the current column, as a
// double-click does.
TEST_F(DialoghiTest, AggiuntaTabellaF3SuiCampi)
{
    s.expectModal("TIBAggForm", [](QDialog *d) {
        auto *f = static_cast<TIBAggForm *>(d);
        f->impostaTabella("QCLI");
        f->TabellaCampi->setCurrentCell(1, 0);
        // The key is sent as a release, the event that the list answers to, and the lambda returns
        // the show flag of row 1 afterwards.
        auto f3 = [f] {
            QKeyEvent k(QEvent::KeyRelease, Qt::Key_F3, Qt::NoModifier);
            QCoreApplication::sendEvent(f->TabellaCampi, &k);
            return f->TabellaCampi->item(1, 1)->text();
        };
        EXPECT_EQ(f3(), "1");
        EXPECT_EQ(f3(), "0");
        // Only the current row changes; the one above it keeps its flag.
        EXPECT_EQ(f->TabellaCampi->item(0, 1)->text(), "0");
        // The dialog is cancelled, so the toggles must not reach the window: it still has its nine
        // rows.
        return int(QDialog::Rejected);
    });
    w->AggiungiTabella();
    EXPECT_EQ(w->TabIntTmp.size(), 9u);
    EXPECT_UI_CLEAN(s);
}

// A joined table becomes a block of rows after the existing ones: the table row with its letter, a
// row for each link, then its fields. Removing the table takes its whole block away.
TEST_F(DialoghiTest, TabelleAggiunteERimosse)
{
    // QCLI joined on CLIENTE, showing RAGSOC and CITTA.
    s.expectModal("TIBAggForm", [](QDialog *d) {
        auto *f = static_cast<TIBAggForm *>(d);
        // The early clicks on ButtonRiporta are refused in turn for want of a table, a link and a
        // field, matching the three messages queued below. The dialog keeps what was already
        // entered, so each step only adds the missing part.
        f->ButtonRiporta->click();
        f->impostaTabella("QCLI");
        // isVisibleTo tells whether the part would show along with the dialog, so it doesn't
        // depend on the dialog being on the screen.
        EXPECT_TRUE(f->Parte2->isVisibleTo(f));
        f->ButtonRiporta->click();
        f->ComboCampiQuery->setCurrentText("CLIENTE");
        f->ComboCampiTabella->setCurrentText("CODICE");
        f->aggiungiCollegamento();
        f->aggiungiCollegamento(); // a pair added twice goes away
        EXPECT_EQ(f->TabellaCollegamenti->rowCount(), 0);
        f->aggiungiCollegamento();
        f->ButtonRiporta->click();
        f->commutaCampo(1);
        f->commutaCampo(2);
        f->ButtonRiporta->click();
        return d->result();
    });
    s.expectMessage("Si prega di scegliere una tabella da collegare!!");
    s.expectMessage("Si prega di creare almeno un collegamento!!");
    s.expectMessage("Si prega di scegliere almeno un campo da visualizzare!!");
    w->AggiungiTabella();
    // Nine rows, plus the table, one link and two fields.
    ASSERT_EQ(w->TabIntTmp.size(), 13u);
    EXPECT_EQ(w->TabIntTmp[9].Nome, "QCLI = A");
    EXPECT_EQ(w->TabIntTmp[9].Mostra, 9);
    EXPECT_EQ(w->TabIntTmp[10].Nome, "A.CODICE");
    EXPECT_EQ(w->TabIntTmp[10].Condizione, "CLIENTE");
    EXPECT_EQ(w->TabIntTmp[12].Nome, "A.CITTA");
    EXPECT_EQ(w->TabIntTmp[12].Numero, 13);

    // The same table again is refused; QZONE on A.CITTA takes B, right join.
    s.expectModal("TIBAggForm", [](QDialog *d) {
        auto *f = static_cast<TIBAggForm *>(d);
        f->impostaTabella("QCLI");
        // A refused table leaves the box empty, so another can be chosen in the same dialog.
        EXPECT_TRUE(f->EditTabella->text().isEmpty());
        f->impostaTabella("QZONE");
        // Fields of tables joined earlier are offered with their letter, which lets QZONE hang on
        // QCLI instead of on the main table.
        f->ComboCampiQuery->setCurrentText("A.CITTA");
        f->ComboCampiTabella->setCurrentText("CITTA");
        f->aggiungiCollegamento();
        f->selezionaTutto(true);
        f->RadioRight->click();
        f->ButtonRiporta->click();
        return d->result();
    });
    s.expectMessage("Tabella gia presente nella Query!");
    w->AggiungiTabella();
    ASSERT_EQ(w->TabIntTmp.size(), 17u);
    EXPECT_EQ(w->TabIntTmp[13].Nome, "QZONE = B");
    // 3 marks a right join, where QCLI's row above has 9 for a left one.
    EXPECT_EQ(w->TabIntTmp[13].Mostra, 3);
    EXPECT_EQ(w->TabIntTmp[14].Condizione, "A.CITTA");
    ASSERT_TRUE(w->EseguiQuery());
    w->RitornaAQuery();

    // QCLI cannot go while QZONE is linked to it; QZONE goes, then QCLI.
    auto elimina = [this](const QString &nome) {
        // This only queues the choice in the dialog; the caller adds the message that follows and
        // then calls EliminaTabellaCollegata.
        s.expectModal("TEliminaForm", [nome](QDialog *d) {
            auto *f = static_cast<TEliminaForm *>(d);
            EXPECT_EQ(qt::testiInglesi(d), QStringList());
            EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
            EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
            // Two tables are expected, so this helper serves only while both are joined; the last
            // removal has a script of its own.
            EXPECT_EQ(f->ComboTabella->count(), 2);
            f->ComboTabella->setCurrentText(nome);
            f->ButtonOk->click();
            return d->result();
        });
    };
    elimina("QCLI = A");
    s.expectMessage("Cancellazione Impossibile");
    w->EliminaTabellaCollegata();
    // The refusal leaves all the rows in place. QZONE's link names A.CITTA, which would point to
    // nothing once QCLI was gone.
    EXPECT_EQ(w->TabIntTmp.size(), 17u);
    elimina("QZONE = B");
    s.expectMessage("Elimino la tabella e gli elementi ad essa collegata?", ui::Ok);
    w->EliminaTabellaCollegata();
    ASSERT_EQ(w->TabIntTmp.size(), 13u);
    EXPECT_EQ(w->TabIntTmp.back().Nome, "A.CITTA");
    // QCLI is the only table left and is already selected, so OK is enough.
    s.expectModal("TEliminaForm", [](QDialog *d) {
        static_cast<TEliminaForm *>(d)->ButtonOk->click();
        return d->result();
    });
    s.expectMessage("Elimino la tabella e gli elementi ad essa collegata?", ui::Ok);
    w->EliminaTabellaCollegata();
    EXPECT_EQ(w->TabIntTmp.size(), 9u);
    // The rows must still make a valid query after the blocks are gone.
    ASSERT_TRUE(w->EseguiQuery());
    EXPECT_UI_CLEAN(s);
}

TEST_F(DialoghiTest, MenuAvanzatoEBloccoConChiave)
{
    // This queues one visit to the menu; any message or further dialog has to be queued after it,
    // and then ElaborazioniAvanzate runs the lot.
    auto menu = [this](std::function<void(TElabAvanForm *)> f) {
        s.expectModal("TElabAvanForm", [f](QDialog *d) {
            f(static_cast<TElabAvanForm *>(d));
            return d->result();
        });
    };
    // Not locked: no side-by-side query; then the lock with a key.
    menu([](TElabAvanForm *m) {
        // The refusal leaves the menu open, so the second click can be made in the same visit.
        m->ButtonAffianca->click();
        m->ButtonBlocca->click();
    });
    s.expectMessage("la Query deve essere bloccata!");
    s.expectModal("TBloccaQForm", [](QDialog *d) {
        auto *b = static_cast<TBloccaQForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        // The key option is hidden until the query is marked as locked, so the order of the next
        // two lines matters.
        EXPECT_FALSE(b->CheckConChiave->isVisibleTo(b));
        b->CheckBloccata->setChecked(true);
        b->CheckConChiave->setChecked(true);
        b->EditChiave->setText("aaaaaa");
        // The first key is refused and the dialog stays open for another to be typed.
        b->ButtonOk->click();
        b->EditChiave->setText("abc123");
        b->ButtonOk->click();
        return d->result();
    });
    s.expectMessage("Impossibile proseguire: Chiave non valida");
    w->ElaborazioniAvanzate();
    ASSERT_TRUE(w->Bloccata);
    // The lock is itself a row at the end of the list: 7 marks it, and its Condizione holds the
    // enciphered key instead of the typed one.
    ASSERT_EQ(w->TabIntTmp.back().Mostra, 7);
    EXPECT_EQ(w->TabIntTmp.back().Nome, "QUERY BLOCCATA");
    EXPECT_EQ(w->TabIntTmp.back().Condizione, ChiaveCifrata("abc123"));
    // Six typed characters give six parts separated by spaces, and changing only the last
    // character changes the text.
    EXPECT_EQ(ChiaveCifrata("abc123").split(' ').size(), 6);
    EXPECT_NE(ChiaveCifrata("abc123"), ChiaveCifrata("abc124"));
    ASSERT_TRUE(w->EseguiQuery()); // the marker row is no field
    w->RitornaAQuery();

    // Locked: no visible fields, no tables; the key must be typed to unlock.
    menu([](TElabAvanForm *m) { m->ButtonCampiVisibili->click(); m->ButtonChiudi->click(); });
    s.expectMessage("la Query è bloccata!");
    w->ElaborazioniAvanzate();
    // No dialog is queued here: on a locked query AggiungiTabella stops at the message before
    // opening one.
    s.expectMessage("la Query è bloccata!");
    w->AggiungiTabella();
    menu([](TElabAvanForm *m) { m->ButtonBlocca->click(); });
    s.expectModal("TBloccaQForm", [](QDialog *d) {
        auto *b = static_cast<TBloccaQForm *>(d);
        // Because the lock has a key, the dialog opens with the key panel shown and the options
        // disabled. A wrong key keeps them so; the right one enables them.
        EXPECT_TRUE(b->PannelloChiave->isVisibleTo(b));
        EXPECT_FALSE(b->CheckConChiave->isEnabled());
        b->EditChiave->setText("zzz999");
        b->ButtonAccetta->click();
        EXPECT_FALSE(b->CheckConChiave->isEnabled());
        b->EditChiave->setText("abc123");
        b->ButtonAccetta->click();
        EXPECT_TRUE(b->CheckConChiave->isEnabled());
        b->CheckConChiave->setChecked(false);
        b->CheckBloccata->setChecked(false);
        b->ButtonOk->click();
        return d->result();
    });
    s.expectMessage("Chiave Errata");
    w->ElaborazioniAvanzate();
    EXPECT_FALSE(w->Bloccata);
    // Unlocking removes the marker row, which brings back the nine rows of the start.
    EXPECT_EQ(w->TabIntTmp.size(), 9u);

    // Follow-up queries are not kept.
    menu([](TElabAvanForm *m) { m->ButtonSuccessiva->click(); });
    s.expectMessage("Operazione possibile solo in modalità Archivio Storico");
    w->ElaborazioniAvanzate();
    EXPECT_UI_CLEAN(s);
}

// The dialog rebuilds the rows of the chosen tables from the flags of their fields: 0 is not among
// the rows, 1 is present but hidden, 2 is in use because it is shown or has a condition. Fields in
// use can't be toggled away.
TEST_F(DialoghiTest, CampiVisibiliRicostruisconoLeRighe)
{
    w->TabIntTmp[size_t(riga("NOTE"))].Mostra = 0;
    w->TabIntTmp[size_t(riga("DESCR"))].Mostra = 0;
    w->TabIntTmp[size_t(riga("DESCR"))].Condizione = "ago";
    // The numbers carry on from the nine rows of the main table, since rows are numbered in order
    // from 1.
    w->TabIntTmp.push_back({10, "QCLI = A", 3, ""});
    w->TabIntTmp.push_back({11, "A.CODICE", 8, "CLIENTE"});
    w->TabIntTmp.push_back({12, "A.RAGSOC", 1, ""});
    auto campiVisibili = [this](std::function<void(TIBCamVisForm *)> f, const QString &messaggio = QString()) {
        s.expectModal("TElabAvanForm", [](QDialog *d) {
            static_cast<TElabAvanForm *>(d)->ButtonCampiVisibili->click();
            return d->result();
        });
        // The second dialog opens from the menu's button, so it is queued after the menu and
        // before the message it may give.
        s.expectModal("TIBCamVisForm", [f](QDialog *d) {
            f(static_cast<TIBCamVisForm *>(d));
            return d->result();
        });
        if (!messaggio.isEmpty())
            s.expectMessage(messaggio);
        w->ElaborazioniAvanzate();
    };
    campiVisibili([this](TIBCamVisForm *v) {
        ASSERT_EQ(v->TabellaTabelle->rowCount(), 2); // the right join is listed too
        // With no table chosen the button only gives the message; the second click, after both are
        // ticked, fills the field list.
        v->ButtonMostra->click();
        v->commutaTabella(0);
        v->commutaTabella(1);
        v->ButtonMostra->click();
        // Rows 0 to 9 belong to QPROVA and 10 to 13 to QCLI, which starts with its table row and
        // goes on with its three fields.
        ASSERT_EQ(v->TabellaCampi->rowCount(), 14);
        auto stato = [v](int r) { return v->TabellaCampi->item(r, 1)->text(); };
        EXPECT_EQ(v->TabellaCampi->item(10, 0)->text(), "QCLI = A");
        EXPECT_EQ(stato(7), "1");  // NOTE: present, hidden
        EXPECT_EQ(stato(8), "2");  // DESCR: a condition
        EXPECT_EQ(stato(11), "0"); // A.CODICE: only a link
        EXPECT_EQ(stato(13), "0"); // A.CITTA
        // NOTE goes from present to absent and A.CITTA from absent to present, while DESCR stays
        // because of its condition.
        v->commutaCampo(7);
        v->commutaCampo(8); // in use: unchanged
        v->commutaCampo(13);
        EXPECT_EQ(stato(8), "2");
        v->ButtonAggiorna->click();
    }, "Selezionare almeno una tabella per proseguire");
    // The count is twelve as before: NOTE left and A.CITTA came in.
    ASSERT_EQ(w->TabIntTmp.size(), 12u);
    EXPECT_EQ(riga("NOTE"), -1);
    EXPECT_EQ(cond("DESCR"), "ago");
    // The main table has one row fewer, so the joined block begins at index 8, with its right join
    // and its link kept.
    EXPECT_EQ(w->TabIntTmp[8].Nome, "QCLI = A");
    EXPECT_EQ(w->TabIntTmp[8].Mostra, 3);
    EXPECT_EQ(w->TabIntTmp[9].Nome, "A.CODICE");
    EXPECT_EQ(w->TabIntTmp[10].Nome, "A.RAGSOC");
    EXPECT_EQ(w->TabIntTmp[11].Nome, "A.CITTA");
    // A field added here arrives hidden; its number shows that the rows were numbered again after
    // the rebuild.
    EXPECT_EQ(w->TabIntTmp[11].Mostra, 0);
    EXPECT_EQ(w->TabIntTmp[11].Numero, 12);
    ASSERT_TRUE(w->EseguiQuery());
    w->RitornaAQuery();

    // Only the joined table, everything invisible: its hidden field goes,
    // the main table's rows stay as they are.
    campiVisibili([](TIBCamVisForm *v) {
        v->commutaTabella(1);
        v->ButtonMostra->click();
        // This drops the fields that are present but hidden, here A.CITTA. A.RAGSOC stays because
        // it is shown, and A.CODICE because the join needs its link.
        v->ButtonTuttoInvis->click();
        v->ButtonAggiorna->click();
    });
    // Name and flag of each row, gathered only so that a wrong count prints the whole list.
    QStringList nomi;
    for (const auto &r : w->TabIntTmp)
        nomi << r.Nome + "/" + QString::number(r.Mostra);
    ASSERT_EQ(w->TabIntTmp.size(), 11u) << nomi.join(" ").toStdString();
    EXPECT_EQ(w->TabIntTmp.back().Nome, "A.RAGSOC");
    EXPECT_EQ(cond("DESCR"), "ago");
    EXPECT_UI_CLEAN(s);
}

} // namespace
