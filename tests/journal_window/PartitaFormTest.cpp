// The journal-entry window over the demo firm: how it opens and closes, the
// life of an entry driven headless, the store checks, the lock between two
// users, deletion and the VAT protocol, the search, the withholding check.

#include "fiscal/ChiusuraConti.h"
#include "fiscal/StoricoChiusure.h"
#include "ledger/ArchivioContabile.h"
#include "ledger/TurniRegistrazione.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "journal/FinestreEsterne.h"
#include "journal/windows/FramePartitaRicerche.h"
#include "journal/windows/PartitaEdit1Frame.h"
#include "journal/windows/PartitaEdit2Frame.h"
#include "journal/windows/PaginaPartitario.h"
#include "journal/VoceGiornale.h"
#include "journal/Regole.h"
#include "platform/core/Importo.h"
#include "journal/windows/PartitaForm.h"
#include "journal/windows/PartitarioGenForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Library.h"
#include "schedule/ScadenzeDocumento.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/TDataModuleScadPagF.h"
#include "tests/journal_window/Fixture.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/Registrazioni.h"

#include "framework/widgets/EditData.h"
#include "framework/widgets/LarghezzaTitolo.h"
#include "ledger/TPartitario.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTableView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <map>
#include <optional>

namespace {

class PartitaTest : public journaltest::FinestraPartitaTest {
protected:
    void SetUp() override
    {
        journaltest::FinestraPartitaTest::SetUp();
        svuotaGiornale(); // the cases write their own entries
    }
    // An entry typed in the window, number 1 of its date: its header, and
    // the rows a case gives.
    static qt::Registrazione digitata(int codice, const QDate &data, int causale = 7, double importo = 100)
    {
        qt::Registrazione r(data);
        r.chiave(codice).numero(1).esercizio("C").causale(QString::number(causale)).importo(importo).digitata();
        return r;
    }
    // A stored entry with two plain rows (bank to cash).
    void registrazione(int codice, const QDate &data, int causale = 7)
    {
        giroconto(codice, data, causale).scrivi(dm->Archivio());
    }
    static qt::Registrazione giroconto(int codice, const QDate &data, int causale = 7)
    {
        qt::Registrazione r = digitata(codice, data, causale);
        r.dare("06002000001", 100).avere("06001000001", 100);
        return r;
    }
    // An invoice typed on the new entry `f` shows: reason 1 (customer) or 2
    // (supplier) and the like, its rows from the reason.
    void fattura(journal::TPartitaEdit2Frame *f, const char *causale, const char *persona, const char *nDoc,
                 const char *importo = "122", const char *dataDoc = "30/04/2024")
    {
        f->EditCausale->setText(causale);
        ASSERT_TRUE(f->AgganciaCausale(causale));
        f->EditDataDoc->setText(dataDoc);
        f->EditNDoc->setText(nDoc);
        f->EditPersona->setText(persona);
        f->EditImporto->setText(importo);
        f->ImponibileAutomatico();
        script.expectMessage("Generazione movimenti previsti dalla causale");
        f->MostraMovimenti();
    }
    // New entry on the giro reason with a balanced pair of plain rows.
    void nuovoGiroconto(journal::TPartitaForm &w, const QString &importo = "100")
    {
        w.Nuovo();
        ASSERT_EQ(w.ModoCorrente(), journal::TPartitaForm::Inserimento);
        auto *f = w.FramePartitaEdit2_1;
        f->EditCausale->setText("7");
        ASSERT_TRUE(f->AgganciaCausale("7"));
        f->EditImporto->setText(importo);
        f->ImpostaCella1(0, journal::TPartitaEdit2Frame::C1Conto, "06002000001");
        f->ImpostaCella1(0, journal::TPartitaEdit2Frame::C1Importo, importo);
        f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Conto, "06001000001");
        f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Importo, importo);
    }
    void nuovaInAnnoChiusoNelFrattempo();
    void eliminataInAnnoChiuso();
    void eliminataConRegolaNelFrattempo();
    void modificataInAnnoChiuso();
};

// The same fixture over an archive served by a Firebird server: the locks, the
// gates and the read-committed reads of several users are the server's.
class PartitaTestServer : public PartitaTest {
protected:
    PartitaTestServer() { suServer = true; }
};

TEST_F(PartitaTest, OpensOverTheCallersDataModuleAndLeavesItAliveWhenClosed)
{
    registrazione(900, QDate(2024, 5, 2));
    {
        auto w = apri();
        EXPECT_EQ(w->windowTitle(), "Gestione partita doppia - Utente: mario - Ditta: DEMO");
        EXPECT_EQ(w->RigheLista(), 1);
        EXPECT_LE(w->width(), 1366);
        EXPECT_LE(w->height(), 720);
        EXPECT_TRUE(w->close());
    }
    EXPECT_TRUE(dm->Connesso()); // the caller's data module lives on

    QPointer<journal::TPartitaForm> w = journal::TPartitaForm::CreateConSessione(nullptr, sessione.get());
    QPointer<QObject> proprio = w->dataModuleObject();
    EXPECT_TRUE(w->ownsDataModule());
    EXPECT_FALSE(w->ownsSession());
    w->show();
    EXPECT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(proprio.isNull()); // its own data module went with it
    EXPECT_TRUE(sessione->IBDatabase1.connected()); // the caller's session lives on
    EXPECT_UI_CLEAN(script);
}

// The rows a reason shows or hides keep their place: the window's minimum
// size and the rows below do not move from one entry to the next (a change
// of minimum after the window was laid out left its pages squeezed).
TEST_F(PartitaTest, TheEditPagesKeepTheirRowsAndTheWindowItsMinimumWhateverTheReasonShows)
{
    auto w = apri();
    auto assesta = [] {
        for (int k = 0; k < 4; ++k) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
    };
    auto *f1 = w->FramePartitaEdit1_1;
    auto *f2 = w->FramePartitaEdit2_1;
    std::optional<QSize> minimo;
    std::optional<int> importo1, importo2;
    // None, a giro (no register, no document), an invoice (every row), a receipt.
    for (const char *causale : {"", "7", "1", "5", ""}) {
        SCOPED_TRACE(causale);
        f1->AgganciaCausale(causale);
        f2->AgganciaCausale(causale);
        assesta();
        if (!minimo) {
            minimo = w->minimumSizeHint();
            importo1 = f1->EditImporto->y();
            importo2 = f2->EditImporto->y();
        }
        EXPECT_EQ(w->minimumSizeHint(), *minimo);
        EXPECT_EQ(f1->EditImporto->y(), *importo1);
        EXPECT_EQ(f2->EditImporto->y(), *importo2);
    }
    EXPECT_TRUE(f1->EditImponibile->isHidden()); // hidden, yet in its place
    w->close();
}

// The header typed as a bookkeeper types it: Enter on the reason puts the
// caret in the document date, Tab goes from field to field (never onto a
// button or a name the entry decodes), the amount takes "1.234,56" as
// typed and "12.34" as 12,34, a pasted "12.34" shows 12,34.
TEST_F(PartitaTest, TheHeaderIsTypedFieldByField)
{
    auto w = apri();
    w->activateWindow();
    w->Nuovo();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Inserimento);
    auto *f = w->FramePartitaEdit2_1;
    QApplication::processEvents();
    auto premi = [](QWidget *o, int k, const QString &t = QString(), Qt::KeyboardModifiers m = Qt::NoModifier) {
        for (auto tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(tipo, k, m, t);
            QApplication::sendEvent(o, &e);
        }
    };
    auto digita = [&](QWidget *o, const QString &testo) {
        for (QChar c : testo)
            premi(o, c == '.' ? int(Qt::Key_Period) : c == ',' ? int(Qt::Key_Comma) : int(c.toUpper().unicode()),
                  QString(c));
    };
    f->EditCausale->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f->EditCausale);
    f->EditCausale->setText("2"); // supplier invoice: document, amount, taxable, supplier, payment
    premi(f->EditCausale, Qt::Key_Return);
    EXPECT_EQ(f->EditDescrizioneCausale->text(), "Fattura di acquisto");
    EXPECT_EQ(QApplication::focusWidget(), f->EditDataDoc);

    QStringList visti;
    for (int i = 0; i < 6; ++i) {
        QWidget *q = QApplication::focusWidget();
        visti << (q ? q->objectName() : QStringLiteral("?"));
        premi(q, Qt::Key_Tab);
    }
    EXPECT_EQ(visti, QStringList({"EditDataDoc", "EditNDoc", "EditImporto", "EditImponibile", "EditPersona",
                                  "EditPagamento"}));

    // Amounts as typed.
    const struct {
        const char *digitato, *mostrato, *letto;
    } importi[] = {{"1.234,56", "1.234,56", "1234.56"},
                   {"12.34", "12,34", "12.34"},
                   {"1.234.567,8", "1.234.567,8", "1234567.8"},
                   {"1234,5", "1234,5", "1234.5"}};
    for (const auto &c : importi) {
        SCOPED_TRACE(c.digitato);
        f->EditImporto->clear();
        f->EditImporto->setFocus();
        digita(f->EditImporto, QString::fromLatin1(c.digitato));
        EXPECT_EQ(f->EditImporto->text(), QString::fromLatin1(c.mostrato));
        platform::Importo v;
        ASSERT_TRUE(journal::LeggiImporto(f->EditImporto->text(), v));
        EXPECT_EQ(v, *platform::Importo::fromCanonical(QString::fromLatin1(c.letto)));
    }
    // Pasted: shown as it is read.
    f->EditImponibile->clear();
    f->EditImponibile->insert(QStringLiteral("12.34"));
    EXPECT_EQ(f->EditImponibile->text(), "12,34");
    f->EditImponibile->clear();
    f->EditImponibile->insert(QStringLiteral("1.234,56"));
    EXPECT_EQ(f->EditImponibile->text(), "1.234,56");

    // From the supplier code Tab skips the decoded name.
    f->EditPersona->setFocus();
    premi(f->EditPersona, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f->EditPagamento);
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

// The registration date dialog opens with the caret in the date, the
// proposed date selected so that typing replaces it.
TEST_F(PartitaTest, TheRegistrationDateDialogOpensOnTheDate)
{
    auto w = apri();
    w->Nuovo();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Inserimento);
    bool visto = false;
    script.expectModal("TDataRegForm", [&](QDialog *d) {
        auto *data = d->findChild<QLineEdit *>("EditDataRegistrazione");
        EXPECT_TRUE(data);
        d->show();
        QApplication::processEvents();
        // As wide as its title: the title bar shows it whole.
        EXPECT_GE(d->width(), LarghezzaTitolo(d));
        EXPECT_EQ(d->focusWidget(), data);
        if (data) {
            EXPECT_EQ(data->selectedText(), data->text());
        }
        visto = true;
        return int(QDialog::Rejected);
    });
    w->FramePartitaEdit2_1->ButtonDataNRegistrazione->click();
    EXPECT_TRUE(visto);
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

