// The schedule browser driven headless: opened from the journal's unpaid
// bills road, views created, edited and refused, a session opened, an
// instalment stored, the session saved back and closed, grouping from the
// session page.

#include "tests/schedule/Fixture.h"
#include <QKeyEvent>
#include <QApplication>

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/widgets/EditData.h"
#include "journal/FinestreEsterne.h"
#include "module/JournalHooks.h"
#include "module/SharedWindows.h"
#include "parties/FinestraIban.h"
#include "platform/core/Formats.h"
#include "schedule/windows/TEdBancForm.h"
#include "schedule/windows/TProponiNsBancForm.h"
#include "schedule/windows/TRaggruppForm.h"
#include "schedule/windows/TIntScadForm.h"
#include "schedule/windows/IncCliPagForForm.h"
#include "schedule/windows/TInsolutForm.h"
#include "tests/support/Attesa.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

namespace {

class IntScadFormTest : public ScheduleFinestreTest {
protected:
    void SetUp() override
    {
        ScheduleFinestreTest::SetUp();
    }
    void TearDown() override
    {
        journal::registrazioneInsoluti() = {};
        parties::finestraIban() = {};
        ScheduleFinestreTest::TearDown();
    }
    int righe(grid::QXVDataset *ds)
    {
        ds->fetchAll();
        return ds->fetchedCount();
    }
};

TEST_F(IntScadFormTest, UnpaidBillsRoadOpensTheBrowserOnTheUsersViewAndASession)
{
    entry::registerJournalHooks();
    auto &insoluti = journal::registrazioneInsoluti();
    ASSERT_TRUE(insoluti.Chiedi && insoluti.Interroga);

    // The prompt: an unknown customer is refused, a known one accepted.
    script.expectModal("TInsolutForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TInsolutForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        f->EditCliente->setText("ZZZ");
        script.expectMessage("Codice cliente non trovato");
        f->OkClick();
        f->EditCliente->setText("C003");
        f->EditDataScadInizio->setText("01/12/2026");
        f->OkClick();
        return f->result();
    });
    QString cliente = "C001";
    QDate inizio;
    ASSERT_TRUE(insoluti.Chiedi(nullptr, dm.get(), cliente, inizio));
    EXPECT_EQ(cliente, "C003");
    EXPECT_EQ(inizio, QDate(2026, 12, 1));
    EXPECT_EQ(sessione->ValoreTabX("DataInizioScadInsoluti", true), "01/12/2026");

    // The user's view (as the journal window writes it) and the browser.
    sql("INSERT INTO INTSCAC (ID, TITOLO, DATASCADENZAINIZIALE, CODICECLIFOR, TIPOREPORT, SELEZIONE, SELEZIONE1, "
        "ORDINAMENTO, NOTECREDITODETR) VALUES (-1, 'Insoluti (utente admin)', '2026-12-01', 'C003', 1, 2, 0, 0, 0)");
    bool aperta = false;
    script.expectModal("TIntScadForm", [&](QDialog *d) {
        auto *w = static_cast<schedule::TIntScadForm *>(d);
        aperta = true;
        EXPECT_EQ(righe(w->IntScad_Query), 1);
        w->IntScad_Aggiorna();
        EXPECT_EQ(righe(w->IntScad_Query), 1); // still only the user's view
        EXPECT_EQ(w->FrameIntScadEdit1_1->EditCodiceCliFor->text(), "C003");
        // Instalments 7 and 8 of the demo firm: C003, open, due from December.
        script.expectMessage("Trovate 2 scadenze: procedere all'editazione?", ui::Yes);
        w->EditaScadenze();
        EXPECT_EQ(w->Pagina(), 1);
        EXPECT_EQ(righe(w->EditaScad_Query), 2);
        EXPECT_EQ(w->FrameEditaScadEdit1_1->LabelTotScad->text(), "Tot. Scad.: 2");
        // Closing the window now is refused.
        script.expectMessage("terminare prima la sessione");
        w->close();
        EXPECT_TRUE(w->isVisible() || w->Pagina() == 1);
        // Closing the session without changes closes the window too.
        w->ChiudiSessione();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 0);
        return int(QDialog::Rejected);
    });
    insoluti.Interroga(nullptr, sessione.get(), "-1");
    EXPECT_TRUE(aperta);
}

