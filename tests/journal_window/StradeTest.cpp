// The roads of the journal-entry window into the windows of later areas,
// with the hooks filled as the library fills them: the customer and supplier
// windows as viewer and picker, the instalments editor from "&Scadenze" and
// after a store, and the instalments mark of the view page.

#include "framework/grid/QXVDataset.h"
#include "journal/FinestreEsterne.h"
#include "journal/PartitaEdit1Frame.h"
#include "journal/PartitaEdit2Frame.h"
#include "journal/PartitaForm.h"
#include "module/JournalHooks.h"
#include "parties/windows/CliForForm.h"
#include "platform/core/Formats.h"
#include "schedule/ScadPagForm.h"
#include "tests/support/DataModuleTest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

TCliForForm *finestraAperta()
{
    for (ModuleWindow *w : ModuleWindow::openWindows())
        if (auto *c = qobject_cast<TCliForForm *>(w))
            return c;
    return nullptr;
}

// Runs `f` on the customer or supplier window once it runs modally.
void quandoAperta(std::function<void(TCliForForm *)> f)
{
    QTimer::singleShot(0, [f] {
        TCliForForm *c = finestraAperta();
        EXPECT_NE(c, nullptr);
        if (c)
            f(c);
    });
}

class StradeTest : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        fmt::setEntryFormats(false);
        qt::DataModuleTest::SetUp();
        entry::registerJournalHooks();
    }
    void TearDown() override
    {
        journal::finestraSoggetto() = {};
        journal::finestraScadenze() = {};
        qt::DataModuleTest::TearDown();
    }
    std::unique_ptr<TPartitaForm> apri()
    {
        auto w = std::make_unique<TPartitaForm>(nullptr, dm.get());
        w->show();
        return w;
    }
    void posiziona(TPartitaForm &w, int chiave)
    {
        ASSERT_TRUE(w.Posiziona(QString::number(chiave)));
        w.FramePartitaEdit1_1->EseguiPendenti();
    }
    // A purchase invoice of F001 on payment terms 2 (two instalments),
    // 1000 + 22% VAT, with no instalments stored.
    void acquisto(int chiave, const QString &numero)
    {
        sql("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, NDOCUMENTO, "
            "DATADOCUMENTO, TIPOREGISTROIVA, NREGISTROIVA, NPROTOCOLLO, CODICEFORNITORE, IMPORTO, IMPONIBILE, "
            "PAGAMENTO, FLAGCLIFOR) VALUES (?, '2026-12-01', 1, 'C', 2, ?, '2026-11-28', 'A', 1, 9, 'F001', 1220, "
            "1000, 2, 1)",
            {chiave, numero});
        sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) "
            "VALUES (?, 1, '12001000001', 'A', 1220)",
            {chiave});
        sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) "
            "VALUES (?, 2, '20001000002', 'D', 1000)",
            {chiave});
        sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA, "
            "IMPORTOTOTALE) VALUES (?, 3, '05002000001', 'D', 1000, 22, 220, 0)",
            {chiave});
    }
    int scadenze(const QString &numero)
    {
        return scalar("SELECT COUNT(*) FROM SCADFOR WHERE NUMERODOCUMENTO=? AND CODICEPERSONA='F001'", {numero})
            .toInt();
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
    quandoAperta([&](TCliForForm *c) {
        mostrato = (c->clienti() ? "C:" : "F:") + c->RigaCorrente().testo("CODICE");
        nuovoAbilitato = c->Frame1()->ButtonNuovo->isEnabled();
        c->close();
    });
    f->ButtonConsulta->click();
    EXPECT_EQ(mostrato, "F:F001");
    EXPECT_FALSE(nuovoAbilitato);
    EXPECT_EQ(finestraAperta(), nullptr);

    // A code that is not in the archive: the window does not show.
    sql("UPDATE PNOTA SET CODICECLIENTE='C999' WHERE CODICEINTERNO=1");
    w->AggiornaVisualizzazione();
    posiziona(*w, 1);
    script.expectMessage(ui::Kind::Warning, "Attenzione: codice cliente inesistente");
    f->ButtonConsulta->click();
    EXPECT_EQ(finestraAperta(), nullptr);
    EXPECT_UI_CLEAN(script);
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
    quandoAperta([&](TCliForForm *c) {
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
    quandoAperta([](TCliForForm *c) { c->close(); });
    f->ButtonEdita->click();
    EXPECT_EQ(f->EditPersona->text(), "C999");
    EXPECT_EQ(finestraAperta(), nullptr);
    w->Annulla();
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
        auto *s = qobject_cast<TScadPagForm *>(d);
        EXPECT_NE(s, nullptr);
        if (!s)
            return int(QDialog::Rejected);
        EXPECT_EQ(s->EditNumeroDocumento->text(), "T-100");
        EXPECT_EQ(s->EditCodicePersona->text(), "F001");
        EXPECT_EQ(s->Info().TotaleDocumento, platform::Importo::fromInt(1220));
        EXPECT_EQ(s->Info().TotaleImposta, platform::Importo::fromInt(220));
        EXPECT_EQ(s->Info().TipoDoc, "FT");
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
    sql("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, CODICEFORNITORE) "
        "VALUES (101, '2026-12-02', 2, 'C', 2, 'F001')");
    sql("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, NDOCUMENTO, "
        "DATADOCUMENTO) VALUES (102, '2026-12-02', 3, 'C', 2, 'X', '2026-12-02')");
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

TEST_F(StradeTest, AfterAStoreAPurchaseWithoutInstalmentsGetsThemGenerated)
{
    acquisto(100, "T-100");
    auto w = apri();
    posiziona(*w, 100);
    ASSERT_FALSE(w->FramePartitaEdit1_1->ScadenzePresenti());
    int generate = 0;
    script.expectModal("TScadPagForm", [&](QDialog *d) {
        auto *s = qobject_cast<TScadPagForm *>(d);
        if (!s)
            return int(QDialog::Rejected);
        generate = int(s->Righe().size());
        script.expectMessage("Confermi di voler aggiornare lo scadenzario?", ui::Yes);
        s->OkClick();
        return s->result();
    });
    // The store of an edit, then the check.
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), TPartitaForm::Modifica);
    w->MemorizzaClick();
    ASSERT_EQ(w->ModoCorrente(), TPartitaForm::Consultazione) << script.failures().join("\n").toStdString();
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

} // namespace