// The registration date's dialog closed with Enter: the dialog takes the
// press, the release reaches the reason the focus returns to. That release
// hooks nothing and moves nothing: the reason typed next lands in the reason.
TEST_F(PartitaTest, TheEnterThatClosesTheDateDialogLeavesTheCaretInTheReason)
{
    auto w = apri();
    w->activateWindow();
    w->Nuovo();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Inserimento);
    auto *f = w->FramePartitaEdit2_1;
    QApplication::processEvents();
    f->EditCausale->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f->EditCausale);
    auto invio = [](QWidget *o, QEvent::Type tipo) {
        QKeyEvent e(tipo, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(o, &e);
    };
    script.expectModal("TDataRegForm", [](QDialog *) { return int(QDialog::Accepted); });
    f->ButtonDataNRegistrazione->click();
    invio(f->EditCausale, QEvent::KeyRelease); // the release of the Enter that closed it
    EXPECT_EQ(QApplication::focusWidget(), f->EditCausale);
    EXPECT_TRUE(f->EditCausale->isEnabled());

    // Enter pressed in the reason hooks it as before.
    f->EditCausale->setText("2");
    invio(f->EditCausale, QEvent::KeyPress);
    invio(f->EditCausale, QEvent::KeyRelease);
    EXPECT_EQ(f->EditDescrizioneCausale->text(), "Fattura di acquisto");
    EXPECT_EQ(QApplication::focusWidget(), f->EditDataDoc);
    // And the subject's code is padded only on an Enter pressed in it.
    f->EditPersona->setFocus();
    f->EditPersona->setText("1");
    invio(f->EditPersona, QEvent::KeyRelease);
    EXPECT_EQ(f->EditPersona->text(), "1");
    invio(f->EditPersona, QEvent::KeyPress);
    invio(f->EditPersona, QEvent::KeyRelease);
    EXPECT_EQ(f->EditPersona->text(), "0001");
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

// The header's commands and fields are reached by keyboard: the taxable
// amount is split from the total by its Alt letter, Tab goes on from the
// header's last field to the VAT period's year and month, which take no
// more than four and two digits.
TEST_F(PartitaTest, TheTaxableSplitAndTheVatPeriodAreReachedByKeyboard)
{
    auto w = apri();
    w->activateWindow();
    w->Nuovo();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Inserimento);
    auto *f = w->FramePartitaEdit2_1;
    QApplication::processEvents();
    f->EditCausale->setText("2");
    ASSERT_TRUE(f->AgganciaCausale("2"));
    QApplication::processEvents();
    EXPECT_EQ(qt::detail::mnemonico(f->ButtonImponibile->text()),
              QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_B)));
    EXPECT_EQ(qt::acceleratoriDoppi(w.get()), QStringList());
    f->EditImporto->setText("122");
    f->ButtonImponibile->click(); // what its Alt letter does
    EXPECT_EQ(f->EditImponibile->text(), "100");

    auto tab = [](QWidget *o) {
        for (auto tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(tipo, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(o, &e);
        }
    };
    f->EditPagamento->setFocus();
    QStringList visti;
    for (int i = 0; i < 8 && QApplication::focusWidget(); ++i) {
        visti << QApplication::focusWidget()->objectName();
        if (QApplication::focusWidget() == f->EditMeseCompLiqIva)
            break;
        tab(QApplication::focusWidget());
    }
    EXPECT_TRUE(visti.contains("EditAnnoCompLiqIva")) << visti.join(' ').toStdString();
    EXPECT_EQ(visti.back(), "EditMeseCompLiqIva") << visti.join(' ').toStdString();
    EXPECT_FALSE(visti.contains("EditDataDoc")) << visti.join(' ').toStdString();

    for (QLineEdit *e : {f->EditAnnoCompLiqIva, f->EditMeseCompLiqIva}) {
        e->clear();
        e->setFocus();
        for (QChar c : QStringLiteral("2026x")) {
            for (auto tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent k(tipo, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
                QApplication::sendEvent(e, &k);
            }
        }
    }
    EXPECT_EQ(f->EditAnnoCompLiqIva->text(), "2026");
    EXPECT_EQ(f->EditMeseCompLiqIva->text(), "20");
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

// The movement grids beside the entry show every value whole: account codes
// of eleven digits, the VAT rate, the amounts.
TEST_F(PartitaTest, TheMovementGridsShowEveryValueWhole)
{
    // A sale of 10,000,000 + VAT beside the two plain rows.
    giroconto(900, QDate(2024, 5, 2))
        .iva("12002000001", "A", "22", 10000000, 2200000, 2200000)
        .dare("05001000001", 12200000)
        .avere("30001000001", 10000000)
        .scrivi(dm->Archivio());
    auto w = apri();
    w->FramePartitaEdit1_1->EseguiPendenti();
    QApplication::processEvents();
    int celle = 0;
    for (QTableView *t : {static_cast<QTableView *>(w->FramePartitaEdit1_1->GridMovimenti1),
                          static_cast<QTableView *>(w->FramePartitaEdit1_1->GridMovimenti2)}) {
        SCOPED_TRACE(t->objectName().toStdString());
        ASSERT_GT(t->model()->rowCount(), 0);
        const QFontMetrics fm(t->font());
        for (int r = 0; r < t->model()->rowCount(); ++r)
            for (int c = 0; c < t->model()->columnCount(); ++c) {
                const QString testo = t->model()->index(r, c).data().toString();
                EXPECT_LE(fm.horizontalAdvance(testo) + 8, t->columnWidth(c)) << testo.toStdString();
                ++celle;
            }
        // Every column fits in the grid: nothing to scroll sideways for.
        EXPECT_LE(t->horizontalHeader()->length(), t->viewport()->width());
    }
    EXPECT_GT(celle, 10);

    // Ctrl+Tab moves between the two row grids, and the page stays.
    auto *f1 = w->FramePartitaEdit1_1;
    for (QTableView *da : {static_cast<QTableView *>(f1->GridMovimenti1), static_cast<QTableView *>(f1->GridMovimenti2)}) {
        da->setFocus();
        for (auto tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent k(tipo, Qt::Key_Tab, Qt::ControlModifier);
            QApplication::sendEvent(da, &k);
        }
        EXPECT_EQ(w->focusWidget(), da == f1->GridMovimenti1 ? static_cast<QWidget *>(f1->GridMovimenti2)
                                                              : static_cast<QWidget *>(f1->GridMovimenti1));
        EXPECT_EQ(w->NotebookPartita->currentIndex(), 0);
    }
    w->close();
}

// The rows being typed show account codes and amounts whole, the amounts
// with their thousands separators, and store what they show.
TEST_F(PartitaTest, TheRowsBeingTypedShowCodesAndAmountsWhole)
{
    auto w = apri();
    nuovoGiroconto(*w, "123456789,5");
    auto *f = w->FramePartitaEdit2_1;
    EXPECT_EQ(f->Cella1(0, journal::TPartitaEdit2Frame::C1Importo), "123.456.789,50");
    QTableWidget *t = f->GridMovimenti1;
    const QFontMetrics fm(t->font());
    for (int c : {int(journal::TPartitaEdit2Frame::C1Conto), int(journal::TPartitaEdit2Frame::C1Importo)})
        EXPECT_LE(fm.horizontalAdvance(f->Cella1(0, c)) + 8, t->columnWidth(c)) << f->Cella1(0, c).toStdString();
    EXPECT_LE(fm.horizontalAdvance("-999.999.999,99") + 8, f->GridMovimenti2->columnWidth(journal::TPartitaEdit2Frame::C2Imposta));
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(scalar("SELECT CAST(SUM(IMPORTOTOTALE) AS VARCHAR(30)) FROM PNOTAMOV").toString(), "246913579.0000");
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, ANewEntryIsStoredWithItsRowsAndTheWindowReturnsToBrowse)
{
    auto w = apri();
    nuovoGiroconto(*w);
    const QString chiave = w->ChiaveCorrente();
    // The placeholder holds its day's number from the start.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {chiave.toInt()}).toInt(), 1);
    script.expectMessage("Memorizzare o annullare le modifiche in corso");
    EXPECT_FALSE(w->close());
    EXPECT_EQ(w->FramePartitaEdit2_1->Cella1(0, journal::TPartitaEdit2Frame::C1DareAvere), "D");
    EXPECT_EQ(w->FramePartitaEdit2_1->Cella1(1, journal::TPartitaEdit2Frame::C1DareAvere), "A");
    EXPECT_EQ(w->FramePartitaEdit2_1->Cella1(0, journal::TPartitaEdit2Frame::C1DescrizioneConto), "Cassa contanti");
    EXPECT_EQ(w->FramePartitaEdit2_1->EditQuadratura->text(), "0,00");

    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT CAUSALE FROM PNOTA WHERE CODICEINTERNO=?", {chiave.toInt()}).toInt(), 7);
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=?", {chiave.toInt()}).toDouble(), 100);
    EXPECT_EQ(scalar("SELECT LIST(NRIGA || CONTO || DAREAVERE, ' ') FROM (SELECT * FROM PNOTAMOV WHERE "
                     "CODICEREGISTRAZIONE=? ORDER BY NRIGA)",
                     {chiave.toInt()})
                  .toString(),
              "106002000001D 206001000001A");
    EXPECT_EQ(w->RigaCorrente().testo("CODICEINTERNO"), chiave);
    // The lock ended with the store: another user can now change the entry.
    EXPECT_TRUE(sqlAltro("UPDATE PNOTA SET IMPORTO=IMPORTO WHERE CODICEINTERNO=?", {chiave.toInt()}));
    EXPECT_TRUE(w->close());
    EXPECT_UI_CLEAN(script);
}

// A code typed in a cell of the new entry's rows is decoded as the cell
// changes: an account or VAT code the archive cannot read is told, not thrown
// out of the grid's event, and the window goes on.
TEST_F(PartitaTest, ACodeTypedInTheRowsThatCannotBeReadIsShown)
{
    using F = journal::TPartitaEdit2Frame;
    auto w = apri();
    nuovoGiroconto(*w);
    auto *f = w->FramePartitaEdit2_1;
    struct Caso {
        const char *nome;
        QTableWidget *griglia;
        int colonna;
        const char *codice, *tabella, *colonnaLetta;
    };
    const Caso casi[] = {
        {"conto, righe", f->GridMovimenti1, F::C1Conto, "06001000001", "PCONTI", "TIPO"},
        {"conto, righe IVA", f->GridMovimenti2, F::C2Conto, "06001000001", "PCONTI", "TIPO"},
        {"codice IVA", f->GridMovimenti2, F::C2CodiceIva, "22", "CODIVA", "DESCRIZIONERIDOTTA"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        while (c.griglia->rowCount() < 3)
            c.griglia->insertRow(c.griglia->rowCount());
        if (!c.griglia->item(2, c.colonna))
            c.griglia->setItem(2, c.colonna, new QTableWidgetItem);
        sql(QStringLiteral("ALTER TABLE %1 ALTER %2 TO GUASTO").arg(c.tabella, c.colonnaLetta));
        script.expectMessage(ui::Kind::Error, QString::fromLatin1(c.colonnaLetta));
        EXPECT_NO_THROW(c.griglia->item(2, c.colonna)->setText(c.codice));
        sql(QStringLiteral("ALTER TABLE %1 ALTER GUASTO TO %2").arg(c.tabella, c.colonnaLetta));
        EXPECT_UI_CLEAN(script);
    }
    w->Annulla();
    EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Consultazione);
}

// Amounts a double cannot hold travel exactly from the edits to the archive
// and back: rows of 0,1 and 0,2 balance one of 0,3, and 1,01 is stored as
// typed (an amount is typed to the cent).
TEST_F(PartitaTest, AmountsAreStoredAndReadBackExactly)
{
    auto w = apri();
    nuovoGiroconto(*w, "1,01");
    auto *f = w->FramePartitaEdit2_1;
    f->EditDataRegistrazione->setText("15/05/2024");
    f->ImpostaCella1(0, journal::TPartitaEdit2Frame::C1Importo, "0,1");
    f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Importo, "0,3");
    f->ImpostaCella1(2, journal::TPartitaEdit2Frame::C1Conto, "06002000001");
    f->ImpostaCella1(2, journal::TPartitaEdit2Frame::C1DareAvere, "D");
    f->ImpostaCella1(2, journal::TPartitaEdit2Frame::C1Importo, "0,2");
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    const int chiave = w->ChiaveCorrente().toInt();
    const auto esatto = [&](const QString &s) {
        db::Transaction t(dm->Archivio(), db::TransactionParams::readCommitted());
        t.start();
        db::Query q(dm->Archivio(), &t, db::Sql::Composta(s));
        q.bind(0, chiave);
        q.open();
        return db::toImporto(q.value(0));
    };
    EXPECT_EQ(esatto("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=?"), platform::Importo::fromScaled(10100));
    EXPECT_EQ(esatto("SELECT SUM(IIF(DAREAVERE='D', IMPORTOTOTALE, -IMPORTOTOTALE)) FROM PNOTAMOV "
                     "WHERE CODICEREGISTRAZIONE=?"),
              platform::Importo());
    ledger::TMovimenti letti;
    dm->OttieniMovimentiPNota(QString::number(chiave), letti);
    ASSERT_EQ(letti.size(), 3u);
    EXPECT_EQ(letti[0].ImportoTotale + letti[2].ImportoTotale, letti[1].ImportoTotale);
    EXPECT_EQ(letti[1].ImportoTotale, platform::Importo::fromScaled(3000));
    EXPECT_UI_CLEAN(script);
}

// A row's description typed in its cell takes no more than the rows' column
// holds (200 characters): a longer text typed or pasted stops there, and the
// entry is stored instead of being refused by the archive.
TEST_F(PartitaTest, ARowDescriptionTypedInItsCellTakesWhatTheColumnHolds)
{
    auto w = apri();
    nuovoGiroconto(*w);
    auto *f = w->FramePartitaEdit2_1;
    f->EditDataRegistrazione->setText("15/05/2024");
    QTableWidget *t = f->GridMovimenti1;
    const int c = journal::TPartitaEdit2Frame::C1Descrizione;
    const QString lunga = QString(199, QLatin1Char('x')) + QStringLiteral("ABCDEFGHIJ");
    for (int r : {0, 1}) {
        f->ImpostaCella1(r, c, QString());
        t->setCurrentCell(r, c);
        t->editItem(t->item(r, c));
        auto *editor = t->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        if (r == 0)
            editor->insert(lunga); // typed or pasted
        else
            editor->insert(QStringLiteral("pagamento"));
        t->setCurrentCell(r, journal::TPartitaEdit2Frame::C1Conto); // leaves the cell: its text goes in
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor goes
    }
    EXPECT_EQ(f->Cella1(0, c), lunga.left(200));
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    const int chiave = w->ChiaveCorrente().toInt();
    EXPECT_EQ(scalar("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND NRIGA=1", {chiave})
                  .toString(),
              lunga.left(200));
    EXPECT_EQ(scalar("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND NRIGA=2", {chiave})
                  .toString(),
              "pagamento");
    EXPECT_UI_CLEAN(script);
}

// The entry's supplementary description (its notes) takes no more than the
// header's notes column holds (4000 characters): a longer text typed or
// pasted in its dialog stops there, and the entry is stored instead of being
// refused by the archive.
TEST_F(PartitaTest, TheSupplementaryDescriptionTakesWhatTheNotesColumnHolds)
{
    auto w = apri();
    nuovoGiroconto(*w);
    auto *f = w->FramePartitaEdit2_1;
    f->EditDataRegistrazione->setText("15/05/2024");
    const QString lunga = QStringLiteral("Incasso ") + QString(3995, QLatin1Char('x'));
    script.expectModal("TNoteQuadrelForm", [&](QDialog *d) {
        auto *memo = d->findChild<QPlainTextEdit *>("MemoNote");
        memo->selectAll();
        memo->insertPlainText(lunga); // typed or pasted
        return int(QDialog::Accepted);
    });
    f->ButtonDescrSuppl->click();
    EXPECT_EQ(f->EditDescrSuppl->text(), lunga.left(30));
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    const int chiave = w->ChiaveCorrente().toInt();
    const QString nota = scalar("SELECT NOTE FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toString();
    EXPECT_EQ(nota.size(), 4000);
    EXPECT_TRUE(nota == lunga.left(4000));
    EXPECT_EQ(scalar("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toString(),
              lunga.left(30));
    EXPECT_UI_CLEAN(script);
}

// A description longer than the box (63 characters) is edited: "Giro
// marzo" put in the box replaces the whole description, notes included,
// and the next edit's dialog brings the new one. An entry whose notes are
// not its description's (written by another road) keeps them when the box
// is left as it was.
TEST_F(PartitaTest, ADescriptionPutInTheBoxReplacesTheNotesItWasCutFrom)
{
    const QString lunga = QStringLiteral("Giroconto dalla banca alla cassa per le spese del mese di marzo");
    giroconto(900, QDate(2024, 5, 2)).descrizione(lunga).scrivi(dm->Archivio());
    giroconto(901, QDate(2024, 5, 2)).descrizione("Fattura 12").note("Consegna in due lotti").scrivi(dm->Archivio());
    const auto testata = [&](int chiave) {
        return scalar("SELECT DESCRIZIONESUPPLEMENTARE || '|' || NOTE FROM PNOTA WHERE CODICEINTERNO=?", {chiave})
            .toString();
    };
    ASSERT_EQ(testata(900), lunga.left(30) + '|' + lunga);

    auto w = apri();
    auto *f = w->FramePartitaEdit2_1;
    ASSERT_TRUE(w->Posiziona("900"));
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    f->EditDescrSuppl->setText("Giro marzo");
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(testata(900), "Giro marzo|Giro marzo");

    ASSERT_TRUE(w->Posiziona("900"));
    w->Edit();
    script.expectModal("TNoteQuadrelForm", [&](QDialog *d) {
        EXPECT_EQ(d->findChild<QPlainTextEdit *>("MemoNote")->toPlainText(), "Giro marzo");
        return int(QDialog::Accepted);
    });
    f->ButtonDescrSuppl->click();
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(testata(900), "Giro marzo|Giro marzo");

    // Typed in the box, then the dialog opened on it and cancelled after
    // an edit: the box's text is the description, the dialog's edit is not.
    ASSERT_TRUE(w->Posiziona("900"));
    w->Edit();
    f->EditDescrSuppl->setText("Giro aprile");
    script.expectModal("TNoteQuadrelForm", [&](QDialog *d) {
        auto *memo = d->findChild<QPlainTextEdit *>("MemoNote");
        EXPECT_EQ(memo->toPlainText(), "Giro aprile");
        memo->setPlainText("Testo scartato");
        return int(QDialog::Rejected);
    });
    f->ButtonDescrSuppl->click();
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(testata(900), "Giro aprile|Giro aprile");

    ASSERT_TRUE(w->Posiziona("901"));
    w->Edit();
    f->EditImporto->setText("150");
    f->ImpostaCella1(0, journal::TPartitaEdit2Frame::C1Importo, "150");
    f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Importo, "150");
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(testata(901), "Fattura 12|Consegna in due lotti");
    EXPECT_UI_CLEAN(script);
}

// The party's code takes no more than a party's code holds (20 characters):
// a longer text typed or pasted stops there, so that neither its decoding
// nor the store meet the archive's error, and a code that names nobody is
// refused by the store's own check.
TEST_F(PartitaTest, ThePartysCodeTakesWhatACodeHolds)
{
    auto w = apri();
    w->Nuovo();
    auto *f = w->FramePartitaEdit2_1;
    f->EditCausale->setText("1");
    ASSERT_TRUE(f->AgganciaCausale("1"));
    f->EditDataDoc->setText("30/04/2024");
    f->EditNDoc->setText("12");
    f->EditPersona->selectAll();
    f->EditPersona->insert(QString(25, QLatin1Char('9'))); // typed or pasted
    EXPECT_EQ(f->EditPersona->text(), QString(20, QLatin1Char('9')));
    f->TimerPersona.start(0);
    QCoreApplication::processEvents(); // the decoding: nobody
    EXPECT_TRUE(f->EditRagSocPersona->text().isEmpty());
    f->EditImporto->setText("122");
    script.expectMessage("Attenzione: il cliente impostato non esiste");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_UI_CLEAN(script);
    w->Annulla();
}

// An entry opened for editing shows its amounts with their own decimals and
// stores back what it had: an amount of 1,015 stays 1,015, a taxable amount
// of 2,0001 stays 2,0001, one of 100 stays 100.
TEST_F(PartitaTest, AnEntryEditedAndStoredAgainKeepsItsAmountsExactly)
{
    sql("UPDATE CAUSALI SET IMPONIBILE=1 WHERE CODICE=7"); // the giro shows its taxable amount
    {
        qt::Registrazione r = giroconto(900, QDate(2024, 5, 2));
        r.record().PNota.Importo = platform::Importo::fromScaled(10150);
        r.record().PNota.Imponibile = platform::Importo::fromScaled(20001);
        r.scrivi(dm->Archivio());
    }
    registrazione(901, QDate(2024, 5, 2));
    auto w = apri();
    const auto esatto = [&](const char *colonna, int chiave) {
        db::Transaction t(dm->Archivio(), db::TransactionParams::readCommitted());
        t.start();
        db::Query q(dm->Archivio(), &t,
                    db::Sql::Composta(QStringLiteral("SELECT %1 FROM PNOTA WHERE CODICEINTERNO=?").arg(QLatin1String(colonna))));
        q.bind(0, chiave);
        q.open();
        return db::toImporto(q.value(0));
    };
    struct Caso {
        int chiave;
        const char *importo, *imponibile;
    };
    for (const Caso &c : {Caso{900, "1,015", "2,0001"}, Caso{901, "100,00", ""}}) {
        SCOPED_TRACE(c.chiave);
        const platform::Importo importo = esatto("IMPORTO", c.chiave), imponibile = esatto("IMPONIBILE", c.chiave);
        ASSERT_TRUE(w->Posiziona(QString::number(c.chiave)));
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        auto *f = w->FramePartitaEdit2_1;
        EXPECT_EQ(f->EditImporto->text(), c.importo);
        EXPECT_EQ(f->EditImponibile->text(), c.imponibile);
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(esatto("IMPORTO", c.chiave), importo);
        EXPECT_EQ(esatto("IMPONIBILE", c.chiave), imponibile);
    }
    EXPECT_EQ(esatto("IMPORTO", 900), platform::Importo::fromScaled(10150));
    EXPECT_UI_CLEAN(script);
}

// The exchange rate keeps every decimal the archive holds (six): a rate
// opened and stored again unchanged is what it was, a rate typed is stored
// as typed, never cut to four decimals.
TEST_F(PartitaTest, TheExchangeRateIsStoredWithAllItsDecimals)
{
    sql("UPDATE CAUSALI SET DIVISA=1 WHERE CODICE=7"); // the giro shows its currency
    struct Caso {
        const char *memorizzato; // the rate in the archive
        const char *mostrato;    // as the edit shows it
        const char *digitato;    // typed over it, or nullptr
        const char *atteso;      // stored
        bool incollato = false;  // pasted, shown as it is read
        const char *letto = nullptr;
    } casi[] = {
        {"1.083456", "1,083456", nullptr, "1.083456"},
        {"161.234567", "161,234567", nullptr, "161.234567"},
        {"1.08", "1,08", "0,923457", "0.923457"},
        {"1.08", "1,08", "1.234,567891", "1234.567891"},
        {"1.08", "1,08", "1.0825", "1.082500"},
        // A rate is never shown grouped: its lone "." is the decimal point,
        // three decimals too, never a thousands point (1.082 is no 1082).
        {"1.08", "1,08", "1.082", "1.082000"},
        {"1.08", "1,08", "0.850", "0.850000"},
        {"1.08", "1,08", "1.082", "1.082000", true, "1,082"},
        {"1.08", "1,08", "1.450,25", "1450.250000", true, "1.450,25"},
    };
    for (int i = 0; i < int(std::size(casi)); ++i) {
        giroconto(900 + i, QDate(2024, 5, 2 + i)) // one entry a day
            .divisa(2, QString::fromLatin1(casi[i].memorizzato).toDouble())
            .scrivi(dm->Archivio());
    }
    auto w = apri();
    int chiave = 900;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.memorizzato + std::string(" ") + (c.digitato ? c.digitato : "-"));
        ASSERT_TRUE(w->Posiziona(QString::number(chiave)));
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        auto *f = w->FramePartitaEdit2_1;
        EXPECT_EQ(f->EditCambio->text(), c.mostrato);
        if (c.digitato && c.incollato) {
            QApplication::clipboard()->setText(QString::fromUtf8(c.digitato));
            f->EditCambio->clear();
            f->EditCambio->paste();
            EXPECT_EQ(f->EditCambio->text(), QString::fromUtf8(c.letto));
        } else if (c.digitato) {
            f->EditCambio->setText(c.digitato);
        }
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(scalar("SELECT CAST(CAMBIO AS VARCHAR(30)) || '|' || DIVISA FROM PNOTA WHERE CODICEINTERNO=?",
                         {chiave})
                      .toString(),
                  QLatin1String(c.atteso) + QStringLiteral("|2"));
        ++chiave;
    }
    EXPECT_UI_CLEAN(script);
}

// An entry moved to another date takes that date's next number when it is
// stored, in the date's turn: never a number another writer gave meanwhile.
TEST_F(PartitaTest, AnEntryMovedToAnotherDateTakesThatDatesNextNumberWhenStored)
{
    registrazione(900, QDate(2024, 5, 15)); // number 1 of 15/05/2024
    auto w = apri();
    nuovoGiroconto(*w);
    w->FramePartitaEdit2_1->EditDataRegistrazione->setText("15/05/2024");
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    const int chiave = w->ChiaveCorrente().toInt();
    EXPECT_EQ(scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE='2024-05-15'").toInt(), 2);
    // The turn ended with the store: another writer of the date goes on.
    ledger::TurniRegistrazione altroTurno(altro().Archivio(), 1);
    EXPECT_EQ(altroTurno.Prossimo(QDate(2024, 5, 15)), 3);
    altroTurno.Rilascia();
    EXPECT_TRUE(w->close());
    EXPECT_UI_CLEAN(script);
}

// "Data e Numero Reg." confirmed as it stands does not count the entry
// against itself: a new entry keeps the number its placeholder holds (the
// only entry of its day is 1, stored as 1), an entry opened for editing its
// own number.
TEST_F(PartitaTest, ConfirmingTheDateAsItIsKeepsTheEntrysOwnNumber)
{
    registrazione(900, QDate(2024, 5, 2)); // number 1 of 02/05/2024
    auto w = apri();
    nuovoGiroconto(*w);
    auto *f = w->FramePartitaEdit2_1;
    const int chiave = w->ChiaveCorrente().toInt();
    const QString numero = f->EditNRegistrazione->text();
    ASSERT_EQ(numero, scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toString());
    const auto conferma = [&] {
        script.expectModal("TDataRegForm", [](QDialog *) { return int(QDialog::Accepted); });
        f->ButtonDataNRegistrazione->click();
    };
    conferma();
    EXPECT_EQ(f->EditNRegistrazione->text(), numero);
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toString(), numero);

    ASSERT_TRUE(w->Posiziona("900"));
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    conferma();
    EXPECT_EQ(f->EditNRegistrazione->text(), "1");
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

// An entry whose reason hides some header fields (an invoice's description
// written by the posting, a document or register of another road) keeps
// them when it is opened, its amounts changed and stored again: the user
// never saw them to clear them.
TEST_F(PartitaTest, FieldsTheReasonHidesKeepTheirStoredValuesWhenTheEntryIsStoredAgain)
{
    sql("UPDATE CAUSALI SET DESCRIZIONEAGGIUNTIVA=0, DATADOCUMENTO=0, NUMERODOCUMENTO=0, IMPONIBILE=0, "
        "CODICEPAGAMENTO=0, DIVISA=0, CLIENTE=0, FORNITORE=0, TIPOREGISTROIVA=NULL WHERE CODICE=7");
    giroconto(900, QDate(2024, 5, 2))
        .descrizione("Arredo sala riunioni")
        .note("Arredo sala riunioni, due lotti")
        .documento("77", QDate(2024, 4, 30))
        .importo(100, 80)
        .pagamento(1)
        .cliente("C003")
        .registroIva("V", 1, 901)
        .scrivi(dm->Archivio());
    const char *colonne =
        "COALESCE(DESCRIZIONESUPPLEMENTARE,'-') || '|' || COALESCE(NOTE,'-') || '|' || COALESCE(NDOCUMENTO,'-') || '|' "
        "|| COALESCE(CAST(DATADOCUMENTO AS VARCHAR(10)),'-') || '|' || "
        "COALESCE(CAST(CAST(IMPONIBILE AS NUMERIC(18,2)) AS VARCHAR(20)),'-') || '|' || "
        "COALESCE(CAST(PAGAMENTO AS VARCHAR(6)),'-') || '|' || COALESCE(CODICECLIENTE,'-') || '|' || "
        "COALESCE(TIPOREGISTROIVA,'-') || COALESCE(CAST(NREGISTROIVA AS VARCHAR(6)),'-') || '/' || "
        "COALESCE(CAST(NPROTOCOLLO AS VARCHAR(11)),'-')";
    const QString prima = scalar(QStringLiteral("SELECT %1 FROM PNOTA WHERE CODICEINTERNO=900").arg(colonne)).toString();
    ASSERT_EQ(prima, "Arredo sala riunioni|Arredo sala riunioni, due lotti|77|2024-04-30|80.00|1|C003|V1/901");

    auto w = apri();
    ASSERT_TRUE(w->Posiziona("900"));
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    auto *f = w->FramePartitaEdit2_1;
    EXPECT_FALSE(f->EditDescrSuppl->isVisible());
    f->EditImporto->setText("150");
    f->ImpostaCella1(0, journal::TPartitaEdit2Frame::C1Importo, "150");
    f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Importo, "150");
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=900").toDouble(), 150);
    EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM PNOTA WHERE CODICEINTERNO=900").arg(colonne)).toString(), prima);
    EXPECT_UI_CLEAN(script);
}