TEST_F(IntScadFormTest, ViewsAreCreatedEditedAndRefusedByTheirChecks)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    const int prima = righe(w.IntScad_Query);
    EXPECT_EQ(prima, 4); // the demo firm's views

    // A title of 41 characters, then one already used, then a good one.
    script.expectInput({QString(41, 'x')});
    script.expectMessage("troppo lungo (max 40 car.)");
    script.expectInput({"Tutte le scadenze clienti"});
    script.expectMessage("il titolo inserito è già stato usato");
    script.expectInput({"Scadenze d'aprile"});
    w.Nuovo();
    ASSERT_EQ(w.StatoViste(), schedule::Inserimento);
    auto *e = w.FrameIntScadEdit2_1;
    EXPECT_EQ(e->EditTitolo->text(), "Scadenze d'aprile");
    e->EditCodiceCliFor->setText("NONCE");
    script.expectMessage("Attenzione: il cliente impostato non esiste");
    EXPECT_FALSE(w.IntScad_Memorizzazione());
    EXPECT_EQ(w.StatoViste(), schedule::Inserimento);
    e->EditCodiceCliFor->setText("C001");
    e->EditCodiceBanca->setText("abc");
    script.expectMessage("Attenzione: impostare un codice valido per Banca");
    EXPECT_FALSE(w.IntScad_Memorizzazione());
    e->EditCodiceBanca->clear();
    e->EditDataScadenzaIniziale->setText("31/02/2026");
    script.expectMessage("Attenzione: impostare una data valida per Data scadenza inizio");
    EXPECT_FALSE(w.IntScad_Memorizzazione());
    e->EditDataScadenzaIniziale->setText("01/04/2026");
    e->RadioTipoReport->setValore(3); // "Totali": the order is fixed
    EXPECT_FALSE(e->RadioOrdinamento->gruppo->isEnabled());
    ASSERT_TRUE(w.IntScad_Memorizzazione());
    EXPECT_EQ(w.StatoViste(), schedule::Consultazione);
    EXPECT_EQ(righe(w.IntScad_Query), prima + 1);
    const QVariant id = scalar("SELECT ID FROM INTSCAC WHERE TITOLO='Scadenze d''aprile'");
    EXPECT_EQ(scalar("SELECT CODICECLIFOR FROM INTSCAC WHERE ID=?", {id}).toString(), "C001");
    EXPECT_EQ(scalar("SELECT DATASCADENZAINIZIALE FROM INTSCAC WHERE ID=?", {id}).toDate(), QDate(2026, 4, 1));
    EXPECT_EQ(scalar("SELECT TIPOREPORT FROM INTSCAC WHERE ID=?", {id}).toInt(), 3);

    // Another user editing it holds its lock: edit is refused.
    ASSERT_TRUE(scadAltro().CheckLockIntScaC(id.toString(), true));
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", id));
    script.expectMessage("è in uso da parte di un altro utente");
    w.Edit();
    EXPECT_EQ(w.StatoViste(), schedule::Consultazione);
    scadAltro().CheckLockIntScaC(QString(), false);

    // Edited under its own title: accepted; the lock holds until the store.
    w.Edit();
    ASSERT_EQ(w.StatoViste(), schedule::Modifica);
    EXPECT_FALSE(scadAltro().CheckLockIntScaC(id.toString(), true));
    e->EditCodiceCliFor->setText("C002");
    ASSERT_TRUE(w.IntScad_Memorizzazione());
    EXPECT_TRUE(scadAltro().CheckLockIntScaC(id.toString(), true));
    scadAltro().CheckLockIntScaC(QString(), false);
    EXPECT_EQ(scalar("SELECT CODICECLIFOR FROM INTSCAC WHERE ID=?", {id}).toString(), "C002");

    // A new view cancelled leaves nothing; deleting asks first.
    script.expectInput({"Provvisoria"});
    w.Nuovo();
    w.Annulla();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INTSCAC WHERE TITOLO='Provvisoria'").toInt(), 0);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", id));
    script.expectMessage("Confermare l'eliminazione dell'interrogazione?", ui::Yes);
    w.Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INTSCAC WHERE ID=?", {id}).toInt(), 0);
}

// The view's customer code takes no more than a code holds (20 characters):
// a longer text typed or pasted stops there, so that neither its decoding nor
// the store meet the archive's error, and a code that names nobody is refused
// by the store's own check.
TEST_F(IntScadFormTest, TheViewsPartyCodeTakesWhatACodeHolds)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    script.expectInput({"Scadenze di maggio"});
    w.Nuovo();
    ASSERT_EQ(w.StatoViste(), schedule::Inserimento);
    auto *e = w.FrameIntScadEdit2_1;
    e->EditCodiceCliFor->selectAll();
    e->EditCodiceCliFor->insert(QString(25, QLatin1Char('9'))); // typed or pasted
    EXPECT_EQ(e->EditCodiceCliFor->text(), QString(20, QLatin1Char('9')));
    e->EditRagSoc->setText("-");
    // The decoding runs a moment after the last change: decoded, nobody.
    EXPECT_TRUE(qt::attendiFinche([&] { return e->EditRagSoc->text().isEmpty(); }));
    script.expectMessage("Attenzione: il cliente impostato non esiste");
    EXPECT_FALSE(w.IntScad_Memorizzazione());
    EXPECT_EQ(w.StatoViste(), schedule::Inserimento);
    w.Annulla();
    EXPECT_UI_CLEAN(script);
}

// The customer code of the unpaid-bills prompt and of the collections window
// takes no more than a code holds (20 characters): a longer text typed or
// pasted stops there, and a code that names nobody is told so instead of
// the archive's error.
TEST_F(IntScadFormTest, TheCustomerCodeOfTheUnpaidAndCollectionWindowsTakesWhatACodeHolds)
{
    const QString lungo = QString(25, QLatin1Char('9')), codice = QString(20, QLatin1Char('9'));
    schedule::TInsolutForm insoluti(nullptr, sessione.get());
    insoluti.EditCliente->insert(lungo); // typed or pasted
    EXPECT_EQ(insoluti.EditCliente->text(), codice);
    script.expectMessage("Codice cliente non trovato");
    insoluti.OkClick();

    schedule::TIncCliPagForForm incassi(nullptr, dm.get(), 0);
    incassi.EditSoggetto->insert(lungo);
    EXPECT_EQ(incassi.EditSoggetto->text(), codice);
    script.expectMessage("Cliente \"" + codice + "\" non codificato");
    incassi.ButtonAnalizzaScadenzeClick();
    EXPECT_UI_CLEAN(script);
}

// Tab in the view editor walks what the user types, in the order of the
// page: the left column, then the codes on the right, then the options;
// never a name the codes decode.
TEST_F(IntScadFormTest, TabInTheViewEditorWalksTheTypedFieldsInOrder)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    w.show();
    script.expectInput({"Scadenze di maggio"});
    w.Nuovo();
    ASSERT_EQ(w.StatoViste(), schedule::Inserimento);
    auto *e = w.FrameIntScadEdit2_1;
    QApplication::processEvents();
    e->EditTitolo->setFocus();
    QStringList visti;
    for (int i = 0; i < 12; ++i) {
        QWidget *f = QApplication::focusWidget();
        visti << (f ? f->objectName() : QStringLiteral("?"));
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(f, &tab);
    }
    const QStringList attesi{"EditTitolo", "EditDataStampa", "EditDataScadenzaIniziale", "EditDataScadenzaFinale",
                             "EditDataDocumentoIniziale", "EditDataDocumentoFinale", "ComboTipoPagamento",
                             "EditCodiceCliFor", "EditCodiceBanca", "EditCodicePagamento", "EditCodiceNsBanca"};
    EXPECT_EQ(visti.mid(0, attesi.size()), attesi);
    // After the bank the options, not a decoded name or a caption.
    QWidget *dopo = QApplication::focusWidget();
    ASSERT_TRUE(dopo);
    EXPECT_FALSE(qobject_cast<QLineEdit *>(dopo)) << dopo->objectName().toStdString();
    EXPECT_FALSE(qobject_cast<QPushButton *>(dopo)) << dopo->objectName().toStdString();
    w.Annulla();
}

