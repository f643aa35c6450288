// The sub-account search form, driven offscreen as a user would through the
// interaction layer: filters, code completion, positioning, the answer.

#include "ledger/windows/TRSottoContoForm.h"
#include "tests/ledger_core_a/Fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

using ledgertest::ContabilitaTest;

void invio(QLineEdit *e)
{
    QKeyEvent p(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(e, &p);
}

class SottoContoTest : public ContabilitaTest {
protected:
    // Opens the search on `inizio`; `guida` drives the form and returns its
    // result code. Returns the chosen code.
    QString ricerca(const QString &inizio, std::function<int(ledger::TRSottoContoForm &)> guida)
    {
        script.expectModal("TRSottoContoForm", [&](QDialog *d) {
            auto *f = qobject_cast<ledger::TRSottoContoForm *>(d);
            EXPECT_NE(f, nullptr);
            return f ? guida(*f) : 0;
        });
        QString codice = "da cancellare";
        ledger::RicercaSottoConto(nullptr, *dm, inizio, codice);
        return codice;
    }
    static QStringList codici(ledger::TRSottoContoForm &f)
    {
        QStringList out;
        f.QueryPConti->fetchAll();
        const int c = f.QueryPConti->fieldIndex("CODICE");
        for (int i = 0; i < f.QueryPConti->fetchedCount(); ++i)
            out << f.QueryPConti->row(i)[size_t(c)].toString();
        return out;
    }
    static int ritorna(ledger::TRSottoContoForm &f)
    {
        f.ButtonRitorna->click();
        return f.result();
    }
};

TEST_F(SottoContoTest, OpensOnTheStartCodeAndReturnsTheCurrentRow)
{
    const QString scelto = ricerca("12001000002", [&](ledger::TRSottoContoForm &f) {
        EXPECT_EQ(f.windowTitle(), "Ricerche sottoconti - Utente: mario - Ditta: DEMO");
        // Only sottoconti, in code order.
        const QStringList tutti = codici(f);
        EXPECT_EQ(tutti.size(), scalar("SELECT COUNT(*) FROM PCONTI WHERE TIPO=3").toInt());
        EXPECT_EQ(tutti.front(), "01001000001");
        EXPECT_EQ(f.DBCodice->text(), "12001000002");
        EXPECT_EQ(f.DBDescrizione->text(), "Studio Bianchi Commercialisti");
        EXPECT_EQ(f.EditNatura->text(), "PP - Patrimoniale Passivo");
        // Moving the current row updates the display.
        f.GridPConti->setCurrentIndex(f.GridPConti->modello()->index(0, 1));
        EXPECT_EQ(f.DBCodice->text(), "01001000001");
        EXPECT_EQ(f.EditNatura->text(), "PA - Patrimoniale Attivo");
        f.Posiziona("12001000002");
        return ritorna(f);
    });
    EXPECT_EQ(scelto, "12001000002");
    // Window position and grid layout stored under the form's own codes.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOPOS1 WHERE CODICEPROGETTO=519 AND CODICESITUAZIONE=45 AND "
                     "CODICEUTENTE=1").toInt(),
              1);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM STOASP1 WHERE CODICEPROGETTO=519 AND CODICESITUAZIONE=46 AND "
                     "CODICEUTENTE=1").toInt(),
              0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(SottoContoTest, StartCodeThatIsNoSottocontoShowsTheFirstRow)
{
    EXPECT_EQ(ricerca("05001", ritorna), "01001000001");
    EXPECT_UI_CLEAN(script);
}

TEST_F(SottoContoTest, ClosingReturnsNothing)
{
    EXPECT_EQ(ricerca("05001000001",
                      [](ledger::TRSottoContoForm &f) {
                          f.ButtonChiudi->click();
                          return f.result();
                      }),
              QString());
    EXPECT_UI_CLEAN(script);
}