// Each header value is held as wide as its column: an entry whose payment
// code is past 16 bits (PAGAMENTO is an INTEGER), its currency and its
// subject flag at the top of their SMALLINT columns, is opened and stored
// unchanged with the fields hidden by its reason and with the payment field
// shown, and keeps them all.
TEST_F(PartitaTest, TheWidestValueOfEachHeaderColumnIsStoredBackAsItWas)
{
    for (const qint64 codice : {qint64(40000), qint64(2147483647)})
        sql("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, TIPOPAGAMENTO, NUMERORATE) VALUES (?, 'Rimessa diretta', 1, 1)",
            {codice});
    // Reason 7 hides the payment field, its copy 77 shows it.
    const char *causale =
        "DESCRIZIONE, TIPOMOVIMENTO, TIPOREGISTROIVA, NREGISTROIVA, NUMEROPROTOCOLLO, DIVISA, CODICEPAGAMENTO, "
        "DATADOCUMENTO, NUMERODOCUMENTO, NUMEROFATTURA, CLIENTE, FORNITORE, IVAAUTOMAZIONI, DACLIFOR, "
        "DESCRIZIONEAGGIUNTIVA, CONTROLLOIMPORTI, IMPONIBILE, CONTO1, DA1, TIPOIMPORTO1, CONTO2, DA2, TIPOIMPORTO2, "
        "CONTO3, DA3, TIPOIMPORTO3, CONTO4, DA4, TIPOIMPORTO4, CONTO5, DA5, TIPOIMPORTO5, CONTO6, DA6, TIPOIMPORTO6, "
        "CONTO7, DA7, TIPOIMPORTO7, MOVIMENTACPARTITA, DESCRIZIONESINTETICA, CLIFORMOVPRINCIPALE, "
        "PULSANTESCADENZARIO, AUTOCOMPDESCRSINT, AUTOCOMPNUMDOC, AUTOCOMPSEPNUMDATA, AUTOCOMPDATADOC";
    sql("UPDATE CAUSALI SET CODICEPAGAMENTO=0, DIVISA=0 WHERE CODICE=7");
    sql(QStringLiteral("INSERT INTO CAUSALI (CODICE, %1) SELECT 77, %1 FROM CAUSALI WHERE CODICE=7").arg(causale));
    sql("UPDATE CAUSALI SET CODICEPAGAMENTO=1 WHERE CODICE=77");
    const char *colonne = "COALESCE(CAST(PAGAMENTO AS VARCHAR(11)),'-') || '|' || "
                          "COALESCE(CAST(DIVISA AS VARCHAR(6)),'-') || '|' || "
                          "COALESCE(CAST(FLAGCLIFOR AS VARCHAR(6)),'-')";
    struct Caso {
        int chiave;
        qint64 pagamento;
        bool mostrato; // the reason shows the payment field
    };
    const Caso casi[] = {{900, 40000, false}, {901, 2147483647, false}, {902, 40000, true}, {903, 2147483647, true}};
    for (const Caso &c : casi) {
        giroconto(c.chiave, QDate(2024, 5, 2), c.mostrato ? 77 : 7).scrivi(dm->Archivio());
        sql("UPDATE PNOTA SET PAGAMENTO=?, DIVISA=32767, FLAGCLIFOR=32767 WHERE CODICEINTERNO=?",
            {c.pagamento, c.chiave});
    }
    auto w = apri();
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.chiave);
        const QString prima =
            scalar(QStringLiteral("SELECT %1 FROM PNOTA WHERE CODICEINTERNO=?").arg(colonne), {c.chiave}).toString();
        ASSERT_EQ(prima, QString::number(c.pagamento) + "|32767|32767");
        ASSERT_TRUE(w->Posiziona(QString::number(c.chiave)));
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        EXPECT_EQ(w->FramePartitaEdit2_1->EditPagamento->isHidden(), !c.mostrato);
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM PNOTA WHERE CODICEINTERNO=?").arg(colonne), {c.chiave})
                      .toString(),
                  prima);
    }
    EXPECT_UI_CLEAN(script);
}

// A reason with a VAT register that does not show the protocol number (the
// daily takings): the entry's number was given once, and storing the entry
// again keeps it, as long as it stays in its register and year; an entry
// moved to another year takes that year's next number.
TEST_F(PartitaTest, AProtocolTheReasonHidesIsKeptWhenTheEntryIsStoredAgain)
{
    sql("UPDATE CAUSALI SET TIPOREGISTROIVA='C', NREGISTROIVA=1, NUMEROPROTOCOLLO=0, IVAAUTOMAZIONI=NULL "
        "WHERE CODICE=7");
    giroconto(900, QDate(2025, 3, 2)).registroIva("C", 1, 1).scrivi(dm->Archivio());
    giroconto(901, QDate(2025, 3, 3)).registroIva("C", 1, 2).scrivi(dm->Archivio());
    giroconto(902, QDate(2026, 1, 5)).registroIva("C", 1, 1).scrivi(dm->Archivio());
    auto w = apri();
    struct Caso {
        int chiave;
        const char *data; // the date typed before the store, none: as stored
        int protocollo;
    };
    for (const Caso &c : {Caso{900, nullptr, 1}, Caso{900, "20/03/2025", 1}, Caso{901, "07/01/2026", 2}}) {
        SCOPED_TRACE(c.chiave);
        ASSERT_TRUE(w->Posiziona(QString::number(c.chiave)));
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        auto *f = w->FramePartitaEdit2_1;
        EXPECT_TRUE(f->EditNProtocollo->isHidden());
        if (c.data)
            f->EditDataRegistrazione->setText(c.data);
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=?", {c.chiave}).toInt(), c.protocollo);
    }
    // Each register and year holds every number once, none missing.
    EXPECT_EQ(scalar("SELECT LIST(NPROTOCOLLO, ',') FROM (SELECT NPROTOCOLLO FROM PNOTA WHERE "
                     "EXTRACT(YEAR FROM DATAREGISTRAZIONE)=2025 ORDER BY NPROTOCOLLO)")
                  .toString(),
              "1");
    EXPECT_EQ(scalar("SELECT LIST(NPROTOCOLLO, ',') FROM (SELECT NPROTOCOLLO FROM PNOTA WHERE "
                     "EXTRACT(YEAR FROM DATAREGISTRAZIONE)=2026 ORDER BY NPROTOCOLLO)")
                  .toString(),
              "1,2");
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='C' AND NUMERO=1").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

// A protocol number runs per register and year: an entry moved to another
// year leaves its old year's number there and takes the next number of the
// new year when it is stored; moved within its year it keeps its number.
TEST_F(PartitaTest, AnEntryMovedToAnotherYearTakesThatYearsProtocol)
{
    sql("UPDATE CAUSALI SET TIPOREGISTROIVA='V', NREGISTROIVA=1, NUMEROPROTOCOLLO=1, IVAAUTOMAZIONI=NULL "
        "WHERE CODICE=7");
    giroconto(900, QDate(2025, 12, 30)).registroIva("V", 1, 150).scrivi(dm->Archivio());
    giroconto(901, QDate(2026, 1, 2)).registroIva("V", 1, 1).scrivi(dm->Archivio());
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("900"));
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    auto *f = w->FramePartitaEdit2_1;
    const auto data = [&](const char *testo) {
        script.expectModal("TDataRegForm", [testo](QDialog *d) {
            d->findChild<QLineEdit *>("EditDataRegistrazione")->setText(testo);
            return int(QDialog::Accepted);
        });
        f->ButtonDataNRegistrazione->click();
    };
    ASSERT_EQ(f->EditNProtocollo->text(), "150");
    data("31/12/2025");
    EXPECT_EQ(f->EditNProtocollo->text(), "150");
    data("05/01/2026");
    EXPECT_EQ(f->EditNProtocollo->text(), "");
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT CAST(DATAREGISTRAZIONE AS VARCHAR(10)) || '/' || NPROTOCOLLO FROM PNOTA "
                     "WHERE CODICEINTERNO=900")
                  .toString(),
              "2026-01-05/2");
    EXPECT_UI_CLEAN(script);
}

// A date typed in another year and then put back in the entry's own year
// (a slip corrected before the store): the entry shows and keeps its own
// protocol number, no gap left where it was.
TEST_F(PartitaTest, AnEntryMovedToAnotherYearAndBackKeepsItsProtocol)
{
    sql("UPDATE CAUSALI SET TIPOREGISTROIVA='V', NREGISTROIVA=1, NUMEROPROTOCOLLO=1, IVAAUTOMAZIONI=NULL "
        "WHERE CODICE=7");
    giroconto(900, QDate(2025, 12, 30)).registroIva("V", 1, 150).scrivi(dm->Archivio());
    giroconto(901, QDate(2025, 12, 31)).registroIva("V", 1, 151).scrivi(dm->Archivio());
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("900"));
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    auto *f = w->FramePartitaEdit2_1;
    for (const char *testo : {"05/01/2026", "29/12/2025"}) {
        script.expectModal("TDataRegForm", [testo](QDialog *d) {
            d->findChild<QLineEdit *>("EditDataRegistrazione")->setText(testo);
            return int(QDialog::Accepted);
        });
        f->ButtonDataNRegistrazione->click();
    }
    EXPECT_EQ(f->EditNProtocollo->text(), "150");
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT CAST(DATAREGISTRAZIONE AS VARCHAR(10)) || '/' || NPROTOCOLLO FROM PNOTA "
                     "WHERE CODICEINTERNO=900")
                  .toString(),
              "2025-12-29/150");
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, CancelRemovesThePlaceholderInInsertAndWritesNothingInEdit)
{
    registrazione(900, QDate(2024, 5, 2));
    auto w = apri();
    nuovoGiroconto(*w);
    const int chiave = w->ChiaveCorrente().toInt();
    w->Annulla();
    EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toInt(), 0);

    ASSERT_TRUE(w->Posiziona("900"));
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    w->FramePartitaEdit2_1->EditImporto->setText("555");
    w->Annulla();
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=900").toDouble(), 100);
    EXPECT_TRUE(sqlAltro("UPDATE PNOTA SET IMPORTO=IMPORTO WHERE CODICEINTERNO=900"));
    EXPECT_UI_CLEAN(script);
}

// After "Nuovo" the edit page shows what the placeholder holds, though the
// session's snapshot is older than the placeholder; an entry is never stored
// without a valid registration date and number.
TEST_F(PartitaTest, ANewEntryShowsItsPlaceholderAndIsNeverStoredWithoutDateAndNumber)
{
    registrazione(900, QDate(2024, 5, 2));
    auto w = apri(); // the list opened the session's snapshot before the placeholder
    ASSERT_TRUE(w->Posiziona("900"));
    w->FramePartitaEdit1_1->EseguiPendenti();
    w->FramePartitaEdit1_1->ButtonCausaleUnLock->click(); // "Blocca" keeps reason 7 for new entries
    ASSERT_EQ(w->FramePartitaEdit1_1->CausaleBloccata(), "7");
    w->Nuovo();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Inserimento);
    auto *f = w->FramePartitaEdit2_1;
    const int chiave = w->ChiaveCorrente().toInt();
    EXPECT_EQ(f->EditDataRegistrazione->text(),
              scalar("SELECT DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toDate().toString("dd/MM/yyyy"));
    EXPECT_FALSE(f->EditDataRegistrazione->text().isEmpty());
    EXPECT_EQ(f->EditNRegistrazione->text(),
              scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toString());
    EXPECT_EQ(f->EditEsercizio->text(), "CORRENTE");
    EXPECT_EQ(f->EditCausale->text(), "7");
    f->EditImporto->setText("100");
    f->ImpostaCella1(0, journal::TPartitaEdit2Frame::C1Conto, "06002000001");
    f->ImpostaCella1(0, journal::TPartitaEdit2Frame::C1Importo, "100");
    f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Conto, "06001000001");
    f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Importo, "100");

    const QString data = f->EditDataRegistrazione->text(), numero = f->EditNRegistrazione->text();
    struct Caso {
        QString data, numero, messaggio;
    } casi[] = {
        {"", numero, "Inserire una data registrazione"},
        {"31/02/2026", numero, "Inserire una data registrazione valida"},
        {data, "", "Attenzione: numero registrazione non valido"},
        {data, "0", "Attenzione: numero registrazione non valido"},
    };
    for (const Caso &c : casi) {
        f->EditDataRegistrazione->setText(c.data);
        f->EditNRegistrazione->setText(c.numero);
        script.expectMessage(c.messaggio);
        EXPECT_FALSE(w->Memorizzazione()) << c.messaggio.toStdString();
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        script.reset();
    }
    EXPECT_TRUE(scalar("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).isNull());
    f->EditDataRegistrazione->setText(data);
    f->EditNRegistrazione->setText(numero);
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=? AND DATAREGISTRAZIONE IS NOT NULL AND "
                     "NREGISTRAZIONE=?",
                     {chiave, numero.toInt()})
                  .toInt(),
              1);
    EXPECT_TRUE(w->close());
    EXPECT_UI_CLEAN(script);
}

// A placeholder whose window ended without storing or cancelling it (the
// process killed) goes the next time the journal opens; one that a live
// window is typing stays, and so does a stored entry.
TEST_F(PartitaTest, APlaceholderLeftByAKilledWindowIsRemovedWhenTheJournalOpensAgain)
{
    registrazione(900, QDate(2024, 5, 2));
    const auto segnaposto = [this](int codice, int numero, const QString &causale = QString()) {
        qt::Registrazione(QDate::currentDate()).chiave(codice).numero(numero).esercizio("C").causale(causale).scrivi(
            dm->Archivio());
    };
    segnaposto(950, 1);
    segnaposto(951, 2, "7");
    // A header without rows that holds more than a placeholder is no placeholder.
    qt::Registrazione(QDate::currentDate())
        .chiave(952)
        .numero(3)
        .esercizio("C")
        .causale("7")
        .importo(10)
        .scrivi(dm->Archivio());
    // Another user is typing a new entry.
    journal::TPartitaForm tipo(nullptr, &altro());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO IN (950, 951)").toInt(), 0);
    tipo.Nuovo();
    ASSERT_EQ(tipo.ModoCorrente(), journal::TPartitaForm::Inserimento);
    const int vivo = tipo.ChiaveCorrente().toInt();

    segnaposto(953, 4);
    auto w = apri();
    QStringList attese{"900", "952", QString::number(vivo)};
    attese.sort();
    EXPECT_EQ(scalar("SELECT LIST(CODICEINTERNO, ',') FROM (SELECT CAST(CODICEINTERNO AS VARCHAR(12)) AS CODICEINTERNO "
                     "FROM PNOTA ORDER BY 1)")
                  .toString(),
              attese.join(","));
    tipo.Annulla();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {vivo}).toInt(), 0);
    w->close();
    EXPECT_UI_CLEAN(script);
}

// The search for placeholders left behind runs at every open of the journal:
// it goes through their index, never reading the journal's headers one by
// one (what made the open grow with the journal).
TEST_F(PartitaTest, TheSearchForPlaceholdersLeftBehindReadsNoHeaderInTurn)
{
    registrazione(900, QDate(2024, 5, 2));
    registrazione(901, QDate(2024, 5, 3));
    qt::Registrazione(QDate::currentDate()).chiave(950).numero(1).esercizio("C").causale("7").scrivi(dm->Archivio());
    db::Database d;
    db::ConnectParams p;
    p.database = inst.archivePath();
    d.connect(p);
    // The headers this attachment has read in turn so far.
    const auto letturePnota = [&d] {
        db::Transaction t(d, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(d, &t,
                    "SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS), 0) FROM MON$ATTACHMENTS A "
                    "JOIN MON$TABLE_STATS T ON T.MON$STAT_ID=A.MON$STAT_ID "
                    "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID=T.MON$RECORD_STAT_ID "
                    "WHERE A.MON$ATTACHMENT_ID=CURRENT_CONNECTION AND T.MON$TABLE_NAME='PNOTA'");
        return q.scalar().toLongLong();
    };
    const qint64 prima = letturePnota();
    EXPECT_EQ(journal::RimuoviSegnapostiAbbandonati(d), 1);
    EXPECT_EQ(letturePnota(), prima);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO IN (900, 901)").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=950").toInt(), 0);
}

TEST_F(PartitaTest, EditHoldsTheLockUntilTheStoreHasWrittenAndRefusesAnEntryHeldElsewhere)
{
    registrazione(900, QDate(2024, 5, 2));
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("900"));
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    EXPECT_FALSE(sqlAltro("UPDATE PNOTA SET IMPORTO=1 WHERE CODICEINTERNO=900"));
    auto *f = w->FramePartitaEdit2_1;
    f->EditImporto->setText("250");
    f->ImpostaCella1(0, journal::TPartitaEdit2Frame::C1Importo, "250");
    f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Importo, "250");
    // A refused check keeps the lock while the user corrects.
    f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Importo, "200");
    script.expectMessage("Attenzione: quadratura non nulla");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_FALSE(sqlAltro("UPDATE PNOTA SET IMPORTO=1 WHERE CODICEINTERNO=900"));
    f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Importo, "250");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=900").toDouble(), 250);
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(IMPORTOTOTALE) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=900").toDouble(), 500);
    EXPECT_TRUE(sqlAltro("UPDATE PNOTA SET IMPORTO=IMPORTO WHERE CODICEINTERNO=900"));

    // The other user holds the entry: edit and delete are refused.
    ASSERT_TRUE(altro().CheckLockPNota("900", true));
    script.expectMessage("Attenzione: la registrazione selezionata è in uso da parte di un altro utente");
    w->Edit();
    EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Consultazione);
    script.expectMessage("Attenzione: la registrazione selezionata è in uso da parte di un altro utente");
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=900").toInt(), 1);
    altro().CheckLockPNota(QString(), false);
    EXPECT_UI_CLEAN(script);
}