// An archive that wants a later program refuses the session in its trigger:
// the user reads the archive's sentence alone, as a warning, and nothing of
// the session is left.
TEST_F(IntScadFormTest, AnArchiveThatWantsALaterProgramIsToldInItsOwnWords)
{
    sql("UPDATE VERSIONEARCHIVIO SET VERSIONEMINIMA=20991231 WHERE ID=1");
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    script.expectMessage(ui::Kind::Warning,
                         QString::fromUtf8("Questo archivio richiede la versione 2099.12.31 o successiva del programma "
                                           "di contabilità: aggiornare il programma su questa postazione prima di "
                                           "lavorare sulle scadenze."));
    w.EditaScadenze();
    // The sentence alone: no frame of an internal error, nothing of the engine's.
    ASSERT_FALSE(script.log().isEmpty());
    EXPECT_FALSE(script.log().last().contains("Errore interno")) << script.log().last().toStdString();
    EXPECT_FALSE(script.log().last().contains("exception")) << script.log().last().toStdString();
    EXPECT_FALSE(script.log().last().contains("EDITASCA_VERSIONE")) << script.log().last().toStdString();
    EXPECT_TRUE(script.log().last().endsWith(QString::fromUtf8("prima di lavorare sulle scadenze.")))
        << script.log().last().toStdString();
    EXPECT_EQ(w.Pagina(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCABLOCCO").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(IntScadFormTest, SessionStoresAnInstalmentKeepsTheLocksAndSavesOnClose)
{
    // The rows a killed program's session left go when the browser opens.
    const int lasciata = scalar("SELECT GEN_ID(CODICESESSIONEEDITASCACOUNTER,1) FROM RDB$DATABASE").toInt();
    sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NRIGA) VALUES (?, 5, 1)", {lasciata});
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 0);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11)); // to collect: 5, 6, 7, 8
    EXPECT_EQ(qt::acceleratoriDoppi(&w), QStringList());
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_EQ(w.Pagina(), 1);
    // ... and those of a session still open stay.
    {
        schedule::TIntScadForm altra(nullptr, sessione.get(), 0, true);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 4);
    }
    // The session's "&Chiudi" and "&Contab.tutto il pag." share Alt+C by their given captions.
    EXPECT_EQ(qt::acceleratoriDoppi(&w),
              QStringList{QStringLiteral(
                  "Alt+C: ButtonChiudi \"&Chiudi\", ButtonContabilizzaPagato \"&Contab.tutto il pag.\"")});
    EXPECT_EQ(righe(w.EditaScad_Query), 4);
    // Another user cannot open the same view nor its instalments.
    EXPECT_FALSE(scadAltro().CheckLockIntScaC("11", true));
    EXPECT_FALSE(scadAltro().CheckLockScadCli("5", true));

    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6));
    w.EditScadenza();
    ASSERT_EQ(w.StatoSessione(), schedule::Modifica);
    auto *e = w.FrameEditaScadEdit2_1;
    e->EditImportoRata->setText("1..2");
    script.expectMessage("Attenzione: impostare un numero decimale valido per Importo rata");
    EXPECT_FALSE(w.EditaScad_Memorizzazione());
    // Posted as it is: an instalment is in cents.
    e->EditImportoRata->setText("650,555");
    script.expectMessage("Attenzione: l'importo rata può avere al massimo due decimali");
    EXPECT_FALSE(w.EditaScad_Memorizzazione());
    // A point before three digits is a thousands point: "1.000" is a
    // thousand, as the browser shows it, never 1,00.
    const struct {
        const char *testo;
        qint64 centesimi;
    } migliaia[] = {{"1.000", 100000}, {"12.500", 1250000}, {"1.000,5", 100050}, {"1.234,56", 123456}};
    for (const auto &m : migliaia) {
        e->EditImportoRata->setText(m.testo);
        ASSERT_TRUE(w.EditaScad_Memorizzazione()) << m.testo;
        EXPECT_EQ(db::toImporto(scalar("SELECT IMPORTORATA FROM EDITASCA WHERE CODICEINTERNO=6")),
                  platform::Importo::fromCents(m.centesimi))
            << m.testo;
        w.EditScadenza();
        ASSERT_EQ(w.StatoSessione(), schedule::Modifica);
    }
    // Amounts read as the journal reads them: the keypad's point, groups.
    e->EditImportoRata->setText("650.5");
    e->EditImportoDocumento->setText("1.234,56");
    e->MemoNote->setPlainText("sollecitare l'incasso");
    e->EditCodiceNsBanca->setText("2");
    ASSERT_TRUE(w.EditaScad_Memorizzazione());
    w.SegnaModificata();
    EXPECT_EQ(w.StatoSessione(), schedule::Consultazione);
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTORATA FROM EDITASCA WHERE CODICEINTERNO=6").toDouble(), 650.5);
    EXPECT_EQ(db::toImporto(scalar("SELECT IMPORTODOCUMENTO FROM EDITASCA WHERE CODICEINTERNO=6")),
              platform::Importo::fromCents(123456));
    // Storing one instalment keeps the session's locks.
    EXPECT_FALSE(scadAltro().CheckLockScadCli("6", true));

    script.expectMessage("procedere con l'aggiornamento?", ui::Yes);
    w.ChiudiSessione();
    EXPECT_EQ(w.Pagina(), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTORATA FROM SCADCLI WHERE CODICEINTERNO=6").toDouble(), 650.5);
    EXPECT_EQ(scalar("SELECT NOTE FROM SCADCLI WHERE CODICEINTERNO=6").toString(),
              QString("sollecitare l") + QChar(0x00B4) + "incasso");
    EXPECT_EQ(scalar("SELECT CODICENSBANCA FROM SCADCLI WHERE CODICEINTERNO=6").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA").toInt(), 0);
    EXPECT_TRUE(scadAltro().CheckLockScadCli("6", true));
    scadAltro().CheckLockScadCli("6", false);
    EXPECT_TRUE(scadAltro().CheckLockIntScaC("11", true));
}

// An instalment another program stored past the cent, stored again with
// only its note changed, keeps its amounts as they were: neither refused nor
// taken to the cent the field shows.
TEST_F(IntScadFormTest, ASessionInstalmentsUntouchedAmountsPastTheCentStayAsStored)
{
    sql("UPDATE SCADCLI SET IMPORTORATA=650.555, IMPORTODOCUMENTO=1234.5649 WHERE CODICEINTERNO=6");
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6));
    w.EditScadenza();
    ASSERT_EQ(w.StatoSessione(), schedule::Modifica);
    auto *e = w.FrameEditaScadEdit2_1;
    e->MemoNote->setPlainText("sollecitare");
    EXPECT_TRUE(w.EditaScad_Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT CAST(IMPORTORATA AS VARCHAR(20)) FROM EDITASCA WHERE CODICEINTERNO=6").toString(),
              "650.5550");
    EXPECT_EQ(scalar("SELECT CAST(IMPORTODOCUMENTO AS VARCHAR(20)) FROM EDITASCA WHERE CODICEINTERNO=6").toString(),
              "1234.5649");
    w.ChiudiSessione();
    EXPECT_UI_CLEAN(script);
}

