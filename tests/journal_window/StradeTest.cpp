// The roads of the journal-entry window into the windows of later areas,
// with the hooks filled as the library fills them: the customer and supplier
// windows as viewer and picker, the instalments editor from "&Scadenze" and
// after a store, and the instalments mark of the view page.

#include "framework/grid/QXVDataset.h"
#include "framework/forms/TTabellaForm.h"
#include "framework/grid/TQXVGrid.h"
#include "journal/FinestreEsterne.h"
#include "journal/LettureReverseCharge.h"
#include "journal/windows/PartitaEdit1Frame.h"
#include "journal/windows/PartitaEdit2Frame.h"
#include "journal/windows/PartitaForm.h"
#include "module/JournalHooks.h"
#include "parties/windows/TCliForForm.h"
#include "parties/windows/TFrameCliForEdit1.h"
#include "platform/core/Formats.h"
#include "schedule/windows/ScadPagForm.h"
#include "tests/journal_window/Fixture.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Registrazioni.h"

#include "platform/core/Library.h"

#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <tuple>
#include <utility>

namespace {

parties::TCliForForm *finestraAperta()
{
    for (ModuleWindow *w : ModuleWindow::openWindows())
        if (auto *c = qobject_cast<parties::TCliForForm *>(w))
            return c;
    return nullptr;
}

// Runs `f` on the customer or supplier window once it runs modally.
void quandoAperta(std::function<void(parties::TCliForForm *)> f)
{
    QTimer::singleShot(0, [f] {
        parties::TCliForForm *c = finestraAperta();
        EXPECT_NE(c, nullptr);
        if (c)
            f(c);
    });
}

class StradeTest : public journaltest::StradeFinestraTest {
protected:
    void SetUp() override
    {
        journaltest::StradeFinestraTest::SetUp();
        // No VAT code of these purchases is reverse charge.
        impostazione("CodIVAAcqReverse", "");
    }
    // A purchase invoice of F001 on payment terms 2 (two instalments),
    // 1000 + 22% VAT, with no instalments stored; its protocol of register
    // A 1 is its code; in the currency and on the payment terms given.
    void acquisto(int chiave, const QString &numero, int divisa = 0, int pagamento = 2)
    {
        qt::Registrazione r(QDate(2026, 12, 1));
        r.chiave(chiave)
            .numero(1)
            .esercizio("C")
            .causale("2")
            .documento(numero, QDate(2026, 11, 28))
            .registroIva("A", 1, chiave)
            .fornitore("F001")
            .importo(1220, 1000);
        r.divisa(divisa, 0).pagamento(pagamento);
        r.avere("12001000001", 1220).dare("20001000002", 1000).iva("05002000001", "D", "22", 1000, 220);
        r.scrivi(dm->Archivio());
    }
    int scadenze(const QString &numero)
    {
        return scalar("SELECT COUNT(*) FROM SCADFOR WHERE NUMERODOCUMENTO=? AND CODICEPERSONA='F001'", {numero})
            .toInt();
    }
    // Entry 7 (Studio Bianchi's invoice 18/2026) with its purchase invoice
    // and no withholding record yet; the records the archive window is
    // asked to show are collected in `mostrati`.
    std::unique_ptr<journal::TPartitaForm> fatturaSenzaRitenuta(QStringList &mostrati)
    {
        journal::archivioRitenute().Mostra = [&mostrati](QWidget *, ledger::TDataModuleQuadrel *, const QString &id) {
            mostrati << id;
            return true;
        };
        sql("DELETE FROM FATTRA");
        sql("DELETE FROM FATTURECAR");
        // The demo's supplier instalments keep pointing at the purchase
        // invoices removed here.
        controllaInvarianti = false;
        sql("INSERT INTO FATTURECAR (ID, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE, IMPORTOCONTRIBUTOCASSAPREV, "
            "IMPONIBILECASSAPREV) VALUES (1, '2026-10-01', '18/2026', 'F002', 0, 1005.05)");
        auto w = apri();
        posiziona(*w, 7);
        return w;
    }
};

TEST_F(StradeTest, TheViewerShowsTheEntrysSubjectReadOnlyOrSaysItIsUnknown)
{
    auto w = apri();
    posiziona(*w, 2); // purchase from F001
    auto *f = w->FramePartitaEdit1_1;
    ASSERT_EQ(f->EditPersona->text(), "F001");
    QString mostrato;
    bool nuovoAbilitato = true;
    quandoAperta([&](parties::TCliForForm *c) {
        mostrato = (c->clienti() ? "C:" : "F:") + c->RigaCorrente().testo("CODICE");
        nuovoAbilitato = c->Frame1()->ButtonNuovo->isEnabled();
        c->close();
    });
    f->ButtonConsulta->click();
    EXPECT_EQ(mostrato, "F:F001");
    EXPECT_FALSE(nuovoAbilitato);
    EXPECT_EQ(finestraAperta(), nullptr);

    // A code that is not in the archive: the window does not show.
    // By hand: a demo entry's customer another program left unknown (no builder record of it to rewrite).
    sql("UPDATE PNOTA SET CODICECLIENTE='C999' WHERE CODICEINTERNO=1");
    w->AggiornaVisualizzazione();
    posiziona(*w, 1);
    script.expectMessage(ui::Kind::Warning, "Attenzione: codice cliente inesistente");
    f->ButtonConsulta->click();
    EXPECT_EQ(finestraAperta(), nullptr);
    EXPECT_UI_CLEAN(script);
    // By hand, as set above: the demo's own customer back, for the books' checks after the test.
    sql("UPDATE PNOTA SET CODICECLIENTE='C001' WHERE CODICEINTERNO=1");
}

TEST_F(StradeTest, ThePickerReturnsTheChosenSubjectAndOpensAlsoOnAnUnknownCode)
{
    auto w = apri();
    w->Nuovo();
    auto *f = w->FramePartitaEdit2_1;
    f->EditCausale->setText("1");
    ASSERT_TRUE(f->AgganciaCausale("1"));
    // Empty code: the customers' list; "Ritorna" on C003.
    bool clienti = false;
    quandoAperta([&](parties::TCliForForm *c) {
        clienti = c->clienti();
        ASSERT_TRUE(c->Posiziona("C003"));
        c->RitornaZ();
    });
    f->ButtonEdita->click();
    EXPECT_TRUE(clienti);
    EXPECT_EQ(f->EditPersona->text(), "C003");
    EXPECT_EQ(f->EditPagamento->text(), "2"); // C003's payment terms

    // An unknown code: warned, the window opens all the same; closing it
    // chooses nothing.
    f->EditPersona->setText("C999");
    script.expectMessage(ui::Kind::Warning, "Attenzione: codice cliente inesistente");
    quandoAperta([](parties::TCliForForm *c) { c->close(); });
    f->ButtonEdita->click();
    EXPECT_EQ(f->EditPersona->text(), "C999");
    EXPECT_EQ(finestraAperta(), nullptr);
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

// The payment terms and the currency of an entry show their descriptions;
// a code the archive does not hold shows nothing.
TEST_F(StradeTest, PaymentAndCurrencyShowTheirDescriptions)
{
    acquisto(100, "T-100", 2);
    acquisto(101, "T-101", 9, 99); // codes the archive does not hold
    sql("UPDATE DIVISE SET CAMBIO=1.0834 WHERE CODICE=2");
    auto w = apri();
    auto *f1 = w->FramePartitaEdit1_1;
    const auto decodifica = [&] {
        for (TDecodificatore *d : f1->findChildren<TDecodificatore *>())
            d->decodificaOra();
    };
    posiziona(*w, 100);
    decodifica();
    EXPECT_EQ(f1->EditDescrizionePagamento->text(), "Bonifico 30/60 gg d.f.f.m.");
    EXPECT_EQ(f1->EditDivisa->text(), "Dollaro USA");
    posiziona(*w, 101);
    decodifica();
    EXPECT_EQ(f1->EditDescrizionePagamento->text(), "");
    EXPECT_EQ(f1->EditDivisa->text(), "");

    // Editing: the supplier's payment terms proposed and decoded at once.
    posiziona(*w, 100);
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    auto *f2 = w->FramePartitaEdit2_1;
    f2->EditPagamento->clear();
    EXPECT_EQ(f2->EditDescrizionePagamento->text(), "");
    f2->AgganciaPagamento();
    EXPECT_EQ(f2->EditPagamento->text(), "2");
    EXPECT_EQ(f2->EditDescrizionePagamento->text(), "Bonifico 30/60 gg d.f.f.m.");
    // The currencies' rates are proposed with their own decimals.
    const int dollaro = f2->ComboDivisa->findText("Dollaro USA");
    ASSERT_GT(dollaro, 0);
    EXPECT_EQ(f2->ComboCambioDivisa.value(dollaro), "1,0834");
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

// The supplier's credit note with the invoice's number and date has
// instalments of its own: the invoice's entry has none yet.
TEST_F(StradeTest, TheInstalmentsOfACreditNoteOfTheSameNumberAreNotTheInvoices)
{
    acquisto(100, "T-100");
    acquisto(101, "T-101");
    // Instalments stored without a kind are an invoice's.
    for (const auto &[chiave, numero, tipo] :
         {std::tuple{900, "T-100", QVariant(1)}, std::tuple{901, "T-101", QVariant()}})
        sql("INSERT INTO SCADFOR (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
            "TOTALERATE, CODICEPERSONA, DATASCADENZA, IMPORTORATA, TIPODOC) VALUES (?, '2026-11-28', ?, 'NO LINEA', "
            "1, 1, 'F001', '2026-12-31', 122, ?)",
            {chiave, numero, tipo});
    auto w = apri();
    posiziona(*w, 100);
    EXPECT_FALSE(w->FramePartitaEdit1_1->ScadenzePresenti());
    EXPECT_TRUE(w->FramePartitaEdit1_1->PanelScadenze->isHidden());
    posiziona(*w, 101);
    EXPECT_TRUE(w->FramePartitaEdit1_1->ScadenzePresenti());
    EXPECT_UI_CLEAN(script);
}

TEST_F(StradeTest, InstalmentsButtonOpensTheEditorOnTheDocumentHoldingTheEntry)
{
    acquisto(100, "T-100");
    sql("INSERT INTO SCADFOR (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, TOTALERATE, "
        "CODICEPERSONA, DATASCADENZA, CODICEPAGAMENTO, TIPOPAGAMENTO, IMPORTORATA, IMPORTODOCUMENTO, PAGATO, "
        "CONTABILIZZATO, TIPODOC) VALUES (900, '2026-11-28', 'T-100', 'NO LINEA', 1, 1, 'F001', '2026-12-31', 2, 2, "
        "1220, 1220, 0, 0, 0)");
    auto w = apri();
    posiziona(*w, 100);
    auto *f = w->FramePartitaEdit1_1;
    EXPECT_FALSE(f->ButtonScadenze->isHidden());
    EXPECT_TRUE(f->ScadenzePresenti());
    EXPECT_FALSE(f->PanelScadenze->isHidden());

    bool bloccata = false;
    script.expectModal("TScadPagForm", [&](QDialog *d) {
        auto *s = qobject_cast<schedule::TScadPagForm *>(d);
        EXPECT_NE(s, nullptr);
        if (!s)
            return int(QDialog::Rejected);
        EXPECT_EQ(s->EditNumeroDocumento->text(), "T-100");
        EXPECT_EQ(s->EditCodicePersona->text(), "F001");
        EXPECT_EQ(s->Info().TotaleDocumento, platform::Importo::fromInt(1220));
        EXPECT_EQ(s->Info().TotaleImposta, platform::Importo::fromInt(220));
        EXPECT_EQ(s->Info().TipoDoc, 0); // an invoice, the user may choose
        EXPECT_TRUE(s->Info().SceltaTipoDoc);
        EXPECT_EQ(s->Info().ABI, "08904"); // F001's bank
        EXPECT_EQ(s->Righe().size(), 1u);    // the stored one, nothing generated
        // Nobody else can edit the entry meanwhile.
        bloccata = !altro().CheckLockPNota("100", true);
        // The user removes the instalment and stores.
        s->SelezionaRiga(0);
        script.expectMessage("Eliminare la scadenza selezionata?", ui::Yes);
        s->EliminaClick();
        script.expectMessage("Confermi di voler aggiornare lo scadenzario?", ui::Yes);
        s->OkClick();
        return s->result();
    });
    f->ButtonScadenze->click();
    EXPECT_TRUE(bloccata);
    EXPECT_EQ(scadenze("T-100"), 0);
    EXPECT_FALSE(f->ScadenzePresenti()); // the mark follows
    EXPECT_TRUE(altro().CheckLockPNota("100", true)); // released afterwards
    altro().CheckLockPNota(QString(), false);
    EXPECT_UI_CLEAN(script);
}

TEST_F(StradeTest, InstalmentsButtonRefusals)
{
    acquisto(100, "T-100");
    // A purchase without its document, another without its supplier.
    qt::Registrazione(QDate(2026, 12, 2)).chiave(101).numero(2).esercizio("C").causale("2").fornitore("F001").scrivi(
        dm->Archivio());
    qt::Registrazione(QDate(2026, 12, 2))
        .chiave(102)
        .numero(3)
        .esercizio("C")
        .causale("2")
        .documento("X", QDate(2026, 12, 2))
        .scrivi(dm->Archivio());
    auto w = apri();
    struct Caso {
        int chiave;
        const char *messaggio;
    };
    const Caso casi[] = {
        {101, "I riferimenti documento sono mancanti o incompleti"},
        {102, "Attenzione: il codice fornitore è obbligatorio"},
    };
    for (const Caso &c : casi) {
        posiziona(*w, c.chiave);
        script.expectMessage(ui::Kind::Warning, c.messaggio);
        w->Scadenze();
    }
    // Another user editing the entry.
    ASSERT_TRUE(altro().CheckLockPNota("100", true));
    posiziona(*w, 100);
    script.expectMessage("Attenzione: la registrazione selezionata è in uso");
    w->Scadenze();
    altro().CheckLockPNota(QString(), false);
    // Without the schedule in the installation.
    journal::finestraScadenze() = {};
    script.expectMessage("Funzione non disponibile in questa installazione");
    w->Scadenze();
    EXPECT_UI_CLEAN(script);
}

// A sale stored without its customer: C002's invoice of the same number and
// date is not its document. The panel does not show C002's instalments and
// "&Scadenze" refuses, as for a purchase without its supplier.
TEST_F(StradeTest, ASaleWithoutItsCustomerTakesNoOnesInstalments)
{
    for (const auto &[chiave, cliente] : {std::pair{103, QString()}, std::pair{104, QStringLiteral("C002")}}) {
        qt::Registrazione r(QDate(2026, 12, 2));
        r.chiave(chiave).numero(chiave).esercizio("C").causale("1").documento("12", QDate(2026, 11, 20));
        r.registroIva("V", 1, chiave).importo(122, 100);
        if (!cliente.isEmpty())
            r.cliente(cliente);
        r.dare("05001000003", 122).avere("30001000001", 100).iva("12002000001", "A", "22", 100, 22);
        r.scrivi(dm->Archivio());
    }
    for (int n : {1, 2})
        sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
            "TOTALERATE, CODICEPERSONA, DATASCADENZA, IMPORTORATA, TIPODOC) VALUES (?, '2026-11-20', '12', "
            "'NO LINEA', ?, 2, 'C002', '2026-12-31', 61, 0)",
            {900 + n, n});
    auto w = apri();
    posiziona(*w, 104);
    EXPECT_TRUE(w->FramePartitaEdit1_1->ScadenzePresenti()); // C002's own entry
    posiziona(*w, 103);
    EXPECT_FALSE(w->FramePartitaEdit1_1->ScadenzePresenti());
    EXPECT_TRUE(w->FramePartitaEdit1_1->PanelScadenze->isHidden());
    script.expectMessage(ui::Kind::Warning, "Attenzione: il codice cliente è obbligatorio");
    w->Scadenze();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEPERSONA='C002' AND IMPORTORATA=61").toInt(), 2);
}

TEST_F(StradeTest, AfterAStoreAPurchaseWithoutInstalmentsGetsThemGenerated)
{
    acquisto(100, "T-100");
    auto w = apri();
    posiziona(*w, 100);
    ASSERT_FALSE(w->FramePartitaEdit1_1->ScadenzePresenti());
    int generate = 0;
    script.expectModal("TScadPagForm", [&](QDialog *d) {
        auto *s = qobject_cast<schedule::TScadPagForm *>(d);
        if (!s)
            return int(QDialog::Rejected);
        generate = int(s->Righe().size());
        script.expectMessage("Confermi di voler aggiornare lo scadenzario?", ui::Yes);
        s->OkClick();
        return s->result();
    });
    // The store of an edit, then the check.
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    w->MemorizzaClick();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Consultazione) << script.failures().join("\n").toStdString();
    EXPECT_EQ(generate, 2); // payment terms 2: two instalments
    EXPECT_EQ(scadenze("T-100"), 2);
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(IMPORTORATA) FROM SCADFOR WHERE NUMERODOCUMENTO='T-100'").toDouble(), 1220);
    EXPECT_TRUE(w->FramePartitaEdit1_1->ScadenzePresenti());

    // Now it has them: no editor again; a sales invoice never gets one.
    w->FramePartitaEdit1_1->CheckScadenze();
    posiziona(*w, 1);
    w->FramePartitaEdit1_1->CheckScadenze();
    EXPECT_UI_CLEAN(script);
}

// --- the popup roads ----------------------------------------------------------------

TEST_F(StradeTest, PopupMenuAndFunctionKeysReachCollectionsAndPaymentsOnlyInBrowse)
{
    auto w = apri();
    QStringList voci;
    for (QAction *a : w->PopupMenuPartita->actions())
        voci << a->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(voci, QStringList({"Registrazione insoluti", "Gestione acconti clienti", "Gestione acconti fornitori",
                                 "Partitario generico", "Ricerche", "Ripartizione Pro Rata", "Pagamento fornitore",
                                 "Incasso cliente", "Reverse charge", "Info spesometro", "Fatture fornitore INTRA",
                                 "Giro bolla doganale"}));
    // The payment window opens over the entry's supplier; closed without posting.
    script.expectModal("TIncCliPagForForm", [](QDialog *) { return int(QDialog::Rejected); });
    w->PopupMenuPartita->actions()[6]->trigger();

    struct Chiamata {
        bool fornitori;
        QString soggetto;
    };
    std::vector<Chiamata> chiamate;
    journal::incassoPagamento().Esegui = [&](QWidget *, ledger::TDataModuleQuadrel *, bool fornitori, const QString &soggetto,
                                             QString &chiave) {
        chiamate.push_back({fornitori, soggetto});
        chiave = "5"; // the entry the window wrote
        return true;
    };
    posiziona(*w, 2); // purchase from F001
    QApplication::setActiveWindow(w.get());
    auto premi = [&](int tasto) {
        QKeyEvent e(QEvent::KeyRelease, tasto, Qt::NoModifier);
        QApplication::sendEvent(w->GridPNota, &e);
    };
    premi(Qt::Key_F11);
    ASSERT_EQ(chiamate.size(), 1u);
    EXPECT_TRUE(chiamate[0].fornitori);
    EXPECT_EQ(chiamate[0].soggetto, "F001");
    // The list shows only the entry written.
    EXPECT_TRUE(w->SelezioneAttiva());
    EXPECT_EQ(w->RigheLista(), 1);
    EXPECT_EQ(w->RigaCorrente().testo("CODICEINTERNO"), "5");
    premi(Qt::Key_F12);
    ASSERT_EQ(chiamate.size(), 2u);
    EXPECT_FALSE(chiamate[1].fornitori);
    EXPECT_EQ(chiamate[1].soggetto, "C002"); // entry 5 is C002's collection
    // Editing an entry: the keys do nothing.
    w->AnnullaSelezione();
    posiziona(*w, 2);
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    premi(Qt::Key_F11);
    EXPECT_EQ(chiamate.size(), 2u);
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

TEST_F(StradeTest, UnpaidBillsSetTheUsersOwnScheduleQueryAndShowIt)
{
    auto w = apri();
    posiziona(*w, 1); // C001's invoice
    QString proposto, interrogata;
    QDate data(2026, 10, 1);
    journal::registrazioneInsoluti().Chiedi = [&](QWidget *, ledger::TDataModuleQuadrel *, QString &cliente, QDate &inizio) {
        proposto = cliente;
        inizio = data;
        return true;
    };
    journal::registrazioneInsoluti().Interroga = [&](QWidget *, TTabXForm *, const QString &id) { interrogata = id; };
    w->PopupMenuPartita->actions()[0]->trigger();
    EXPECT_EQ(proposto, "C001");
    EXPECT_EQ(interrogata, "-1");
    EXPECT_EQ(scalar("SELECT TITOLO FROM INTSCAC WHERE ID=-1").toString(), "Insoluti (utente mario)");
    EXPECT_EQ(scalar("SELECT CODICETIPOPAGAMENTO FROM INTSCAC WHERE ID=-1").toInt(), 3); // the RiBa type
    EXPECT_EQ(scalar("SELECT DATASCADENZAINIZIALE FROM INTSCAC WHERE ID=-1").toDate(), data);
    // Again, without a date: the same row changes.
    sql("UPDATE INTSCAC SET DATASCADENZAFINALE='2026-12-31' WHERE ID=-1");
    data = QDate();
    w->RegistrazioneInsoluti();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INTSCAC WHERE ID=-1").toInt(), 1);
    EXPECT_TRUE(scalar("SELECT DATASCADENZAINIZIALE FROM INTSCAC WHERE ID=-1").isNull());
    EXPECT_TRUE(scalar("SELECT DATASCADENZAFINALE FROM INTSCAC WHERE ID=-1").isNull());
    // The prompt cancelled: nothing more.
    journal::registrazioneInsoluti().Chiedi = [](QWidget *, ledger::TDataModuleQuadrel *, QString &, QDate &) { return false; };
    interrogata.clear();
    w->RegistrazioneInsoluti();
    EXPECT_TRUE(interrogata.isEmpty());
    EXPECT_UI_CLEAN(script);
}

TEST_F(StradeTest, DocumentViewerShowsTheStoredInvoiceOrSaysWhy)
{
    sql("INSERT INTO FATTURECAR (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE, IDPNOTA) "
        "VALUES (77, 'NO LINEA', '2026-09-04', 'A-1187', 'F001', 2)");
    sql("INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, IDPNOTA) "
        "VALUES (41, 'SERIE-LUNGA', '2026-09-03', '1', 'C001', 1)");
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    auto w = apri();
    posiziona(*w, 2);
    QStringList mostrato;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), "VuskDocumento");
        for (const char *n : {"LabelTipo", "LabelID", "LabelLinea", "LabelUtente"})
            mostrato << d->findChild<QLabel *>(QString::fromLatin1(n))->text();
        d->reject();
    });
    w->FramePartitaEdit1_1->ButtonVisualizzaDoc->click();
    EXPECT_EQ(mostrato, QStringList({"Fattura di acquisto", "77", "NO LINEA", "1"}));

    // Refusals, in the road's order.
    posiziona(*w, 5); // a collection: no VAT register
    script.expectMessage(ui::Kind::Warning, "La registrazione non ha un registro IVA");
    w->VisualizzaDocumento();
    posiziona(*w, 1); // a series the viewer cannot take
    script.expectMessage(ui::Kind::Warning, "è più lunga di 8 caratteri");
    w->VisualizzaDocumento();
    posiziona(*w, 3); // no document behind it
    script.expectMessage(ui::Kind::Warning, "Documento non trovato");
    w->VisualizzaDocumento();
    // A register type no register has, as another program may leave it.
    sql("UPDATE PNOTA SET TIPOREGISTROIVA='Z' WHERE CODICEINTERNO=3");
    w->AggiornaVisualizzazione();
    posiziona(*w, 3);
    script.expectMessage(ui::Kind::Warning, "Registro IVA non riconosciuto");
    w->VisualizzaDocumento();
    QTemporaryDir vuota;
    platform::setLibraryFolderOverride(vuota.path());
    posiziona(*w, 2);
    script.expectMessage(ui::Kind::Warning, "Attenzione: file \"Vusk.dll\" mancante");
    w->VisualizzaDocumento();
    EXPECT_UI_CLEAN(script);
}