// Another window's opening removes the new placeholder as abandoned in the
// instant between its commit and its lock (a trigger stands for it: the
// first transaction this attachment ends after the placeholder is there
// removes it, in a transaction of its own, as the removal does). "Nuovo"
// says so at once instead of letting the user type an entry that cannot be
// stored.
TEST_F(PartitaTest, APlaceholderRemovedBeforeItsLockIsTakenIsToldAtOnce)
{
    registrazione(900, QDate(2024, 5, 2));
    auto w = apri();
    qint64 finestra = 0; // the window's attachment
    {
        db::Transaction t(dm->Archivio(), db::TransactionParams::readCommitted());
        t.start();
        finestra = db::Query(dm->Archivio(), &t, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").scalar().toLongLong();
    }
    sql(QStringLiteral("CREATE TRIGGER ALTRA_APERTURA ON TRANSACTION ROLLBACK AS\n"
                       "BEGIN\n"
                       "  IF (RDB$GET_CONTEXT('USER_SESSION', 'RIMOSSO') IS NULL AND "
                       "CURRENT_CONNECTION = %1) THEN\n"
                       "    IN AUTONOMOUS TRANSACTION DO BEGIN\n"
                       "      DELETE FROM PNOTA P WHERE P.CODICEINTERNO = GEN_ID(PNOTACODICEINTERNO, 0) AND %2 = 1 "
                       "AND NOT EXISTS (SELECT 1 FROM PNOTAMOV M WHERE M.CODICEREGISTRAZIONE = P.CODICEINTERNO);\n"
                       "      IF (ROW_COUNT > 0) THEN RDB$SET_CONTEXT('USER_SESSION', 'RIMOSSO', '1');\n"
                       "    END\n"
                       "END")
            .arg(QString::number(finestra), ledger::EspressioneSegnaposto(QStringLiteral("P"))));
    script.expectMessage(ui::Kind::Warning, "è in uso da parte di un altro utente o è già stata eliminata");
    w->Nuovo();
    EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO <> 900").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, AStoreWhoseHeaderIsGoneFailsAndLeavesNoOrphanRows)
{
    registrazione(900, QDate(2024, 5, 2));
    auto w = apri();
    nuovoGiroconto(*w);
    const int chiave = w->ChiaveCorrente().toInt();
    // The placeholder disappears behind the window's back (the lock is on a
    // row that is gone once the other transaction commits its delete).
    dm->CheckLockPNota(QString(), false);
    sql("DELETE FROM PNOTA WHERE CODICEINTERNO=?", {chiave});
    // The archive refuses rows without their header.
    script.expectMessage(ui::Kind::Error, "Errore interno durante il salvataggio dei movimenti:");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Inserimento);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {chiave}).toInt(), 0);
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, StoreChecksRefuseInTheirOrderWithTheirMessages)
{
    // The block date before the demo firm's last closing (31/12/2023): a
    // date between the two reaches the closing check.
    impostazione("AbilitaBloccoData", "1");
    impostazione("DataLimiteBlocco", "30/11/2023");
    // A purchase invoice already stored: the same one typed again.
    qt::Registrazione(QDate(2024, 5, 2))
        .chiave(800)
        .numero(4)
        .esercizio("C")
        .causale("2")
        .documento("A/9", QDate(2024, 4, 30))
        .registroIva("A", 1, 1)
        .fornitore("F001")
        .importo(122)
        .scrivi(dm->Archivio());
    auto w = apri();
    auto *f = w->FramePartitaEdit2_1;
    // A new invoice on reason 1 (customer) or 2 (supplier), its rows from the reason.
    auto fattura = [&](const char *causale, const char *persona, const char *nDoc) {
        PartitaTest::fattura(f, causale, persona, nDoc);
    };
    struct Caso {
        const char *nome;
        std::function<void()> guasta;
        QStringList messaggi; // in their order; a question is answered No
        bool memorizzata = false;
        bool fattura = false; // an invoice typed on a bare new entry
    } casi[] = {
        {"block date", [f] { f->EditDataRegistrazione->setText("30/11/2023"); },
         {"Attenzione: la registrazione presenta una data precedente alla data blocco 30/11/2023"}},
        {"closing", [f] { f->EditDataRegistrazione->setText("31/12/2023"); },
         {"Attenzione: la registrazione presenta una data precedente alla data dell'ultima chiusura 31/12/2023"}},
        {"no reason", [f] { f->EditCausale->clear(); }, {"Attenzione: causale non definita"}},
        {"unknown reason", [f] { f->EditCausale->setText("99"); f->AgganciaCausale("99"); },
         {"Attenzione: la causale impostata non esiste"}},
        {"year", [f] { f->EditAnnoCompLiqIva->setText("24"); },
         {"Attenzione: specificare un anno di competenza valido per la liquidazione IVA"}},
        {"month", [f] { f->EditMeseCompLiqIva->setText("3"); },
         {"Attenzione: specificare un mese di competenza valido per la liquidazione IVA"}},
        // A year typed where the month goes keeps its first two figures.
        {"month typed as a year", [f] { f->EditMeseCompLiqIva->setText("2026"); },
         {"Attenzione: specificare un mese di competenza valido per la liquidazione IVA"}},
        {"amount", [f] { f->EditImporto->setText("1x"); },
         {"Attenzione: non è stato impostato un valore numerico valido per importo"}},
        {"zero amount", [f] { f->EditImporto->setText("0"); }, {"Attenzione: è necessario impostare un importo non nullo"}},
        {"empty amount", [f] { f->EditImporto->clear(); }, {"Attenzione: è necessario impostare un importo"}},
        {"no customer", [&] { fattura("1", "", "15"); }, {"Attenzione: è necessario impostare un cliente"}, false, true},
        {"unknown customer", [&] { fattura("1", "C001", "15"); f->EditPersona->setText("C999"); },
         {"Attenzione: il cliente impostato non esiste"}, false, true},
        {"no supplier", [&] { fattura("2", "", "A/9"); }, {"Attenzione: è necessario impostare un fornitore"}, false, true},
        {"unknown supplier", [&] { fattura("2", "F001", "B/1"); f->EditPersona->setText("F999"); },
         {"Attenzione: il fornitore impostato non esiste"}, false, true},
        {"document date", [&] { fattura("1", "C001", "15"); f->EditDataDoc->setText("31/02/2024"); },
         {"Attenzione: è stata impostata una data documento non valida"}, false, true},
        {"duplicate invoice", [&] { fattura("2", "F001", "A/9"); },
         {"Attenzione: probabile inserimento doppio di una fattura. Proseguire lo stesso?\r\r(Vedi registrazione n° 4 "
          "del 02/05/2024)"}, false, true},
        {"improper account", [f] { f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Conto, "99999999999"); },
         {"Attenzione: rilevati conti impropri nella registrazione"}},
        {"sign", [f] { f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1DareAvere, "X"); },
         {"Attenzione: manca un segno nei movimenti"}},
        {"account", [f] { f->ImpostaCella1(2, journal::TPartitaEdit2Frame::C1Descrizione, "solo descrizione"); },
         {"Attenzione: manca un conto nei movimenti"}},
        {"balance", [f] { f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Importo, "100,01"); },
         {"Attenzione: quadratura non nulla"}},
        {"VAT section", [&] { fattura("1", "C001", "15"); f->EditImporto->setText("150"); },
         {"Attenzione: gli importi movimentati nella sezione IVA non quadrano con l'importo della registrazione"}, false, true},
        // Notices: the store goes on.
        {"zero VAT on an account",
         [f] {
             f->ImpostaCella2(0, journal::TPartitaEdit2Frame::C2CodiceIva, "22");
             f->ImpostaCella2(0, journal::TPartitaEdit2Frame::C2Conto, "06001000001");
             f->ImpostaCella2(0, journal::TPartitaEdit2Frame::C2DareAvere, "D");
         },
         {"Avviso: è stato inserito un conto con importo nullo (sezione IVA)"}, true},
        {"withholding record", [&] { fattura("2", "F002", "P/1"); },
         {"Avvertimento: Deve essere generata la scadenza della ritenuta d'acconto"}, true, true},
    };
    int memorizzate = 0;
    for (const Caso &c : casi) {
        if (c.fattura)
            w->Nuovo();
        else
            nuovoGiroconto(*w);
        f->EditDataRegistrazione->setText("15/05/2024");
        c.guasta();
        for (const QString &m : c.messaggi)
            script.expectMessage(m, ui::No);
        EXPECT_EQ(w->Memorizzazione(), c.memorizzata) << c.nome;
        EXPECT_EQ(w->ModoCorrente(), c.memorizzata ? journal::TPartitaForm::Consultazione : journal::TPartitaForm::Inserimento) << c.nome;
        memorizzate += c.memorizzata ? 1 : 0;
        w->Annulla();
        EXPECT_TRUE(script.clean()) << c.nome << ": " << script.failures().join("\n").toStdString();
        script.reset();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO<>800").toInt(), memorizzate);

    // A sign typed in lower case is stored upper case; a difference below
    // a thousandth passes.
    nuovoGiroconto(*w);
    f->EditDataRegistrazione->setText("15/05/2024");
    f->ImpostaCella1(0, journal::TPartitaEdit2Frame::C1DareAvere, "d");
    EXPECT_TRUE(w->Memorizzazione());
    const int chiave = w->ChiaveCorrente().toInt();
    EXPECT_EQ(scalar("SELECT DAREAVERE FROM PNOTAMOV WHERE NRIGA=1 AND CODICEREGISTRAZIONE=?", {chiave}).toString(), "D");
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, ASalesInvoiceGetsItsRowsFromTheReasonAndItsProtocolAndDeletingItGivesTheNumberBack)
{
    auto w = apri();
    w->Nuovo();
    auto *f = w->FramePartitaEdit2_1;
    f->EditCausale->setText("1");
    ASSERT_TRUE(f->AgganciaCausale("1"));
    EXPECT_FALSE(f->EditCausale->isEnabled()); // a hooked reason stays
    EXPECT_EQ(f->EditTipoRegIva->text(), "V");
    f->EditDataRegistrazione->setText("10/05/2025");
    f->EditDataDoc->setText("10/05/2025");
    f->EditNDoc->setText("15");
    f->EditPersona->setText("C001");
    f->EditImporto->setText("122");
    f->ImponibileAutomatico();
    EXPECT_EQ(f->EditImponibile->text(), "100");
    script.expectMessage("Generazione movimenti previsti dalla causale");
    f->MostraMovimenti();
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    const int chiave = w->ChiaveCorrente().toInt();
    EXPECT_EQ(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=1").toInt(), 1);
    EXPECT_EQ(scalar("SELECT CODICECLIENTE FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toString(), "C001");

    // An older entry of the previous year holding its year's last number:
    // deleting it leaves the counter of the current year alone.
    qt::Registrazione(QDate(2024, 12, 20))
        .chiave(800)
        .numero(1)
        .esercizio("P")
        .causale("7")
        .registroIva("V", 1, 9)
        .scrivi(dm->Archivio());
    w->AggiornaVisualizzazione();
    ASSERT_TRUE(w->Posiziona("800"));
    script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=800").toInt(), 0);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=1").toInt(), 1);
    EXPECT_UI_CLEAN(script);

    // A later number of the same year: the entry is no longer the last, the
    // user is told of the gap it would leave and No keeps it.
    qt::Registrazione(QDate(2025, 5, 11))
        .chiave(801)
        .numero(2)
        .esercizio("C")
        .causale("7")
        .registroIva("V", 1, 2)
        .scrivi(dm->Archivio());
    w->AggiornaVisualizzazione();
    ASSERT_TRUE(w->Posiziona(QString::number(chiave)));
    script.expectMessage("non è l'ultima nella sequenza dei protocolli", ui::No);
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toInt(), 1);
    EXPECT_UI_CLEAN(script);
    sql("DELETE FROM PNOTA WHERE CODICEINTERNO=801");
    w->AggiornaVisualizzazione();

    // The entry holding the last number of the current year: No keeps it,
    // Yes deletes it and gives the number back.
    ASSERT_TRUE(w->Posiziona(QString::number(chiave)));
    script.expectMessage("verrà decrementato il progressivo N. Protocollo", ui::No);
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toInt(), 1);
    script.expectMessage("verrà decrementato il progressivo N. Protocollo", ui::Yes);
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {chiave}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=1").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

// A sale typed from its total: 12,34 gives a taxable of 10,11, and the VAT
// is the rest of the total (2,23, where 22 % of 10,11 is 2,22), so the entry
// balances to the cent and stores without a hand correction.
TEST_F(PartitaTest, AnInvoiceSplitFromItsTotalBalancesToTheCent)
{
    auto w = apri();
    w->Nuovo();
    auto *f = w->FramePartitaEdit2_1;
    f->EditCausale->setText("1");
    ASSERT_TRUE(f->AgganciaCausale("1"));
    f->EditDataRegistrazione->setText("10/05/2025");
    f->EditDataDoc->setText("10/05/2025");
    f->EditNDoc->setText("16");
    f->EditPersona->setText("C001");
    f->EditImporto->setText("12,34");
    f->ImponibileAutomatico();
    EXPECT_EQ(f->EditImponibile->text(), "10,11");
    script.expectMessage("Generazione movimenti previsti dalla causale");
    f->MostraMovimenti();
    EXPECT_EQ(f->EditQuadratura->text(), "0,00");
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    const int chiave = w->ChiaveCorrente().toInt();
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(IMPOSTA) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {chiave}).toDouble(), 2.23);
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(IIF(DAREAVERE='D', 1, -1) * (IMPORTOTOTALE + IIF(CONTO > '', IMPOSTA, 0))) "
                            "FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?",
                            {chiave})
                         .toDouble(),
                     0);
    EXPECT_UI_CLEAN(script);
}

// A purchase whose VAT is half non-deductible, typed from its total: the
// cost row (taxable plus the non-deductible VAT), the deductible VAT row and,
// where the reason splits the cost in two halves, both halves are proposed
// to the cent and add up to the total, so the entry stores without a hand
// correction. The non-deductible half of an odd cent goes to the even cent,
// as the VAT register's summary takes it: 2,23 gives 1,12 and 1,11, 2,25
// gives 1,12 and 1,13.
TEST_F(PartitaTest, APurchaseWithNonDeductibleVatIsProposedBalancedToTheCent)
{
    sql("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA, PERCINDETRAIBILITA) VALUES (50, 22, 'IVA 22% ind. 50%', 50)");
    struct Caso {
        const char *nome;
        int16_t tipoCosto1, tipoCosto2;
        const char *importo, *imponibile;
        double detraibile;
    };
    const Caso casi[] = {
        {"costo con l'IVA indetraibile", 10, 0, "12,34", "10,11", 1.11},
        {"costo in due metà", 7, 8, "12,34", "10,11", 1.11},
        {"metà pari dell'imposta", 10, 0, "12,48", "10,23", 1.13},
    };
    int n = 0;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        sql("UPDATE CAUSALI SET IVAAUTOMAZIONI=50, CONTO1='20001000001', DA1='D', TIPOIMPORTO1=?, "
            "CONTO2='', DA2='D', TIPOIMPORTO2=5, CONTO3='05002000001', DA3='D', TIPOIMPORTO3=9, "
            "CONTO4=?, DA4='D', TIPOIMPORTO4=? WHERE CODICE=2",
            {c.tipoCosto1, c.tipoCosto2 ? QVariant("20001000001") : QVariant(), c.tipoCosto2});
        auto w = apri();
        w->Nuovo();
        auto *f = w->FramePartitaEdit2_1;
        f->EditCausale->setText("2");
        ASSERT_TRUE(f->AgganciaCausale("2"));
        f->EditDataRegistrazione->setText("10/05/2025");
        f->EditDataDoc->setText("10/05/2025");
        f->EditNDoc->setText(QString::number(++n));
        f->EditPersona->setText("F001");
        f->EditImporto->setText(c.importo);
        f->ImponibileAutomatico();
        EXPECT_EQ(f->EditImponibile->text(), c.imponibile);
        script.expectMessage("Generazione movimenti previsti dalla causale");
        f->MostraMovimenti();
        EXPECT_EQ(f->EditQuadratura->text(), "0,00");
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        const int chiave = w->ChiaveCorrente().toInt();
        EXPECT_DOUBLE_EQ(scalar("SELECT SUM(IMPORTOTOTALE) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? "
                                "AND DAREAVERE='D' AND COALESCE(CODICEIVA, 0)=0",
                                {chiave})
                             .toDouble(),
                         QString(c.importo).replace(',', '.').toDouble());
        EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND CONTO='05002000001'",
                                {chiave})
                             .toDouble(),
                         c.detraibile);
        EXPECT_UI_CLEAN(script);
    }
}

// The instalments request made from the entry as stored is the one made
// from the stored row: the document, the subject of the reason's kind, the
// payment terms, the document kind and the totals (reverse-charge VAT left
// out), for invoices and credit notes typed new, an invoice edited (its
// document line kept) and an entry without document.
TEST_F(PartitaTest, TheInstalmentsRequestFromTheStoredEntryIsTheOneFromTheStoredRow)
{
    impostazione("CodIVAAcqReverse", "22");
    {
        qt::Registrazione r(QDate(2025, 5, 2));
        r.chiave(900)
            .numero(1)
            .esercizio("C")
            .causale("2")
            .documento("E-9", QDate(2025, 4, 30))
            .registroIva("A", 1, 9)
            .fornitore("F001")
            .importo(610, 500);
        r.record().PNota.LineaDocumento = "L1";
        r.record().PNota.Pagamento = 2;
        r.avere("12001000001", 610).dare("20001000002", 500).iva("05002000001", "D", "22", 500, 110);
        r.scrivi(dm->Archivio());
    }
    auto w = apri();
    const auto fattura = [&](const char *causale, const char *soggetto, const char *numero, const char *importo,
                             const char *pagamento) {
        w->Nuovo();
        auto *f = w->FramePartitaEdit2_1;
        f->EditDataRegistrazione->setText("10/05/2025");
        f->EditPagamento->setText(pagamento);
        PartitaTest::fattura(f, causale, soggetto, numero, importo, "08/05/2025");
    };
    struct Caso {
        const char *nome;
        std::function<void()> digita;
        int tipoDoc; // 0 invoice, 1 credit note
        const char *soggetto;
        qint64 pagamento;
    };
    const Caso casi[] = {
        {"customer invoice", [&] { fattura("1", "C001", "15", "122", "3"); }, 0, "C001", 3},
        {"supplier invoice", [&] { fattura("2", "F001", "T'1", "1220,50", "2"); }, 0, "F001", 2},
        {"customer credit note", [&] { fattura("3", "C001", "NC 4", "61", ""); }, 1, "C001", 0},
        {"supplier credit note", [&] { fattura("4", "F001", "R-7", "24,4", "1"); }, 1, "F001", 1},
        {"invoice edited",
         [&] {
             w->AggiornaVisualizzazione();
             ASSERT_TRUE(w->Posiziona("900"));
             w->Edit();
             ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
         },
         0, "F001", 2},
        {"entry without document", [&] { nuovoGiroconto(*w); }, 0, "", 0},
    };
    std::map<std::string, schedule::TDocumentoScadenze> voci;
    journal::VoceGiornale modificata;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        c.digita();
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        const journal::VoceGiornale &voce = w->FramePartitaEdit2_1->VoceMemorizzata();
        const schedule::TDocumentoScadenze dalValore = schedule::RichiestaScadenze(voce, "22");
        ASSERT_EQ(QString::number(voce.codiceInterno), w->ChiaveCorrente());
        posiziona(*w, w->ChiaveCorrente().toInt());
        schedule::TDocumentoScadenze dallaRiga;
        w->FramePartitaEdit1_1->RichiestaScadenze(dallaRiga);
        EXPECT_EQ(dalValore.Tipo, dallaRiga.Tipo);
        EXPECT_EQ(dalValore.DataDocumento, dallaRiga.DataDocumento);
        EXPECT_EQ(dalValore.NumeroDocumento, dallaRiga.NumeroDocumento);
        EXPECT_EQ(dalValore.LineaDocumento, dallaRiga.LineaDocumento);
        EXPECT_EQ(dalValore.TipoDoc, dallaRiga.TipoDoc);
        EXPECT_EQ(dalValore.SceltaTipoDoc, dallaRiga.SceltaTipoDoc);
        EXPECT_EQ(dalValore.CodicePersona, dallaRiga.CodicePersona);
        EXPECT_EQ(dalValore.CodicePagamento, dallaRiga.CodicePagamento);
        EXPECT_EQ(dalValore.TotaleDocumento, dallaRiga.TotaleDocumento);
        EXPECT_EQ(dalValore.TotaleImposta, dallaRiga.TotaleImposta);
        // And what it is: the kind of document is known, so the editor
        // offers the choice starting from it.
        EXPECT_EQ(dalValore.TipoDoc, c.tipoDoc);
        EXPECT_TRUE(dalValore.SceltaTipoDoc);
        EXPECT_EQ(dalValore.CodicePersona, c.soggetto);
        EXPECT_EQ(dalValore.CodicePagamento, c.pagamento);
        voci[c.nome] = dalValore;
        if (std::string(c.nome) == "invoice edited")
            modificata = voce;
    }
    // The apostrophe as stored, the line of the stored document kept, the
    // reverse-charge VAT out of the totals.
    EXPECT_EQ(voci.at("supplier invoice").NumeroDocumento, "T´1");
    const schedule::TDocumentoScadenze &d = voci.at("invoice edited");
    EXPECT_EQ(d.LineaDocumento, "L1");
    EXPECT_EQ(d.NumeroDocumento, "E-9");
    EXPECT_EQ(d.TotaleDocumento, platform::Importo::fromInt(500));
    EXPECT_EQ(d.TotaleImposta, platform::Importo());
    EXPECT_EQ(schedule::RichiestaScadenze(modificata, "").TotaleImposta, platform::Importo::fromInt(110));
    EXPECT_UI_CLEAN(script);
}

// Another user holds the sales register (the register window locks its row):
// the store stops at once with the message naming the register, stores
// nothing and gives no number; once the register is free the same typed
// entry is stored with the first number.
TEST_F(PartitaTest, AStoreOnARegisterHeldByAnotherUserStoresNothingAndCanBeRepeated)
{
    auto w = apri();
    w->Nuovo();
    auto *f = w->FramePartitaEdit2_1;
    f->EditCausale->setText("1");
    ASSERT_TRUE(f->AgganciaCausale("1"));
    f->EditDataRegistrazione->setText("10/05/2025");
    f->EditDataDoc->setText("10/05/2025");
    f->EditNDoc->setText("15");
    f->EditPersona->setText("C001");
    f->EditImporto->setText("122");
    f->ImponibileAutomatico();
    script.expectMessage("Generazione movimenti previsti dalla causale");
    f->MostraMovimenti();
    ASSERT_TRUE(altro().CheckLockRegIva("V", "1", true));
    script.expectMessage("Attenzione: il registro IVA V 1 è in uso da parte di un altro utente: "
                         "il numero protocollo non è stato assegnato");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Inserimento);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(NPROTOCOLLO) FROM PNOTA").toInt(), 0);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=1").toInt(), 0);

    altro().CheckLockRegIva(QString(), QString(), false);
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    const int chiave = w->ChiaveCorrente().toInt();
    EXPECT_EQ(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toInt(), 1);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {chiave}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=1").toInt(), 1);
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, DeletingAnEntryThatIsNotTheLastProtocolWarnsOfTheGap)
{
    for (int protocollo : {1, 2})
        qt::Registrazione(QDate(2024, 2, protocollo))
            .chiave(800 + protocollo)
            .numero(1)
            .esercizio("C")
            .causale("2")
            .registroIva("A", 1, protocollo)
            .scrivi(dm->Archivio());
    sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=2 WHERE CODICE='A' AND NUMERO=1");
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("801"));
    script.expectMessage("non è l'ultima nella sequenza dei protocolli", ui::Yes);
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=801").toInt(), 0);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='A' AND NUMERO=1").toInt(), 2);
    EXPECT_UI_CLEAN(script);
}

// Deleting a collection entry whose instalments were posted to it: "Yes"
// makes them unpaid and unposted again, "No" keeps them paid and posted;
// either way none points at the deleted entry any more.
TEST_F(PartitaTest, DeletingACollectionEntryNeverLeavesInstalmentsPointingAtIt)
{
    for (const auto risposta : {ui::Yes, ui::No}) {
        SCOPED_TRACE(risposta == ui::Yes ? "Yes" : "No");
        sql("DELETE FROM SCADCLI");
        sql("DELETE FROM PNOTA");
        giroconto(900, QDate(2024, 5, 2), 5).cliente("C001").documento("FT/7", QDate(2024, 4, 30)).scrivi(
            dm->Archivio());
        for (int n = 1; n <= 2; ++n)
            sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
                "CODICEPERSONA, DATASCADENZA, IMPORTORATA, PAGATO, CONTABILIZZATO, ID_CONTABILIZZATO) "
                "VALUES (?, '2024-04-30', 'FT/7', 'NO LINEA', ?, 'C001', '2024-05-31', 50, 1, 1, 900)",
                {7000 + n, n});
        auto w = apri();
        w->AggiornaVisualizzazione();
        ASSERT_TRUE(w->Posiziona("900"));
        script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
        script.expectMessage("Aggiornare lo scadenzario?", risposta);
        w->Elimina();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=900").toInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE ID_CONTABILIZZATO IS NOT NULL").toInt(), 0);
        const int pagate = risposta == ui::Yes ? 0 : 2;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE PAGATO=1 AND CONTABILIZZATO=1").toInt(), pagate);
        w->close();
    }
}