// An instalment's note in the session's editor takes no more than the notes
// column holds (2000 characters): a longer text typed or pasted stops there,
// and the instalment is stored instead of being refused by the archive.
TEST_F(IntScadFormTest, ASessionInstalmentsNoteTakesWhatTheNotesColumnHolds)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6));
    w.EditScadenza();
    ASSERT_EQ(w.StatoSessione(), schedule::Modifica);
    auto *e = w.FrameEditaScadEdit2_1;
    const QString lunga = QStringLiteral("Sollecitare ") + QString(1995, QLatin1Char('x'));
    e->MemoNote->selectAll();
    e->MemoNote->insertPlainText(lunga); // typed or pasted
    EXPECT_TRUE(w.EditaScad_Memorizzazione()) << script.failures().join("\n").toStdString();
    const QString nota = scalar("SELECT NOTE FROM EDITASCA WHERE CODICEINTERNO=6").toString();
    EXPECT_EQ(nota.size(), 2000);
    EXPECT_TRUE(nota == lunga.left(2000));
    w.ChiudiSessione();
    EXPECT_UI_CLEAN(script);
}

// The instalment editor's "IBAN" opens the IBAN dialog on the editor's ABI,
// CAB, CIN and IBAN: Annulla leaves the editor as it was, Ok brings back the
// IBAN without blanks and the ABI, CAB and CIN taken from it, which the
// store writes into the session.
TEST_F(IntScadFormTest, SessionInstalmentEditorOpensTheIbanDialog)
{
    entry::registerSharedWindows();
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6));
    w.EditScadenza();
    ASSERT_EQ(w.StatoSessione(), schedule::Modifica);
    auto *e = w.FrameEditaScadEdit2_1;
    ASSERT_EQ(e->findChild<QPushButton *>("ButtonIBAN"), e->ButtonIBAN);
    EXPECT_EQ(e->ButtonIBAN->text(), "IBAN");
    e->EditABI->clear();
    e->EditCAB->clear();
    e->EditCIN->clear();
    e->EditIBAN->clear();
    auto campo = [](QDialog *d, const char *nome) { return d->findChild<QLineEdit *>(nome); };

    script.expectModal("TIbanForm", [&](QDialog *d) {
        campo(d, "EditCodIBAN")->setText("IT60X0542811101000000123456");
        d->findChild<QPushButton *>("ButtonCancel")->click();
        return d->result();
    });
    e->ButtonIBAN->click();
    EXPECT_TRUE(e->EditIBAN->text().isEmpty());
    EXPECT_TRUE(e->EditABI->text().isEmpty());

    e->EditNContoCorrente->setText("123456");
    script.expectModal("TIbanForm", [&](QDialog *d) {
        EXPECT_TRUE(campo(d, "EditCodiceBancaABI")->text().isEmpty());
        campo(d, "EditCodIBAN")->setText("IT60 X054 2811 1010 0000 0123 456");
        d->findChild<QPushButton *>("ButtonOk")->click();
        return d->result();
    });
    e->ButtonIBAN->click();
    EXPECT_EQ(e->EditIBAN->text(), "IT60X0542811101000000123456");
    EXPECT_EQ(e->EditABI->text(), "05428");
    EXPECT_EQ(e->EditCAB->text(), "11101");
    EXPECT_EQ(e->EditCIN->text(), "X");

    // Open again on what the editor now holds, and kept by Ok as it is.
    script.expectModal("TIbanForm", [&](QDialog *d) {
        EXPECT_EQ(campo(d, "EditCodIBAN")->text(), "IT60X0542811101000000123456");
        EXPECT_EQ(campo(d, "EditCodiceBancaABI")->text(), "05428");
        EXPECT_EQ(campo(d, "EditCodiceSportelloCAB")->text(), "11101");
        EXPECT_EQ(campo(d, "EditCIN")->text(), "X");
        d->findChild<QPushButton *>("ButtonOk")->click();
        return d->result();
    });
    e->ButtonIBAN->click();
    ASSERT_TRUE(w.EditaScad_Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT CODICEIBAN FROM EDITASCA WHERE CODICEINTERNO=6").toString(),
              "IT60X0542811101000000123456");
    EXPECT_EQ(scalar("SELECT CODICEBANCAABI FROM EDITASCA WHERE CODICEINTERNO=6").toString(), "05428");
    EXPECT_EQ(scalar("SELECT CODICESPORTELLOCAB FROM EDITASCA WHERE CODICEINTERNO=6").toString(), "11101");
    EXPECT_EQ(scalar("SELECT CIN FROM EDITASCA WHERE CODICEINTERNO=6").toString(), "X");
    w.ChiudiSessione();
    EXPECT_UI_CLEAN(script);
}

