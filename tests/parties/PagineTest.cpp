// Page 2 and the info page of the customer and supplier windows, driven
// headless over the demo firm: the store checks in their order, what each
// write rule stores, the priority VAT codes, the captions from the settings
// and the customer's balance and ledger card by both roads.

#include "contracts/QXVDescrittore.h"
#include "journal/FinestraPartita.h"
#include "parties/SaldoContabile.h"
#include "framework/util/Utils.h"
#include "parties/windows/TNuovoCliForForm.h"
#include "parties/windows/QrCodeForm.h"
#include "parties/windows/TCliForForm.h"
#include "parties/windows/TFrameCliForEdit1.h"
#include "parties/windows/TFrameCliForEdit2.h"
#include "parties/windows/TFrameInfoEdit1.h"
#include "parties/windows/TFrameInfoEdit2.h"
#include "parties/windows/TFramePagina1Edit2.h"
#include "parties/windows/TFramePagina2Edit1.h"
#include "parties/windows/TFramePagina2Edit2.h"
#include "platform/core/Formats.h"
#include "platform/core/Library.h"
#include "tests/parties/Fixture.h"
#include "tests/parties/ScriviParadox.h"
#include "tests/support/SostituisciGancio.h"
#include "tests/support/TitoliInterni.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using parties::TFrameInfoEdit1;
using parties::TFramePagina2Edit2;

class Pagine : public parti::PartiTest {
protected:
    void SetUp() override
    {
        fmt::setEntryFormats(true);
        parti::PartiTest::SetUp();
    }
    std::unique_ptr<parties::TCliForForm> apri(bool clienti)
    {
        return std::make_unique<parties::TCliForForm>(nullptr, sessione.get(), clienti);
    }
    // The window in edit state on `codice`.
    std::unique_ptr<parties::TCliForForm> modifica(bool clienti, const QString &codice)
    {
        auto w = apri(clienti);
        EXPECT_TRUE(w->Posiziona(codice));
        w->Edit();
        EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
        return w;
    }
    static parties::TFramePagina2Edit2 &p2(parties::TCliForForm &w) { return *w.Frame2()->Pagina2; }
    static parties::TFrameInfoEdit2 &info(parties::TCliForForm &w) { return *w.Frame2()->Info; }
    QString testo(const QString &sql) { return scalar(sql).toString(); }
};

