// The fiscal books' numbering across runs on a real archive, through the
// windows as a user drives them: two definitive months in a row, a refused
// duplicate, a trial reprint numbered as the book, a preview that is not
// recorded unless the user says so, a new year starting afresh; the same
// for the journal book.

#include "fiscal/CheckRiassIva.h"
#include "fiscal/ComponiDatiStampa.h"
#include "fiscal/LibroGiornale.h"
#include "fiscal/StoricoLibroGiornale.h"
#include "fiscal/windows/SLibGiornFBForm.h"
#include "fiscal/windows/SRegIvaFBForm.h"
#include "fiscal/StampaRegistroIva.h"
#include "fiscal/StoricoRegistriIva.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/widgets/EditData.h"
#include "tests/fiscal/Fixture.h"
#include "tests/print/FakeEngine.h"
#include "tests/support/Porta.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <set>

using namespace fiscal;

namespace {

enum class Azione { Stampa, PDF, Anteprima, Niente };

class NumerazioneLibri : public fisc::Archivio {
protected:
    // 11 October holds registrations 1 to 4 (the first is the archive's).
    void undiciOttobre()
    {
        for (int n = 2; n <= 4; ++n) {
            fisc::Reg r;
            r.codice = 100 + n;
            r.data = QDate(2026, 10, 11);
            r.protocollo = 10 + n;
            r.cliente = "C001";
            r.importo = 122;
            r.causale = 1;
            r.nRegistrazione = n;
            registrazione(r, {{"05001000001", "D", 0, {}, 0, 122},
                              {"30001000001", "A", 0, {}, 0, 100},
                              {"12002000001", "A", 100, 22, 22, 0}});
        }
    }
    void SetUp() override
    {
        fisc::Archivio::SetUp();
        impostazione("NRighePerPagRegIva", "10");
        impostazione("NRighePerPagLibGio", "10");
        int codice = 0;
        // September: 8 sales invoices (2 rows each: 2 pages of 10 rows
        // and the summary); October: 3.
        for (int i = 1; i <= 11; ++i) {
            fisc::Reg r;
            r.codice = ++codice;
            r.data = i <= 8 ? QDate(2026, 9, i) : QDate(2026, 10, i);
            r.protocollo = i;
            r.cliente = "C001";
            r.importo = 122;
            r.causale = 1;
            r.nRegistrazione = 1;
            registrazione(r, {{"05001000001", "D", 0, {}, 0, 122},
                              {"30001000001", "A", 0, {}, 0, 100},
                              {"12002000001", "A", 100, 22, 22, 0}});
        }
    }

    // What the print dialog does.
    void dialogo(Azione a)
    {
        script.expectModal("StampaQXVDialogForm", [this, a](QDialog *d) {
            auto *f = static_cast<stampa::TStampaQXVDialogForm *>(d);
            if (a == Azione::Stampa)
                f->ButtonStampa->click();
            else if (a == Azione::Anteprima)
                f->ButtonAnteprima->click();
            else if (a == Azione::PDF) {
                script.expectFile(pdf);
                script.expectMessage("Esportazione effettuata");
                f->ButtonEsportaPDF->click();
            }
            return 1;
        });
    }
    // The page numbers the engine was given, in order.
    QList<int> pagine() const
    {
        // The page of each header printed: its last NPagina before Print.
        QList<int> l;
        int pagina = -1;
        for (const QString &c : fake.calls)
            if (c.startsWith("Var NPagina="))
                pagina = c.mid(12).section(' ', 0, 0).toInt();
            else if (c == "Print" && pagina >= 0)
                l << pagina;
        return l;
    }
    QList<int> numeri() const
    {
        QList<int> l;
        for (const QString &c : fake.calls)
            if (c.startsWith("Field Numero=") && !c.startsWith("Field Numero= "))
                l << c.mid(13).section(' ', 0, 0).toInt();
        return l;
    }

    qt::FakeEngine fake;
    QString pdf = inst.folder() + "libro.pdf";
};

void registro(fiscal::TSRegIvaFBForm &f, QChar codice, int mese, bool definitiva)
{
    f.SelezionaRegIva(CodiceNumeroToRegIva(codice, 1));
    f.GruppoTipoStampa->button(definitiva ? 1 : 0)->setChecked(true);
    f.ListBoxPeriodo->setCurrentRow(mese - 1);
}

} // namespace