// Leaving a field of the instalment editor checks it at once: payment terms
// changed are decoded (their payment type chosen when none is) or told
// missing, our bank likewise, an IBAN that fails its check is told and keeps
// the focus; the captions beside the fields move the focus to their field.
TEST_F(IntScadFormTest, SessionInstalmentEditorChecksAFieldOnLeavingIt)
{
    sql("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, TIPOPAGAMENTO) VALUES (93, 'Ri.Ba. 30 gg', 3)");
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6));
    w.EditScadenza();
    ASSERT_EQ(w.StatoSessione(), schedule::Modifica);
    auto *e = w.FrameEditaScadEdit2_1;

    e->ComboTipoPagamento->setCurrentIndex(-1);
    e->EditCodicePagamento->setText("999");
    script.expectMessage("Attenzione: il pagamento impostato non esiste");
    emit e->EditCodicePagamento->editingFinished();
    EXPECT_EQ(e->EditCodicePagamento->text(), "999");
    e->EditCodicePagamento->setText("93");
    emit e->EditCodicePagamento->editingFinished();
    EXPECT_EQ(e->EditDescrizionePagamento->text(), "Ri.Ba. 30 gg");
    EXPECT_EQ(e->ComboTipoPagamento->currentText(), "Ricevuta bancaria");
    // A payment type already chosen stays.
    e->ComboTipoPagamento->setCurrentIndex(e->ComboTipoPagamento->findText("Bonifico bancario"));
    e->EditCodicePagamento->setText("2");
    emit e->EditCodicePagamento->editingFinished();
    EXPECT_EQ(e->ComboTipoPagamento->currentText(), "Bonifico bancario");
    emit e->EditCodicePagamento->editingFinished(); // unchanged: nothing again

    e->EditCodiceNsBanca->setText("999");
    script.expectMessage("Attenzione: la ns. banca impostata non esiste");
    emit e->EditCodiceNsBanca->editingFinished();
    e->EditCodiceNsBanca->setText("2");
    emit e->EditCodiceNsBanca->editingFinished();
    EXPECT_FALSE(e->EditDescrizioneNsBanca->text().isEmpty());

    e->EditIBAN->setText("60IT0542811101000000123456");
    script.expectMessage("Codice IBAN errato: i primi 2 caratteri devono essere lettere");
    emit e->EditIBAN->editingFinished();
    e->EditIBAN->setText("IT60X0542811101000000123456");
    emit e->EditIBAN->editingFinished();
    EXPECT_UI_CLEAN(script);

    const std::pair<const char *, QWidget *> didascalie[] = {
        {"ButtonDataScadenza", e->EditDataScadenza}, {"ButtonTotaleRate", e->EditTotaleRate},
        {"ButtonImportoRata", e->EditImportoRata},   {"ButtonImportoDocumento", e->EditImportoDocumento},
        {"ButtonABI", e->EditABI},                   {"ButtonCAB", e->EditCAB},
        {"ButtonCIN", e->EditCIN},                   {"ButtonNContoCorrente", e->EditNContoCorrente},
        {"ButtonTipoPagamento", e->ComboTipoPagamento}, {"ButtonNote", e->MemoNote}};
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    for (const auto &[nome, campo] : didascalie) {
        auto *b = e->findChild<QPushButton *>(nome);
        ASSERT_NE(b, nullptr) << nome;
        b->click();
        EXPECT_EQ(QApplication::focusWidget(), campo) << nome;
    }
    // Going to Annulla does not stop on a wrong IBAN, and the store tells it
    // once, by its own check.
    e->EditIBAN->setFocus();
    e->EditIBAN->setText("60IT0542811101000000123456");
    e->ButtonAnnulla->setFocus();
    EXPECT_UI_CLEAN(script);
    // Nor on the way to the IBAN dialog, which puts it right, nor to
    // Memorizza; a wrong payment or bank neither, on the way to a button.
    e->EditIBAN->setFocus();
    e->ButtonIBAN->setFocus();
    e->EditIBAN->setFocus();
    e->ButtonMemorizza->setFocus();
    e->EditCodicePagamento->setFocus();
    e->EditCodicePagamento->setText("998");
    e->ButtonAnnulla->setFocus();
    e->EditCodiceNsBanca->setFocus();
    e->EditCodiceNsBanca->setText("998");
    e->ButtonMemorizza->setFocus();
    e->EditCodiceBanca->setFocus();
    e->EditCodiceBanca->setText("998");
    e->ButtonAnnulla->setFocus();
    e->EditCodiceBanca->setFocus();
    e->EditCodiceBanca->setText("997");
    e->ButtonMemorizza->setFocus();
    EXPECT_UI_CLEAN(script);
    // A wrong bank stored from its own field (Alt+M leaves the focus there)
    // is told once, by the store's check.
    e->EditCodiceBanca->setFocus();
    e->EditCodiceBanca->setText("996");
    script.expectMessage("Attenzione: la banca impostata non esiste");
    EXPECT_FALSE(w.EditaScad_Memorizzazione());
    EXPECT_UI_CLEAN(script);
    e->EditCodiceBanca->setText("2");
    e->EditCodicePagamento->setText("2");
    e->EditCodiceNsBanca->setText("2");
    e->EditIBAN->setFocus();
    script.expectMessage("Codice IBAN errato: i primi 2 caratteri devono essere lettere");
    EXPECT_FALSE(w.EditaScad_Memorizzazione());
    EXPECT_UI_CLEAN(script);
    w.hide();
    w.ChiudiSessione();
    EXPECT_UI_CLEAN(script);
}