// Deleting the entry that posted an invoice (sales or purchase) makes the
// invoice unposted again, so that it can be posted anew; another invoice's
// mark stays.
TEST_F(PartitaTest, DeletingAnInvoicesEntryLeavesTheInvoiceToBePostedAgain)
{
    // With the setting by which a sales invoice's mark also tells its bills
    // posted, the invoice whose bills' entry is still in the journal stays
    // marked (posted again it would bring its bills a second time) and only
    // stops naming the entry; with no such entry it can be posted again.
    struct Caso {
        const char *tabella;
        int entry;
        bool effettiDallaFattura, conEffetti;
        int registrato;
    };
    for (const Caso &c : {Caso{"FATTURE", 910, false, false, 0}, Caso{"FATTURECAR", 911, false, false, 0},
                          Caso{"FATTURE", 960, true, false, 0}, Caso{"FATTURE", 930, true, true, 1},
                          Caso{"FATTURECAR", 931, true, false, 0}}) {
        SCOPED_TRACE(std::string(c.tabella) + (c.effettiDallaFattura ? " EffettiNoCheckCont" : "") +
                     (c.conEffetti ? " with its bills' entry" : ""));
        sessione->SettaValoreTabX("EffettiNoCheckCont", c.effettiDallaFattura ? "1" : "0", false);
        const QString t = QString::fromLatin1(c.tabella);
        registrazione(c.entry, QDate(2024, 5, 2));
        registrazione(c.entry + 10, QDate(2024, 5, 2));
        if (c.conEffetti) {
            // The bills' entry of the invoice, written by the same posting.
            qt::Registrazione effetti = giroconto(c.entry + 20, QDate(2024, 5, 2));
            effetti.record().PNota.IdDocumento = scalar("SELECT MIN(ID) FROM " + t).toInt();
            effetti.record().PNota.DataDocumento =
                scalar("SELECT DATADOCUMENTO FROM " + t + " WHERE ID=(SELECT MIN(ID) FROM " + t + ")").toDate();
            effetti.scrivi(dm->Archivio());
        }
        sql("UPDATE " + t + " SET REGISTRATO=1, IDPNOTA=? WHERE ID=(SELECT MIN(ID) FROM " + t + ")", {c.entry});
        sql("UPDATE " + t + " SET REGISTRATO=1, IDPNOTA=? WHERE ID=(SELECT MAX(ID) FROM " + t + ")",
            {c.entry + 10});
        ASSERT_EQ(scalar("SELECT COUNT(*) FROM " + t + " WHERE IDPNOTA IN (?, ?)", {c.entry, c.entry + 10}).toInt(), 2);
        auto w = apri();
        w->AggiornaVisualizzazione();
        ASSERT_TRUE(w->Posiziona(QString::number(c.entry)));
        script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
        w->Elimina();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {c.entry}).toInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + t + " WHERE IDPNOTA=?", {c.entry}).toInt(), 0)
            << "the invoice still names the deleted entry";
        EXPECT_EQ(scalar("SELECT COALESCE(REGISTRATO,0) FROM " + t + " WHERE ID=(SELECT MIN(ID) FROM " + t + ")")
                      .toInt(),
                  c.registrato);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + t + " WHERE REGISTRATO=1 AND IDPNOTA=?", {c.entry + 10}).toInt(),
                  1);
        w->close();
    }
}

// The instalments name the collection or payment entry whatever its header
// holds: one entry for several customers' instalments (no subject, no
// document) and a supplier's payment are undone like a customer's single
// collection.
TEST_F(PartitaTest, DeletingAnyEntryThatPaidInstalmentsNeverLeavesThemPointingAtIt)
{
    struct Caso {
        const char *nome, *tabella;
        bool fornitore; // the supplier's document on the header
    };
    const Caso casi[] = {
        {"one entry for several instalments", "SCADCLI", false},
        {"a supplier's payment", "SCADFOR", true},
    };
    for (const Caso &c : casi)
        for (const auto risposta : {ui::Yes, ui::No}) {
            SCOPED_TRACE(std::string(c.nome) + (risposta == ui::Yes ? ": Yes" : ": No"));
            const QString t = QString::fromLatin1(c.tabella);
            sql("DELETE FROM " + t);
            sql("DELETE FROM PNOTA");
            qt::Registrazione pagamento = giroconto(920, QDate(2024, 5, 2), 5);
            if (c.fornitore)
                pagamento.fornitore("F001").documento("A/7", QDate(2024, 4, 30));
            pagamento.scrivi(dm->Archivio());
            for (int n = 1; n <= 2; ++n)
                sql("INSERT INTO " + t + " (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, "
                    "NUMERORATA, CODICEPERSONA, DATASCADENZA, IMPORTORATA, PAGATO, CONTABILIZZATO, "
                    "ID_CONTABILIZZATO) VALUES (?, '2024-04-30', ?, 'NO LINEA', 1, ?, '2024-05-31', 50, 1, 1, 920)",
                    {7100 + n, QStringLiteral("A/%1").arg(n), QString::fromLatin1(t == "SCADFOR" ? "F001" : "C001")});
            auto w = apri();
            w->AggiornaVisualizzazione();
            ASSERT_TRUE(w->Posiziona("920"));
            script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
            script.expectMessage("Aggiornare lo scadenzario?", risposta);
            w->Elimina();
            EXPECT_UI_CLEAN(script);
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=920").toInt(), 0);
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + t + " WHERE ID_CONTABILIZZATO IS NOT NULL").toInt(), 0)
                << "instalments still name the deleted entry";
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + t + " WHERE PAGATO=1 AND CONTABILIZZATO=1").toInt(),
                      risposta == ui::Yes ? 0 : 2);
            w->close();
        }
}

// The other postings of the schedule mark the instalments with their entry
// too: the posting of bills when they are issued (not paid yet), an unpaid
// bill's posting, the posting of its later payment and the transfer of bills
// to the bank. Their entry deleted, "Yes" undoes what the posting did (the
// bills transferred are open again), "No" keeps it; either way none names
// the deleted entry, and the state the user set stays.
TEST_F(PartitaTest, DeletingAnotherPostingOfTheScheduleNeverLeavesInstalmentsPointingAtIt)
{
    struct Caso {
        const char *nome, *colonne, *valori, *riferimento, *segnate, *restano;
    };
    const Caso casi[] = {
        {"bills posted when issued", "PAGATO, EMESSARICHIESTAPAGAMENTO, CONTABILIZZATO, ID_CONTABILIZZATO",
         "0, 1, 1, 920", "ID_CONTABILIZZATO", "CONTABILIZZATO=1", "PAGATO=0 AND EMESSARICHIESTAPAGAMENTO=1"},
        {"an unpaid bill's posting", "PAGATO, CONTABILIZZATO_INS, ID_CONTABILIZZATO_INS", "2, 1, 920",
         "ID_CONTABILIZZATO_INS", "CONTABILIZZATO_INS=1", "PAGATO=2"},
        {"the payment of an unpaid bill", "PAGATO, CONTABILIZZATO_PAGINS, ID_CONTABILIZZATO_PAGINS", "3, 1, 920",
         "ID_CONTABILIZZATO_PAGINS", "CONTABILIZZATO_PAGINS=1", "PAGATO=3"},
        {"bills transferred to the bank", "PAGATO, CONTABILIZZATO, ID_GIRO_EFFETTO_A_BANCA", "1, 1, 920",
         "ID_GIRO_EFFETTO_A_BANCA", "PAGATO=1", "CONTABILIZZATO=1"},
    };
    for (const Caso &c : casi)
        for (const auto risposta : {ui::Yes, ui::No}) {
            SCOPED_TRACE(std::string(c.nome) + (risposta == ui::Yes ? ": Yes" : ": No"));
            sql("DELETE FROM SCADCLI");
            sql("DELETE FROM PNOTA");
            registrazione(920, QDate(2024, 5, 2), 5);
            for (int n = 1; n <= 2; ++n)
                sql(QStringLiteral("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, "
                                   "NUMERORATA, CODICEPERSONA, DATASCADENZA, IMPORTORATA, %1) "
                                   "VALUES (?, '2024-04-30', 'FT/7', 'NO LINEA', ?, 'C001', '2024-05-31', 50, %2)")
                        .arg(QLatin1String(c.colonne), QLatin1String(c.valori)),
                    {7100 + n, n});
            auto w = apri();
            w->AggiornaVisualizzazione();
            ASSERT_TRUE(w->Posiziona("920"));
            script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
            script.expectMessage("Aggiornare lo scadenzario?", risposta);
            w->Elimina();
            EXPECT_UI_CLEAN(script);
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=920").toInt(), 0);
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SCADCLI WHERE %1 IS NOT NULL")
                                 .arg(QLatin1String(c.riferimento)))
                          .toInt(),
                      0)
                << "instalments still name the deleted entry";
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SCADCLI WHERE %1").arg(QLatin1String(c.segnate)))
                          .toInt(),
                      risposta == ui::Yes ? 0 : 2);
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SCADCLI WHERE %1").arg(QLatin1String(c.restano)))
                          .toInt(),
                      2);
            w->close();
        }
}

// An unpaid bill posted for a group gives each member its entry and marks the
// group's head with none: deleting a member's entry makes the head unposted
// too (its mark would keep the group from being posted again), while the
// other members keep theirs; answered No, nothing is undone. Another group's
// head is left alone.
TEST_F(PartitaTest, DeletingAGroupMembersUnpaidBillPostingUnpostsTheGroupsHead)
{
    struct Caso {
        const char *nome, *pagato, *flag, *id;
    };
    const Caso casi[] = {
        {"an unpaid bill's posting", "2", "CONTABILIZZATO_INS", "ID_CONTABILIZZATO_INS"},
        {"the payment of an unpaid bill", "3", "CONTABILIZZATO_PAGINS", "ID_CONTABILIZZATO_PAGINS"},
    };
    for (const Caso &c : casi)
        for (const auto risposta : {ui::Yes, ui::No}) {
            SCOPED_TRACE(std::string(c.nome) + (risposta == ui::Yes ? ": Yes" : ": No"));
            sql("DELETE FROM SCADCLI");
            sql("DELETE FROM PNOTAMOV");
            sql("DELETE FROM PNOTA");
            registrazione(921, QDate(2024, 5, 2), 5);
            registrazione(922, QDate(2024, 5, 2), 5);
            registrazione(923, QDate(2024, 5, 2), 5);
            // Head 7200 groups 7201 and 7202; head 7210 groups 7211.
            const auto rata = [&](int chiave, int gruppo, const QVariant &id) {
                sql(QStringLiteral("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, "
                                   "LINEADOCUMENTO, NUMERORATA, CODICEPERSONA, DATASCADENZA, IMPORTORATA, "
                                   "CODICEINTRAGGRUPP, RAGGRUPPATO, PAGATO, %1, %2) "
                                   "VALUES (?, '2024-04-30', ?, 'NO LINEA', 1, 'C001', '2024-05-31', 50, ?, ?, %3, 1, "
                                   "?)")
                        .arg(QLatin1String(c.flag), QLatin1String(c.id), QLatin1String(c.pagato)),
                    {chiave, QStringLiteral("FT/%1").arg(chiave), gruppo, gruppo > 0 ? 1 : 0, id});
            };
            rata(7200, -1, QVariant());
            rata(7201, 7200, 921);
            rata(7202, 7200, 922);
            rata(7210, -2, QVariant());
            rata(7211, 7210, 923);
            auto w = apri();
            w->AggiornaVisualizzazione();
            ASSERT_TRUE(w->Posiziona("921"));
            script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
            script.expectMessage("Aggiornare lo scadenzario?", risposta);
            w->Elimina();
            EXPECT_UI_CLEAN(script);
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=921").toInt(), 0);
            const auto segnata = [&](int chiave) {
                return scalar(QStringLiteral("SELECT %1 FROM SCADCLI WHERE CODICEINTERNO=?").arg(QLatin1String(c.flag)),
                              {chiave})
                    .toInt();
            };
            const int attesa = risposta == ui::Yes ? 0 : 1;
            EXPECT_EQ(segnata(7201), attesa);
            EXPECT_EQ(segnata(7200), attesa) << "the group's head stays posted by a deleted entry";
            EXPECT_EQ(segnata(7202), 1);
            EXPECT_EQ(segnata(7210), 1);
            EXPECT_EQ(segnata(7211), 1);
            w->close();
        }
}

// A bill posted when issued and then transferred to the bank carries two
// entries: the posting in ID_CONTABILIZZATO, the transfer (which paid it) in
// ID_GIRO_EFFETTO_A_BANCA. Deleting either with "Yes" undoes only what that
// entry did: the other entry's mark stays as it was.
TEST_F(PartitaTest, DeletingOneOfTwoEntriesOfATransferredBillKeepsTheOthersMark)
{
    struct Caso {
        const char *nome;
        int eliminata;
        const char *restano;
    };
    const Caso casi[] = {
        {"the posting on issue", 940,
         "PAGATO=1 AND ID_GIRO_EFFETTO_A_BANCA=941 AND CONTABILIZZATO=0 AND ID_CONTABILIZZATO IS NULL"},
        {"the transfer", 941,
         "PAGATO=0 AND ID_GIRO_EFFETTO_A_BANCA IS NULL AND CONTABILIZZATO=1 AND ID_CONTABILIZZATO=940"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM SCADCLI");
        sql("DELETE FROM PNOTAMOV");
        sql("DELETE FROM PNOTA");
        registrazione(940, QDate(2024, 5, 2), 5);
        registrazione(941, QDate(2024, 5, 31), 5);
        for (int n = 1; n <= 2; ++n)
            sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
                "CODICEPERSONA, DATASCADENZA, IMPORTORATA, EMESSARICHIESTAPAGAMENTO, PAGATO, CONTABILIZZATO, "
                "ID_CONTABILIZZATO, ID_GIRO_EFFETTO_A_BANCA) "
                "VALUES (?, '2024-04-30', 'FT/7', 'NO LINEA', ?, 'C001', '2024-05-31', 50, 1, 1, 1, 940, 941)",
                {7200 + n, n});
        auto w = apri();
        w->AggiornaVisualizzazione();
        ASSERT_TRUE(w->Posiziona(QString::number(c.eliminata)));
        script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
        script.expectMessage("Aggiornare lo scadenzario?", ui::Yes);
        w->Elimina();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {c.eliminata}).toInt(), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SCADCLI WHERE %1").arg(QLatin1String(c.restano))).toInt(),
                  2);
        w->close();
    }
}

// Deleting the entry that transferred a withholding to the tax office makes
// the withholding untransferred again (the bulk transfer skips a row that
// names an entry); another transfer's rows keep theirs.
TEST_F(PartitaTest, DeletingAWithholdingTransferLeavesTheWithholdingToBeTransferredAgain)
{
    registrazione(930, QDate(2024, 5, 2));
    registrazione(931, QDate(2024, 5, 2));
    for (int id : {1, 2})
        sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, IMPORTORITENUTA, GIRORITENUTA) "
            "VALUES (?, '2024-04-30', ?, 'F001', 1, 200, ?)",
            {id, QStringLiteral("P/%1").arg(id), 929 + id});
    auto w = apri();
    w->AggiornaVisualizzazione();
    ASSERT_TRUE(w->Posiziona("930"));
    script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=930").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTRA WHERE GIRORITENUTA=930").toInt(), 0)
        << "the withholding stays transferred by a deleted entry";
    EXPECT_TRUE(scalar("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1").isNull());
    EXPECT_EQ(scalar("SELECT GIRORITENUTA FROM FATTRA WHERE ID=2").toInt(), 931);
}

// The reopening entry of the logged closing (demo: closed 31/12/2023,
// reopened 01/01/2024 on reason 12) is what the closing's undo looks for:
// it is not deleted on its own, or the closing could never be undone.
// Another entry of that day goes as usual.
TEST_F(PartitaTest, TheReopeningEntryOfAClosingIsNotDeletedOnItsOwn)
{
    registrazione(940, QDate(2024, 1, 1), 12);
    registrazione(941, QDate(2024, 1, 1), 7);
    auto w = apri();
    w->AggiornaVisualizzazione();
    ASSERT_TRUE(w->Posiziona("940"));
    script.expectMessage(ui::Kind::Warning, "Attenzione: la registrazione è l'apertura dei conti della chiusura del "
                                            "31/12/2023: per eliminarla annullare la chiusura");
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=940").toInt(), 1);

    ASSERT_TRUE(w->Posiziona("941"));
    script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=941").toInt(), 0);
}

// Another user logs the closing of 2024 (reopened 01/01/2025 on reason 12)
// while this one is asked to confirm the delete of that reopening entry:
// the answer does not delete it.
TEST_F(PartitaTest, AnEntryThatBecameAReopeningWhileItsDeleteIsAskedIsKept)
{
    registrazione(942, QDate(2025, 1, 1), 12);
    auto w = apri();
    w->AggiornaVisualizzazione();
    ASSERT_TRUE(w->Posiziona("942"));
    ledger::TDataModuleQuadrel *altroDm = &altro();
    script.expectMessage(ui::Kind::Warning, "Confermare l'eliminazione della registrazione?", ui::Yes,
                         [altroDm]() mutable {
                             fiscal::chiusura::StoricoChiusure(*altroDm).InserisciManuale(QDate(2024, 12, 31),
                                                                                         QDate(2025, 1, 1));
                         });
    script.expectMessage(ui::Kind::Warning, "Attenzione: la registrazione è l'apertura dei conti della chiusura del "
                                            "31/12/2024: per eliminarla annullare la chiusura");
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=942").toInt(), 1);
    w->close();
}

// The reopening entry of the logged closing (demo: reopened 01/01/2024 on
// reason 12) is found by the closing's undo by its date and reason: a change
// of either is refused and leaves the stored entry as it was; stored again
// with both kept, it goes through.
TEST_F(PartitaTest, TheReopeningEntryOfAClosingKeepsTheDateAndReasonItIsFoundBy)
{
    registrazione(940, QDate(2024, 1, 1), 12);
    auto w = apri();
    w->AggiornaVisualizzazione();
    auto *f = w->FramePartitaEdit2_1;
    const std::pair<const char *, std::function<void()>> casi[] = {
        {"date", [f] { f->EditDataRegistrazione->setText("02/01/2024"); }},
        {"reason",
         [f] {
             f->EditCausale->setText("7");
             f->AgganciaCausale("7");
         }},
    };
    for (const auto &[nome, cambia] : casi) {
        SCOPED_TRACE(nome);
        ASSERT_TRUE(w->Posiziona("940"));
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        cambia();
        script.expectMessage(ui::Kind::Warning, "Attenzione: la registrazione è l'apertura dei conti della chiusura "
                                                "del 31/12/2023: per cambiarne data o causale annullare la chiusura");
        EXPECT_FALSE(w->Memorizzazione());
        EXPECT_UI_CLEAN(script);
        w->Annulla();
        EXPECT_EQ(scalar("SELECT DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=940").toDate(), QDate(2024, 1, 1));
        EXPECT_EQ(scalar("SELECT CAUSALE FROM PNOTA WHERE CODICEINTERNO=940").toInt(), 12);
    }
    ASSERT_TRUE(w->Posiziona("940"));
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_UI_CLEAN(script);
    w->close();
}

TEST_F(PartitaTest, GuardsStopEditAndDeleteInTheirOrder)
{
    // Stored before the demo firm's last closing took its year in.
    sql("UPDATE LOGCHIUAPECONT SET DATACHIUSURA='2022-12-31' WHERE DATACHIUSURA='2023-12-31'");
    registrazione(900, QDate(2023, 6, 1));
    sql("UPDATE LOGCHIUAPECONT SET DATACHIUSURA='2023-12-31' WHERE DATACHIUSURA='2022-12-31'");
    // The journal book's definitive print marks the entry, as the print does.
    sql("UPDATE PNOTA SET NRIGABOLLATO=1000000 WHERE CODICEINTERNO=900");
    impostazione("BloccaReg", "2");
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("900"));
    script.expectMessage("Attenzione: la registrazione risulta già stampata in definitava nel giornale");
    w->Edit();
    EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Consultazione);
    EXPECT_TRUE(sqlAltro("UPDATE PNOTA SET NRIGABOLLATO=0 WHERE CODICEINTERNO=900")); // lock released
    w->AggiornaVisualizzazione();
    script.expectMessage("Attenzione: la registrazione rientra nella chiusura effettuata il 31/12/2023");
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=900").toInt(), 1);
    EXPECT_UI_CLEAN(script);
}

// What another user did after the list was read: a year closed, an entry
// printed definitively. The guards ask the archive as it is now, not the
// list as it was read, before an entry is deleted or edited.
// A new entry of 2024 is being stored: while its user is asked to confirm
// an improper account (or reads a notice), another user closes 2024. The
// closing took the year's balances without the entry; the answer does not
// store it into the closed year afterwards, the closed-period rule refusing
// it as it would have before the closing.
TEST_F(PartitaTest, ANewEntryIsNotStoredIntoAYearClosedWhileItsStoreAsked) { nuovaInAnnoChiusoNelFrattempo(); }
TEST_F(PartitaTestServer, ANewEntryIsNotStoredIntoAYearClosedWhileItsStoreAsked) { nuovaInAnnoChiusoNelFrattempo(); }