TEST_F(StradeTest, WithholdingShowsTheInvoicesRecordOrComputesAndStoresIt)
{
    QStringList mostrati;
    journal::archivioRitenute().Mostra = [&](QWidget *, ledger::TDataModuleQuadrel *, const QString &id) {
        mostrati << id;
        return true;
    };
    auto w = apri();
    posiziona(*w, 7); // Studio Bianchi's invoice 18/2026: its record exists
    w->FramePartitaEdit1_1->ButtonRitenuta->click();
    EXPECT_EQ(mostrati, QStringList({"1"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTRA WHERE FORNITORE='F002'").toInt(), 1);

    // Without the record: computed from the entry and the supplier's reason
    // (100% taxable, 20%), stored, shown. The pension fund of the purchase
    // invoice is compared: a difference of 1.00 passes, 1.01 warns.
    struct Caso {
        const char *imponibileCassa;
        bool avviso;
    };
    for (const Caso c : {Caso{"1005", false}, Caso{"1005.05", true}}) {
        sql("DELETE FROM FATTRA");
        sql("DELETE FROM FATTURECAR");
        // The demo's supplier instalments keep pointing at the purchase
        // invoices removed here.
        controllaInvarianti = false;
        sql("INSERT INTO FATTURECAR (ID, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE, IMPORTOCONTRIBUTOCASSAPREV, "
            "IMPONIBILECASSAPREV) VALUES (1, '2026-10-01', '18/2026', 'F002', 0, " +
            QString::fromLatin1(c.imponibileCassa) + ")");
        if (c.avviso)
            script.expectMessage(ui::Kind::Warning, "Sospetto calcolo erato importo ritenuta (200,00) desunto da "
                                                    "confronto con dati fattura originale (201,01)");
        mostrati.clear();
        w->Ritenuta();
        const QString id = scalar("SELECT ID FROM FATTRA").toString();
        EXPECT_EQ(mostrati, QStringList({id}));
        EXPECT_DOUBLE_EQ(scalar("SELECT COMPENSI FROM FATTRA").toDouble(), 1000);
        EXPECT_DOUBLE_EQ(scalar("SELECT IVA FROM FATTRA").toDouble(), 220);
        EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTORITENUTA FROM FATTRA").toDouble(), 200);
        EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTODAPAGARE FROM FATTRA").toDouble(), 1020);
        EXPECT_TRUE(scalar("SELECT DATAPAGAMENTO FROM FATTRA").isNull());
    }
    // A method other than 0 and 1 leaves the fees at 0.
    sql("DELETE FROM FATTRA");
    impostazione("MetodoComponesiRitAcc", "2");
    sql("DELETE FROM FATTURECAR");
    w->Ritenuta();
    EXPECT_DOUBLE_EQ(scalar("SELECT COMPENSI FROM FATTRA").toDouble(), 0);
    // The archive does not find the record.
    journal::archivioRitenute().Mostra = [](QWidget *, ledger::TDataModuleQuadrel *, const QString &) { return false; };
    const QString id = scalar("SELECT ID FROM FATTRA").toString();
    script.expectMessage(ui::Kind::Warning, "Ritenuta con ID " + id + " non trovata");
    w->Ritenuta();
    // An entry without its supplier.
    posiziona(*w, 1);
    script.expectMessage(ui::Kind::Warning, "Attenzione: fornitore non definito");
    w->Ritenuta();
    EXPECT_UI_CLEAN(script);
}

TEST_F(StradeTest, AWithholdingCreditNotesRecordTakesAwayWhatItsInvoicesGave)
{
    journal::archivioRitenute().Mostra = [](QWidget *, ledger::TDataModuleQuadrel *, const QString &) { return true; };
    sql("DELETE FROM FATTRA");
    sql("DELETE FROM FATTURECAR");
    // The demo's supplier instalments keep pointing at the purchase
    // invoices removed here.
    controllaInvarianti = false;
    // Studio Bianchi's entry 7 turned into its credit note: the same
    // positive amounts, every side the other way round (the demo's entry
    // changed in place: its own SQL).
    sql("UPDATE PNOTA SET CAUSALE=4, NDOCUMENTO='NC 3/2026' WHERE CODICEINTERNO=7");
    sql("UPDATE PNOTAMOV SET DAREAVERE=IIF(DAREAVERE='D', 'A', 'D') WHERE CODICEREGISTRAZIONE=7");
    auto w = apri();
    posiziona(*w, 7);
    w->Ritenuta();
    // The note's fees, VAT, total and withholding are all negative: the
    // supplier's certification and the transfer to the tax office lose
    // 200.00 of withholding, the invoice's own.
    EXPECT_DOUBLE_EQ(scalar("SELECT COMPENSI FROM FATTRA").toDouble(), -1000);
    EXPECT_DOUBLE_EQ(scalar("SELECT IVA FROM FATTRA").toDouble(), -220);
    EXPECT_DOUBLE_EQ(scalar("SELECT TOTALEFATTURA FROM FATTRA").toDouble(), -1220);
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPONIBILEIRPEF FROM FATTRA").toDouble(), -1000);
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTORITENUTA FROM FATTRA").toDouble(), -200);
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTODAPAGARE FROM FATTRA").toDouble(), -1020);
    // Without VAT rows the note is told by its supplier's row, Dare.
    sql("DELETE FROM FATTRA");
    sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=7 AND CODICEIVA IS NOT NULL");
    w->Ritenuta();
    EXPECT_DOUBLE_EQ(scalar("SELECT COMPENSI FROM FATTRA").toDouble(), -1000);
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTORITENUTA FROM FATTRA").toDouble(), -200);
    // A purchase that tells neither (no supplier's row, no VAT row, a
    // reason without its side of the supplier) gets no record.
    sql("DELETE FROM FATTRA");
    sql("UPDATE PNOTAMOV SET CONTO='06001000001' WHERE CODICEREGISTRAZIONE=7 AND CONTO='12001000002'");
    sql("UPDATE CAUSALI SET DACLIFOR=NULL WHERE CODICE=4");
    script.expectMessage(ui::Kind::Warning, journal::MsgTipoDocumentoIgnoto());
    w->Ritenuta();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTRA").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(StradeTest, AWithholdingRecordFromAHeaderPastTheCentIsBuiltInCents)
{
    journal::archivioRitenute().Mostra = [](QWidget *, ledger::TDataModuleQuadrel *, const QString &) { return true; };
    sql("DELETE FROM FATTRA");
    sql("DELETE FROM FATTURECAR");
    // The demo's supplier instalments keep pointing at the purchase
    // invoices removed here.
    controllaInvarianti = false;
    // Entry 7 as an earlier version stored it: 1220,335 / 1000,335.
    sql("UPDATE PNOTA SET IMPORTO=1220.335, IMPONIBILE=1000.335 WHERE CODICEINTERNO=7");
    auto w = apri();
    posiziona(*w, 7);
    w->Ritenuta();
    // By hand: fees 1000,34; 20 % withholding 200,07; net 800,27; to pay
    // 1000,34 + 220 - 200,07 = 1020,27.
    EXPECT_EQ(scalar("SELECT CAST(COMPENSI AS VARCHAR(30)) FROM FATTRA").toString(), "1000.3400");
    EXPECT_EQ(scalar("SELECT CAST(IMPORTORITENUTA AS VARCHAR(30)) FROM FATTRA").toString(), "200.0700");
    EXPECT_EQ(scalar("SELECT CAST(COMPENSONETTO AS VARCHAR(30)) FROM FATTRA").toString(), "800.2700");
    EXPECT_EQ(scalar("SELECT CAST(IMPORTODAPAGARE AS VARCHAR(30)) FROM FATTRA").toString(), "1020.2700");
    EXPECT_UI_CLEAN(script);
}

// The person at the screen, and what another user does while a message of
// this one's is open.
class MentreLeggeIlMessaggio : public ui::ScriptedInteraction {
public:
    std::function<void(const QString &)> altroUtente;
    int message(ui::Kind kind, const QString &text, int buttons, int defaultButton, const QString &caption) override
    {
        if (altroUtente)
            std::exchange(altroUtente, {})(text);
        return ui::ScriptedInteraction::message(kind, text, buttons, defaultButton, caption);
    }
};

TEST_F(StradeTest, WithholdingRecordStoredByAnotherUserMeanwhileIsShownAndNotStoredTwice)
{
    QStringList mostrati;
    auto w = fatturaSenzaRitenuta(mostrati);
    // While the warning on the computed withholding is open, another user
    // stores the record of the same invoice.
    MentreLeggeIlMessaggio utente;
    utente.altroUtente = [this](const QString &) {
        sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, TOTALEFATTURA, IMPORTORITENUTA) "
            "VALUES (900, '2026-10-01', '18/2026', 'F002', 1, 1220, 200)");
    };
    utente.expectMessage(ui::Kind::Warning, "Sospetto calcolo erato importo ritenuta");
    w->Ritenuta();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTRA WHERE FORNITORE='F002' AND NUMEROFATTURA='18/2026'").toInt(), 1);
    EXPECT_EQ(mostrati, QStringList({"900"}));
    EXPECT_TRUE(utente.clean()) << utente.failures().join("\n").toStdString();
}

// Another user stores the record of the same invoice at the same moment,
// not committed yet when this one stores it: this one is told and stores
// nothing; the invoice keeps one record once that user commits.
TEST_F(StradeTest, WithholdingRecordBeingStoredByAnotherUserIsNotStoredTwice)
{
    QStringList mostrati;
    auto w = fatturaSenzaRitenuta(mostrati);
    db::Transaction altrui(altro().Archivio());
    MentreLeggeIlMessaggio utente;
    utente.altroUtente = [&](const QString &) {
        altrui.start();
        db::Query q(altro().Archivio(), &altrui,
                    "INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, TOTALEFATTURA, "
                    "IMPORTORITENUTA) VALUES (900, '2026-10-01', '18/2026', 'F002', 1, 1220, 200)");
        q.exec();
    };
    utente.expectMessage(ui::Kind::Warning, "Sospetto calcolo erato importo ritenuta");
    utente.expectMessage(ui::Kind::Warning,
                         "Attenzione: la ritenuta d'acconto di questa fattura è già stata inserita da un altro utente");
    w->Ritenuta();
    altrui.commit();
    EXPECT_EQ(scalar("SELECT LIST(ID) FROM FATTRA WHERE FORNITORE='F002' AND NUMEROFATTURA='18/2026'").toString(),
              "900");
    EXPECT_TRUE(mostrati.isEmpty());
    EXPECT_TRUE(utente.clean()) << utente.failures().join("\n").toStdString();
}

// --- customs-bill transfer -----------------------------------------------------------------

class GiroBollaTest : public StradeTest {
protected:
    void SetUp() override
    {
        StradeTest::SetUp();
        svuotaGiornale();
        sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO) VALUES (20, 'Bolla doganale', 0)");
        sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO) VALUES (21, 'Giro bolla doganale', 0)");
        impostazione("CausaleBolleDoga", "20");
        impostazione("CausaleGiroBolleDoga", "21");
    }
    // A customs bill: a VAT row first, then plain rows of the given amounts
    // (Dare, Avere, ...) and, when `quadrata`, a last row to the bank for
    // what the bill still lacks to balance (the VAT paid at customs).
    void bolla(int chiave, const QString &documento, const QList<std::pair<QString, QString>> &righe,
               bool quadrata = true)
    {
        bollaDoganale(chiave, documento, righe, quadrata).scrivi(dm->Archivio());
    }
    // The bill's entry, not yet stored.
    static qt::Registrazione bollaDoganale(int chiave, const QString &documento,
                                           const QList<std::pair<QString, QString>> &righe, bool quadrata)
    {
        qt::Registrazione r(QDate(2026, 11, 12));
        r.chiave(chiave)
            .numero(1)
            .esercizio("C")
            .causale("20")
            .documento(documento, QDate(2026, 11, 10))
            .importo(1234.5)
            .iva("05002000001", "D", "22", 1011.89, 222.61);
        qint64 saldo = 22261; // cents, Dare positive: the VAT row's tax
        for (const auto &[segno, importo] : righe) {
            if (segno == "D")
                r.dare("20001000001", importo.toDouble());
            else
                r.avere("12001000001", importo.toDouble());
            saldo += (segno == "D" ? 1 : -1) * qRound64(importo.toDouble() * 100);
        }
        if (quadrata && saldo > 0)
            r.avere("06001000001", double(saldo) / 100);
        else if (quadrata && saldo < 0)
            r.dare("06001000001", double(-saldo) / 100);
        return r;
    }
    QString righeGiro(int chiave)
    {
        QStringList r;
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(sessione->IBDatabase1, &tr,
                    "SELECT CONTO, DAREAVERE, IMPORTOTOTALE, CODICEIVA FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? "
                    "ORDER BY NRIGA");
        q.bind(0, chiave);
        for (q.open(); !q.eof(); q.next())
            r << q.asString("CONTO") + " " + q.asString("DAREAVERE") + " " + q.asImporto("IMPORTOTOTALE").toString() +
                     (q.isNull("CODICEIVA") ? QString() : " iva");
        return r.join("; ");
    }
};