// The instalment editor, at the window's own size, shows an IBAN whole: the
// captions beside the fields take the room of their text, not the IBAN's.
TEST_F(IntScadFormTest, InstalmentEditorShowsTheIbanWhole)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    w.show();
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    sql("UPDATE EDITASCA SET CODICEIBAN='IT60X0542811101000000123456' WHERE CODICEINTERNO=6");
    w.RiapriSessione(6);
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6));
    w.EditScadenza();
    ASSERT_EQ(w.StatoSessione(), schedule::Modifica);
    QApplication::processEvents();
    ASSERT_LE(w.width(), 1366);
    QLineEdit *iban = w.FrameEditaScadEdit2_1->EditIBAN;
    ASSERT_EQ(iban->text(), "IT60X0542811101000000123456");
    EXPECT_GT(iban->contentsRect().width() - 8, iban->fontMetrics().horizontalAdvance(iban->text()));
    w.AnnullaScadenza();
    w.hide();
    w.ChiudiSessione();
    EXPECT_UI_CLEAN(script);
}

// Tab walks the instalment editor's fields in the order they are shown, the
// payment type after the payment terms, and leaves the notes rather than
// putting a tab character in them.
TEST_F(IntScadFormTest, TabInTheInstalmentEditorWalksItsFieldsAndLeavesTheNotes)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    w.show();
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6));
    w.EditScadenza();
    ASSERT_EQ(w.StatoSessione(), schedule::Modifica);
    auto *e = w.FrameEditaScadEdit2_1;
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    e->EditCodicePagamento->setFocus();
    const QString note = e->MemoNote->toPlainText();
    QStringList visti;
    for (int i = 0; i < 5; ++i) {
        QWidget *f = QApplication::focusWidget();
        ASSERT_TRUE(f) << visti.join(' ').toStdString();
        visti << f->objectName();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QApplication::sendEvent(f, &tab);
    }
    const QStringList attesi{"EditCodicePagamento", "ComboTipoPagamento", "EditCodiceNsBanca", "MemoNote"};
    EXPECT_EQ(visti.mid(0, attesi.size()), attesi);
    EXPECT_NE(QApplication::focusWidget(), e->MemoNote);
    EXPECT_EQ(e->MemoNote->toPlainText(), note);
    w.AnnullaScadenza();
    w.hide();
    w.ChiudiSessione();
    EXPECT_UI_CLEAN(script);
}

// The session browser shows the whole row it stands on: the document's key,
// the party's address, the party's bank, the journal entries' keys and, for
// customers, the transfer's key; its party caption names the kind, and a
// supplier session has no transfer field.
TEST_F(IntScadFormTest, SessionBrowserShowsTheWholeInstalment)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    sql("UPDATE EDITASCA SET IDDOCUMENTO=4711, CODICEBANCAAPPOGGIO=2, CODICEBANCAABI='05428', "
        "CODICESPORTELLOCAB='11101', CIN='X', NCONTOCORRENTE='123456', CODICEIBAN='IT60X0542811101000000123456', "
        "ID_CONTABILIZZATO=71, ID_CONTABILIZZATO_INS=72, ID_CONTABILIZZATO_PAGINS=73, ID_GIRO_EFFETTO_A_BANCA=74 "
        "WHERE CODICEINTERNO=6");
    w.RiapriSessione(6);
    auto *b = w.FrameEditaScadEdit1_1;
    EXPECT_EQ(b->LabelCodiceCliFor->text(), "Cod. Cliente");
    EXPECT_FALSE(b->EditIDGiro->isHidden());
    const std::pair<QLineEdit *, const char *> attesi[] = {
        {b->EditIDDocumento, "4711"}, {b->EditCodiceBanca, "2"},          {b->EditABI, "05428"},
        {b->EditCAB, "11101"},        {b->EditCIN, "X"},                  {b->EditNContoCorrente, "123456"},
        {b->EditIBAN, "IT60X0542811101000000123456"}, {b->EditIDContabilizzato, "71"},
        {b->EditIDContabIns, "72"},   {b->EditIDContabPagIns, "73"},      {b->EditIDGiro, "74"}};
    for (const auto &[campo, valore] : attesi)
        EXPECT_EQ(campo->text(), valore) << campo->objectName().toStdString();
    const QString persona = scalar("SELECT CODICEPERSONA FROM EDITASCA WHERE CODICEINTERNO=6").toString();
    EXPECT_EQ(b->EditIndirizzo->text(),
              scalar("SELECT INDIRIZZO FROM CLIENTI WHERE CODICE='" + persona + "'").toString());
    EXPECT_EQ(b->EditCitta->text(), scalar("SELECT CITTA FROM CLIENTI WHERE CODICE='" + persona + "'").toString());
    EXPECT_FALSE(b->EditCitta->text().isEmpty());
    w.ChiudiSessione();

    schedule::TIntScadForm f(nullptr, sessione.get(), 1, false);
    EXPECT_EQ(f.FrameEditaScadEdit1_1->LabelCodiceCliFor->text(), "Cod. Fornitore");
    EXPECT_TRUE(f.FrameEditaScadEdit1_1->EditIDGiro->isHidden());
    EXPECT_TRUE(f.FrameEditaScadEdit1_1->LabelGiro->isHidden());
    EXPECT_EQ(f.FrameEditaScadEdit2_1->LabelCodiceCliFor->text(), "Cod. Fornitore");
    EXPECT_EQ(w.FrameEditaScadEdit2_1->LabelCodiceCliFor->text(), "Cod. Cliente");
    EXPECT_UI_CLEAN(script);
}