void PartitaTest::nuovaInAnnoChiusoNelFrattempo()
{
    auto w = apri();
    nuovoGiroconto(*w);
    const int chiave = w->ChiaveCorrente().toInt();
    auto *f = w->FramePartitaEdit2_1;
    f->EditDataRegistrazione->setText("15/05/2024");
    f->ImpostaCella1(1, journal::TPartitaEdit2Frame::C1Conto, "99999999999");
    ledger::TDataModuleQuadrel *altroDm = &altro();
    QString chiusura;
    script.expectMessage(ui::Kind::Confirmation, "Attenzione: rilevati conti impropri nella registrazione", ui::Yes,
                         [altroDm, &chiusura]() mutable {
                             fiscal::chiusura::ChiusuraConti c(*altroDm);
                             fiscal::chiusura::Richiesta rq;
                             chiusura = c.Controlla("31/12/2024", "01/01/2025", rq);
                             if (chiusura.isEmpty())
                                 c.Esegui(rq);
                         });
    script.expectMessage(ui::Kind::Warning, "Attenzione: la registrazione presenta una data precedente alla data "
                                            "dell'ultima chiusura 31/12/2024");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(chiusura, "");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA='2024-12-31'").toInt(), 1);
    EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Inserimento);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {chiave}).toInt(), 0);
    // Dated after the closing, the same entry goes through.
    f->EditDataRegistrazione->setText("15/01/2025");
    script.expectMessage(ui::Kind::Confirmation, "Attenzione: rilevati conti impropri nella registrazione", ui::Yes);
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(scalar("SELECT DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toDate(), QDate(2025, 1, 15));
    EXPECT_UI_CLEAN(script);
    w->close();
}

// An entry of 2024 is being edited when another user closes 2024, its
// amounts in the closing's balances. Moved to 2025 and stored, it would
// leave the closed year unbalanced: the store refuses it as the edit would
// have been refused after the closing, and the entry keeps its date.
TEST_F(PartitaTest, AnEntryEditedWhileItsYearIsClosedIsNotMovedOutOfIt) { modificataInAnnoChiuso(); }
TEST_F(PartitaTestServer, AnEntryEditedWhileItsYearIsClosedIsNotMovedOutOfIt) { modificataInAnnoChiuso(); }

void PartitaTest::modificataInAnnoChiuso()
{
    registrazione(900, QDate(2024, 6, 1));
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("900"));
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    {
        ledger::TDataModuleQuadrel *altroDm = &altro();
        fiscal::chiusura::ChiusuraConti c(*altroDm);
        fiscal::chiusura::Richiesta rq;
        ASSERT_EQ(c.Controlla("31/12/2024", "01/01/2025", rq), "");
        c.Esegui(rq);
    }
    w->FramePartitaEdit2_1->EditDataRegistrazione->setText("15/01/2025");
    script.expectMessage(ui::Kind::Warning, "Attenzione: la registrazione rientra nella chiusura effettuata il "
                                            "31/12/2024");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    w->Annulla();
    EXPECT_EQ(scalar("SELECT DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=900").toDate(), QDate(2024, 6, 1));
    // The closed year's accounts stay at nought after the closing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT M.CONTO FROM PNOTAMOV M JOIN PNOTA P ON "
                     "P.CODICEINTERNO=M.CODICEREGISTRAZIONE WHERE P.DATAREGISTRAZIONE<='2024-12-31' GROUP BY M.CONTO "
                     "HAVING SUM(IIF(M.DAREAVERE='D', M.IMPORTOTOTALE, -M.IMPORTOTOTALE))<>0)")
                  .toInt(),
              0);
    EXPECT_UI_CLEAN(script);
    w->close();
}

// Another user closes 2024 while this one is asked to confirm the delete
// of an entry of 2024: the closing took its amounts, so the answer does not
// delete it.
// Another user stores a block date over the entry, or turns on the journal
// print lock for an entry already printed, while this one is asked to
// confirm its delete: the delete, run in the transaction of the entry's
// lock taken before the question, still meets the rule as stored now and
// is refused with the rule's own message naming the entry; nothing goes.
TEST_F(PartitaTest, ARuleStoredWhileTheDeleteIsAskedRefusesIt) { eliminataConRegolaNelFrattempo(); }
TEST_F(PartitaTestServer, ARuleStoredWhileTheDeleteIsAskedRefusesIt) { eliminataConRegolaNelFrattempo(); }

void PartitaTest::eliminataConRegolaNelFrattempo()
{
    struct Caso {
        const char *nome;
        int bollato; // the entry's print mark
        std::vector<std::pair<QString, QString>> impostazioni;
        QString messaggio;
    };
    const Caso casi[] = {
        {"block date", 0, {{"AbilitaBloccoData", "1"}, {"DataLimiteBlocco", "30/06/2024"}},
         "Attenzione: la registrazione presenta una data precedente alla data blocco 30/06/2024\rRegistrazione"},
        {"journal print lock", 5, {{"BloccaReg", "1"}},
         "Attenzione: la registrazione risulta già stampata in definitava nel giornale"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        impostazione("AbilitaBloccoData", "0");
        impostazione("BloccaReg", "0");
        registrazione(900, QDate(2024, 6, 1));
        sql("UPDATE PNOTA SET NRIGABOLLATO=? WHERE CODICEINTERNO=900", {c.bollato});
        auto w = apri();
        ASSERT_TRUE(w->Posiziona("900"));
        ledger::TDataModuleQuadrel *altroDm = &altro();
        script.expectMessage(ui::Kind::Warning, "Confermare l'eliminazione della registrazione?", ui::Yes, [&] {
            for (const auto &[nome, valore] : c.impostazioni)
                ASSERT_TRUE(altroDm->Sessione()->SettaValoreTabX(nome, valore, false));
        });
        script.expectMessage(ui::Kind::Warning, c.messaggio);
        w->Elimina();
        EXPECT_UI_CLEAN(script);
        EXPECT_TRUE(script.log().last().contains("Registrazione n°")) << script.log().last().toStdString();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=900").toInt(), 1);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=900").toInt(), 2);
        // The lock is let go with the refusal.
        EXPECT_TRUE(altroDm->CheckLockPNota("900", true));
        altroDm->CheckLockPNota(QString(), false);
        w->close();
        sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=900");
        sql("DELETE FROM PNOTA WHERE CODICEINTERNO=900");
    }
}

TEST_F(PartitaTest, AnEntryWhoseYearIsClosedWhileItsDeleteIsAskedIsKept) { eliminataInAnnoChiuso(); }
TEST_F(PartitaTestServer, AnEntryWhoseYearIsClosedWhileItsDeleteIsAskedIsKept) { eliminataInAnnoChiuso(); }

void PartitaTest::eliminataInAnnoChiuso()
{
    registrazione(900, QDate(2024, 6, 1));
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("900"));
    ledger::TDataModuleQuadrel *altroDm = &altro();
    QString chiusura = "not run";
    script.expectMessage(ui::Kind::Warning, "Confermare l'eliminazione della registrazione?", ui::Yes,
                         [altroDm, &chiusura]() mutable {
                             fiscal::chiusura::ChiusuraConti c(*altroDm);
                             fiscal::chiusura::Richiesta rq;
                             chiusura = c.Controlla("31/12/2024", "01/01/2025", rq);
                             if (chiusura.isEmpty())
                                 c.Esegui(rq);
                         });
    script.expectMessage(ui::Kind::Warning, "Attenzione: la registrazione rientra nella chiusura effettuata il "
                                            "31/12/2024");
    w->Elimina();
    EXPECT_EQ(chiusura, "");
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=900").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT M.CONTO FROM PNOTAMOV M JOIN PNOTA P ON "
                     "P.CODICEINTERNO=M.CODICEREGISTRAZIONE WHERE P.DATAREGISTRAZIONE<='2024-12-31' GROUP BY M.CONTO "
                     "HAVING SUM(IIF(M.DAREAVERE='D', M.IMPORTOTOTALE, -M.IMPORTOTOTALE))<>0)")
                  .toInt(),
              0);
    w->close();
}

TEST_F(PartitaTest, GuardsSeeAClosingOrAPrintMadeAfterTheListWasRead)
{
    registrazione(900, QDate(2024, 6, 1));
    registrazione(901, QDate(2025, 2, 3));
    impostazione("BloccaReg", "3");
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("900"));
    // Another user closes 2024.
    ledger::TDataModuleQuadrel *altroDm = &altro();
    fiscal::chiusura::StoricoChiusure(*altroDm).InserisciManuale(QDate(2024, 12, 31), QDate(2025, 1, 1));
    script.expectMessage("Attenzione: la registrazione rientra nella chiusura effettuata il 31/12/2024");
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=900").toInt(), 1);
    script.expectMessage("Attenzione: la registrazione rientra nella chiusura effettuata il 31/12/2024");
    w->Edit();
    EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Consultazione);

    // Another program marks 901 as printed in the journal book.
    ASSERT_TRUE(w->Posiziona("901"));
    EXPECT_TRUE(sqlAltro("UPDATE PNOTA SET NRIGABOLLATO=12 WHERE CODICEINTERNO=901"));
    script.expectMessage("Attenzione: la registrazione risulta già stampata in definitava nel giornale");
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=901").toInt(), 1);
    EXPECT_UI_CLEAN(script);
    w->close();
}

// The search page's reason search calls the search form itself: without
// the library it ends without a word.
TEST_F(PartitaTest, TheReasonSearchIsSilentWithoutTheSearchLibrary)
{
    QTemporaryDir vuota;
    platform::setLibraryFolderOverride(vuota.path());
    auto w = apri();
    w->SettaPagina(1);
    w->FramePartitaRicerche1->EditCausale->setText("7");
    w->FramePartitaRicerche1->ButtonCausale->click();
    EXPECT_EQ(w->FramePartitaRicerche1->EditCausale->text(), "7");
    w->close();
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, SingleEntrySelectionAndItsCancellation)
{
    registrazione(900, QDate(2024, 5, 2));
    registrazione(901, QDate(2024, 5, 3));
    auto w = apri();
    w->ImpostaRicercaRegistrazioneSingola("901");
    EXPECT_TRUE(w->PanelSelezione->isVisible());
    EXPECT_EQ(w->RigheLista(), 1);
    EXPECT_EQ(w->DescrizioneSelezione(), "CODICEINTERNO=901;");
    w->ImpostaRicercaRegistrazioneSingola("12345");
    EXPECT_EQ(w->RigheLista(), 0);
    w->AnnullaSelezione();
    EXPECT_FALSE(w->PanelSelezione->isVisible());
    EXPECT_EQ(w->RigheLista(), 2);

    // The search page shows the same grid; "Ritorna" brings it back.
    ASSERT_TRUE(w->Posiziona("901"));
    w->SettaPagina(1);
    EXPECT_TRUE(w->NotebookPartita->currentWidget()->isAncestorOf(w->GridPNota));
    w->FramePartitaRicerche1->EditNRegistrazione->setText("1");
    w->AttivaSelezione();
    EXPECT_EQ(w->RigheLista(), 2);
    w->Ritorna();
    EXPECT_EQ(w->Pagina(), 0);
    EXPECT_TRUE(w->NotebookPartita->currentWidget()->isAncestorOf(w->GridPNota));

    // A new entry stored under a selection drops it so it can be located.
    nuovoGiroconto(*w);
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_FALSE(w->SelezioneAttiva());
    EXPECT_EQ(w->RigheLista(), 3);
    EXPECT_UI_CLEAN(script);
}

// A number past its column in a criterion (the engine would answer with
// its overflow) finds no entry, and so does the reason's decoder; a number
// the column holds still finds.
TEST_F(PartitaTest, ANumberPastItsColumnFindsNothingWithoutTheEnginesWords)
{
    registrazione(900, QDate(2024, 5, 2));
    auto w = apri();
    w->SettaPagina(1);
    auto *r = w->FramePartitaRicerche1;
    const struct {
        QLineEdit *campo;
        const char *nome;
    } campi[] = {{r->EditNRegistrazione, "Num. Reg."}, {r->EditNProtocollo, "Num. Protocollo"},
                 {r->EditCausale, "Causale"}, {r->EditCodiceInterno, "Cod. Interno"}, {r->EditNRegIva, "N. Reg. Iva"}};
    for (const auto &c : campi)
        for (const char *numero : {"3000000000", "99999999999", "-3000000000", "99999999999999999999999"}) {
            SCOPED_TRACE(std::string(c.nome) + " " + numero);
            c.campo->setText(numero);
            w->AttivaSelezione();
            EXPECT_TRUE(w->SelezioneAttiva());
            EXPECT_EQ(w->RigheLista(), 0);
            w->AnnullaSelezione();
            c.campo->clear();
        }
    r->EditNRegIva->setText("40000");
    w->AttivaSelezione();
    EXPECT_EQ(w->RigheLista(), 0);
    w->AnnullaSelezione();
    r->EditNRegIva->clear();
    r->EditCodiceInterno->setText("900");
    w->AttivaSelezione();
    EXPECT_EQ(w->RigheLista(), 1);
    w->AnnullaSelezione();
    r->EditCodiceInterno->clear();
    // The reason's description, read as it is typed.
    r->EditCausale->setText("3000000000");
    r->DecodificaCausale->decodificaOra();
    EXPECT_EQ(r->EditDescrizioneCausale->text(), "");
    // The entry's own reason field shares the decoder.
    ledger::TCausale causale;
    EXPECT_FALSE(dm->DecodificaCausale("3000000000", causale));
    EXPECT_FALSE(dm->DecodificaCausale("99999999999", causale));
    EXPECT_TRUE(dm->DecodificaCausale("7", causale));
    w->close();
    EXPECT_UI_CLEAN(script);
}

// The page tabs lead where the buttons do: a click on "Ricerche" shows the
// criteria with their commands and the entry grid, a click back on "Pagina1"
// brings the grid and the browse commands back, as "Ritorna" does.
TEST_F(PartitaTest, ThePageTabsShowEachPageWithItsGridAndCommands)
{
    registrazione(900, QDate(2024, 5, 2));
    auto w = apri();
    w->show();
    QApplication::processEvents();
    auto *barra = w->NotebookPartita->tabBar();
    auto *r = w->FramePartitaRicerche1;
    auto *f1 = w->FramePartitaEdit1_1;
    for (int giro = 0; giro < 2; ++giro) {
        SCOPED_TRACE(giro);
        barra->setCurrentIndex(1); // what a click on the tab does
        EXPECT_EQ(w->Pagina(), 1);
        EXPECT_TRUE(w->NotebookPartita->currentWidget()->isAncestorOf(w->GridPNota));
        for (QPushButton *b : {r->ButtonAttivaSel, r->ButtonAnnullaSel, r->ButtonRitorna, r->ButtonChiudi})
            EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
        // "&Reg. Iva" and "&Ritorna" of the search share Alt+R by their given captions.
        EXPECT_EQ(qt::acceleratoriDoppi(w.get()),
                  QStringList{QStringLiteral("Alt+R: ButtonRegIva \"&Reg. Iva\", ButtonRitorna \"&Ritorna\"")});
        barra->setCurrentIndex(0);
        EXPECT_EQ(w->Pagina(), 0);
        EXPECT_TRUE(w->NotebookPartita->currentWidget()->isAncestorOf(w->GridPNota));
        EXPECT_TRUE(w->GridPNota->isVisible());
        for (QPushButton *b : {f1->ButtonNuovo, f1->ButtonEdit, f1->ButtonRicerche, f1->ButtonChiudi})
            EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
        EXPECT_EQ(qt::acceleratoriDoppi(w.get()), QStringList());
        // The buttons and the tabs mix: in by the button, out by the tab.
        f1->ButtonRicerche->click();
        EXPECT_EQ(w->Pagina(), 1);
        barra->setCurrentIndex(0);
    }
    EXPECT_EQ(w->RigheLista(), 1);

    // Back from an account's ledger card by the "Registrazioni" tab: the
    // entries with their commands, as "Torna a reg." leaves them.
    w->PaginaPartitario->EditDataInizio->setText("01/01/2024");
    ASSERT_TRUE(w->CaricaPartitario("06002000001"));
    ASSERT_EQ(w->ModoPagina1(), 1);
    ASSERT_FALSE(f1->ButtonRicerche->isVisibleTo(w.get()));
    w->Pagina1_NotebookGrid->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(w->ModoPagina1(), 0);
    EXPECT_TRUE(f1->ButtonRicerche->isVisibleTo(w.get()));
    EXPECT_TRUE(w->ButtonAnnullaSelez->isEnabled());
    EXPECT_FALSE(w->PaginaPartitario->QueryPartitario->isOpen());
    w->close();
    EXPECT_UI_CLEAN(script);
}

// The search's document number and description take no more than their
// columns hold (30 and 100 characters): a longer text typed or pasted stops
// there, and the selection runs instead of meeting the archive's error.
TEST_F(PartitaTest, TheSearchTextsTakeWhatTheirColumnsHold)
{
    registrazione(900, QDate(2024, 5, 2));
    auto w = apri();
    w->SettaPagina(1);
    const struct {
        QLineEdit *campo;
        int lunghezza;
    } casi[] = {{w->FramePartitaRicerche1->EditNDocumento, 30},
                {w->FramePartitaRicerche1->EditDescrizioneSupplementare, 100}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.campo->objectName().toStdString());
        c.campo->insert(QString(c.lunghezza + 5, QLatin1Char('x'))); // typed or pasted
        EXPECT_EQ(c.campo->text(), QString(c.lunghezza, QLatin1Char('x')));
        w->AttivaSelezione();
        EXPECT_EQ(w->RigheLista(), 0);
        w->AnnullaSelezione();
        c.campo->clear();
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, ManualProtocolMustBeAFreeWholeNumber)
{
    auto w = apri();
    w->Nuovo();
    auto *f = w->FramePartitaEdit2_1;
    f->EditCausale->setText("2");
    ASSERT_TRUE(f->AgganciaCausale("2"));
    qt::Registrazione(QDate::currentDate()).chiave(700).registroIva("A", 1, 4).scrivi(dm->Archivio());
    script.expectInput({"abc"})
        .expectMessage("il numero protocollo deve essere un numero intero")
        .expectInput({""})
        .expectMessage("Inserire un numero protocollo")
        .expectInput({"4"})
        .expectMessage("Attenzione: il numero protocollo inserito è già stato assegnato")
        .expectInput({"5"});
    f->ProtocolloManuale();
    EXPECT_EQ(f->EditNProtocollo->text(), "5");
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, ManualVatChangeIsMarkedAndKeptFromTheAutomaticOne)
{
    auto w = apri();
    w->Nuovo();
    auto *f = w->FramePartitaEdit2_1;
    f->EditCausale->setText("7");
    ASSERT_TRUE(f->AgganciaCausale("7"));
    f->ImpostaCella2(0, journal::TPartitaEdit2Frame::C2Imponibile, "1000");
    f->ImpostaCella2(0, journal::TPartitaEdit2Frame::C2CodiceIva, "22");
    EXPECT_EQ(f->Cella2(0, journal::TPartitaEdit2Frame::C2Imposta), "220,00");
    EXPECT_EQ(f->Cella2(0, journal::TPartitaEdit2Frame::C2DescrizioneIva), "IVA 22%");
    script.expectInput({"220.01"}).expectMessage("Confermare modifica imposta?", ui::Yes);
    f->ModificaImposta(0);
    EXPECT_EQ(f->Cella2(0, journal::TPartitaEdit2Frame::C2Imposta), "220,01");
    EXPECT_EQ(f->Cella2(0, journal::TPartitaEdit2Frame::C2Descrizione), "Arrotondata imposta");
    script.expectMessage("l'imposta non viene aggiornata");
    f->ImpostaCella2(0, journal::TPartitaEdit2Frame::C2Imponibile, "2000");
    EXPECT_EQ(f->Cella2(0, journal::TPartitaEdit2Frame::C2Imposta), "220,01");
    script.expectInput({"-1"}).expectMessage("Impostare un valore numerico valido (positivo)").expectInput({"440"})
        .expectMessage("Confermare modifica imposta?", ui::Yes);
    f->ModificaImposta(0);
    EXPECT_EQ(f->Cella2(0, journal::TPartitaEdit2Frame::C2Descrizione), "");
    // Read as every typed amount: a point before three digits is a
    // thousands point, never decimals ("1.000" is no 1,00 of VAT).
    const struct {
        const char *digitato;
        qint64 centesimi;
    } imposte[] = {{"1.000", 100000}, {"1.234,56", 123456}, {"12.5", 1250}};
    for (const auto &c : imposte) {
        script.expectInput({c.digitato}).expectMessage("Confermare modifica imposta?", ui::Yes);
        f->ModificaImposta(0);
        EXPECT_EQ(platform::Importo::parseTyped(f->Cella2(0, journal::TPartitaEdit2Frame::C2Imposta)),
                  platform::Importo::fromCents(c.centesimi))
            << c.digitato << " " << f->Cella2(0, journal::TPartitaEdit2Frame::C2Imposta).toStdString();
    }
    // Unknown code: "***" and no VAT; code 0 changes nothing.
    f->ImpostaCella2(1, journal::TPartitaEdit2Frame::C2Imponibile, "50");
    f->ImpostaCella2(1, journal::TPartitaEdit2Frame::C2CodiceIva, "99");
    EXPECT_EQ(f->Cella2(1, journal::TPartitaEdit2Frame::C2DescrizioneIva), "***");
    EXPECT_EQ(f->Cella2(1, journal::TPartitaEdit2Frame::C2Imposta), "0,00");
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, SupplierPaymentWithWithholdingProposesTheAmountAndWritesThePaymentDateWithTheStore)
{
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, TOTALEFATTURA, IMPORTORITENUTA, "
        "IMPORTOENASARCO) VALUES (1, '2024-04-30', '12/A', 'F002', 1, 1000, 200, 0)");
    auto w = apri();
    auto pagamento = [&](const QString &importo) {
        w->Nuovo();
        auto *f = w->FramePartitaEdit2_1;
        f->EditCausale->setText("6");
        EXPECT_TRUE(f->AgganciaCausale("6"));
        f->EditDataRegistrazione->setText("20/05/2024");
        f->EditDataDoc->setText("30/04/2024");
        f->EditNDoc->setText("12/A");
        f->EditImporto->setText(importo);
        f->EditPersona->setText("F002");
        f->CheckRitAcc();
        return f;
    };
    script.expectMessage("l'importo da pagare per la fattura: 12/A del 30/04/2024 è di 800,00 euro");
    auto *f = pagamento("");
    EXPECT_EQ(f->EditImporto->text(), "800");
    // Cancelling leaves the withholding archive as it was.
    w->Annulla();
    EXPECT_TRUE(scalar("SELECT DATAPAGAMENTO FROM FATTRA WHERE ID=1").isNull());
    EXPECT_UI_CLEAN(script);

    script.expectMessage("NON è corretto; dallo scadenzario risulta essere di 800,00 euro");
    f = pagamento("750");
    EXPECT_EQ(f->EditImporto->text(), "750");
    w->Annulla();

    script.expectMessage("l'importo pagato per la fattura: 12/A del 30/04/2024 è corretto");
    f = pagamento("800");
    script.expectMessage("Generazione movimenti previsti dalla causale");
    f->MostraMovimenti();
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT DATAPAGAMENTO FROM FATTRA WHERE ID=1").toDate(), QDate(2024, 5, 20));
    EXPECT_EQ(scalar("SELECT DATASCADENZAVERS FROM FATTRA WHERE ID=1").toDate(), QDate(2024, 6, 16));
    EXPECT_UI_CLEAN(script);

    // The invoice found belongs to the entry as it is stored: once the
    // subject becomes a supplier without withholding, or the document
    // another one, the store leaves the invoice's dates alone.
    sql("UPDATE FATTRA SET DATAPAGAMENTO=NULL, DATASCADENZAVERS=NULL WHERE ID=1");
    for (int caso = 0; caso < 2; ++caso) {
        SCOPED_TRACE(caso);
        script.expectMessage("l'importo pagato per la fattura: 12/A del 30/04/2024 è corretto");
        f = pagamento("800");
        if (caso == 0) {
            f->EditPersona->setText("F001");
            f->CheckRitAcc(); // no withholding: nothing to check
        } else {
            f->EditNDoc->setText("13/A");
        }
        script.expectMessage("Generazione movimenti previsti dalla causale");
        f->MostraMovimenti();
        EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_TRUE(scalar("SELECT DATAPAGAMENTO FROM FATTRA WHERE ID=1").isNull());
        EXPECT_UI_CLEAN(script);
    }
}