TEST_F(SottoContoTest, CodeEditIsCompletedAndSelects)
{
    const QString scelto = ricerca("", [&](ledger::TRSottoContoForm &f) {
        // 1.1.1 + Enter: the sottoconto's full code and the rows containing it.
        f.EditCodice->setText("1.1.1");
        invio(f.EditCodice);
        EXPECT_EQ(f.EditCodice->text(), "01001000001");
        EXPECT_EQ(codici(f), QStringList{"01001000001"});

        // A mastro becomes "05***", which no sottoconto code contains.
        f.EditCodice->setText("5");
        invio(f.EditCodice);
        EXPECT_EQ(f.EditCodice->text(), "05***");
        EXPECT_TRUE(codici(f).isEmpty());
        EXPECT_TRUE(f.DBCodice->text().isEmpty());
        EXPECT_TRUE(f.EditNatura->text().isEmpty());

        // Leaving the edit completes a conto; an unknown code stays as typed.
        f.EditCodice->setText("12 1");
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(f.EditCodice, &out);
        EXPECT_EQ(f.EditCodice->text(), "12001******");
        f.EditCodice->setText("77");
        QApplication::sendEvent(f.EditCodice, &out);
        EXPECT_EQ(f.EditCodice->text(), "77");

        // "&Ritorna" on an empty selection warns and keeps the window open.
        f.EditCodice->setText("99");
        f.ButtonAttivaSelez->click();
        EXPECT_TRUE(codici(f).isEmpty());
        script.expectMessage(ui::Kind::Warning, "Nessun sottoconto selezionato");
        EXPECT_EQ(ritorna(f), QDialog::Rejected);

        // "&Annulla Selez." empties the edits and keeps the current row.
        f.EditCodice->clear();
        f.EditMastro->setText("12");
        f.EditSottoconto->setText("3");
        invio(f.EditSottoconto);
        EXPECT_EQ(codici(f), QStringList{"12001000003"});
        f.ButtonAnnullaSelez->click();
        EXPECT_TRUE(f.EditMastro->text().isEmpty());
        EXPECT_TRUE(f.EditSottoconto->text().isEmpty());
        EXPECT_GT(codici(f).size(), 1);
        EXPECT_EQ(f.DBCodice->text(), "12001000003");
        return ritorna(f);
    });
    EXPECT_EQ(scelto, "12001000003");
    EXPECT_UI_CLEAN(script);
}

TEST_F(SottoContoTest, DescriptionWithApostropheFindsBothStoredForms)
{
    sql("INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, DESCRIZIONE, NATURA, TIPO) "
        "VALUES ('10001000009', '10', '001', '000009', 'Riserva d''esercizio', 'PP', 3)");
    ricerca("", [&](ledger::TRSottoContoForm &f) {
        f.EditDescrizione->setText("d'esercizio");
        invio(f.EditDescrizione);
        EXPECT_EQ(codici(f), (QStringList{"10001000002", "10001000003", "10001000009"}));

        // Values are data, never SQL.
        f.EditDescrizione->setText("x' OR 1=1 --");
        f.ButtonAttivaSelez->click();
        EXPECT_TRUE(codici(f).isEmpty());
        f.EditDescrizione->clear();
        f.EditConto->setText("0'1");
        f.ButtonAttivaSelez->click();
        EXPECT_TRUE(codici(f).isEmpty());
        f.ButtonChiudi->click();
        return f.result();
    });
    EXPECT_UI_CLEAN(script);
}

TEST_F(SottoContoTest, GridSearchKeepsTheFormsFilter)
{
    // The grid's own search and its reset reopen the statement without the
    // form rebuilding it: the filter's values must still be bound.
    ricerca("", [&](ledger::TRSottoContoForm &f) {
        f.EditMastro->setText("20");
        f.ButtonAttivaSelez->click();
        const QStringList filtrati = codici(f);
        EXPECT_EQ(filtrati.size(), 5);
        f.GridPConti->AnnullaRicerca();
        EXPECT_EQ(codici(f), filtrati);
        f.ButtonChiudi->click();
        return f.result();
    });
    EXPECT_UI_CLEAN(script);
}

} // namespace