TEST_F(NumerazioneLibri, VatRegisterPagesRunOnFromMonthToMonthAndAReprintMatchesTheBook)
{
    fiscal::TSRegIvaFBForm f(nullptr, dm.get());
    f.Motore = &fake;
    const int v1 = CodiceNumeroToRegIva('V', 1);

    // September, definitive, printed: pages 1-2 and the summary 3.
    registro(f, 'V', 9, true);
    EXPECT_EQ(f.SpinProssimaPagina->value(), 1);
    script.expectMessage("Avviare la stampa definitiva?", ui::Yes);
    dialogo(Azione::Stampa);
    f.ButtonStRegIvaClick();
    EXPECT_EQ(pagine(), QList<int>({1, 2, 3}));
    EXPECT_EQ(scalar("SELECT NPRIMAPAGINA||'-'||NULTIMAPAGINA||' '||MESE||PERIODICITA FROM STREGIVA").toString(),
              "1-3 09M");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RIASSIVA WHERE MESE='09'").toInt(), 1);
    // The proposal moved on: October, page 4.
    EXPECT_EQ(f.ListBoxPeriodo->currentRow(), 9);
    EXPECT_EQ(f.SpinProssimaPagina->value(), 4);
    EXPECT_EQ(f.EditUltimaPagina->text(), "3");

    // October, definitive, written as PDF: pages 4 and 5.
    fake.calls.clear();
    f.GruppoTipoStampa->button(1)->setChecked(true);
    script.expectMessage("Avviare la stampa definitiva?", ui::Yes);
    dialogo(Azione::PDF);
    f.ButtonStRegIvaClick();
    EXPECT_EQ(pagine(), QList<int>({4, 5}));
    EXPECT_EQ(scalar("SELECT NPRIMAPAGINA||'-'||NULTIMAPAGINA FROM STREGIVA WHERE MESE='10'").toString(), "4-5");
    EXPECT_EQ(f.SpinProssimaPagina->value(), 6);

    // September again, definitive: refused, nothing recorded.
    registro(f, 'V', 9, true);
    script.expectMessage(ui::Kind::Warning, "è già stata effettuata la stampa definitiva");
    f.ButtonStRegIvaClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STREGIVA").toInt(), 2);

    // A trial reprint of September takes the book's pages, whatever the
    // next page shows.
    fake.calls.clear();
    registro(f, 'V', 9, false);
    f.SpinProssimaPagina->setValue(6);
    script.expectMessage("Avviare la stampa?", ui::Yes);
    dialogo(Azione::Anteprima);
    f.ButtonStRegIvaClick();
    EXPECT_EQ(pagine(), QList<int>({1, 2, 3}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STREGIVA").toInt(), 2);

    // November, definitive but only previewed: asked, No records nothing;
    // closed without printing: told, nothing recorded.
    registro(f, 'V', 11, true);
    f.SpinProssimaPagina->setValue(6);
    script.expectMessage("Avviare la stampa definitiva?", ui::Yes);
    script.expectMessage(ui::Kind::Warning, "Nessuna registrazione trovata");
    dialogo(Azione::Anteprima);
    script.expectMessage("solo visualizzata in anteprima", ui::No);
    f.ButtonStRegIvaClick();
    script.expectMessage("Avviare la stampa definitiva?", ui::Yes);
    script.expectMessage(ui::Kind::Warning, "Nessuna registrazione trovata");
    dialogo(Azione::Niente);
    script.expectMessage("non è stata eseguita");
    f.ButtonStRegIvaClick();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STREGIVA").toInt(), 2);
    // Previewed and confirmed: recorded (an empty month: a page and the
    // summary).
    script.expectMessage("Avviare la stampa definitiva?", ui::Yes);
    script.expectMessage(ui::Kind::Warning, "Nessuna registrazione trovata");
    dialogo(Azione::Anteprima);
    script.expectMessage("solo visualizzata in anteprima", ui::Yes);
    f.ButtonStRegIvaClick();
    EXPECT_EQ(scalar("SELECT NPRIMAPAGINA||'-'||NULTIMAPAGINA FROM STREGIVA WHERE MESE='11'").toString(), "6-7");

    // A new year starts from page 1 and January; back to 2026 the proposal
    // comes back.
    script.expectInput({"2027"});
    f.ButtonAnnoCorrenteClick();
    EXPECT_EQ(f.SpinProssimaPagina->value(), 1);
    EXPECT_EQ(f.ListBoxPeriodo->currentRow(), 0);
    EXPECT_TRUE(f.EditUltimaPagina->text().isEmpty());
    script.expectInput({"2026"});
    f.ButtonAnnoCorrenteClick();
    EXPECT_EQ(f.SpinProssimaPagina->value(), 8);
    EXPECT_EQ(f.ListBoxPeriodo->currentRow(), 11);
    EXPECT_EQ(StoricoRegistriIva(dm->Archivio()).RegistroDaProporre(2026), CodiceNumeroToRegIva('V', 1));
    (void)v1;
    EXPECT_UI_CLEAN(script);
}

// Another user records the definitive print of the same register and month
// while this one's print dialog is open (both passed the check before
// printing): the period is not recorded a second time, the user is told, and
// the proposal follows the history.
TEST_F(NumerazioneLibri, APeriodRecordedMeanwhileByAnotherUserIsNotRecordedTwice)
{
    fiscal::TSRegIvaFBForm f(nullptr, dm.get());
    f.Motore = &fake;
    registro(f, 'V', 9, true);
    script.expectMessage("Avviare la stampa definitiva?", ui::Yes);
    script.expectModal("StampaQXVDialogForm", [this](QDialog *d) {
        StoricoRegistriIva(altro().Archivio())
            .Registra(CodiceNumeroToRegIva('V', 1), {"2026", "09", "M", QDate(2026, 10, 2), 1, 3});
        static_cast<stampa::TStampaQXVDialogForm *>(d)->ButtonStampa->click();
        return 1;
    });
    script.expectMessage(ui::Kind::Warning, "è già stata effettuata la stampa definitiva");
    f.ButtonStRegIvaClick();
    EXPECT_EQ(scalar("SELECT LIST(NPRIMAPAGINA||'-'||NULTIMAPAGINA||' '||MESE||PERIODICITA||' '||DATASTAMPA) "
                     "FROM STREGIVA")
                  .toString(),
              "1-3 09M 2026-10-02");
    EXPECT_EQ(f.ListBoxPeriodo->currentRow(), 9);
    EXPECT_EQ(f.SpinProssimaPagina->value(), 4);
    EXPECT_UI_CLEAN(script);
}

// Another user records a definitive print of the register (September, pages
// 2-4) while this window still proposes page 1: October printed from that
// proposal (pages 1-2) is not recorded over page 2, and a first page already
// taken is refused before printing; the pages after them are free, and
// another year numbers its own.
TEST_F(NumerazioneLibri, PagesOfTheRegisterTakenMeanwhileByAnotherUserAreNotRecordedTwice)
{
    fiscal::TSRegIvaFBForm f(nullptr, dm.get());
    f.Motore = &fake;
    registro(f, 'V', 10, true);
    EXPECT_EQ(f.SpinProssimaPagina->value(), 1);
    const int v1 = CodiceNumeroToRegIva('V', 1);
    ASSERT_EQ(StoricoRegistriIva(altro().Archivio()).Registra(v1, {"2026", "09", "M", QDate(2026, 10, 2), 2, 4}),
              StoricoRegistriIva::Esito::Registrata);

    script.expectMessage("Avviare la stampa definitiva?", ui::Yes);
    dialogo(Azione::Stampa);
    script.expectMessage(ui::Kind::Warning, "le pagine indicate sono già state utilizzate");
    f.ButtonStRegIvaClick();
    EXPECT_EQ(scalar("SELECT LIST(NPRIMAPAGINA||'-'||NULTIMAPAGINA||' '||MESE) FROM STREGIVA").toString(), "2-4 09");

    registro(f, 'V', 10, true);
    f.SpinProssimaPagina->setValue(3);
    script.expectMessage(ui::Kind::Warning, "le pagine indicate sono già state utilizzate");
    f.ButtonStRegIvaClick();

    registro(f, 'V', 10, true);
    f.SpinProssimaPagina->setValue(5);
    script.expectMessage("Avviare la stampa definitiva?", ui::Yes);
    dialogo(Azione::Stampa);
    f.ButtonStRegIvaClick();
    EXPECT_EQ(StoricoRegistriIva(dm->Archivio()).Registra(v1, {"2027", "01", "M", QDate(2027, 2, 2), 1, 3}),
              StoricoRegistriIva::Esito::Registrata);
    EXPECT_EQ(scalar("SELECT LIST(NPRIMAPAGINA||'-'||NULTIMAPAGINA||' '||ANNO||MESE) FROM "
                     "(SELECT * FROM STREGIVA ORDER BY ID)")
                  .toString(),
              "2-4 202609,5-6 202610,1-3 202701");
    EXPECT_UI_CLEAN(script);
}

TEST_F(NumerazioneLibri, RegistersOfOneHundredAndAboveAndTheYearDialog)
{
    sql("INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('V', 100, 'Vendite sede due')");
    sql("INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE) VALUES ('V', 10, 'Vendite sede tre')");
    fiscal::TSRegIvaFBForm f(nullptr, dm.get());
    f.SelezionaRegIva(CodiceNumeroToRegIva('V', 100));
    EXPECT_EQ(f.RegIvaCorrente(), CodiceNumeroToRegIva('V', 100));
    EXPECT_EQ(f.ListBoxRegIva->currentItem()->text(), "V 100 Vendite sede due");
    f.SelezionaRegIva(CodiceNumeroToRegIva('V', 10));
    EXPECT_EQ(f.ListBoxRegIva->currentItem()->text(), "V 10 Vendite sede tre");
    // The checks of the year dialog.
    script.expectInput({""}).expectMessage("Specificare l'anno di riferimento");
    for (const char *fuori : {"duemila", "20266", "0", "-1", "10000"})
        script.expectInput({fuori}).expectMessage("Specificare un anno valido di riferimento");
    script.expectInput({"2025"}, false);
    f.ButtonAnnoCorrenteClick();
    EXPECT_EQ(f.Anno(), 2026);
    // The journal book's dialog is the same one: a year it cannot store is
    // refused, one it can is taken.
    fiscal::TSLibGiornFBForm g(nullptr, dm.get());
    for (const char *fuori : {"20266", "0", "-1"})
        script.expectInput({fuori}).expectMessage("Specificare un anno valido di riferimento");
    script.expectInput({"9999"});
    g.ButtonAnnoCorrenteClick();
    EXPECT_EQ(g.EditAnnoCorrente->text(), "9999");
    EXPECT_UI_CLEAN(script);
}

TEST_F(NumerazioneLibri, JournalBookRunsOnAndStartsAfreshInANewYear)
{
    fiscal::TSLibGiornFBForm f(nullptr, dm.get());
    f.Motore = &fake;
    // Nothing printed: from 1 January of the year to the latest entry.
    EXPECT_EQ(f.EditDataIniziale->text(), "01/01/2026");
    EXPECT_EQ(f.EditDataFinale->text(), "11/10/2026");
    EXPECT_EQ(f.SpinProssimaPagina->value(), 1);
    EXPECT_EQ(f.EditProssimaReg->text(), "1");

    // September, definitive: 8 registrations of 3 rows in pages of 10.
    f.GruppoTipoStampa->button(1)->click();
    f.EditDataFinale->setText("30/09/2026");
    script.expectMessage("Avviare la stampa?", ui::Yes);
    dialogo(Azione::Stampa);
    f.ButtonStGiornaleClick();
    EXPECT_EQ(pagine(), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(numeri(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(scalar("SELECT NPRIMAPAGINA||'-'||NULTIMAPAGINA||' '||NPRIMAREGISTRAZIONE||'-'||NULTIMAREGISTRAZIONE "
                     "FROM STGIORN").toString(),
              "1-4 1-8");
    // The proposal moved on, the start fixed for a definitive print.
    EXPECT_EQ(f.EditDataIniziale->text(), "01/10/2026");
    EXPECT_TRUE(f.EditDataIniziale->isReadOnly());
    EXPECT_EQ(f.SpinProssimaPagina->value(), 5);
    EXPECT_EQ(f.EditProssimaReg->text(), "9");

    // October, definitive: numbers and pages go on.
    fake.calls.clear();
    script.expectMessage("Avviare la stampa?", ui::Yes);
    dialogo(Azione::Stampa);
    f.ButtonStGiornaleClick();
    EXPECT_EQ(pagine(), QList<int>({5, 6}));
    EXPECT_EQ(numeri(), QList<int>({9, 10, 11}));

    // A trial reprint of September: the book's pages and numbers.
    fake.calls.clear();
    f.GruppoTipoStampa->button(0)->click();
    f.EditDataIniziale->setText("01/01/2026"); // the range the book recorded
    f.EditDataFinale->setText("30/09/2026");
    script.expectMessage("Avviare la stampa?", ui::Yes);
    dialogo(Azione::Anteprima);
    f.ButtonStGiornaleClick();
    EXPECT_EQ(pagine(), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(numeri().value(0), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STGIORN").toInt(), 2);

    // A book that ended on 31 December: the next range starts a new year
    // at page 1 and number 1.
    sql("UPDATE STGIORN SET DATAFINALE='2026-12-31' WHERE DATAFINALE='2026-10-31' OR DATAFINALE='2026-10-11'");
    f.ProponiValori();
    EXPECT_EQ(f.EditDataIniziale->text(), "01/01/2027");
    EXPECT_EQ(f.SpinProssimaPagina->value(), 1);
    EXPECT_EQ(f.EditProssimaReg->text(), "1");
    EXPECT_TRUE(f.EditDataFinale->text().isEmpty()); // nothing after it
    EXPECT_UI_CLEAN(script);
}

// The definitive prints leave their mark on the entries they print, with
// their record, in the values the journal window's print lock reads: a VAT
// register's print 1000000, the journal book's its number (on top of the
// VAT register's part); a trial print marks nothing.
TEST_F(NumerazioneLibri, DefinitivePrintsMarkTheEntriesTheyPrint)
{
    const auto segni = [this] {
        return scalar("SELECT LIST(S, ',') FROM (SELECT COALESCE(NRIGABOLLATO, 0) AS S FROM PNOTA ORDER BY "
                      "CODICEINTERNO)")
            .toString();
    };
    fiscal::TSRegIvaFBForm f(nullptr, dm.get());
    f.Motore = &fake;
    fiscal::TSLibGiornFBForm g(nullptr, dm.get());
    g.Motore = &fake;

    registro(f, 'V', 9, true);
    script.expectMessage("Avviare la stampa definitiva?", ui::Yes);
    dialogo(Azione::Stampa);
    f.ButtonStRegIvaClick();
    EXPECT_EQ(segni(), "1000000,1000000,1000000,1000000,1000000,1000000,1000000,1000000,0,0,0");

    // A trial print of the journal book marks nothing.
    g.EditDataFinale->setText("30/09/2026");
    script.expectMessage("Avviare la stampa?", ui::Yes);
    dialogo(Azione::Stampa);
    g.ButtonStGiornaleClick();
    EXPECT_EQ(segni(), "1000000,1000000,1000000,1000000,1000000,1000000,1000000,1000000,0,0,0");

    g.GruppoTipoStampa->button(1)->click();
    g.EditDataFinale->setText("30/09/2026");
    script.expectMessage("Avviare la stampa?", ui::Yes);
    dialogo(Azione::Stampa);
    g.ButtonStGiornaleClick();
    EXPECT_EQ(segni(), "1000001,1000002,1000003,1000004,1000005,1000006,1000007,1000008,0,0,0");

    // October: the journal book first, then the register.
    script.expectMessage("Avviare la stampa?", ui::Yes);
    dialogo(Azione::Stampa);
    g.ButtonStGiornaleClick();
    EXPECT_EQ(segni(), "1000001,1000002,1000003,1000004,1000005,1000006,1000007,1000008,9,10,11");
    registro(f, 'V', 10, true);
    script.expectMessage("Avviare la stampa definitiva?", ui::Yes);
    dialogo(Azione::Stampa);
    f.ButtonStRegIvaClick();
    EXPECT_EQ(segni(), "1000001,1000002,1000003,1000004,1000005,1000006,1000007,1000008,1000009,1000010,1000011");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STGIORN").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STREGIVA").toInt(), 2);
    EXPECT_UI_CLEAN(script);
}

// The book's pages are numbered from 1: a next page of 0 is no value the
// window takes, so a definitive print never records a page 0.
TEST_F(NumerazioneLibri, JournalBookReadingMovesItsProgressAsEachRegistrationStarts)
{
    struct Caso {
        QDate inizio, fine;
        std::vector<int> atteso;
    };
    const Caso casi[] = {
        {QDate(2026, 1, 1), QDate(2026, 12, 31), {0, 9, 18, 27, 36, 45, 55, 64, 73, 82, 91, 100}},
        {QDate(2026, 10, 1), QDate(2026, 10, 31), {0, 33, 67, 100}},
        {QDate(2026, 11, 1), QDate(2026, 11, 30), {0}},
    };
    for (const Caso &c : casi) {
        SelezioneGiornale s;
        s.DataIniziale = c.inizio;
        s.DataFinale = c.fine;
        TDatiStampaGiornale d;
        std::vector<int> visti;
        ComponiDatiStampaGiornale(dm->Archivio(), s, d, [&visti](int p) { visti.push_back(p); });
        EXPECT_EQ(visti, c.atteso) << c.inizio.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(NumerazioneLibri, JournalBookNextPageIsNeverZero)
{
    fiscal::TSLibGiornFBForm f(nullptr, dm.get());
    f.Motore = &fake;
    f.GruppoTipoStampa->button(1)->click();
    f.EditDataFinale->setText("30/09/2026");
    f.SpinProssimaPagina->setValue(0);
    EXPECT_EQ(f.SpinProssimaPagina->value(), 1);
    script.expectMessage("Avviare la stampa?", ui::Yes);
    dialogo(Azione::Stampa);
    f.ButtonStGiornaleClick();
    EXPECT_EQ(pagine(), QList<int>({1, 2, 3, 4}));
    EXPECT_EQ(scalar("SELECT NPRIMAPAGINA||'-'||NULTIMAPAGINA FROM STGIORN").toString(), "1-4");
    EXPECT_UI_CLEAN(script);
}

// Two users print the same range of the journal book definitively: the
// second, whose window still proposes what the first has just printed, is
// told and records nothing (the book would hold the same registrations and
// the same page numbers twice).
TEST_F(NumerazioneLibri, AJournalRangeRecordedMeanwhileByAnotherUserIsNotRecordedTwice)
{
    fiscal::TSLibGiornFBForm f(nullptr, dm.get());
    f.Motore = &fake;
    f.GruppoTipoStampa->button(1)->click();
    f.EditDataFinale->setText("30/09/2026");
    script.expectMessage("Avviare la stampa?", ui::Yes);
    script.expectModal("StampaQXVDialogForm", [this](QDialog *d) {
        StampaDefinitivaGiornale s;
        s.DataIniziale = QDate(2026, 1, 1);
        s.DataFinale = QDate(2026, 9, 30);
        s.DataStampa = QDate(2026, 10, 2);
        s.PrimaPagina = 1;
        s.UltimaPagina = 4;
        s.PrimaRegistrazione = 1;
        s.UltimaRegistrazione = 8;
        EXPECT_TRUE(StoricoLibroGiornale(altro().Archivio()).Registra(s));
        static_cast<stampa::TStampaQXVDialogForm *>(d)->ButtonStampa->click();
        return 1;
    });
    script.expectMessage(ui::Kind::Warning, "è già stata effettuata la stampa definitiva del libro giornale");
    f.ButtonStGiornaleClick();
    EXPECT_EQ(scalar("SELECT LIST(NPRIMAPAGINA||'-'||NULTIMAPAGINA||' '||DATAINIZIALE||' '||DATAFINALE) FROM STGIORN")
                  .toString(),
              "1-4 2026-01-01 2026-09-30");
    // The proposal follows the book as recorded.
    EXPECT_EQ(f.EditDataIniziale->text(), "01/10/2026");
    EXPECT_EQ(f.SpinProssimaPagina->value(), 5);

    // A range that only overlaps the recorded one is refused as well.
    EXPECT_FALSE(StoricoLibroGiornale(dm->Archivio())
                     .Registra({QDate(2026, 9, 30), QDate(2026, 10, 11), QDate(2026, 10, 12), 5, 6, 9, 11}));
    // The next range is recorded.
    EXPECT_TRUE(StoricoLibroGiornale(dm->Archivio())
                    .Registra({QDate(2026, 10, 1), QDate(2026, 10, 11), QDate(2026, 10, 12), 5, 6, 9, 11}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STGIORN").toInt(), 2);
    EXPECT_UI_CLEAN(script);
}

// A definitive print that ends in the middle of a day: the next one goes on
// from the following registration of that day (start fixed for a definitive
// print), is not taken for an overlap, and every registration reaches the
// book once, numbered in sequence.
TEST_F(NumerazioneLibri, AJournalBookEndingInTheMiddleOfADayGoesOnFromItsNextRegistration)
{
    undiciOttobre();
    fiscal::TSLibGiornFBForm f(nullptr, dm.get());
    f.Motore = &fake;
    f.GruppoTipoStampa->button(1)->click();
    const auto stampa = [&] {
        fake.calls.clear();
        script.expectMessage("Avviare la stampa?", ui::Yes);
        dialogo(Azione::Stampa);
        f.ButtonStGiornaleClick();
    };
    // To registration 2 of 11 October.
    f.EditDataFinale->setText("11/10/2026");
    f.EditNRegFinale->setText("2");
    stampa();
    EXPECT_EQ(numeri(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    // The proposal goes on from registration 3 of that day, fixed.
    EXPECT_EQ(f.EditDataIniziale->text(), "11/10/2026");
    EXPECT_EQ(f.EditNRegIniziale->text(), "3");
    EXPECT_TRUE(f.EditDataIniziale->isReadOnly());
    EXPECT_TRUE(f.EditNRegIniziale->isReadOnly());
    EXPECT_EQ(f.EditDataFinale->text(), "11/10/2026");
    EXPECT_TRUE(f.EditNRegFinale->text().isEmpty());
    EXPECT_EQ(f.EditProssimaReg->text(), "13");
    // A trial print is free to start anywhere.
    f.GruppoTipoStampa->button(0)->click();
    EXPECT_FALSE(f.EditNRegIniziale->isReadOnly());
    f.GruppoTipoStampa->button(1)->click();
    EXPECT_EQ(f.EditNRegIniziale->text(), "3");

    // The rest of the day: recorded, numbered on.
    stampa();
    EXPECT_EQ(numeri(), QList<int>({13, 14}));
    EXPECT_EQ(scalar("SELECT LIST(DATAINIZIALE||' '||COALESCE(NREGISTRAZIONEINIZIALE, '-')||' '||DATAFINALE||' '||"
                     "COALESCE(NREGISTRAZIONEFINALE, '-')||' '||NPRIMAREGISTRAZIONE||'-'||NULTIMAREGISTRAZIONE, ', ') "
                     "FROM (SELECT * FROM STGIORN ORDER BY ID)")
                  .toString(),
              "2026-01-01 - 2026-10-11 2 1-12, 2026-10-11 3 2026-10-11 - 13-14");
    // Every registration once in the book, in date and number order.
    EXPECT_EQ(scalar("SELECT LIST(NRIGABOLLATO, ',') FROM (SELECT NRIGABOLLATO FROM PNOTA "
                     "ORDER BY DATAREGISTRAZIONE, NREGISTRAZIONE)")
                  .toString(),
              "1,2,3,4,5,6,7,8,9,10,11,12,13,14");
    // The whole day is printed now: the next range starts the day after.
    EXPECT_EQ(f.EditDataIniziale->text(), "12/10/2026");
    EXPECT_TRUE(f.EditNRegIniziale->text().isEmpty());

    // Whatever shares a registration with what is recorded is refused, by
    // date and number.
    StoricoLibroGiornale storico(dm->Archivio());
    const auto prova = [&](QDate di, std::optional<int> ni, QDate df, std::optional<int> nf) {
        StampaDefinitivaGiornale r{di, df, QDate(2026, 10, 12), 7, 7, 15, 15};
        r.NRegIniziale = ni;
        r.NRegFinale = nf;
        return storico.Registra(r);
    };
    EXPECT_FALSE(prova({2026, 10, 11}, 2, {2026, 10, 11}, 2));
    EXPECT_FALSE(prova({2026, 10, 11}, 4, {2026, 10, 12}, std::nullopt));
    EXPECT_FALSE(prova({2026, 10, 11}, std::nullopt, {2026, 10, 11}, 1));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STGIORN").toInt(), 2);
    EXPECT_UI_CLEAN(script);
}

// A final number typed past the day's last registration records the last one
// printed: a registration added to that day afterwards reaches the next print.
TEST_F(NumerazioneLibri, AFinalNumberPastTheDayRecordsTheLastRegistrationPrinted)
{
    undiciOttobre();
    StampaDefinitivaGiornale s{QDate(2026, 1, 1), QDate(2026, 10, 11), QDate(2026, 10, 12), 1, 6, 1, 12};
    s.NRegFinale = 99;
    ASSERT_TRUE(StoricoLibroGiornale(dm->Archivio()).Registra(s));
    EXPECT_EQ(scalar("SELECT NREGISTRAZIONEFINALE FROM STGIORN").toInt(), 4);
    // The next range goes on from registration 5 of that day.
    StampaDefinitivaGiornale t{QDate(2026, 10, 11), QDate(2026, 10, 11), QDate(2026, 10, 13), 7, 7, 13, 13};
    t.NRegIniziale = 5;
    EXPECT_TRUE(StoricoLibroGiornale(dm->Archivio()).Registra(t));
}

TEST(JournalRanges, OverlapByDateAndRegistration)
{
    const auto r = [](QDate di, std::optional<int> ni, QDate df, std::optional<int> nf) {
        StampaDefinitivaGiornale s{di, df, {}, 1, 1, 1, 1};
        s.NRegIniziale = ni;
        s.NRegFinale = nf;
        return s;
    };
    const QDate d1(2026, 5, 1), d10(2026, 5, 10), d11(2026, 5, 11), d20(2026, 5, 20);
    const auto nessuno = std::nullopt;
    struct Caso {
        const char *nome;
        StampaDefinitivaGiornale a, b;
        bool sovrapposti;
    };
    const Caso casi[] = {
        {"giorni interi consecutivi", r(d1, nessuno, d10, nessuno), r(d11, nessuno, d20, nessuno), false},
        {"giorno intero condiviso", r(d1, nessuno, d10, nessuno), r(d10, nessuno, d20, nessuno), true},
        {"prosegue dalla registrazione dopo", r(d1, nessuno, d10, 5), r(d10, 6, d20, nessuno), false},
        {"riprende la stessa registrazione", r(d1, nessuno, d10, 5), r(d10, 5, d20, nessuno), true},
        {"riprende il giorno dall'inizio", r(d1, nessuno, d10, 5), r(d10, nessuno, d20, nessuno), true},
        {"dopo un giorno intero", r(d1, nessuno, d10, nessuno), r(d10, 6, d20, nessuno), true},
        {"parti dello stesso giorno", r(d10, 1, d10, 5), r(d10, 6, d10, 8), false},
        {"una dentro l'altra", r(d1, nessuno, d20, nessuno), r(d10, 3, d10, 4), true},
        {"prima, a metà giorno", r(d10, 6, d20, nessuno), r(d1, 1, d10, 5), false},
    };
    for (const Caso &c : casi) {
        EXPECT_EQ(RangeSiSovrappongono(c.a, c.b), c.sovrapposti) << c.nome;
        EXPECT_EQ(RangeSiSovrappongono(c.b, c.a), c.sovrapposti) << c.nome << " (invertiti)";
    }
}

// Two users record the same definitive print at the same moment, each having
// found it not yet recorded (both stand at the insert before either writes):
// the book holds it once, and the second is told.
TEST_F(NumerazioneLibri, AJournalPrintRecordedByTwoUsersAtOnceIsStoredOnce)
{
    qt::Porta porta(inst.archivePath(), "STGIORN");
    const StampaDefinitivaGiornale s{QDate(2026, 1, 1), QDate(2026, 9, 30), QDate(2026, 10, 2), 1, 4, 1, 8};
    StoricoLibroGiornale primo(dm->Archivio()), secondo(altro().Archivio());
    auto a = std::async(std::launch::async, [&] { return primo.Registra(s); });
    auto b = std::async(std::launch::async, [&] { return secondo.Registra(s); });
    EXPECT_TRUE(porta.attendi(2));
    porta.apri();
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STGIORN").toInt(), 1);
    EXPECT_UI_CLEAN(script);
}

// The same for a VAT register's period.
TEST_F(NumerazioneLibri, AVatRegisterPrintRecordedByTwoUsersAtOnceIsStoredOnce)
{
    qt::Porta porta(inst.archivePath(), "STREGIVA");
    const int v1 = CodiceNumeroToRegIva('V', 1);
    const StampaDefinitivaRegistro s{"2026", "09", "M", QDate(2026, 10, 2), 1, 3};
    StoricoRegistriIva primo(dm->Archivio()), secondo(altro().Archivio());
    auto a = std::async(std::launch::async, [&] { return primo.Registra(v1, s); });
    auto b = std::async(std::launch::async, [&] { return secondo.Registra(v1, s); });
    EXPECT_TRUE(porta.attendi(2));
    porta.apri();
    const std::set<StoricoRegistriIva::Esito> esiti{a.get(), b.get()};
    EXPECT_EQ(esiti, (std::set{StoricoRegistriIva::Esito::Registrata, StoricoRegistriIva::Esito::PeriodoStampato}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STREGIVA").toInt(), 1);
    EXPECT_UI_CLEAN(script);
}

// Another user changes the book's rows per page while this window is open:
// closing it stores what its user changed, and leaves the other user's value
// where this user changed nothing.
TEST_F(NumerazioneLibri, ClosingTheJournalWindowKeepsTheSettingsAnotherUserStoredMeanwhile)
{
    auto f = std::make_unique<fiscal::TSLibGiornFBForm>(nullptr, dm.get());
    EXPECT_EQ(f->SpinRighePerPagina->value(), 10);
    ASSERT_TRUE(altro().Sessione()->SettaValoreTabX("NRighePerPagLibGio", "40", false));
    f->CheckDescrTestata->setChecked(true);
    f->close();
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'NRighePerPagLibGio'").toString(), "40");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'DescrSupplTestataLibGio'").toString(), "1");
    EXPECT_UI_CLEAN(script);
}

TEST(JournalProposal, FromTheLastPrintOrFromTheYear)
{
    StampaDefinitivaGiornale s;
    s.DataFinale = QDate(2026, 3, 31);
    s.UltimaPagina = 40;
    s.UltimaRegistrazione = 300;
    PropostaGiornale p = ProponiGiornale(s, QDate(2026, 4, 15), 2026, true);
    EXPECT_EQ(p.DataIniziale, QDate(2026, 4, 1));
    EXPECT_EQ(p.DataFinale, QDate(2026, 4, 15));
    EXPECT_FALSE(p.InizioModificabile);
    EXPECT_EQ(p.ProssimaPagina, 41);
    EXPECT_EQ(p.ProssimaRegistrazione, 301);
    p = ProponiGiornale(s, QDate(2026, 3, 20), 2026, false);
    EXPECT_FALSE(p.DataFinale.isValid());
    EXPECT_TRUE(p.InizioModificabile);
    EXPECT_FALSE(p.NRegIniziale);
    // Ended at registration 5 of 31 March: the same day, from number 6.
    s.NRegFinale = 5;
    p = ProponiGiornale(s, QDate(2026, 3, 31), 2026, true);
    EXPECT_EQ(p.DataIniziale, QDate(2026, 3, 31));
    EXPECT_EQ(p.NRegIniziale, 6);
    EXPECT_EQ(p.DataFinale, QDate(2026, 3, 31));
    EXPECT_FALSE(p.InizioModificabile);
    EXPECT_EQ(p.ProssimaPagina, 41);
    EXPECT_EQ(p.ProssimaRegistrazione, 301);
    s.NRegFinale.reset();
    // Nothing printed yet, year 2024, latest entry in 2023.
    p = ProponiGiornale(std::nullopt, QDate(2023, 11, 5), 2024, true);
    EXPECT_FALSE(p.DataIniziale.isValid());
    EXPECT_EQ(p.DataFinale, QDate(2023, 11, 5));
    EXPECT_TRUE(p.InizioModificabile);
    EXPECT_EQ(p.ProssimaPagina, 1);
}

namespace {
class DemoFiscale : public qt::DataModuleTest {};
} // namespace

TEST_F(DemoFiscale, SeptemberIsPrintedAndConsolidatedSoOctoberIsProposed)
{
    fiscal::TSRegIvaFBForm f(nullptr, dm.get());
    EXPECT_EQ(f.RegIvaCorrente(), CodiceNumeroToRegIva('A', 1)); // oldest latest print, by code
    EXPECT_EQ(f.ListBoxPeriodo->currentItem()->text(), "Ottobre");
    EXPECT_EQ(f.SpinProssimaPagina->value(), 3);
    EXPECT_EQ(f.EditDataUltimaStampa->text(), "05/10/2026");
    // The stored summaries are what the journal gives: nothing changed.
    for (QChar r : {QChar('V'), QChar('A')}) {
        const int k = CodiceNumeroToRegIva(r, 1);
        ComponiDatiStampa c(dm->Archivio(), 0, "05002000001");
        TDatiStampa d;
        c.Esegui(k, 2026, d, {}, PeriodicitaMensile, 9);
        EXPECT_FALSE(RiassIvaVariato(LeggiRiassIva(dm->Archivio(), k, 2026, 9), d.Riepilogo)) << r.toLatin1();
    }
    // November holds the split-payment and the excluded code.
    ComponiDatiStampa c(dm->Archivio(), 0, "05002000001");
    TDatiStampa d;
    c.Esegui(CodiceNumeroToRegIva('V', 1), 2026, d, {}, PeriodicitaMensile, 11);
    bool split = false;
    for (const auto &e : d.Riepilogo)
        split = split || (e.SplitPayment && e.IvaSplitPayment == platform::Importo(110));
    EXPECT_TRUE(split);
    c.Esegui(CodiceNumeroToRegIva('A', 1), 2026, d, {}, PeriodicitaMensile, 11);
    EXPECT_TRUE(d.CodiceEsclusoPresente);

    // The entries September's prints carried hold the prints' mark: their
    // number in the book, plus 1000000 where a VAT register printed them.
    {
        SelezioneGiornale sel;
        sel.DataIniziale = QDate(2026, 9, 1);
        sel.DataFinale = QDate(2026, 9, 30);
        TDatiStampaGiornale giornale;
        ComponiDatiStampaGiornale(dm->Archivio(), sel, giornale);
        std::map<qint64, qint64> attesi;
        for (const auto &r : giornale.Registrazioni)
            attesi[r.CodiceInterno] = r.Numero;
        for (QChar r : {QChar('V'), QChar('A')}) {
            ComponiDatiStampa c(dm->Archivio(), 0, "05002000001");
            TDatiStampa d;
            c.Esegui(CodiceNumeroToRegIva(r, 1), 2026, d, {}, PeriodicitaMensile, 9);
            for (const auto &reg : d.Registrazioni)
                attesi[reg.CodiceInterno] += 1000000;
        }
        std::map<qint64, qint64> segnati;
        db::Transaction t(dm->Archivio(), db::TransactionParams::readCommitted());
        t.start();
        db::Query q(dm->Archivio(), &t, "SELECT CODICEINTERNO, NRIGABOLLATO FROM PNOTA WHERE NRIGABOLLATO<>0");
        for (q.open(); !q.eof(); q.next())
            segnati[q.asInt("CODICEINTERNO")] = q.asInt("NRIGABOLLATO");
        EXPECT_FALSE(attesi.empty());
        EXPECT_EQ(segnati, attesi);
    }

    fiscal::TSLibGiornFBForm g(nullptr, dm.get());
    // A look at both windows on request (QUADREL_SCHERMATE=folder).
    if (const QString cartella = qEnvironmentVariable("QUADREL_SCHERMATE"); !cartella.isEmpty()) {
        f.grab().save(cartella + "/registro_iva.png");
        g.grab().save(cartella + "/libro_giornale.png");
    }
    EXPECT_EQ(g.EditDataIniziale->text(), "01/10/2026");
    EXPECT_EQ(g.SpinProssimaPagina->value(), 2);
    EXPECT_EQ(g.EditProssimaReg->text(), "6");
    EXPECT_UI_CLEAN(script);
}