// An invoice paid in instalments: the instalment picked from the supplier's
// unpaid list is the one that takes the payment date, the others stay unpaid.
TEST_F(PartitaTest, AnInstalmentPickedFromTheUnpaidListTakesThePaymentDate)
{
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, TOTALEFATTURA, IMPORTORITENUTA, "
        "IMPORTOENASARCO) VALUES (1, '2024-04-30', '12/A', 'F002', 1, 500, 100, 0)");
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, TOTALEFATTURA, IMPORTORITENUTA, "
        "IMPORTOENASARCO) VALUES (2, '2024-04-30', '12/A', 'F002', 2, 500, 100, 0)");
    journal::listaFattureRitenuta().Scegli = [](QWidget *, ledger::TDataModuleQuadrel *, const QString &fornitore,
                                                bool &esistono, journal::FatturaRitenuta &scelta) {
        esistono = fornitore == "F002";
        scelta = {"2", QDate(2024, 4, 30), "12/A", platform::Importo(400), QDate()};
        return esistono;
    };
    auto w = apri();
    w->Nuovo();
    auto *f = w->FramePartitaEdit2_1;
    f->EditCausale->setText("6");
    ASSERT_TRUE(f->AgganciaCausale("6"));
    f->EditDataRegistrazione->setText("20/05/2024");
    f->EditPersona->setText("F002");
    f->CheckRitAcc();
    EXPECT_EQ(f->EditNDoc->text(), "12/A");
    EXPECT_EQ(f->EditImporto->text(), "400");
    script.expectMessage("Generazione movimenti previsti dalla causale");
    f->MostraMovimenti();
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT DATAPAGAMENTO FROM FATTRA WHERE ID=2").toDate(), QDate(2024, 5, 20));
    EXPECT_EQ(scalar("SELECT DATASCADENZAVERS FROM FATTRA WHERE ID=2").toDate(), QDate(2024, 6, 16));
    EXPECT_TRUE(scalar("SELECT DATAPAGAMENTO FROM FATTRA WHERE ID=1").isNull());
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, APaymentStoredAgainAfterAFailedStoreStillWritesTheWithholdingPaymentDate)
{
    // A payment reason with a VAT register: the store ends with the
    // protocol, which another user's hold on the register refuses.
    sql("UPDATE CAUSALI SET TIPOREGISTROIVA='A', NREGISTROIVA=1, NUMEROPROTOCOLLO=1 WHERE CODICE=6");
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, TOTALEFATTURA, IMPORTORITENUTA, "
        "IMPORTOENASARCO) VALUES (1, '2024-04-30', '12/A', 'F002', 1, 1000, 200, 0)");
    auto w = apri();
    w->Nuovo();
    auto *f = w->FramePartitaEdit2_1;
    f->EditCausale->setText("6");
    ASSERT_TRUE(f->AgganciaCausale("6"));
    f->EditDataRegistrazione->setText("20/05/2024");
    f->EditDataDoc->setText("30/04/2024");
    f->EditNDoc->setText("12/A");
    f->EditImporto->setText("800");
    f->EditPersona->setText("F002");
    script.expectMessage("l'importo pagato per la fattura: 12/A del 30/04/2024 è corretto");
    f->CheckRitAcc();
    script.expectMessage("Generazione movimenti previsti dalla causale");
    f->MostraMovimenti();

    ASSERT_TRUE(altro().CheckLockRegIva("A", "1", true));
    script.expectMessage("Attenzione: il registro IVA A 1 è in uso da parte di un altro utente: "
                         "il numero protocollo non è stato assegnato");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_TRUE(scalar("SELECT DATAPAGAMENTO FROM FATTRA WHERE ID=1").isNull());

    altro().CheckLockRegIva(QString(), QString(), false);
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT DATAPAGAMENTO FROM FATTRA WHERE ID=1").toDate(), QDate(2024, 5, 20));
    EXPECT_EQ(scalar("SELECT DATASCADENZAVERS FROM FATTRA WHERE ID=1").toDate(), QDate(2024, 6, 16));
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, WindowsOfLaterSubsystemsSayWhenTheyAreNotAvailable)
{
    auto w = apri();
    w->Nuovo();
    auto *f = w->FramePartitaEdit2_1;
    f->EditCausale->setText("1");
    ASSERT_TRUE(f->AgganciaCausale("1"));
    script.expectMessage("Funzione non disponibile in questa installazione");
    f->ButtonEdita->click();
    // Registered: the picker's choice reaches the subject edit.
    journal::finestraSoggetto().Scegli = [](QWidget *, ledger::TDataModuleQuadrel *, bool fornitore, const QString &,
                                            bool &esiste, QString &scelto) {
        esiste = true;
        scelto = fornitore ? "F001" : "C002";
        return true;
    };
    f->ButtonEdita->click();
    EXPECT_EQ(f->EditPersona->text(), "C002");
    EXPECT_EQ(f->EditPagamento->text(), "1"); // the customer's payment terms
    journal::finestraSoggetto() = {};
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

// In card order the ledger grid takes the card's rows from memory; what reads
// the table (a sort by title, the grid's print, the query tool) has them
// written first, once, and shows what the memory showed, value for value.
TEST_F(PartitaTest, LedgerGridShowsTheCardFromMemoryAndWritesItForWhatReadsTheTable)
{
    registrazione(900, QDate(2024, 5, 2));
    registrazione(901, QDate(2024, 5, 3));
    digitata(902, QDate(2024, 5, 4), 7, 12.3456)
        .numero(2)
        .documento("77", QDate(2024, 5, 1))
        .descrizione("Resto")
        .avere("06002000001", 12.3456)
        .dare("06001000001", 12.3456)
        .scrivi(dm->Archivio());
    auto w = apri();
    auto *p = w->PaginaPartitario;
    p->EditDataInizio->setText("03/05/2024");
    p->CheckTotInizioAnno->setChecked(true); // an opening row, without date, number or key
    ASSERT_TRUE(w->CaricaPartitario("06002000001"));
    const qint64 sessione = p->CodiceSessione().toLongLong();
    auto scritte = [&] { return scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {sessione}).toInt(); };
    EXPECT_EQ(scritte(), 0);

    grid::QXVDataset *ds = p->QueryPartitario;
    ds->fetchAll();
    ASSERT_EQ(ds->fetchedCount(), 3);
    const std::vector<db::FieldInfo> campi = ds->fields();
    std::vector<std::vector<QVariant>> inMemoria;
    for (int r = 0; r < ds->fetchedCount(); ++r)
        inMemoria.push_back(ds->row(r));

    // A sort by the date's title: the rows are written and read from the
    // table, in the same order here.
    grid::TQXVGrid *g = p->GridPartitario;
    ASSERT_TRUE(g->ordinaPerTitolo(g->colonnaDiCampo("DATAREGISTRAZIONE"), false));
    EXPECT_EQ(scritte(), 3);
    ASSERT_TRUE(ds->sqlText().contains("ORDER BY PARTITARI.DATAREGISTRAZIONE"));
    ds->fetchAll();
    ASSERT_EQ(ds->fetchedCount(), 3);
    ASSERT_EQ(ds->fields().size(), campi.size());
    for (int r = 0; r < 3; ++r) {
        for (size_t c = 0; c < campi.size(); ++c) {
            const QVariant &letto = ds->row(r)[c], &mostrato = inMemoria[size_t(r)][c];
            EXPECT_EQ(letto.typeId(), mostrato.typeId()) << r << ' ' << campi[c].name.toStdString();
            EXPECT_EQ(letto, mostrato) << r << ' ' << campi[c].name.toStdString();
            EXPECT_EQ(grid::QXVGridModel::displayText(letto, ds->fields()[c]),
                      grid::QXVGridModel::displayText(mostrato, campi[c]))
                << r << ' ' << campi[c].name.toStdString();
        }
    }
    EXPECT_TRUE(inMemoria[0][size_t(ds->fieldIndex("DATAREGISTRAZIONE"))].isNull());
    EXPECT_EQ(inMemoria[2][size_t(ds->fieldIndex("CODICEINTERNOREG"))].toInt(), 902);
    // Back to card order: from memory again, nothing written twice.
    ASSERT_TRUE(g->ordinaPerTitolo(g->colonnaDiCampo("NRIGA"), false));
    EXPECT_EQ(ds->fetchedCount(), 3);
    EXPECT_EQ(scritte(), 3);

    // A new card replaces the session: the previous rows go, the new ones
    // are written by the grid's print before it reads them.
    ASSERT_TRUE(w->CaricaPartitario("06002000001"));
    const qint64 nuova = p->CodiceSessione().toLongLong();
    ASSERT_NE(nuova, sessione);
    EXPECT_EQ(scritte(), 0);
    int allaStampa = -1;
    grid::TQXVGrid::setPrintHandler([&](grid::TQXVGrid &, const grid::TQXVGrid::PrintRequest &) {
        allaStampa = scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {nuova}).toInt();
    });
    g->StampaGriglia();
    grid::TQXVGrid::setPrintHandler(nullptr);
    EXPECT_EQ(allaStampa, 3);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

// The entry beside a ledger card is the entry of the card's current row from
// the moment the card shows: the row of the entry shown until then when the
// card holds it, else the first row (a window opened on an account by
// another one showed the last entry of the list until a row was clicked).
TEST_F(PartitaTest, TheLedgerCardShowsBesideItTheEntryOfItsCurrentRow)
{
    registrazione(900, QDate(2024, 5, 2));
    registrazione(901, QDate(2024, 5, 3));
    digitata(902, QDate(2024, 5, 4), 7, 50).dare("05001000001", 50).avere("30001000001", 50).scrivi(dm->Archivio());
    auto w = apri();
    auto *p = w->PaginaPartitario;
    auto riga = [&] {
        const int c = p->QueryPartitario->fieldIndex("CODICEINTERNOREG");
        const int r = p->GridPartitario->currentIndex().row();
        return r < 0 || c < 0 ? QString() : p->QueryPartitario->row(r)[size_t(c)].toString();
    };
    auto mostrata = [&] {
        w->FramePartitaEdit1_1->EseguiPendenti();
        return w->FramePartitaEdit1_1->EditCodiceInterno->text();
    };
    p->EditDataInizio->clear(); // the whole card
    // Shown: an entry the card holds, its second row.
    posiziona(*w, 901);
    ASSERT_TRUE(w->CaricaPartitario("06002000001")) << script.failures().join("\n").toStdString();
    EXPECT_EQ(riga(), "901");
    EXPECT_EQ(mostrata(), "901");
    EXPECT_EQ(w->RigheLista(), 1);
    w->TornaARegistrazioni();
    // Shown: an entry the card does not hold: the first row's entry.
    w->AnnullaSelezione();
    posiziona(*w, 902);
    ASSERT_EQ(mostrata(), "902");
    ASSERT_TRUE(w->CaricaPartitario("06002000001"));
    EXPECT_EQ(riga(), "900");
    EXPECT_EQ(mostrata(), "900");
    w->close();
    EXPECT_UI_CLEAN(script);
}

TEST_F(PartitaTest, LedgerPageShowsTheCardFollowsItsRowsAndPrintsOnlyAComputedCard)
{
    registrazione(900, QDate(2024, 5, 2));
    registrazione(901, QDate(2024, 5, 3));
    auto w = apri();
    auto *p = w->PaginaPartitario;
    p->EditDataInizio->setText("32/01/2024");
    script.expectMessage(ui::Kind::Error, "La data inizio nel filtro partitario non è corretta");
    EXPECT_FALSE(w->CaricaPartitario("06002000001"));
    EXPECT_EQ(w->ModoPagina1(), 0);
    p->EditDataInizio->clear();
    script.expectMessage("Non è stato individuato nessun movimento da mostrare nel partitario");
    EXPECT_FALSE(w->CaricaPartitario("20001000001"));

    ASSERT_TRUE(w->CaricaPartitario("06002000001"));
    EXPECT_EQ(w->ModoPagina1(), 1);
    EXPECT_EQ(p->Pagina1_Partitari_LabelConto->text(), "06002000001 Cassa contanti");
    EXPECT_EQ(p->Pagina1_Partitari_LabelTotMov->text(), "2 mov.");
    EXPECT_EQ(p->EditTotDare->text(), "        200,00");
    EXPECT_EQ(p->EditTotAvere->text(), "          0,00");
    // The totals' boxes hold the largest amount whole.
    for (QLineEdit *e : {p->EditTotDare, p->EditTotAvere})
        EXPECT_LT(QFontMetrics(e->font()).horizontalAdvance(journal::Importo14(platform::Importo::fromDouble(-999999999999.99))),
                  e->width() - 4);
    EXPECT_EQ(p->EditSaldoAvere->text(), "        200,00"); // the column that brings the card to zero
    EXPECT_TRUE(p->EditSaldoDare->text().isEmpty());
    EXPECT_EQ(p->QueryPartitario->fetchedCount(), 2);
    EXPECT_FALSE(w->FramePartitaEdit1_1->ButtonRicerche->isVisible());

    // Following the ledger rows closes the entry list at once; it reopens
    // on the row's entry when the rows stop.
    p->Naviga(3);
    EXPECT_EQ(w->RigheLista(), 0);
    // "Torna a reg." shows the entry of the current ledger row.
    w->TornaARegistrazioni();
    EXPECT_EQ(w->ModoPagina1(), 0);
    EXPECT_EQ(w->RigheLista(), 1);
    EXPECT_TRUE(w->SelezioneAttiva());

    // Printing after a change of options asks to recompute; No prints nothing.
    ASSERT_TRUE(w->CaricaPartitario("06002000001"));
    int stampe = 0;
    journal::stampaPartitario().Stampa = [&](QWidget *, ledger::TDataModuleQuadrel *, const ledger::TPartitario &c, const QDate &,
                                             const QDate &) {
        ++stampe;
        EXPECT_EQ(c.NumeroRighe, 2);
    };
    p->CheckTotInizioAnno->setChecked(true);
    script.expectMessage("Sono cambiate le opzioni di visualizzazione", ui::No);
    p->Stampa();
    EXPECT_EQ(stampe, 0);
    p->CheckTotInizioAnno->setChecked(false);
    p->Stampa();
    EXPECT_EQ(stampe, 1);
    // A recomputation that fails prints nothing.
    p->EditDataFine->setText("99/99/2024");
    p->CheckTotInizioAnno->setChecked(true);
    script.expectMessage("Sono cambiate le opzioni di visualizzazione", ui::Yes)
        .expectMessage(ui::Kind::Error, "La data fine nel filtro partitario non è corretta");
    p->Stampa();
    EXPECT_EQ(stampe, 1);
    journal::stampaPartitario() = {};

    // F10: the account picker's choice and dates reach the page.
    p->EditDataFine->clear();
    p->CheckTotInizioAnno->setChecked(false);
    script.expectModal("TPartitarioGenForm", [](QDialog *d) {
        auto *f = static_cast<journal::TPartitarioGenForm *>(d);
        f->ContoScelto = "06001000001";
        f->EditDataInizio->setText("01/05/2024");
        return int(QDialog::Accepted);
    });
    w->PartitarioGenerale();
    EXPECT_EQ(p->Pagina1_Partitari_LabelConto->text(), "06001000001 Banca Popolare Emiliana c/c");
    EXPECT_EQ(p->EditDataInizio->text(), "01/05/2024");
    const QString sessione = p->CodiceSessione();
    ASSERT_FALSE(sessione.isEmpty());

    // A computation that fails in the engine leaves the page as it was: the
    // card, its rows and its print.
    const int righe = p->QueryPartitario->fetchedCount();
    // Two rows whose sum is past what an amount holds.
    for (int codice : {902, 903}) {
        digitata(codice, QDate(2024, 5, 4), 7, 900000000000000)
            .numero(codice - 900)
            .dare("06002000001", 900000000000000)
            .avere("20001000001", 900000000000000)
            .scrivi(dm->Archivio());
    }
    script.expectMessage(ui::Kind::Error, "Impossibile procedere");
    EXPECT_FALSE(w->CaricaPartitario("06002000001"));
    EXPECT_EQ(w->ModoPagina1(), 1);
    EXPECT_EQ(p->Pagina1_Partitari_LabelConto->text(), "06001000001 Banca Popolare Emiliana c/c");
    EXPECT_TRUE(p->QueryPartitario->isOpen());
    EXPECT_EQ(p->QueryPartitario->fetchedCount(), righe);
    EXPECT_EQ(p->CodiceSessione(), sessione);
    EXPECT_TRUE(w->close());
    // Closing the window deletes its display session.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {sessione.toLongLong()}).toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

// The demo's entry 16 is invoice 6 of C003, with its open instalments 7
// and 8 (and C003 has the instalments of invoice 3 too).
class CancellaFatturaTest : public journaltest::StradeFinestraTest {
protected:
    // A credit note of the customer with invoice 16's number and date holds
    // instalment 900; invoice 16's entry is deleted: its instalments (7, 8)
    // go with it, the note's stays.
    void eliminaLaFatturaAccantoAllaNota()
    {
        sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
            "CODICEPERSONA, DATASCADENZA, IMPORTORATA, TIPODOC) SELECT 900, DATADOCUMENTO, NUMERODOCUMENTO, "
            "LINEADOCUMENTO, 1, CODICEPERSONA, DATASCADENZA, 50, 1 FROM SCADCLI WHERE CODICEINTERNO=7");
        auto w = apri();
        posiziona(*w, 16);
        script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
        w->Elimina();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=16").toInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8)").toInt(), 0)
            << "the invoice's instalments outlived its entry";
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO=900").toInt(), 1)
            << "the credit note's instalment went with the invoice's entry";
    }
};

TEST_F(CancellaFatturaTest, AnInvoiceGoesWithItsInstalmentsOrNotAtAll)
{
    auto contaScadenze = [&](const char *dove) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM SCADCLI WHERE ") + QLatin1String(dove)).toInt();
    };
    // Instalment 8 was collected: the entry stays, and the message names it.
    sql("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=8");
    auto w = apri();
    posiziona(*w, 16);
    script.expectMessage(ui::Kind::Warning, "le seguenti scadenze del documento sono già emesse, pagate o contabilizzate");
    w->Elimina();
    ASSERT_FALSE(script.log().isEmpty());
    EXPECT_TRUE(script.log().last().endsWith(QStringLiteral("\r\rRata 2 del 31/01/2027 di 491,30: pagata")))
        << script.log().last().toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=16").toInt(), 1);
    EXPECT_EQ(contaScadenze("CODICEINTERNO IN (7, 8)"), 2);

    // Both open: the invoice and its instalments go in one delete; the
    // customer's other instalments stay.
    sql("UPDATE SCADCLI SET PAGATO=0 WHERE CODICEINTERNO=8");
    const int altre = contaScadenze("CODICEINTERNO NOT IN (7, 8)");
    script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=16").toInt(), 0);
    EXPECT_EQ(contaScadenze("CODICEINTERNO IN (7, 8)"), 0);
    EXPECT_EQ(contaScadenze("CODICEINTERNO NOT IN (7, 8)"), altre);
}