// The browser's frame, at the window's own size, shows the party's bank
// description whole beside its code, as it shows our bank's: the bank's
// coordinates beside it left it a few characters wide.
TEST_F(IntScadFormTest, SessionBrowserShowsThePartysBankWhole)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    sql("UPDATE EDITASCA SET CODICEBANCAAPPOGGIO=2, DESCRIZIONEBANCA='Banca Lombarda - Ag. 3 Milano', "
        "CODICEBANCAABI='03069', CODICESPORTELLOCAB='01603', CIN='X', NCONTOCORRENTE='000012345678', "
        "CODICEIBAN='IT60X0542811101000000123456' WHERE CODICEINTERNO=6");
    w.RiapriSessione(6);
    w.show();
    QApplication::processEvents();
    ASSERT_LE(w.width(), 1366);
    auto *b = w.FrameEditaScadEdit1_1;
    ASSERT_EQ(b->EditBanca->text(), "Banca Lombarda - Ag. 3 Milano");
    for (QLineEdit *campo : {b->EditBanca, b->EditIBAN, b->EditNContoCorrente})
        EXPECT_GT(campo->contentsRect().width() - 8, campo->fontMetrics().horizontalAdvance(campo->text()))
            << campo->objectName().toStdString();
    w.hide();
    w.ChiudiSessione();
    EXPECT_UI_CLEAN(script);
}

// Moving along the views or along a session's instalments shows the row with
// its customer and banks read from the archive: a read that fails is told,
// not thrown out of the grid's event, and the window goes on.
TEST_F(IntScadFormTest, ARowWhoseCodesCannotBeReadIsShownWithTheFailureTold)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_EQ(w.Pagina(), 1);
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 5));
    struct Caso {
        const char *nome;
        grid::TQXVGrid *griglia;
        const char *campo;
        int chiave;
        const char *tabella; // read whole for the row: a column that cannot be read breaks it
    };
    const Caso casi[] = {
        {"vista con la nostra banca", w.IntScad_Grid, "ID", 12, "BANCHE"},
        {"scadenza del cliente", w.EditaScad_Grid, "CODICEINTERNO", 6, "CLIENTI"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        sql(QStringLiteral("ALTER TABLE %1 ADD GUASTO COMPUTED BY (CAST('x' AS INTEGER))").arg(c.tabella));
        script.expectMessage(ui::Kind::Error, "conversion");
        EXPECT_NO_THROW(EXPECT_TRUE(w.Posiziona(c.griglia, c.campo, c.chiave)));
        sql(QStringLiteral("ALTER TABLE %1 DROP GUASTO").arg(c.tabella));
        EXPECT_UI_CLEAN(script);
    }
    w.ChiudiSessione();
    EXPECT_EQ(w.Pagina(), 0);
}

// Reading the views again (the refresh button) moves the grid and reopens
// its dataset, each of which asks for the row to be shown: a row that
// cannot be read is told once, not once for each of them.
TEST_F(IntScadFormTest, RefreshingTheViewsTellsARowThatCannotBeReadOnce)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 12)); // the view with our bank
    sql("ALTER TABLE BANCHE ADD GUASTO COMPUTED BY (CAST('x' AS INTEGER))");
    script.expectMessage(ui::Kind::Error, "conversion");
    w.FrameIntScadEdit1_1->ButtonAggiorna->click();
    EXPECT_UI_CLEAN(script);
    sql("ALTER TABLE BANCHE DROP GUASTO");
    // Readable again, the refresh shows the row and tells nothing.
    w.FrameIntScadEdit1_1->ButtonAggiorna->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(w.RigaCorrente(w.IntScad_Grid)(QStringLiteral("ID")).toLongLong(), 12);
}

// So does reading a session's instalments again (after an instalment is
// stored) on an instalment whose customer cannot be read.
TEST_F(IntScadFormTest, ReadingASessionAgainTellsAnInstalmentThatCannotBeReadOnce)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_EQ(w.Pagina(), 1);
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 6)); // a customer's instalment
    sql("ALTER TABLE CLIENTI ADD GUASTO COMPUTED BY (CAST('x' AS INTEGER))");
    script.expectMessage(ui::Kind::Error, "conversion");
    w.RiapriSessione(6);
    EXPECT_UI_CLEAN(script);
    sql("ALTER TABLE CLIENTI DROP GUASTO");
    w.RiapriSessione(6);
    EXPECT_UI_CLEAN(script);
    w.ChiudiSessione();
}

TEST_F(IntScadFormTest, GroupingFromTheSessionPage)
{
    // Instalments 7 (C003, 31/12) and a second one like it.
    sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
        "TOTALERATE, CODICEPERSONA, DATASCADENZA, IMPORTORATA, PAGATO, TIPODOC) VALUES (GEN_ID(CODICEINTERNOSCADCLICOUNTER, "
        "1), '2026-11-20', '9', 'NO LINEA', 1, 1, 'C003', '2026-12-31', 100, 0, 0)");
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 5 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 7));
    script.expectModal("TRaggruppForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TRaggruppForm *>(d);
        EXPECT_EQ(qt::testiInglesi(d), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList());
        EXPECT_EQ(f->GridAnteprima->rowCount(), 2);
        script.expectMessage("Nessuna scadenza selezionata");
        f->OkClick();
        f->Alterna(0);
        script.expectMessage("più di una scadenza");
        f->OkClick();
        f->Alterna(1);
        f->OkClick();
        return f->result();
    });
    w.Raggruppa();
    EXPECT_TRUE(w.SessioneModificata());
    EXPECT_EQ(righe(w.EditaScad_Query), 6);
    const auto r = w.RigaCorrente(w.EditaScad_Grid);
    EXPECT_EQ(r("CODICEINTRAGGRUPP").toInt(), -7);
    EXPECT_DOUBLE_EQ(r("IMPORTORATA").toDouble(), 591.29);
    // The head cannot start another group.
    script.expectMessage("La scadenza corrente è già un raggruppamento");
    w.Raggruppa();
    script.expectMessage("procedere con l'aggiornamento?", ui::No);
    w.ChiudiSessione();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTRAGGRUPP<0").toInt(), 0);
}