// Each check of the customer's page 2 in its order, the exemption rule with
// and without the default exemption code.
TEST_F(Pagine, CustomerPageTwoChecksInTheirOrder)
{
    struct Caso {
        const char *nome;
        QList<QPair<QString, QString>> valori;
        QString esenzione;  // CodiceIVAEsenzione
        QString avviso;     // the warning expected (empty: stored)
        int risposta = 0;   // the answer to the exemption question (0: none asked)
        QString codIva;     // CODIVAABITUALE stored
    };
    const QString nonEsente =
        "Attenzione: è stato settato un Codice IVA abituale con un'aliquota che non implica l'esenzione";
    const std::vector<Caso> casi{
        {"letter number", {{"NUMPROTLETTESIVA", "12a"}, {"DATALETTESIVA", "x"}}, "",
         "Specificare un valore numerico valido per \"Num.Lett.\"", 0, {}},
        {"letter date", {{"DATALETTESIVA", "31/02/2026"}, {"NUMPROTINTLETTESIVA", "x"}}, "",
         "Specificare una data valida per \"Data Lett.\"", 0, {}},
        {"internal number", {{"NUMPROTINTLETTESIVA", "7b"}, {"DATAREGLETTESIVA", "x"}}, "",
         "Specificare un valore numerico valido per \"N.Prot.I.\"", 0, {}},
        {"registration date", {{"DATAREGLETTESIVA", "14/13/2026"}, {"INFO2", "x"}}, "",
         "Specificare una data valida per \"Data Reg\"", 0, {}},
        {"info 2", {{"INFO2", "1,2,3"}, {"PLAFOND", "x"}}, "", "Specificare un valore numerico valido per \"Info 2\"", 0, {}},
        {"plafond", {{"PLAFOND", "12a"}, {"DATAPROTESAGENZIAENTRATE", "x"}}, "",
         "Specificare un valore numerico valido per Plafond", 0, {}},
        {"agency date", {{"DATAPROTESAGENZIAENTRATE", "0/1/2026"}, {"CODIVAABITUALE", "999"}}, "",
         "Specificare una data valida per Data Agenzia Entrate", 0, {}},
        {"end of exemption", {{"DATAFINEESENZIONE", "32/01/2026"}}, "", "Specificare una data valida per \"Data fine es.\"", 0, {}},
        {"unknown VAT code", {{"CODIVAABITUALE", "999"}}, "", "Impostato per Codice iva abituale un valore inesistente", 0, {}},
        {"taxed code, no default", {{"NUMPROTLETTESIVA", "5"}, {"CODIVAABITUALE", "22"}}, "", nonEsente, 0, {}},
        {"taxed code, default taken", {{"NUMPROTLETTESIVA", "5"}, {"CODIVAABITUALE", "22"}}, "310", "", ui::Yes, "310"},
        {"taxed code, kept", {{"NUMPROTLETTESIVA", "5"}, {"CODIVAABITUALE", "22"}}, "310", "", ui::No, "22"},
        {"exempt code", {{"NUMPROTLETTESIVA", "5"}, {"CODIVAABITUALE", "310"}}, "", "", 0, "310"},
        {"no letter", {{"CODIVAABITUALE", "22"}}, "", "", 0, "22"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        imposta("CodiceIVAEsenzione", c.esenzione.isEmpty() ? QString() : c.esenzione);
        sql("UPDATE CLIENTI SET CODIVAABITUALE=NULL, NUMPROTLETTESIVA=NULL WHERE CODICE='C002'");
        auto w = modifica(true, "C002");
        for (const auto &[colonna, valore] : c.valori)
            p2(*w).imposta(colonna, valore);
        if (!c.avviso.isEmpty()) {
            script.expectMessage(ui::Kind::Warning, c.avviso);
            EXPECT_FALSE(w->Memorizzazione());
            EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
            // The page with the fault is shown.
            EXPECT_EQ(w->Frame2()->NoteBookEditazione->currentWidget(), w->Frame2()->PaginaPagina2);
            w->Annulla();
        } else {
            if (c.risposta)
                script.expectMessage(ui::Kind::Confirmation, nonEsente + ".\r\nAssegnare il codice IVA esenzione",
                                     c.risposta);
            EXPECT_TRUE(w->Memorizzazione());
            EXPECT_EQ(testo("SELECT CODIVAABITUALE FROM CLIENTI WHERE CODICE='C002'"), c.codIva);
        }
        EXPECT_UI_CLEAN(script);
    }
}

// What each rule of the customer's page 2 stores: texts with their
// apostrophes, values as typed, numbers and dates, lists by their codes,
// empty fields and unchecked boxes.
TEST_F(Pagine, CustomerPageTwoStoresEachValueByItsRule)
{
    auto w = modifica(true, "C001");
    auto &p = p2(*w);
    // The demo customer's page 2 comes into the edit frame.
    EXPECT_EQ(p.testo("VETTOREABITUALE"), "V01");
    EXPECT_EQ(p.testo("CLASSIFICAZIONE1"), "ARREDO");
    EXPECT_EQ(qobject_cast<QComboBox *>(p.controllo("CLASSIFICAZIONE1"))->currentText(), "ARREDO     - Negozi di arredamento");
    EXPECT_EQ(p.testo("DRAGSOC1"), "Rossi Arredamenti - Magazzino");
    p.imposta("NUMPROTLETTESIVA", "12");
    p.imposta("NUMPROTINTLETTESIVA", "0034");
    p.imposta("DATALETTESIVA", "14/12/2026");
    p.imposta("PLAFOND", "1.500,50");
    p.imposta("INFO2", "1,5");
    p.imposta("PROTOCOLLOESAGENZIAENTRATE", "PR'7");
    p.imposta("DCAP1", "2'01");
    p.imposta("DPROVINCIA1", "M'");
    p.imposta("DCITTA1", "L'Aquila");
    p.imposta("NOTETECNICHE", "<PREZZIINDDT=SI> l'ordine");
    p.imposta("DTIPOPAESE2", "E");
    p.imposta("TIPOPREZZO", "L1");
    p.imposta("CLASSIFICAZIONE2", "");
    p.imposta("AGENTEB2B", "AG02");
    p.imposta("AGENTE", "NON ESISTE"); // a code not in the list: no selection
    p.imposta("ALLEGATOIVA", "1");
    p.imposta("INFO1", "");
    ASSERT_TRUE(w->Memorizzazione()) << script.log().join("\n").toStdString();
    const QString riga = "FROM CLIENTI WHERE CODICE='C001'";
    EXPECT_EQ(testo("SELECT NUMPROTLETTESIVA " + riga), "12");
    EXPECT_EQ(testo("SELECT NUMPROTINTLETTESIVA " + riga), "0034");
    EXPECT_EQ(scalar("SELECT DATALETTESIVA " + riga).toDate(), QDate(2026, 12, 14));
    EXPECT_EQ(testo("SELECT CAST(PLAFOND AS VARCHAR(30)) " + riga), "1500.5000");
    EXPECT_EQ(testo("SELECT CAST(INFO2 AS VARCHAR(30)) " + riga), "1.5000");
    // As typed: the apostrophe stays; free text: it becomes the acute accent.
    EXPECT_EQ(testo("SELECT PROTOCOLLOESAGENZIAENTRATE " + riga), "PR'7");
    EXPECT_EQ(testo("SELECT DCAP1 " + riga), "2'01");
    EXPECT_EQ(testo("SELECT DPROVINCIA1 " + riga), "M'");
    EXPECT_EQ(testo("SELECT NOTETECNICHE " + riga), "<PREZZIINDDT=SI> l'ordine");
    EXPECT_EQ(testo("SELECT DCITTA1 " + riga), QString::fromUtf8("L´Aquila"));
    EXPECT_EQ(testo("SELECT DTIPOPAESE2 " + riga), "E");
    EXPECT_TRUE(scalar("SELECT DTIPOPAESE1 " + riga).isNull());
    EXPECT_EQ(testo("SELECT TIPOPREZZO " + riga), "L1");
    EXPECT_EQ(testo("SELECT VETTOREABITUALE " + riga), "V01");
    EXPECT_TRUE(scalar("SELECT CLASSIFICAZIONE2 " + riga).isNull());
    EXPECT_EQ(testo("SELECT CLASSIFICAZIONE1 " + riga), "ARREDO");
    EXPECT_EQ(testo("SELECT AGENTEB2B " + riga), "AG02");
    EXPECT_EQ(testo("SELECT AGENTE " + riga), "NON ESISTE"); // untouched: kept as it was
    EXPECT_EQ(scalar("SELECT ALLEGATOIVA " + riga).toInt(), 1);
    EXPECT_TRUE(scalar("SELECT INFO1 " + riga).isNull());
    // Page 1 and the info page went with the same store.
    EXPECT_EQ(testo("SELECT RAGSOC " + riga), "Rossi Arredamenti S.r.l.");
    EXPECT_EQ(testo("SELECT MAILFATTURAZIONE " + riga), "amministrazione@rossiarredamenti.example");
    EXPECT_UI_CLEAN(script);

    // The view shows descriptions of the codes and the class's second
    // description.
    auto &vista = *w->Frame1()->VistaPagina2();
    EXPECT_EQ(vista.edit("TIPOPREZZO")->text(), "Listino al dettaglio");
    EXPECT_EQ(vista.edit("CLASSIFICAZIONE1")->text(), "ARREDO");
    EXPECT_EQ(vista.findChild<QLabel *>("StaticDescrCLASSIFICAZIONE1")->text(), "Negozi di arredamento");
    EXPECT_EQ(vista.edit("AGENTE")->text(), "");
}

// The agents' lists and the B2B caption follow the two settings.
TEST_F(Pagine, AgentListsFollowTheAdditionalAgentSetting)
{
    sql("INSERT INTO AGENTI (CODICE, DESCRIZIONE, CLASSIFICAZIONE1) VALUES ('AG03', 'Agente aggiuntivo', 'AGGIUNTIVO')");
    struct Caso {
        QString modello, abilita;
        QStringList agenti, b2b;
        QString didascalia;
    };
    const std::vector<Caso> casi{
        {"", "", {"AG03", "AG01", "AG02"}, {"AG02"}, "Agente B2B"},
        {"", "1", {"AG01", "AG02"}, {"AG03"}, "Agente Aggiuntivo (B2B)"},
        {"KELM2012", "1", {"AG03", "AG01", "AG02"}, {"AG02"}, "Agente B2B"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE((c.modello + "/" + c.abilita).toStdString());
        imposta("ModelloPersonalizzazioni", c.modello.isEmpty() ? QString() : c.modello);
        imposta("AbilitaAgenteAggiuntivo", c.abilita.isEmpty() ? QString() : c.abilita);
        auto w = apri(true);
        auto &p = *w->Frame2()->Pagina2;
        EXPECT_EQ(p.CodiciLista("AGENTI"), c.agenti);
        EXPECT_EQ(p.CodiciLista("AGENTIB2B"), c.b2b);
        EXPECT_EQ(p.didascalia("AGENTEB2B")->text(), c.didascalia);
        EXPECT_EQ(w->Frame1()->VistaPagina2()->didascalia("AGENTEB2B")->text(), c.didascalia);
    }
}

// "Duplica" stores the record, edits it again and copies the invoice
// holder's address into destination 1 when the user agrees.
TEST_F(Pagine, DuplicateCopiesTheHoldersAddressIntoDestinationOne)
{
    auto w = modifica(true, "C002");
    p2(*w).imposta("INFO1", "prima");
    script.expectMessage(ui::Kind::Confirmation, "Duplico i dati intestatario fattura in destinatario1?", ui::Yes);
    p2(*w).ButtonDuplica->click();
    EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_EQ(testo("SELECT INFO1 FROM CLIENTI WHERE CODICE='C002'"), "prima");
    EXPECT_EQ(p2(*w).testo("DRAGSOC1"), "Bar Centrale di Verdi Luca");
    EXPECT_EQ(p2(*w).testo("DINDIRIZZO1"), "Piazza Maggiore");
    EXPECT_EQ(p2(*w).testo("DCAP1"), "40124");
    EXPECT_EQ(p2(*w).testo("DPROVINCIA1"), "BO");
    ASSERT_TRUE(w->Memorizzazione());
    EXPECT_EQ(testo("SELECT DCITTA1 FROM CLIENTI WHERE CODICE='C002'"), "Bologna");
    EXPECT_UI_CLEAN(script);
}

TEST(CodiciPrioritari, SplitAppendAndQuote)
{
    const struct {
        const char *testo, *codice, *atteso;
    } casi[] = {
        {"", "22", "22"},
        {"22", "10", "22,10"},
        {"22,10", "22", "22,10"},        // once only
        {"22 10", "4", "22,10,4"},       // blanks split too
        {"22, ,10", "", "22, ,10"},      // a cancelled search leaves the list alone
        {"\"A B\",22", "A B", "\"A B\",22"},
        {"22", "X,Y", "22,\"X,Y\""},
        {"22", "Q\"1", "22,\"Q\"\"1\""},
    };
    for (const auto &c : casi)
        EXPECT_EQ(parties::AggiungiCodicePrioritario(QString::fromUtf8(c.testo), QString::fromUtf8(c.codice)),
                  QString::fromUtf8(c.atteso))
            << c.testo << " + " << c.codice;
}

// The supplier's page 2: the priority codes through the search, the only
// check (Info 2), an unknown usual code stored, and INFO7 written by page 2
// or by the info page as the setting says.
TEST_F(Pagine, SupplierPageTwoAndTheOwnerOfInfo7)
{
    for (const bool infoScriveValuta : {false, true}) {
        SCOPED_TRACE(infoScriveValuta ? "info page writes INFO7" : "page 2 writes INFO7");
        imposta("ForDisabilitaAssValutaDoc", infoScriveValuta ? "1" : QString());
        auto w = modifica(false, "F002");
        auto &p = p2(*w);
        EXPECT_EQ(p.controllo("INFO7")->isEnabled(), !infoScriveValuta);
        EXPECT_EQ(info(*w).controllo("INFO7")->isVisibleTo(&info(*w)), infoScriveValuta);
        QStringList risposte{"22", "10", "22"};
        p.Ricerca = [&risposte](const QXVDescrittore &d) {
            EXPECT_EQ(d.NomeTabella, "CODIVA");
            EXPECT_TRUE(d.Posiziona.isEmpty());
            return risposte.takeFirst();
        };
        for (int i = 0; i < 3; ++i)
            p.ButtonCodiciIvaPrioritariClick();
        EXPECT_EQ(p.testo("CODICIIVAPRIORITARI"), "22,10");
        p.imposta("CODIVAABITUALE", "999");
        p.imposta("INFO7", "2");
        info(*w).imposta("INFO7", "3,5");
        p.imposta("BLOCCO", "1");
        p.imposta("INFO2", "abc");
        script.expectMessage(ui::Kind::Warning, "Specificare un valore numerico valido per \"Info 2\"");
        EXPECT_FALSE(w->Memorizzazione());
        p.imposta("INFO2", "");
        ASSERT_TRUE(w->Memorizzazione()) << script.log().join("\n").toStdString();
        const QString riga = "FROM FORNITO WHERE CODICE='F002'";
        EXPECT_EQ(testo("SELECT CODICIIVAPRIORITARI " + riga), "22,10");
        EXPECT_EQ(testo("SELECT CODIVAABITUALE " + riga), "999");
        EXPECT_EQ(scalar("SELECT BLOCCO " + riga).toInt(), 1);
        // A free text field of the info page keeps its comma.
        EXPECT_EQ(testo("SELECT INFO7 " + riga), infoScriveValuta ? "3,5" : "2");
        EXPECT_UI_CLEAN(script);
    }
}

// The info page: captions from the settings name the fields in the
// warnings, unticked boxes store NULL, the checks in their order.
TEST_F(Pagine, InfoPageCaptionsChecksAndNulls)
{
    imposta("Cli_Info5", "Giorni consegna");
    imposta("Cli_Info3", "Newsletter");
    imposta("SogliaSpeseAmm", "100");
    imposta("CodArtSpeseAmm", "SPESE");
    auto w = modifica(true, "C003");
    auto &i = info(*w);
    EXPECT_EQ(i.didascalia("INFO3")->text(), "Newsletter");
    EXPECT_EQ(i.didascalia("INFO4")->text(), "Escludi addebito spese amm.");
    const struct {
        const char *colonna, *valore, *avviso;
    } casi[] = {
        {"INFO5", "3,5", "Specificare un valore numerico valido per \"Giorni consegna\""},
        {"INFO6", "x", "Specificare un valore numerico valido per \"Info  6\""},
        {"INFO8", "1..2", "Specificare un valore numerico valido per \"Info  8\""},
        {"PFDATANASCITA", "30/02/1980", "Specificare una data valida di nascita"},
    };
    for (const auto &c : casi) {
        i.imposta(c.colonna, c.valore);
        script.expectMessage(ui::Kind::Warning, QString::fromUtf8(c.avviso));
        EXPECT_FALSE(w->Memorizzazione()) << c.colonna;
        EXPECT_EQ(w->Frame2()->NoteBookEditazione->currentWidget(), w->Frame2()->PaginaInfo);
        i.imposta(c.colonna, "");
    }
    i.imposta("INFO3", "1");
    i.imposta("INFO4", "0");
    i.imposta("INFO5", "15");
    i.imposta("INFO7", "2,25");
    i.imposta("INFO9", "Sud'Est");
    i.imposta("PFDATANASCITA", "01/02/1980");
    ASSERT_TRUE(w->Memorizzazione()) << script.log().join("\n").toStdString();
    const QString riga = "FROM CLIENTI WHERE CODICE='C003'";
    EXPECT_EQ(testo("SELECT INFO3 " + riga), "1");
    EXPECT_TRUE(scalar("SELECT INFO4 " + riga).isNull());
    EXPECT_TRUE(scalar("SELECT REGISTRATOSUINTERNET " + riga).isNull());
    EXPECT_EQ(testo("SELECT INFO5 " + riga), "15");
    EXPECT_EQ(testo("SELECT CAST(INFO7 AS VARCHAR(30)) " + riga), "2.2500");
    EXPECT_EQ(testo("SELECT INFO9 " + riga), QString::fromUtf8("Sud´Est"));
    EXPECT_EQ(scalar("SELECT PFDATANASCITA " + riga).toDate(), QDate(1980, 2, 1));
    EXPECT_UI_CLEAN(script);
}

// The balance of "Saldo contabile" by the archive's accounts and by the old
// tables (Paradox files written for the test), with the refusals of each road.
TEST_F(Pagine, BalanceByTheArchiveAndByTheOldTables)
{
    auto w = apri(true);
    auto &vista = *w->Frame1()->VistaInfo();
    auto saldo = [&](const QString &codice) {
        EXPECT_TRUE(w->Posiziona(codice));
        vista.ButtonSaldoContabile->click();
        return vista.LabelSaldo->text();
    };
    // Archive road: the account's balance from the journal of the demo firm.
    imposta("ModoContabScad", "1");
    QString conto = "05001000001";
    platform::Importo atteso;
    QString lato;
    dm->CalcolaSaldo(conto, atteso, lato);
    EXPECT_EQ(saldo("C001"), parties::TestoSaldo(atteso, lato));
    EXPECT_FALSE(saldo("C001").isEmpty());
    EXPECT_TRUE(w->Posiziona("C002"));
    EXPECT_EQ(vista.LabelSaldo->text(), ""); // another customer: emptied
    sql("UPDATE CLIENTI SET CONTO='99999000001' WHERE CODICE='C002'");
    sql("UPDATE CLIENTI SET CONTO=NULL WHERE CODICE='C003'");
    w->Refresh();
    script.expectMessage(ui::Kind::Warning, "Conto \"99999000001\" non trovato nel piano dei conti");
    EXPECT_EQ(saldo("C002"), "");
    script.expectMessage(ui::Kind::Warning, "Il cliente selezionato non ha un conto associato");
    saldo("C003");
    EXPECT_UI_CLEAN(script);

    // The old tables: the worked example, equal totals, an amount past a
    // thousand, an unknown account, a damaged chart and a missing folder.
    sql("UPDATE CLIENTI SET CONTO='05001000003' WHERE CODICE='C003'");
    w->Refresh();
    imposta("ModoContabScad", "0");
    QTemporaryDir dir;
    const struct {
        std::vector<parti::RigaPnota> righe;
        const char *atteso;
    } casi[] = {
        {{{1, "05001000003", "D", 0, 0, 100}, {1, "05001000003", "A", 0, 0, 30}, {2, "05001000003", "D", 22, 22, 122}},
         "92,00 in Dare"},
        {{{1, "05001000003", "D", 0, 0, 50.1}, {2, "05001000003", "A", 0, 0, 50.1}}, "0,00"},
        {{{1, "05001000003", "A", 0, 0, 1234567.89}, {1, "05001000001", "D", 0, 0, 10}}, "1.234.567,89 in Avere"},
    };
    sessione->InserisciQRV("LavoroDir", dir.path() + "/");
    for (const auto &c : casi) {
        parti::ScriviContabilitaPx(dir.path(), {"05001000003"}, {{1, "C"}, {2, "C"}}, c.righe);
        EXPECT_EQ(saldo("C003"), c.atteso);
    }
    script.expectMessage(ui::Kind::Warning, "Conto \"05001000001\" non trovato nel piano dei conti");
    EXPECT_EQ(saldo("C001"), "");
    EXPECT_EQ(saldo("C003"), "1.234.567,89 in Avere");
    {
        QFile rotto(dir.filePath("PCONTI/PCONTI.DB"));
        ASSERT_TRUE(rotto.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rotto.write("danneggiato");
    }
    // The label keeps its previous text after a failure.
    script.expectMessage(ui::Kind::Error, "Impossibile accedere al piano dei conti:\r" + dir.path() + "/PCONTI/PCONTI.DB: "
                                          "file danneggiato o non in formato Paradox");
    EXPECT_EQ(saldo("C003"), "1.234.567,89 in Avere");
    sessione->InserisciQRV("LavoroDir", dir.filePath("manca"));
    script.expectMessage(ui::Kind::Error, "Impossibile accedere al piano dei conti:\rla cartella \"" + dir.filePath("manca") +
                                          "\" non esiste");
    saldo("C003");
    // No folder set: the old tables of the current folder.
    QTemporaryDir corrente;
    parti::ScriviContabilitaPx(corrente.path(), {"05001000003"}, {{1, "C"}}, {{1, "05001000003", "A", 0, 0, 7}});
    sessione->InserisciQRV("LavoroDir", "");
    const QString prima = QDir::currentPath();
    QDir::setCurrent(corrente.path());
    EXPECT_EQ(saldo("C003"), "7,00 in Avere");
    QDir::setCurrent(prima);
    // The user's parameter "LavoroDir" names the folder when the session has none.
    inst.userSql("INSERT INTO TABQUORVEN (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) "
                 "VALUES ('1', ?, 'LavoroDir', ?, 90)",
                 {sessione->DittaCorrente, dir.path()});
    sessione->TransazioneUser.restart(); // as a session started after the parameter was set
    parti::ScriviContabilitaPx(dir.path(), {"05001000003"}, {{1, "C"}}, {{1, "05001000003", "D", 0, 0, 5}});
    EXPECT_EQ(saldo("C003"), "5,00 in Dare");
    EXPECT_EQ(sessione->GetV("LavoroDir"), dir.path());
    EXPECT_UI_CLEAN(script);
}

// "Partitario" opens the journal-entry window on the customer's account
// (through the window table, over the window's session); an account missing
// from the chart is told before.
TEST_F(Pagine, LedgerCardOfTheCustomersAccount)
{
    imposta("ModoContabScad", "1");
    auto w = apri(true);
    auto &vista = *w->Frame1()->VistaInfo();
    QString mostrato;
    TTabXForm *sessioneMostrata = nullptr;
    SostituisciGancio gancio(journal::finestraPartita().MostraPartitario,
                             {[&](QWidget *, ledger::TDataModuleQuadrel *, TTabXForm *s, const QString &conto) {
                                 mostrato = conto;
                                 sessioneMostrata = s;
                                 return true;
                             }});
    ASSERT_TRUE(w->Posiziona("C001"));
    vista.ButtonPartitario->click();
    EXPECT_EQ(mostrato, testo("SELECT CONTO FROM CLIENTI WHERE CODICE='C001'").trimmed());
    EXPECT_FALSE(mostrato.isEmpty());
    EXPECT_EQ(sessioneMostrata, sessione.get());
    sql("UPDATE CLIENTI SET CONTO='99999000001' WHERE CODICE='C002'");
    w->Refresh();
    ASSERT_TRUE(w->Posiziona("C002"));
    mostrato.clear();
    script.expectMessage(ui::Kind::Warning, "Conto \"99999000001\" non trovato nel piano dei conti");
    vista.ButtonPartitario->click();
    EXPECT_TRUE(mostrato.isEmpty());
    EXPECT_UI_CLEAN(script);
}

} // namespace

namespace {

// A store the database refuses: the window's message, the statement written
// to "Errore.sql" in the current folder, the new record's placeholder
// removed, or the request to delete it by hand when that is refused too.
TEST_F(Pagine, AStoreTheDatabaseRefusesIsToldAndWrittenToErroreSql)
{
    QTemporaryDir cartella;
    const QString prima = QDir::currentPath();
    QDir::setCurrent(cartella.path());
    sql("CREATE EXCEPTION E_RIFIUTO 'rifiutato dal database'");
    sql("CREATE TRIGGER T_RIFIUTA FOR CLIENTI BEFORE UPDATE AS BEGIN IF (NEW.RAGSOC = 'RIFIUTA') THEN EXCEPTION "
        "E_RIFIUTO; END");
    sql("CREATE TRIGGER T_NON_CANCELLA FOR CLIENTI BEFORE DELETE AS BEGIN IF (OLD.CODICE = '0002') THEN EXCEPTION "
        "E_RIFIUTO; END");
    auto w = modifica(true, "C002");
    w->Frame2()->Pagina1->imposta("RAGSOC", "RIFIUTA");
    w->Frame2()->Pagina2->imposta("NOTETECNICHE", "nota dell'utente");
    // The archive's refusal is told as its sentence alone.
    script.expectMessage(ui::Kind::Error, "rifiutato dal database");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
    QFile errore(cartella.filePath("Errore.sql"));
    ASSERT_TRUE(errore.open(QIODevice::ReadOnly));
    const QString testoErrore = QString::fromUtf8(errore.readAll());
    EXPECT_TRUE(testoErrore.startsWith("UPDATE CLIENTI SET")) << testoErrore.toStdString();
    EXPECT_TRUE(testoErrore.contains("nota dell'utente"));
    EXPECT_TRUE(testoErrore.contains("rifiutato dal database"));
    w->Annulla();

    // New records: the placeholder goes with the refused store; one that
    // cannot go is named for the user to delete.
    auto nuovo = [&](parties::TCliForForm &f, const QString &codice) {
        script.expectModal("TNuovoCliForForm", [](QDialog *d) {
            static_cast<parties::TNuovoCliForForm *>(d)->ButtonOk->click();
            return d->result();
        });
        script.expectInput({codice});
        f.Nuovo();
        EXPECT_EQ(f.Stato(), TTabellaForm::Inserimento);
        f.Frame2()->Pagina1->imposta("RAGSOC", "RIFIUTA");
    };
    nuovo(*w, "0001");
    // The archive's refusal is told as its sentence alone.
    script.expectMessage(ui::Kind::Error, "rifiutato dal database");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='0001'").toInt(), 0);
    w->Annulla();
    nuovo(*w, "0002");
    script.expectMessage(ui::Kind::Error, "Errore interno: cancellare manualmente il record con CODICE 0002");
    EXPECT_FALSE(w->Memorizzazione());
    script.expectMessage(ui::Kind::Error, "Errore interno: cancellare manualmente il record con CODICE 0002");
    w->Annulla();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='0002'").toInt(), 1);
    EXPECT_UI_CLEAN(script);
    QDir::setCurrent(prima);
}

} // namespace

namespace {

void conCodiceNuovo(ui::ScriptedInteraction &script, const QString &codice)
{
    script.expectModal("TNuovoCliForForm", [](QDialog *d) {
        static_cast<parties::TNuovoCliForForm *>(d)->ButtonOk->click();
        return d->result();
    });
    script.expectInput({codice});
}

// Copy then paste under a new code, in the same window and in the other
// kind's: the values come back but for the columns of the books.
TEST_F(Pagine, CopyThenPasteMakesANewRecordWithoutTheBooksColumns)
{
    QTemporaryDir cartella;
    const QString prima = QDir::currentPath();
    QDir::setCurrent(cartella.path());
    sql("UPDATE CLIENTI SET SALDO=123.45, NUMEROFATTURE=4, PERCSCONTO=2.5, DATALETTESIVA='2026-03-01', "
        "NOTE='l''ultima <riga>', DATAULTIMOAGGIORNAMENTO='2026-06-30' WHERE CODICE='C001'");
    auto w = apri(true);
    ASSERT_TRUE(w->Posiziona("C001"));
    const QString testoCliente = w->TestoCopia();
    EXPECT_TRUE(testoCliente.startsWith("<CODICE>C001</CODICE>\r\n<RAGSOC>Rossi Arredamenti S.r.l.</RAGSOC>\r\n"));
    EXPECT_TRUE(testoCliente.contains("<DATALETTESIVA>01/03/2026</DATALETTESIVA>\r\n"));
    EXPECT_TRUE(testoCliente.contains("<PERCSCONTO>2,50</PERCSCONTO>\r\n"));
    EXPECT_TRUE(testoCliente.contains("<NOTE>l'ultima <riga></NOTE>\r\n"));
    EXPECT_TRUE(testoCliente.contains("<CLIENTEDISABILITATO></CLIENTEDISABILITATO>\r\n"));

    conCodiceNuovo(script, "C900");
    w->IncollaDaTesto(testoCliente);
    EXPECT_EQ(w->RigaCorrente().testo("CODICE"), "C900");
    const QString c900 = " FROM CLIENTI WHERE CODICE='C900'";
    EXPECT_EQ(testo("SELECT RAGSOC" + c900), "Rossi Arredamenti S.r.l.");
    EXPECT_EQ(testo("SELECT NOTE" + c900), QString::fromUtf8("l´ultima <riga>"));
    EXPECT_EQ(testo("SELECT CAST(PERCSCONTO AS VARCHAR(20))" + c900), "2.5000");
    EXPECT_EQ(scalar("SELECT DATALETTESIVA" + c900).toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(scalar("SELECT DATAULTIMOAGGIORNAMENTO" + c900).toDate(), QDate(2026, 6, 30));
    EXPECT_EQ(testo("SELECT VETTOREABITUALE" + c900), "V01");
    EXPECT_EQ(testo("SELECT CODICEPAGAMENTO" + c900), "3");
    for (const char *c : {"CONTO", "SALDO", "NUMEROFATTURE", "DATACREAZIONE", "OP1", "OP2"})
        EXPECT_TRUE(scalar(QStringLiteral("SELECT ") + c + c900).isNull()) << c;

    // Into the supplier window: the shared columns, the supplier's own NULL.
    auto fo = apri(false);
    conCodiceNuovo(script, "F900");
    fo->IncollaDaTesto(testoCliente);
    const QString f900 = " FROM FORNITO WHERE CODICE='F900'";
    EXPECT_EQ(testo("SELECT RAGSOC" + f900), "Rossi Arredamenti S.r.l.");
    EXPECT_EQ(testo("SELECT PI" + f900), "01234560157");
    EXPECT_EQ(testo("SELECT DRAGSOC1" + f900), "Rossi Arredamenti - Magazzino");
    for (const char *c : {"CONTO", "SALDO", "ESISTERITENUTAACC", "MODELLO102", "DATACREAZIONE"})
        EXPECT_TRUE(scalar(QStringLiteral("SELECT ") + c + f900).isNull()) << c;
    // And a supplier back into the customers.
    ASSERT_TRUE(fo->Posiziona("F001"));
    conCodiceNuovo(script, "C901");
    w->IncollaDaTesto(fo->TestoCopia());
    EXPECT_EQ(testo("SELECT RAGSOC FROM CLIENTI WHERE CODICE='C901'"), "Legnami del Nord S.p.A.");
    EXPECT_TRUE(scalar("SELECT AGENTE FROM CLIENTI WHERE CODICE='C901'").isNull());
    EXPECT_UI_CLEAN(script);

    // One element alone; texts without any; a code in use; a date of another
    // format; a value the database refuses.
    conCodiceNuovo(script, "C902");
    w->IncollaDaTesto("<RAGSOC>Solo nome</RAGSOC><CAP>401");
    EXPECT_EQ(testo("SELECT RAGSOC FROM CLIENTI WHERE CODICE='C902'"), "Solo nome");
    EXPECT_TRUE(scalar("SELECT CAP FROM CLIENTI WHERE CODICE='C902'").isNull());
    for (const QString &t : {QString(), QStringLiteral("testo qualsiasi"), QStringLiteral("<ALTRO>x</ALTRO>")}) {
        script.expectMessage(ui::Kind::Warning, "Nessuna informazione rilevata");
        w->IncollaDaTesto(t);
    }
    conCodiceNuovo(script, "C001");
    script.expectMessage(ui::Kind::Warning, "Attenzione: il codice inserito è già in uso");
    w->IncollaDaTesto("<RAGSOC>x</RAGSOC>");
    conCodiceNuovo(script, "C903");
    script.expectMessage(ui::Kind::Error, "'2026-03-01' non è una data valida");
    w->IncollaDaTesto("<RAGSOC>x</RAGSOC><DATALETTESIVA>2026-03-01</DATALETTESIVA>");
    conCodiceNuovo(script, "C904");
    script.expectMessage(ui::Kind::Error, "Errore interno durante il salvataggio dei dati");
    w->IncollaDaTesto("<RAGSOC>x</RAGSOC><PROVINCIA>MILANO</PROVINCIA>");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTI WHERE CODICE IN ('C903','C904')").toInt(), 0);
    // The record names the refused statement and its values, the new code first.
    QFile errore(cartella.filePath("Errore.sql"));
    ASSERT_TRUE(errore.open(QIODevice::ReadOnly));
    const QString testoErrore = QString::fromUtf8(errore.readAll());
    EXPECT_TRUE(testoErrore.startsWith("INSERT INTO CLIENTI (CODICE,CONTO,RAGSOC,")) << testoErrore.toStdString();
    EXPECT_TRUE(testoErrore.contains("\n-- 1: C904\n-- 2: NULL\n-- 3: x\n")) << testoErrore.toStdString();
    EXPECT_TRUE(testoErrore.contains("MILANO"));
    EXPECT_UI_CLEAN(script);
    QDir::setCurrent(prima);
}

QString qr(const QString &cf, const QString &piva, const QString &denom, const QString &cap = "20123",
           const QString &pec = "")
{
    return QStringLiteral(R"({"anag":{"cf":"%1","piva":"%2","denom":"%3","domFisc":{"prov":"MI","cap":"%4",)"
                          R"("com":"Milano","ind":"Via Torino","naz":"IT"}},"SDI":{"pec":"%5","cod":"ABC1234"}})")
        .arg(cf, piva, denom, cap, pec);
}

TEST(QrCode, TheTenValuesOrTheRefusal)
{
    parties::DatiQrCode d;
    QString errore;
    ASSERT_TRUE(parties::LeggiQrCode(qr("RSSMRA80A01F205X", "01234560157", "Rossi"), d, errore));
    EXPECT_EQ(d.cf, "RSSMRA80A01F205X");
    EXPECT_EQ(d.piva, "01234560157");
    EXPECT_EQ(d.prov, "MI");
    EXPECT_EQ(d.naz, "IT");
    EXPECT_EQ(d.cod, "ABC1234");
    const struct {
        QString testo, errore;
    } rifiuti[] = {
        {"non è json", "Formato non valido"},
        {"[1,2]", "Formato non valido"},
        {R"({"anag":{"cf":"X"}})", "\"anag.piva\" manca"},
        {QString(qr("", "", "x")).replace(R"("cap":"20123")", R"("cap":20123)"), "\"anag.domFisc.cap\" manca o non è un testo"},
        {QString(qr("", "", "x")).replace(R"(,"cod":"ABC1234")", ""), "\"SDI.cod\""},
    };
    for (const auto &r : rifiuti) {
        EXPECT_FALSE(parties::LeggiQrCode(r.testo, d, errore)) << r.testo.toStdString();
        EXPECT_TRUE(errore.startsWith("Formato non valido")) << errore.toStdString();
        EXPECT_TRUE(errore.contains(r.errore)) << errore.toStdString();
    }
}

// The QR import: a subject found is compared in the report's order, a new
// one is created with the new code; the refusals before any lookup.
TEST_F(Pagine, QrCodeComparesOrCreatesTheSubject)
{
    sql("UPDATE CLIENTI SET CF='01234560157', CODICEPAESE='IT', PEC_PERFATTURAELETTRONICA='rossi@pec.example', "
        "SDI_PERFATTURAELETTRONICA='ABC1234' WHERE CODICE='C001'");
    sql("UPDATE CLIENTI SET PI='', CF='' WHERE CODICE='C003'");
    auto importa = [&](const QString &tipo, const QString &testo) {
        parties::TQrCodeForm f(nullptr, cf.get(), tipo);
        f.MemoQrCode->setPlainText(testo);
        f.ButtonNuovoClick();
        return f.CodiceCreato;
    };
    const QString rossi = "Rossi Arredamenti S.r.l.";
    // Found, every datum as stored.
    script.expectMessage(ui::Kind::Information, "IL SOGGETTO E' GIA' IN ANAGRAFICA - CON I DATI CORRETTI.");
    importa("clienti", qr("01234560157", "", rossi, "20123", "rossi@pec.example"));
    // Found by the VAT number, another postal code and PEC: four lines, CAP first.
    script.expectMessage(ui::Kind::Information,
                         "IL SOGGETTO E' GIA' IN ANAGRAFICA - CON I SEGUENTI DATI DA CORREGGERE: \r\n"
                         "CAP trovato: 20123\r\nCAP qrcode: 20100\r\n"
                         "Pec trovata: rossi@pec.example\r\nPec qrcode: nuova@pec.example\r\n");
    importa("clienti", qr("", "01234560157", rossi, "20100", "nuova@pec.example"));
    // The customer's checks come before any lookup; the supplier's dialog has none.
    QString msg;
    ControllaPartitaIVA("01234560158", msg);
    script.expectMessage(ui::Kind::Warning, msg);
    EXPECT_EQ(importa("clienti", qr("", "01234560158", "X")), "");
    script.expectMessage(ui::Kind::Warning, "");
    importa("clienti", qr("RSSMRA80A01F205Z", "", "X"));
    // Neither VAT number nor fiscal code: never the customer whose are empty.
    script.expectModal("TNuovoCliForForm", [](QDialog *d) {
        static_cast<parties::TNuovoCliForForm *>(d)->ButtonCancel->click();
        return d->result();
    });
    EXPECT_EQ(importa("clienti", qr("", "", "Senza dati")), "");
    // New: an 11-digit fiscal code that is a VAT number, an apostrophe,
    // no PEC.
    conCodiceNuovo(script, "Q001");
    EXPECT_EQ(importa("clienti", qr("02345680413", "02345680413", "L'Artigiano")), "Q001");
    const QString q = " FROM CLIENTI WHERE CODICE='Q001'";
    EXPECT_EQ(testo("SELECT RAGSOC" + q), QString::fromUtf8("L´Artigiano"));
    EXPECT_EQ(testo("SELECT SDI_PERFATTURAELETTRONICA" + q), "ABC1234");
    EXPECT_FALSE(scalar("SELECT PEC_PERFATTURAELETTRONICA" + q).isNull());
    EXPECT_EQ(testo("SELECT PEC_PERFATTURAELETTRONICA" + q), "");
    EXPECT_EQ(scalar("SELECT OP1" + q).toInt(), 1);
    EXPECT_EQ(scalar("SELECT DATACREAZIONE" + q).toDate(), QDate::currentDate());
    // Made from the code, it is then found with the same data.
    script.expectMessage(ui::Kind::Information, "CON I DATI CORRETTI.");
    importa("clienti", qr("02345680413", "02345680413", "L'Artigiano"));
    // A supplier from a code whose VAT number fails the check; a code in use.
    conCodiceNuovo(script, "F001");
    script.expectMessage(ui::Kind::Warning, "Attenzione: il codice inserito è già in uso");
    EXPECT_EQ(importa("fornitori", qr("", "01234560158", "Fornitore")), "");
    conCodiceNuovo(script, "Q002");
    EXPECT_EQ(importa("fornitori", qr("", "01234560158", "Fornitore")), "Q002");
    EXPECT_EQ(testo("SELECT RAGSOC FROM FORNITO WHERE CODICE='Q002'"), "Fornitore");
    EXPECT_UI_CLEAN(script);

    // From the window: the record created becomes the current row.
    auto w = apri(true);
    script.expectModal("TQrCodeForm", [&](QDialog *d) {
        auto *f = static_cast<parties::TQrCodeForm *>(d);
        f->MemoQrCode->setPlainText(qr("", "07643520567", "Dal QR"));
        f->ButtonNuovo->click();
        return d->result();
    });
    conCodiceNuovo(script, "Q003");
    w->ImportaQRCode();
    EXPECT_EQ(w->RigaCorrente().testo("CODICE"), "Q003");
    EXPECT_UI_CLEAN(script);
}

} // namespace

namespace {

// The sibling libraries of the info page: the contacts history of the
// customer and, on the old accounting's road, its ledger card.
TEST_F(Pagine, ContactsHistoryAndOldLedgerCardThroughTheSiblingLibraries)
{
    sql("INSERT INTO CONTATT (CODICE, DATACONTATTO, CLIFOR, CODICECLIFOR, TITOLO) VALUES ('900', '2026-12-01', 'C', "
        "'C001', 'Sollecito telefonico')");
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    using Imposta = void (*)(ui::Interaction *);
    auto vimbrost = platform::Library::load("Vimbrost.dll");
    auto krondel = platform::Library::load("Krondel.dll");
    ASSERT_TRUE(vimbrost && krondel);
    reinterpret_cast<Imposta>(vimbrost->resolve("VimbrostImpostaInterazione"))(&script);
    reinterpret_cast<Imposta>(krondel->resolve("KrondelImpostaInterazione"))(&script);
    qputenv("QUADREL_HOME", QFile::encodeName(inst.folder()));
    auto w = apri(true);
    auto &vista = *w->Frame1()->VistaInfo();
    ASSERT_TRUE(w->Posiziona("C001"));
    script.expectModal("StoricoContattiForm", [](QDialog *d) {
        auto *g = d->findChild<QTableWidget *>("GrigliaContatti");
        EXPECT_EQ(g->rowCount(), 1);
        EXPECT_EQ(g->item(0, 4)->text(), "Sollecito telefonico");
        return int(QDialog::Rejected);
    });
    vista.ButtonStoricoContatti->click();
    imposta("ModoContabScad", "0");
    QTemporaryDir dir;
    parti::ScriviContabilitaPx(dir.path(), {"05001000003"}, {}, {});
    sessione->InserisciQRV("LavoroDir", dir.path());
    sql("UPDATE CLIENTI SET CONTO='05001000003' WHERE CODICE='C001'");
    w->Refresh();
    ASSERT_TRUE(w->Posiziona("C001"));
    script.expectMessage(ui::Kind::Information, "Partitario del conto 05001000003");
    vista.ButtonPartitario->click();
    // An account the old chart lacks is told before the library is called.
    sql("UPDATE CLIENTI SET CONTO='05001000001' WHERE CODICE='C001'");
    w->Refresh();
    ASSERT_TRUE(w->Posiziona("C001"));
    script.expectMessage(ui::Kind::Warning, "Conto \"05001000001\" non trovato nel piano dei conti");
    vista.ButtonPartitario->click();
    reinterpret_cast<Imposta>(vimbrost->resolve("VimbrostImpostaInterazione"))(nullptr);
    reinterpret_cast<Imposta>(krondel->resolve("KrondelImpostaInterazione"))(nullptr);
    qunsetenv("QUADREL_HOME");
    EXPECT_UI_CLEAN(script);
}

} // namespace

// Every search the customer and supplier pages open says what it searches,
// never the table or list it reads ("Ricerca - CLASS1").
TEST_F(Pagine, EverySearchOfThePagesSaysWhatItSearches)
{
    for (const bool clienti : {true, false}) {
        SCOPED_TRACE(clienti ? "clienti" : "fornitori");
        auto w = modifica(clienti, clienti ? "C001" : "F002");
        QStringList titoli;
        const auto ricerca = [&titoli](const QXVDescrittore &d) {
            // As the search form names itself.
            QString t = d.Titolo.isEmpty() ? TitoloRicercaTabella(d.NomeTabella) : d.Titolo;
            if (t.isEmpty())
                t = "Ricerca - " + d.NomeTabella;
            EXPECT_FALSE(qt::titoloInterno(t)) << t.toStdString();
            titoli << t;
            return QString();
        };
        auto &p1 = *w->Frame2()->Pagina1;
        p1.Ricerca = ricerca;
        p2(*w).Ricerca = ricerca;
        p1.ButtonPagamentoClick();
        p1.ButtonBancaClick();
        p1.ButtonZonaClick();
        p2(*w).ButtonCodIvaAbitualeClick();
        p2(*w).ButtonClassificazioneClick(1);
        p2(*w).ButtonClassificazioneClick(2);
        const QString chi = clienti ? "clienti" : "fornitori";
        // Suppliers have no zone.
        QStringList attesi{"Ricerca pagamenti", "Ricerca banche", "Ricerca zone", "Ricerca codici IVA",
                           "Ricerca classificazioni 1 " + chi, "Ricerca classificazioni 2 " + chi};
        if (!clienti)
            attesi.removeAll("Ricerca zone");
        EXPECT_EQ(titoli, attesi);
        w->Annulla();
    }
    EXPECT_UI_CLEAN(script);
}