TEST_F(GiroBollaTest, TheTransferReversesTheFirstTwoPlainRowsAndIsShown)
{
    bolla(101, "DOG/77", {{"D", "1234.5"}, {"A", "1234.5"}});
    auto w = apri();
    posiziona(*w, 101);
    script.expectMessage(ui::Kind::Confirmation, "Confermare il giro bolla doganale?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Giro effettuato");
    w->PopupMenuPartita->actions()[11]->trigger();
    const int giro = scalar("SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE=21").toInt();
    ASSERT_NE(giro, 0);
    EXPECT_EQ(righeGiro(giro), "20001000001 A 1234,5; 12001000001 D 1234,5"); // no VAT row
    EXPECT_EQ(scalar("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTA WHERE CODICEINTERNO=?", {giro}).toString(),
              "GCTO DDT.DOG. DOG/77 10/11/26");
    EXPECT_EQ(scalar("SELECT CAUSALE FROM PNOTA WHERE CODICEINTERNO=?", {giro}).toInt(), 21);
    EXPECT_EQ(scalar("SELECT DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {giro}).toDate(), QDate(2026, 11, 12));
    EXPECT_EQ(w->RigheLista(), 1); // the list shows the transfer
    EXPECT_EQ(w->RigaCorrente().testo("CODICEINTERNO"), QString::number(giro));

    // Twice: the first transfer is found.
    w->AnnullaSelezione();
    posiziona(*w, 101);
    script.expectMessage(ui::Kind::Warning, "Attenzione: è già presente il giro conto\r(NRegistrazione: ");
    w->GiroBollaDoganale();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 2);
    EXPECT_UI_CLEAN(script);
}

// Another user makes the same transfer while this user's question is on
// screen: confirmed, the transfer is not made a second time, and the user is
// told as a second run would tell.
TEST_F(GiroBollaTest, ATransferMadeMeanwhileByAnotherUserIsNotMadeTwice)
{
    bolla(101, "DOG/77", {{"D", "1234.5"}, {"A", "1234.5"}});
    auto w = apri();
    posiziona(*w, 101);
    script.expectMessage(ui::Kind::Confirmation, "Confermare il giro bolla doganale?", ui::Yes, [this] {
        // The bill's two plain rows reversed.
        EXPECT_NO_THROW(qt::Registrazione(QDate(2026, 11, 12))
                            .chiave(150)
                            .numero(2)
                            .esercizio("C")
                            .causale("21")
                            .importo(1234.5)
                            .descrizione("GCTO DDT.DOG. DOG/77 10/11/26")
                            .avere("20001000001", 1234.5)
                            .dare("12001000001", 1234.5)
                            .senzaAttesa()
                            .scrivi(altro().Archivio()));
    });
    script.expectMessage(ui::Kind::Warning, "Attenzione: è già presente il giro conto\r(NRegistrazione: 2)");
    w->GiroBollaDoganale();
    EXPECT_EQ(scalar("SELECT LIST(CODICEINTERNO) FROM PNOTA WHERE CAUSALE=21").toString(), "150");
    EXPECT_UI_CLEAN(script);
}

// The block date moved past the bill while the question is on screen: the
// writer refuses the transfer, and the window tells the rule and the entry
// as a warning, not as an internal error; nothing is stored.
TEST_F(GiroBollaTest, ATransferUnderTheBlockDateTellsTheRule)
{
    bolla(101, "DOG/77", {{"D", "1234.5"}, {"A", "1234.5"}});
    auto w = apri();
    posiziona(*w, 101);
    script.expectMessage(ui::Kind::Confirmation, "Confermare il giro bolla doganale?", ui::Yes, [this] {
        impostazione("AbilitaBloccoData", "1");
        impostazione("DataLimiteBlocco", "30/11/2026");
    });
    script.expectMessage(ui::Kind::Warning,
                         "Attenzione: la registrazione presenta una data precedente alla data blocco 30/11/2026\r"
                         "Registrazione del 12/11/2026");
    w->GiroBollaDoganale();
    EXPECT_UI_CLEAN(script);
    EXPECT_FALSE(script.log().last().contains("Errore interno"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=21").toInt(), 0);
}

// The transfer's description is cut to the writer's 30 characters: the
// check still finds the transfer of a bill whose number does not fit whole.
TEST_F(GiroBollaTest, ASecondRunFindsTheTransferWhateverTheNumbersLength)
{
    // A number with an apostrophe: the bill as an earlier version stored it,
    // its transfer as the journal stores numbers now ("´").
    const char *numeri[] = {"DOG/0000000001", "DOG/000000000001", "DOG/0000000000001", "DOG/2026/0000000000012345",
                            "DOG'77"};
    int chiave = 200;
    for (const char *numero : numeri)
        bolla(++chiave, numero, {{"D", "1234.5"}, {"A", "1234.5"}});
    sql("UPDATE PNOTA SET NDOCUMENTO = 'DOG''77' WHERE CODICEINTERNO = 205");
    auto w = apri();
    chiave = 200;
    for (const char *numero : numeri) {
        SCOPED_TRACE(numero);
        posiziona(*w, ++chiave);
        script.expectMessage(ui::Kind::Confirmation, "Confermare il giro bolla doganale?", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Giro effettuato");
        w->GiroBollaDoganale();
        w->AnnullaSelezione();
        posiziona(*w, chiave);
        script.expectMessage(ui::Kind::Warning, "Attenzione: è già presente il giro conto");
        w->GiroBollaDoganale();
        w->AnnullaSelezione();
        EXPECT_UI_CLEAN(script);
    }
    // One transfer per bill: each bill's check found its own transfer only.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=21").toInt(), 5);
}

// Bills are told apart by their whole document: two bills of one day and
// amount whose numbers (MRN) differ only past the description's 30
// characters, and a bill "10" beside a transfer whose description holds
// "10" in its date, each get their transfer; a transfer written without
// its bill's document is still found by its whole description.
TEST_F(GiroBollaTest, BillsAreToldApartByTheirWholeDocument)
{
    const char *numeri[] = {"26IT076110X0123456", "26IT076110X0123457", "DOG/77", "10"};
    int chiave = 300;
    for (const char *numero : numeri)
        bolla(++chiave, numero, {{"D", "1234.5"}, {"A", "1234.5"}});
    auto w = apri();
    chiave = 300;
    for (const char *numero : numeri) {
        SCOPED_TRACE(numero);
        posiziona(*w, ++chiave);
        script.expectMessage(ui::Kind::Confirmation, "Confermare il giro bolla doganale?", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Giro effettuato");
        w->GiroBollaDoganale();
        w->AnnullaSelezione();
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=21").toInt(), 4);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT NDOCUMENTO) FROM PNOTA WHERE CAUSALE=21").toInt(), 4);

    // A transfer stored with the description alone.
    bolla(401, "DOG/78", {{"D", "1234.5"}, {"A", "1234.5"}});
    qt::Registrazione(QDate(2026, 11, 12))
        .chiave(402)
        .numero(9)
        .esercizio("C")
        .causale("21")
        .descrizione("GCTO DDT.DOG. DOG/78 10/11/26")
        .importo(1234.5)
        .avere("20001000001", 1234.5)
        .dare("12001000001", 1234.5)
        .scrivi(dm->Archivio());
    w->AggiornaVisualizzazione();
    posiziona(*w, 401);
    script.expectMessage(ui::Kind::Warning, "Attenzione: è già presente il giro conto\r(NRegistrazione: 9)");
    w->GiroBollaDoganale();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=21").toInt(), 5);
}

// A bill without a document stored past the cent by another program: the
// transfer an earlier version made of it, at the bill's amount as stored,
// is still found, and the transfer made now, to the cent, is found too.
TEST_F(GiroBollaTest, ABillPastTheCentWithoutADocumentIsTransferredOnce)
{
    qt::Registrazione b = bollaDoganale(501, "", {{"D", "1234.5"}, {"A", "1234.5"}}, true);
    b.record().PNota.Importo = platform::Importo::parseTyped("1234,505").value();
    b.scrivi(dm->Archivio());
    auto w = apri();
    posiziona(*w, 501);
    script.expectMessage(ui::Kind::Confirmation, "Confermare il giro bolla doganale?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Giro effettuato");
    w->GiroBollaDoganale();
    EXPECT_EQ(scalar("SELECT CAST(IMPORTO AS VARCHAR(20)) FROM PNOTA WHERE CAUSALE=21").toString(), "1234.5100");
    w->AnnullaSelezione();
    posiziona(*w, 501);
    script.expectMessage(ui::Kind::Warning, "Attenzione: è già presente il giro conto\r(NRegistrazione: ");
    w->GiroBollaDoganale();
    EXPECT_UI_CLEAN(script);
    script.reset();

    // As an earlier version stored it: the bill's amount as it was.
    sql("UPDATE PNOTA SET IMPORTO=1234.505 WHERE CAUSALE=21");
    w->AnnullaSelezione();
    posiziona(*w, 501);
    script.expectMessage(ui::Kind::Warning, "Attenzione: è già presente il giro conto\r(NRegistrazione: ");
    w->GiroBollaDoganale();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=21").toInt(), 1);
}

// The transfer's reason named by the settings no longer in the reasons
// table: refused before anything is written, not a transfer naming nothing.
// An older transfer stored with the description alone, cut from two bills'
// MRNs of one day and amount, stands for one of them: the first by key is
// held by it, the other is still transferred, and each once.
TEST_F(GiroBollaTest, AnOlderTransferOfACutDescriptionStandsForOneBill)
{
    bolla(501, "26IT000000000000A1", {{"D", "1234.5"}, {"A", "1234.5"}});
    bolla(502, "26IT000000000000B2", {{"D", "1234.5"}, {"A", "1234.5"}});
    qt::Registrazione(QDate(2026, 11, 12))
        .chiave(503)
        .numero(9)
        .esercizio("C")
        .causale("21")
        .descrizione("GCTO DDT.DOG. 26IT000000000000")
        .importo(1234.5)
        .avere("20001000001", 1234.5)
        .dare("12001000001", 1234.5)
        .scrivi(dm->Archivio());
    auto w = apri();
    struct Passo {
        int bolla;
        const char *esito; // null: transferred
    };
    const Passo passi[] = {
        {501, "Attenzione: è già presente il giro conto\r(NRegistrazione: 9)"},
        {502, nullptr},
        {502, "Attenzione: è già presente il giro conto\r(NRegistrazione: "},
        {501, "Attenzione: è già presente il giro conto\r(NRegistrazione: 9)"},
    };
    for (const Passo &p : passi) {
        SCOPED_TRACE(p.bolla);
        w->AggiornaVisualizzazione();
        posiziona(*w, p.bolla);
        if (p.esito) {
            script.expectMessage(ui::Kind::Warning, p.esito);
        } else {
            script.expectMessage(ui::Kind::Confirmation, "Confermare il giro bolla doganale?", ui::Yes);
            script.expectMessage(ui::Kind::Information, "Giro effettuato");
        }
        w->GiroBollaDoganale();
        w->AnnullaSelezione();
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=21").toInt(), 2);
    EXPECT_EQ(scalar("SELECT NDOCUMENTO FROM PNOTA WHERE CAUSALE=21 AND CODICEINTERNO<>503").toString(),
              "26IT000000000000B2");
}

// Three bills of one day and amount whose MRNs cut to one description, and
// one older transfer of that text: whatever order they are asked in, the
// first bill by key is held by it and the other two are transferred, once.
TEST_F(GiroBollaTest, ThreeBillsOfOneCutDescriptionTakeTwoNewTransfers)
{
    bolla(501, "26IT000000000000A1", {{"D", "1234.5"}, {"A", "1234.5"}});
    bolla(502, "26IT000000000000B2", {{"D", "1234.5"}, {"A", "1234.5"}});
    bolla(503, "26IT000000000000C3", {{"D", "1234.5"}, {"A", "1234.5"}});
    qt::Registrazione(QDate(2026, 11, 12))
        .chiave(504)
        .numero(9)
        .esercizio("C")
        .causale("21")
        .descrizione("GCTO DDT.DOG. 26IT000000000000")
        .importo(1234.5)
        .avere("20001000001", 1234.5)
        .dare("12001000001", 1234.5)
        .scrivi(dm->Archivio());
    auto w = apri();
    const char *const vecchio = "Attenzione: è già presente il giro conto\r(NRegistrazione: 9)";
    const char *const nuovo = "Attenzione: è già presente il giro conto\r(NRegistrazione: ";
    struct Passo {
        int bolla;
        const char *esito; // null: transferred
    };
    const Passo passi[] = {
        {503, nullptr}, {501, vecchio}, {503, nuovo}, {502, nullptr}, {502, nuovo}, {501, vecchio},
    };
    for (const Passo &p : passi) {
        SCOPED_TRACE(p.bolla);
        w->AggiornaVisualizzazione();
        posiziona(*w, p.bolla);
        if (p.esito) {
            script.expectMessage(ui::Kind::Warning, p.esito);
        } else {
            script.expectMessage(ui::Kind::Confirmation, "Confermare il giro bolla doganale?", ui::Yes);
            script.expectMessage(ui::Kind::Information, "Giro effettuato");
        }
        w->GiroBollaDoganale();
        w->AnnullaSelezione();
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
    EXPECT_EQ(scalar("SELECT LIST(NDOCUMENTO, ' ') FROM (SELECT NDOCUMENTO FROM PNOTA WHERE CAUSALE=21 AND "
                     "CODICEINTERNO<>504 ORDER BY NDOCUMENTO)")
                  .toString(),
              "26IT000000000000B2 26IT000000000000C3");
}

TEST_F(GiroBollaTest, ATransferReasonNoLongerCodedIsRefusedAndNothingIsStored)
{
    bolla(101, "DOG/77", {{"D", "1234.5"}, {"A", "1234.5"}});
    sql("DELETE FROM CAUSALI WHERE CODICE=21");
    auto w = apri();
    posiziona(*w, 101);
    script.expectMessage(ui::Kind::Warning, "Attenzione: la causale \"21\" (giro bolle doganali) non è codificata");
    w->GiroBollaDoganale();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 1);
    EXPECT_UI_CLEAN(script);
}

TEST_F(GiroBollaTest, ATransferThatDoesNotBalanceIsRefusedAndNothingIsStored)
{
    struct Caso {
        int chiave;
        QList<std::pair<QString, QString>> righe;
        const char *messaggio;
    };
    const Caso casi[] = {
        // Three plain rows: the first two do not balance.
        {101, {{"D", "1000"}, {"D", "234.5"}, {"A", "1234.5"}}, "Dare 0,00, Avere 1.234,50"},
        {102, {{"D", "1234.5"}}, "Dare 0,00, Avere 1.234,50"},
        {103, {}, "Dare 0,00, Avere 0,00"},
    };
    // Bills 102 and 103 cannot balance: a bill without its rows is what the
    // transfer must refuse.
    controllaInvarianti = false;
    for (const Caso &c : casi)
        bolla(c.chiave, QString::number(c.chiave), c.righe, c.chiave == 101);
    auto w = apri();
    for (const Caso &c : casi) {
        posiziona(*w, c.chiave);
        script.expectMessage(ui::Kind::Warning, QStringLiteral("Attenzione: il giro conto non quadra (") + c.messaggio);
        w->GiroBollaDoganale();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), 3);
    // Other refusals before anything is read: another reason, no settings.
    bollaDoganale(101, "101", casi[0].righe, true).causale("7").riscrivi(dm->Archivio());
    w->AggiornaVisualizzazione();
    posiziona(*w, 101);
    script.expectMessage(ui::Kind::Warning, "non è compatibile con la causale parametrizzata per le bolle doganali");
    w->GiroBollaDoganale();
    impostazione("CausaleGiroBolleDoga", QString());
    w->AggiornaVisualizzazione();
    script.expectMessage(ui::Kind::Warning, "Mancano le impostazioni di parametrizzazione");
    w->GiroBollaDoganale();
    EXPECT_UI_CLEAN(script);
}

} // namespace