TEST_F(IntScadFormTest, AGroupWhoseSelectedRowsDoNotAddUpAboveZeroIsRefusedWithTheirSum)
{
    // Instalment 7 (C003, 31/12, 491.29) and a credit note like it of
    // 500.00: the sum counts the selected rows only.
    sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
        "TOTALERATE, CODICEPERSONA, DATASCADENZA, IMPORTORATA, PAGATO, TIPODOC) VALUES (GEN_ID(CODICEINTERNOSCADCLICOUNTER, "
        "1), '2026-11-20', 'NC9', 'NO LINEA', 1, 1, 'C003', '2026-12-31', 500, 0, 1)");
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11));
    script.expectMessage("Trovate 5 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 7));
    script.expectModal("TRaggruppForm", [&](QDialog *d) {
        auto *f = static_cast<schedule::TRaggruppForm *>(d);
        EXPECT_EQ(f->GridAnteprima->rowCount(), 2);
        f->Alterna(0);
        f->Alterna(1);
        script.expectMessage(QString::fromUtf8("Il raggruppamento deve produrre un importo maggiore di 0.\rL'importo "
                                               "attualmente risultante è -8,71"));
        f->OkClick();
        return f->result();
    });
    w.Raggruppa();
    EXPECT_FALSE(w.SessioneModificata());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND COALESCE(CODICEINTRAGGRUPP,0)<>0",
                     {w.CodiceSessione()})
                  .toInt(),
              0);
    w.ChiudiSessione();
}

TEST_F(IntScadFormTest, GroupingNeverStartsFromAnInstalmentAlreadyCollected)
{
    // Instalment 4 (C003, due 31/12, collected by entry 15) and the open 7
    // (C003, due 31/12): a head of both would ask for 778.06 again.
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 13));
    script.expectMessage("Trovate 8 scadenze", ui::Yes);
    w.EditaScadenze();
    ASSERT_TRUE(w.Posiziona(w.EditaScad_Grid, "CODICEINTERNO", 4));
    script.expectMessage("a partire da una scadenza emessa, pagata o contabilizzata");
    w.Raggruppa();
    // "Ragruppa tutto" proposes no group from it either.
    script.expectMessage(QString::fromUtf8("Non è stata individuata nessuna scadenza raggruppabile"));
    w.RaggruppaTutto();
    EXPECT_FALSE(w.SessioneModificata());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND COALESCE(CODICEINTRAGGRUPP,0)<>0",
                     {w.CodiceSessione()})
                  .toInt(),
              0);
    w.ChiudiSessione();
}

} // namespace

namespace {

TEST_F(IntScadFormTest, BankAssignmentCancelUndoesOnlyItsOwnWork)
{
    schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
    ASSERT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 11)); // 5, 6, 7, 8
    script.expectMessage("Trovate 4 scadenze", ui::Yes);
    w.EditaScadenze();
    const qint64 s = w.CodiceSessione();
    {
        schedule::TEdBancForm f(&w, w.DataModule(), s, 0);
        EXPECT_EQ(qt::testiInglesi(&f), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(&f), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(&f), QStringList());
        EXPECT_EQ(f.BancaTasto(Qt::Key_F1), 1);
        EXPECT_EQ(f.BancaTasto(Qt::Key_F2), 2);
        EXPECT_EQ(f.BancaTasto(Qt::Key_F3), 0); // only two issuing banks
        EXPECT_FALSE(f.LabelTasti[2]->isVisibleTo(&f));
        script.expectMessage("Nessuna modifica da salvare");
        f.OkClick();
        // Work another window left pending in the session's main transaction.
        sessione->IBTransaction1.start();
        sessione->IBDatabase1.execute("UPDATE CLIENTI SET CITTA='in sospeso' WHERE CODICE='C001'",
                                      &sessione->IBTransaction1);
        ASSERT_TRUE(f.AssegnaBanca(6, 2));
        ASSERT_TRUE(f.AssegnaBanca(5, QVariant()));
        EXPECT_EQ(f.GridTotali->rowCount(), 1); // bank 2 only (6 and 7, 8 have none)
        f.CancelClick();
    }
    sessione->IBTransaction1.commit();
    EXPECT_EQ(scalar("SELECT CITTA FROM CLIENTI WHERE CODICE='C001'").toString(), "in sospeso");
    EXPECT_EQ(scalar("SELECT CODICENSBANCA FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=5", {s}).toInt(), 1);
    EXPECT_TRUE(scalar("SELECT CODICENSBANCA FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=6", {s}).isNull());
    {
        schedule::TEdBancForm f(&w, w.DataModule(), s, 0);
        ASSERT_TRUE(f.AssegnaBanca(6, 2));
        f.OkClick();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(scalar("SELECT CODICENSBANCA FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=6", {s}).toInt(), 2);

    // The proposal: C003's bank for its instalment without one (7); 8 keeps
    // the bank it was given.
    sql("UPDATE CLIENTI SET NSBANCA=NULL");
    sql("UPDATE CLIENTI SET NSBANCA=3 WHERE CODICE='C003'");
    sql("UPDATE EDITASCA SET CODICENSBANCA=1 WHERE CODICESESSIONE=? AND CODICEINTERNO=8", {s});
    {
        schedule::TProponiNsBancForm p(&w, w.DataModule(), s, 0);
        EXPECT_EQ(qt::testiInglesi(&p), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(&p), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(&p), QStringList());
        ASSERT_TRUE(p.Proposta());
        EXPECT_TRUE(p.Memo->toPlainText().contains("Clienti con Codice Ns. Banca: 1"));
        p.OkClick();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEPERSONA='C003' AND "
                     "CODICENSBANCA=3", {s}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT CODICENSBANCA FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=8", {s}).toInt(), 1);
    w.ChiudiSessione();
}

} // namespace