// A credit note of the customer with the invoice's number and date keeps
// its instalment when the invoice's entry goes.
TEST_F(CancellaFatturaTest, TheInstalmentsOfACreditNoteOfTheSameNumberStay)
{
    eliminaLaFatturaAccantoAllaNota();
}

// The credit note's own entry in the journal, with the invoice's number,
// date and customer, is another document: the invoice's instalments still go
// with the invoice's entry, the note's stay with the note.
TEST_F(CancellaFatturaTest, ACreditNoteEntryOfTheSameNumberIsAnotherDocument)
{
    // Invoice 16's entry with its rows' sides swapped.
    ASSERT_EQ(scalar("SELECT NDOCUMENTO || '|' || DATADOCUMENTO || '|' || CODICECLIENTE || '|' || IMPORTO FROM PNOTA "
                     "WHERE CODICEINTERNO=16")
                  .toString(),
              "6|2026-11-18|C003|982.5900");
    qt::Registrazione(QDate(2026, 11, 18))
        .chiave(9016)
        .esercizio("C")
        .causale("1")
        .registroIva("V", 1)
        .documento("6", QDate(2026, 11, 18))
        .cliente("C003")
        .importo(982.59)
        .avere("05001000003", 982.59)
        .dare("30001000001", 725.40)
        .dare("30001000002", 80)
        .iva("12002000001", "D", "22", 725.40, 159.59)
        .iva("12002000001", "D", "22", 80, 17.60)
        .scrivi(dm->Archivio());
    eliminaLaFatturaAccantoAllaNota();
}

// An invoice's entry whose party is corrected takes its instalments along,
// with the new party's bank and account, so that they are still the entry's
// when it is deleted: a customer's (entry 16) and a supplier's (entry 17,
// invoice A-1342 of F001 with instalments 6 and 7) alike.
TEST_F(CancellaFatturaTest, TheInstalmentsFollowTheEntrysPartyAndGoWithItsDelete)
{
    struct Caso {
        int registrazione;
        const char *tabella, *chiavi, *dopo, *iban, *banca, *anagrafica;
        int nsBanca = 0;
    };
    for (Caso c : {Caso{16, "SCADCLI", "7, 8", "C001", "IT37X0306901603000012345678", "Banca Lombarda - Ag. 3 Milano",
                        "CLIENTI"},
                   Caso{17, "SCADFOR", "6, 7", "F003", "", "", "FORNITO"}}) {
        c.nsBanca = scalar(QStringLiteral("SELECT COALESCE(NSBANCA,'0') FROM %1 WHERE CODICE=?").arg(QLatin1String(c.anagrafica)),
                           {QLatin1String(c.dopo)})
                        .toString()
                        .trimmed()
                        .toInt();
        SCOPED_TRACE(c.registrazione);
        const auto conta = [&](const QString &dove) {
            return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODICEINTERNO IN (%2) AND ")
                              .arg(QLatin1String(c.tabella), QLatin1String(c.chiavi)) + dove)
                .toInt();
        };
        auto w = apri();
        posiziona(*w, c.registrazione);
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        correggiSoggetto(*w, QLatin1String(c.dopo));
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(conta(QStringLiteral("CODICEPERSONA='%1' AND COALESCE(CODICEIBAN,'')='%2' AND "
                                       "COALESCE(DESCRIZIONEBANCA,'')='%3'")
                            .arg(QLatin1String(c.dopo), QLatin1String(c.iban), QLatin1String(c.banca))),
                  2)
            << "the instalments stayed with the party the entry no longer has";
        // Our bank they are presented to is the new party's, as the
        // instalments editor gives it.
        EXPECT_EQ(conta(QStringLiteral("COALESCE(CODICENSBANCA,0)=%1").arg(c.nsBanca)), 2)
            << "the instalments kept the old party's bank of ours";
        script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
        w->Elimina();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {c.registrazione}).toInt(), 0);
        EXPECT_EQ(conta(QStringLiteral("1=1")), 0) << "the instalments outlived their entry";
    }
    EXPECT_UI_CLEAN(script);
}

// Instalments the schedule has worked on, or a document of the new party
// that has instalments of its own, keep the entry's party: the store is
// refused naming them and nothing is written.
TEST_F(CancellaFatturaTest, AnEntryWhoseInstalmentsCannotFollowKeepsItsParty)
{
    const auto invariato = [&] {
        EXPECT_EQ(scalar("SELECT CODICECLIENTE FROM PNOTA WHERE CODICEINTERNO=16").toString(), "C003");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8) AND CODICEPERSONA='C003'").toInt(), 2);
    };
    sql("UPDATE SCADCLI SET EMESSARICHIESTAPAGAMENTO=1 WHERE CODICEINTERNO=8");
    auto w = apri();
    posiziona(*w, 16);
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    correggiSoggetto(*w, "C001");
    script.expectMessage(ui::Kind::Warning, "Rata 2 del 31/01/2027 di 491,30: emessa richiesta pagamento");
    EXPECT_FALSE(w->Memorizzazione());
    invariato();

    // Open again, but C001 has an instalment of its own for invoice 6 of
    // that day (the edit started again, to read the schedule as it is now).
    sql("UPDATE SCADCLI SET EMESSARICHIESTAPAGAMENTO=0 WHERE CODICEINTERNO=8");
    sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
        "CODICEPERSONA, DATASCADENZA, IMPORTORATA, TIPODOC) VALUES (900, '2026-11-18', '6', 'NO LINEA', 1, 'C001', "
        "'2026-12-31', 75, 0)");
    w->Annulla();
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    correggiSoggetto(*w, "C001");
    script.expectMessage(ui::Kind::Warning, "Rata 1 del 31/12/2026 di 75,00: già del documento di destinazione");
    EXPECT_FALSE(w->Memorizzazione());
    invariato();

    // The party as it was: the store goes through.
    correggiSoggetto(*w, "C003");
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    invariato();
    EXPECT_UI_CLEAN(script);
}

// The header's party and the row of its account move together: the header
// changed alone (the row still the old party's) or the row alone (the header
// still naming the party whose account the row no longer is) is refused
// naming both, and nothing is written; the bills follow the party the
// ledger holds, or stay.
TEST_F(CancellaFatturaTest, TheHeadersPartyAndTheRowOfItsAccountMoveTogether)
{
    struct Caso {
        const char *nome;
        int registrazione;
        const char *colonna, *tabella, *chiavi, *anagrafica, *prima, *dopo;
        bool testata, riga;
        const char *messaggio;
    };
    const Caso casi[] = {
        {"customer's header alone", 16, "CODICECLIENTE", "SCADCLI", "7, 8", "CLIENTI", "C003", "C001", true, false,
         "il cliente della registrazione è ora C001, ma la riga del conto {prima} è ancora del cliente C003"},
        {"customer's row alone", 16, "CODICECLIENTE", "SCADCLI", "7, 8", "CLIENTI", "C003", "C001", false, true,
         "la riga del conto {dopo} è del cliente C001, ma la registrazione è ancora del cliente C003"},
        {"supplier's header alone", 17, "CODICEFORNITORE", "SCADFOR", "6, 7", "FORNITO", "F001", "F003", true, false,
         "il fornitore della registrazione è ora F003, ma la riga del conto {prima} è ancora del fornitore F001"},
    };
    using F = journal::TPartitaEdit2Frame;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        const auto conto = [&](const char *codice) {
            return scalar(QStringLiteral("SELECT CONTO FROM %1 WHERE CODICE=?").arg(QLatin1String(c.anagrafica)),
                          {QLatin1String(codice)})
                .toString()
                .trimmed();
        };
        const QString contoPrima = conto(c.prima), contoDopo = conto(c.dopo);
        ASSERT_NE(contoPrima, contoDopo);
        auto w = apri();
        posiziona(*w, c.registrazione);
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        auto *f = w->FramePartitaEdit2_1;
        if (c.testata)
            f->EditPersona->setText(QLatin1String(c.dopo));
        if (c.riga)
            for (int r = 0; r < f->GridMovimenti1->rowCount(); ++r)
                if (f->Cella1(r, F::C1Conto).trimmed() == contoPrima)
                    f->ImpostaCella1(r, F::C1Conto, contoDopo);
        script.expectMessage(QString::fromUtf8(c.messaggio).replace("{prima}", contoPrima).replace("{dopo}", contoDopo));
        EXPECT_FALSE(w->Memorizzazione());
        w->Annulla();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM PNOTA WHERE CODICEINTERNO=?").arg(QLatin1String(c.colonna)),
                         {c.registrazione})
                      .toString(),
                  c.prima);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND CONTO=?",
                         {c.registrazione, contoPrima})
                      .toInt(),
                  1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODICEINTERNO IN (%2) AND CODICEPERSONA=?")
                             .arg(QLatin1String(c.tabella), QLatin1String(c.chiavi)),
                         {QLatin1String(c.prima)})
                      .toInt(),
                  2);
    }
}

TEST_F(CancellaFatturaTest, AnInstalmentMarkedAfterTheCheckKeepsTheInvoiceAndEverythingOfIt)
{
    auto w = apri();
    posiziona(*w, 16);
    // Another user issues instalment 7 after the window looked, while the
    // question is on the screen.
    script.expectMessage(ui::Kind::Warning, "Confermare l'eliminazione della registrazione?", ui::Yes,
                         [&] { sql("UPDATE SCADCLI SET EMESSARICHIESTAPAGAMENTO=1 WHERE CODICEINTERNO=7"); });
    script.expectMessage(ui::Kind::Error, "sono state cambiate da un altro utente: nulla è stato eliminato");
    w->Elimina();
    // Asked again, the user is told which instalment holds the invoice.
    script.expectMessage(ui::Kind::Warning, "Rata 1 del 31/12/2026 di 491,29: emessa richiesta pagamento");
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=16").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=16").toInt(), 5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8)").toInt(), 2);
}

// An entry stored again as the same document keeps its instalments whatever
// the schedule did with them; corrected to another customer and back, and
// then to another number and date, its instalments follow every step (none
// left with a party or a number the entry no longer has) and go with its
// delete.
TEST_F(CancellaFatturaTest, TheInstalmentsFollowTheEntryBackAndForthAndAnUnchangedDocumentKeepsThem)
{
    const auto dove = [&](const char *persona, const char *numero, const char *data) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8) AND "
                                     "CODICEPERSONA='%1' AND NUMERODOCUMENTO='%2' AND DATADOCUMENTO='%3'")
                          .arg(QLatin1String(persona), QLatin1String(numero), QLatin1String(data)))
            .toInt();
    };
    sql("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=8");
    auto w = apri();
    posiziona(*w, 16);
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    w->FramePartitaEdit2_1->EditDescrSuppl->setText("rettifica descrizione");
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(dove("C003", "6", "2026-11-18"), 2);

    sql("UPDATE SCADCLI SET PAGATO=0 WHERE CODICEINTERNO=8");
    for (const char *persona : {"C001", "C003"}) {
        SCOPED_TRACE(persona);
        posiziona(*w, 16);
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        correggiSoggetto(*w, QLatin1String(persona));
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(dove(persona, "6", "2026-11-18"), 2);
    }
    posiziona(*w, 16);
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    w->FramePartitaEdit2_1->EditNDoc->setText("6B");
    w->FramePartitaEdit2_1->EditDataDoc->setText("17/11/2026");
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT NDOCUMENTO || '|' || DATADOCUMENTO FROM PNOTA WHERE CODICEINTERNO=16").toString(),
              "6B|2026-11-17");
    EXPECT_EQ(dove("C003", "6B", "2026-11-17"), 2) << "the instalments kept the number the entry no longer has";

    const int altre = scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO NOT IN (7, 8)").toInt();
    posiziona(*w, 16);
    script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8)").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO NOT IN (7, 8)").toInt(), altre);
    EXPECT_UI_CLEAN(script);
}

// A supplier's invoice (entry 17, F001, instalments 6 and 7) whose
// instalment was paid keeps its supplier: the store is refused naming it.
TEST_F(CancellaFatturaTest, ASuppliersPaidInstalmentKeepsTheEntrysSupplier)
{
    sql("UPDATE SCADFOR SET PAGATO=1 WHERE CODICEINTERNO=7");
    auto w = apri();
    posiziona(*w, 17);
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    correggiSoggetto(*w, "F003");
    script.expectMessage(ui::Kind::Warning, "le scadenze del documento non possono seguire il nuovo soggetto");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_UI_CLEAN(script);
    ASSERT_FALSE(script.log().isEmpty());
    EXPECT_TRUE(script.log().last().contains(": pagata")) << script.log().last().toStdString();
    EXPECT_EQ(scalar("SELECT CODICEFORNITORE FROM PNOTA WHERE CODICEINTERNO=17").toString(), "F001");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADFOR WHERE CODICEINTERNO IN (6, 7) AND CODICEPERSONA='F001'").toInt(), 2);
}

// A credit note's entry of the invoice's number, date and customer corrected
// to another customer takes the note's instalment alone; the invoice's stay
// with the invoice, and each entry's delete takes its own.
TEST_F(CancellaFatturaTest, ACreditNoteCorrectedToAnotherCustomerTakesOnlyItsOwnInstalment)
{
    sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
        "CODICEPERSONA, DATASCADENZA, IMPORTORATA, TIPODOC) SELECT 900, DATADOCUMENTO, NUMERODOCUMENTO, "
        "LINEADOCUMENTO, 1, CODICEPERSONA, DATASCADENZA, 50, 1 FROM SCADCLI WHERE CODICEINTERNO=7");
    qt::Registrazione(QDate(2026, 11, 18))
        .chiave(9016)
        .esercizio("C")
        .causale("1")
        .registroIva("V", 1)
        .documento("6", QDate(2026, 11, 18))
        .cliente("C003")
        .importo(982.59)
        .avere("05001000003", 982.59)
        .dare("30001000001", 725.40)
        .dare("30001000002", 80)
        .iva("12002000001", "D", "22", 725.40, 159.59)
        .iva("12002000001", "D", "22", 80, 17.60)
        .scrivi(dm->Archivio());
    auto w = apri();
    posiziona(*w, 9016);
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    correggiSoggetto(*w, "C001");
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT CODICEPERSONA FROM SCADCLI WHERE CODICEINTERNO=900").toString(), "C001");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8) AND CODICEPERSONA='C003'").toInt(), 2)
        << "the invoice's instalments followed its credit note";

    for (const int chiave : {9016, 16}) {
        posiziona(*w, chiave);
        script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
        w->Elimina();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8, 900)").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

// Another user's open editing session over the entry's instalments: the
// party cannot be corrected under it, and the refusal says whose work holds
// it and what to do; once the session is closed the store goes through.
class SessioneAltruiTest : public CancellaFatturaTest {
protected:
    void correggiSottoLaSessione()
    {
        altro();
        schedule::TDataModuleScadPagF scad2(nullptr, sessione2.get());
        schedule::SessioniScadenze sessioni(scad2, {0, false});
        schedule::VistaScadenze v;
        v.selezione = 4;
        v.selezione1 = 2;
        v.codiceCliFor = QStringLiteral("C003");
        const auto aperta = sessioni.Apri(v);
        ASSERT_EQ(aperta.esito, schedule::SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
        ASSERT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO IN (7, 8)",
                         {aperta.sessione})
                      .toInt(),
                  2);

        auto w = apri();
        posiziona(*w, 16);
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        correggiSoggetto(*w, "C001");
        script.expectMessage("le scadenze del documento sono in uso da parte di un altro utente (sessione di "
                             "editazione scadenze aperta)");
        EXPECT_FALSE(w->Memorizzazione());
        ASSERT_FALSE(script.log().isEmpty());
        EXPECT_FALSE(script.log().last().contains("Errore interno")) << script.log().last().toStdString();
        EXPECT_EQ(scalar("SELECT CODICECLIENTE FROM PNOTA WHERE CODICEINTERNO=16").toString(), "C003");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8) AND CODICEPERSONA='C003'").toInt(),
                  2);

        sessioni.BloccaScadenze(aperta.sessione, false);
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8) AND CODICEPERSONA='C001'").toInt(),
                  2);
        EXPECT_UI_CLEAN(script);
    }
};

// The other user holds instalment 7 in a transaction still open: the
// correction is refused at once in Italian, and goes through once that
// user is done.
class RataInUsoTest : public CancellaFatturaTest {
protected:
    void correggiConLaRataInUso()
    {
        db::Database &altra = altro().Archivio();
        db::Transaction t(altra, db::TransactionParams::concurrencyNoWait());
        t.start();
        db::Query u(altra, &t, db::Sql::Composta(QStringLiteral("UPDATE SCADCLI SET NOTE='in uso' WHERE CODICEINTERNO=7")));
        u.exec();

        auto w = apri();
        posiziona(*w, 16);
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        correggiSoggetto(*w, "C001");
        script.expectMessage("le scadenze del documento sono in uso da parte di un altro utente");
        EXPECT_FALSE(w->Memorizzazione());
        EXPECT_EQ(scalar("SELECT CODICECLIENTE FROM PNOTA WHERE CODICEINTERNO=16").toString(), "C003");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8) AND CODICEPERSONA='C003'").toInt(),
                  2);

        t.rollback();
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8) AND CODICEPERSONA='C001'").toInt(),
                  2);
        EXPECT_UI_CLEAN(script);
    }
};

class RataInUsoTestServer : public RataInUsoTest {
protected:
    RataInUsoTestServer() { suServer = true; }
};

TEST_F(RataInUsoTest, AnInstalmentHeldByAnotherUserKeepsThePartyAndSaysSo) { correggiConLaRataInUso(); }
TEST_F(RataInUsoTestServer, AnInstalmentHeldByAnotherUserKeepsThePartyAndSaysSo) { correggiConLaRataInUso(); }

class SessioneAltruiTestServer : public SessioneAltruiTest {
protected:
    SessioneAltruiTestServer() { suServer = true; }
};

TEST_F(SessioneAltruiTest, AnotherUsersSessionKeepsThePartyAndSaysSo) { correggiSottoLaSessione(); }
TEST_F(SessioneAltruiTestServer, AnotherUsersSessionKeepsThePartyAndSaysSo) { correggiSottoLaSessione(); }

} // namespace

// An amount cell holding text that is no number is never stored as 0: the
// store is refused naming the row and the column, the text stays in the cell
// for the user to correct, and nothing is written. Two such cells balance
// each other at 0, so nothing but this check stops them.
TEST_F(PartitaTest, AnAmountCellThatIsNoNumberRefusesTheStoreAndKeepsItsText)
{
    using F = journal::TPartitaEdit2Frame;
    auto w = apri();
    auto *f = w->FramePartitaEdit2_1;
    const int prima = scalar("SELECT COUNT(*) FROM PNOTAMOV").toInt();
    for (const char *testo : {"1OO", "12,3,4", "1e3", "--5"}) {
        SCOPED_TRACE(testo);
        nuovoGiroconto(*w);
        f->EditDataRegistrazione->setText("15/05/2024");
        f->ImpostaCella1(0, F::C1Importo, testo);
        f->ImpostaCella1(1, F::C1Importo, testo);
        script.expectMessage("Attenzione: non è stato impostato un valore numerico valido per \"Importo/Impon.\" "
                             "nella riga 1 dei movimenti");
        EXPECT_FALSE(w->Memorizzazione());
        EXPECT_EQ(w->ModoCorrente(), journal::TPartitaForm::Inserimento);
        EXPECT_EQ(f->Cella1(0, F::C1Importo), testo);
        EXPECT_EQ(f->GridMovimenti1->currentRow(), 0);
        EXPECT_EQ(f->GridMovimenti1->currentColumn(), int(F::C1Importo));
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        script.reset();
        w->Annulla();
    }
    // A row holding nothing but such an amount is not an empty row.
    nuovoGiroconto(*w);
    f->EditDataRegistrazione->setText("15/05/2024");
    f->ImpostaCella1(2, F::C1Importo, "1OO");
    script.expectMessage("Attenzione: non è stato impostato un valore numerico valido per \"Importo/Impon.\" "
                         "nella riga 3 dei movimenti");
    EXPECT_FALSE(w->Memorizzazione());
    w->Annulla();
    // The VAT rows' taxable amount.
    w->Nuovo();
    fattura(f, "1", "C001", "15");
    f->EditDataRegistrazione->setText("15/05/2024");
    f->ImpostaCella2(0, F::C2Imponibile, "1OO");
    script.expectMessage("Attenzione: non è stato impostato un valore numerico valido per \"Imponibile\" "
                         "nella riga 1 dei movimenti (sezione IVA)");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(f->Cella2(0, F::C2Imponibile), "1OO");
    w->Annulla();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV").toInt(), prima);
    EXPECT_UI_CLEAN(script);

    // Corrected, the entry is stored with the typed figures.
    nuovoGiroconto(*w);
    f->EditDataRegistrazione->setText("15/05/2024");
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(IMPORTOTOTALE) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?",
                            {w->ChiaveCorrente().toInt()})
                         .toDouble(),
                     200);
    EXPECT_UI_CLEAN(script);
}
