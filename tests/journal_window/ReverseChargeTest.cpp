// The reverse-charge completion of a purchase, driven from the journal-entry
// window's popup menu: the checks of the menu road, the transitory customer,
// the two generated entries written together, and the duplicate refusal.

#include "fiscal/ComponiDatiStampa.h"
#include "journal/FinestreEsterne.h"
#include "journal/LettureReverseCharge.h"
#include "journal/windows/PartitaEdit1Frame.h"
#include "journal/windows/PartitaEdit2Frame.h"
#include "journal/windows/PartitaForm.h"
#include "journal/windows/RevCharForm.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/windows/TContoForm.h"
#include "module/JournalHooks.h"
#include "parties/windows/TNuovoCliForForm.h"
#include "platform/core/Formats.h"
#include "tests/journal_window/Fixture.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Porta.h"
#include "tests/support/Registrazioni.h"

#include <QRegularExpression>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>

#include <future>

namespace {

// Purchase reason 30, compensating sales reason 31 (sales register V 1,
// revenue and output VAT rows), transfer reason 32 (no register).
class ReverseChargeTest : public journaltest::StradeFinestraTest {
protected:
    void SetUp() override
    {
        journaltest::StradeFinestraTest::SetUp();
        svuotaGiornale();
        sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO, TIPOREGISTROIVA, NREGISTROIVA, FORNITORE) "
            "VALUES (30, 'Acquisto reverse charge', 0, 'A', 1, 1)");
        sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO, TIPOREGISTROIVA, NREGISTROIVA, CLIENTE, "
            "IVAAUTOMAZIONI, CONTO1, DA1, TIPOIMPORTO1, CONTO2, DA2, TIPOIMPORTO2) VALUES (31, 'Vendita compensativa "
            "RC', 0, 'V', 1, 1, 22, '30001000001', 'A', 3, '12002000001', 'A', 5)");
        sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO) VALUES (32, 'Giro compensativo RC', 0)");
        configura();
        acquisto(201, "F001", "77/B");
    }
    void configura()
    {
        impostazione("CausaleAcqRevChar", "30");
        impostazione("CausaleVenCompRevChar", "31");
        impostazione("CausaleGiroRevChar", "32");
        impostazione("CampoRifCliRevChar", "CODICECLIENTEREVCHAR");
        impostazione("ContoRicaviRevChar", "30001000001");
    }
    // A reverse-charge purchase of 1000 + 220 VAT, protocol `chiave` of
    // register A 1.
    void acquisto(int chiave, const QString &fornitore, const QVariant &numero)
    {
        fattura(chiave, fornitore, numero).scrivi(dm->Archivio());
    }
    // The purchase's entry, not yet stored.
    static qt::Registrazione fattura(int chiave, const QString &fornitore, const QVariant &numero)
    {
        qt::Registrazione r(QDate(2026, 12, 1));
        r.chiave(chiave)
            .numero(1)
            .esercizio("C")
            .causale("30")
            .documento(numero.toString(), QDate(2026, 11, 28))
            .registroIva("A", 1, chiave) // a protocol of its own: the entry's code
            .fornitore(fornitore)
            .importo(1220, 1000);
        r.record().PNota.LineaDocumento = "X";
        r.record().PNota.IdDocumento = 55;
        r.avere("12001000001", 1220).dare("20001000001", 1000).iva("05002000001", "D", "22", 1000, 220);
        return r;
    }
    // A transitory customer already linked to the supplier.
    void collega(const QString &fornitore, const QString &cliente, const QString &conto)
    {
        sql("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES (?, 'Transitorio RC', ?)", {cliente, conto});
        sql("UPDATE FORNITO SET CODICECLIENTEREVCHAR=? WHERE CODICE=?", {cliente, fornitore});
    }
    QAction *voce(journal::TPartitaForm &w)
    {
        for (QAction *a : w.PopupMenuPartita->actions())
            if (a->objectName() == "Reversecharge1")
                return a;
        return nullptr;
    }
    // The completion window, driven by `f` while it runs modally.
    void finestra(std::function<void(journal::TRevCharForm *)> f)
    {
        script.expectModal("RevCharForm", [f](QDialog *d) {
            f(static_cast<journal::TRevCharForm *>(d));
            return d->result();
        });
    }
    // Header and rows of an entry, one text.
    QString registrazione(int chiave)
    {
        QStringList r;
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        db::Query h(sessione->IBDatabase1, &tr,
                    "SELECT DATAREGISTRAZIONE, ESERCIZIO, CAUSALE, DESCRIZIONESUPPLEMENTARE, NDOCUMENTO, DATADOCUMENTO, "
                    "LINEADOCUMENTO, IDDOCUMENTO, TIPOREGISTROIVA, NREGISTROIVA, NPROTOCOLLO, CODICECLIENTE, "
                    "CODICEFORNITORE, FLAGCLIFOR, IMPORTO, IMPONIBILE FROM PNOTA WHERE CODICEINTERNO=?");
        h.bind(0, chiave);
        h.open();
        if (h.eof())
            return {};
        QStringList campi;
        for (const char *c : {"DATAREGISTRAZIONE", "ESERCIZIO", "CAUSALE", "DESCRIZIONESUPPLEMENTARE", "NDOCUMENTO",
                              "DATADOCUMENTO", "LINEADOCUMENTO", "IDDOCUMENTO", "TIPOREGISTROIVA", "NREGISTROIVA",
                              "NPROTOCOLLO", "CODICECLIENTE", "CODICEFORNITORE", "FLAGCLIFOR"})
            campi << (h.isNull(c) ? QStringLiteral("-") : h.asString(c).trimmed());
        for (const char *c : {"IMPORTO", "IMPONIBILE"})
            campi << (h.isNull(c) ? QStringLiteral("-") : h.asImporto(c).toString());
        r << campi.join("|");
        db::Query q(sessione->IBDatabase1, &tr,
                    "SELECT CONTO, DAREAVERE, IMPORTOTOTALE, CODICEIVA, IMPONIBILE, IMPOSTA FROM PNOTAMOV "
                    "WHERE CODICEREGISTRAZIONE=? ORDER BY NRIGA");
        q.bind(0, chiave);
        for (q.open(); !q.eof(); q.next())
            r << q.asString("CONTO") + " " + q.asString("DAREAVERE") + " " + q.asImporto("IMPORTOTOTALE").toString() +
                     (q.isNull("CODICEIVA") ? QString()
                                            : " iva " + q.asString("CODICEIVA") + " " +
                                                  q.asImporto("IMPONIBILE").toString() + " " +
                                                  q.asImporto("IMPOSTA").toString());
        return r.join("\n");
    }
    int chiaveDi(int causale) { return scalar("SELECT MAX(CODICEINTERNO) FROM PNOTA WHERE CAUSALE=?", {causale}).toInt(); }
    int registrazioni() { return scalar("SELECT COUNT(*) FROM PNOTA").toInt(); }
    int ultimoProtocolloVendite()
    {
        return scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=1").toInt();
    }
    void completataDaDueUtenti();
};

// The same fixture over an archive served by a Firebird server: the locks, the
// gates and the read-committed reads of several users are the server's.
class ReverseChargeTestServer : public ReverseChargeTest {
protected:
    ReverseChargeTestServer() { suServer = true; }
};

const char *const Riferimento = "Rif.Ft.Rev.Ch.77/B-28/11/2026";

TEST_F(ReverseChargeTest, ALinkedSupplierGetsBothEntriesAtOnceAndASecondRunIsRefused)
{
    collega("F001", "RC01", "05001000003");
    auto w = apri();
    posiziona(*w, 201);
    bool creaAbilitato = true;
    finestra([&](journal::TRevCharForm *f) {
        creaAbilitato = f->ButtonGenCli->isEnabled();
        f->ButtonGenMov->click();
    });
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Generazione effettuata");
    voce(*w)->trigger();
    EXPECT_FALSE(creaAbilitato);

    const int vendita = chiaveDi(31), giro = chiaveDi(32);
    ASSERT_NE(vendita, 0);
    ASSERT_NE(giro, 0);
    EXPECT_EQ(registrazione(vendita),
              QString("01/12/2026|C|31|%1|77/B|28/11/2026|X|55|V|1|1|RC01|-|0|1220|1000\n"
                      "05001000003 D 1220\n"
                      "30001000001 A 1000\n"
                      "12002000001 A 0 iva 22 1000 220")
                  .arg(Riferimento));
    // The transfer carries the purchase's document whole and names its
    // supplier: its reference text is cut, and is shared by the invoices it
    // was cut from; two suppliers may share one account.
    EXPECT_EQ(registrazione(giro), QString("01/12/2026|C|32|%1|77/B|28/11/2026|-|-|-|-|-|-|F001|1|1220|-\n"
                                           "05001000003 A 1220\n"
                                           "30001000001 D 1000\n"
                                           "12001000001 D 220")
                                       .arg(Riferimento));
    EXPECT_EQ(ultimoProtocolloVendite(), 1);

    // Twice: the compensating sales entry of the supplier's transitory
    // customer is found, though it does not carry the supplier's code.
    script.expectMessage(ui::Kind::Warning, "Attenzione: per la fattura n° 77/B del 28/11/2026 risulta già presente "
                                            "una registrazione Reverse Charge");
    voce(*w)->trigger();
    EXPECT_EQ(registrazioni(), 3);
    EXPECT_UI_CLEAN(script);
}

// A purchase registered in January with its VAT in December's settlement:
// the compensating sale's output VAT falls in December too, beside the
// purchase's input VAT it offsets, and neither month's summary is left
// with half of the pair.
TEST_F(ReverseChargeTest, TheCompensatingSaleFallsInThePurchasesVatPeriod)
{
    qt::Registrazione gennaio = fattura(201, "F001", "77/B");
    gennaio.record().PNota.DataRegistrazione = QDate(2027, 1, 12);
    gennaio.competenzaIva(2026, 12).riscrivi(dm->Archivio());
    collega("F001", "RC01", "05001000003");
    auto w = apri();
    posiziona(*w, 201);
    finestra([&](journal::TRevCharForm *f) { f->ButtonGenMov->click(); });
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Generazione effettuata");
    voce(*w)->trigger();
    EXPECT_UI_CLEAN(script);

    auto imposta = [&](QChar registro, int anno, int mese) {
        fiscal::ComponiDatiStampa c(dm->Archivio(), 0, QString(), true);
        fiscal::TDatiStampa d;
        c.Esegui(fiscal::CodiceNumeroToRegIva(registro, 1), anno, d, {}, fiscal::PeriodicitaMensile, mese);
        platform::Importo t;
        for (const fiscal::TDatiRiepilogoIVA &r : d.Riepilogo)
            t += r.Imposta;
        return t.toString();
    };
    EXPECT_EQ(imposta('A', 2026, 12), "220");
    EXPECT_EQ(imposta('V', 2026, 12), "220");
    EXPECT_EQ(imposta('A', 2027, 1), "0");
    EXPECT_EQ(imposta('V', 2027, 1), "0");
}

// Two users complete the purchase at once: the other user's compensating
// sale is committed after this user's check found none, while this user's
// first entry stands at a gate. This user's entries are not kept: the
// purchase is completed once, and its output VAT posted once. While this
// user reads why, the sales register is free: a third user numbering an
// entry on it does not wait for the answer.
TEST_F(ReverseChargeTest, APurchaseCompletedByTwoUsersAtOnceIsCompletedOnce) { completataDaDueUtenti(); }
TEST_F(ReverseChargeTestServer, APurchaseCompletedByTwoUsersAtOnceIsCompletedOnce) { completataDaDueUtenti(); }

void ReverseChargeTest::completataDaDueUtenti()
{
    collega("F001", "RC01", "05001000003");
    qt::Registrazione(QDate(2026, 12, 2)).chiave(950).numero(1).esercizio("C").registroIva("V", 1).scrivi(
        dm->Archivio());
    QString terzoUtente = QStringLiteral("non provato");
    const auto numeraVendita = [&] { terzoUtente = numeraAltroUtente(QStringLiteral("950")); };
    const qint64 connessione = scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
    qt::Porta porta(archivio(), "PNOTA", QStringLiteral("CURRENT_CONNECTION=%1").arg(connessione));
    auto altroUtente = std::async(std::launch::async, [&] {
        const bool arrivato = porta.attendi(1);
        if (arrivato) {
            db::Database d;
            db::ConnectParams cp;
            cp.database = archivio();
            d.connect(cp);
            qt::Registrazione(QDate(2026, 12, 1))
                .numero(90)
                .esercizio("C")
                .causale("31")
                .descrizione(Riferimento)
                .documento("77/B", QDate(2026, 11, 28))
                .registroIva("V", 1, 90)
                .cliente("RC01")
                .importo(1220, 1000)
                .scrivi(d);
            d.disconnect();
        }
        porta.apri();
        return arrivato;
    });
    auto w = apri();
    posiziona(*w, 201);
    finestra([&](journal::TRevCharForm *f) { f->ButtonGenMov->click(); });
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Warning,
                         "Attenzione: per la fattura n° 77/B del 28/11/2026 risulta già presente una registrazione "
                         "Reverse Charge",
                         ui::Ok, numeraVendita);
    voce(*w)->trigger();
    EXPECT_TRUE(altroUtente.get());
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (31, 32)").toInt(), 1)
        << "only the other user's compensating sale";
    EXPECT_EQ(ultimoProtocolloVendite(), 0);
    EXPECT_EQ(terzoUtente, "91") << "the third user numbered its sale while the warning was shown";
}

// A completed purchase is not deleted while its compensating sale and its
// transfer are there: that sale's output VAT would stay in the sales
// register with nothing to offset it. Once they are deleted, the purchase
// goes too.
TEST_F(ReverseChargeTest, ACompletedPurchaseIsDeletedOnlyAfterItsCompletionEntries)
{
    collega("F001", "RC01", "05001000003");
    acquisto(202, "F002", "77/B"); // another supplier's invoice of the same number and date
    auto w = apri();
    posiziona(*w, 201);
    finestra([](journal::TRevCharForm *f) { f->ButtonGenMov->click(); });
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Generazione effettuata");
    voce(*w)->trigger();
    const int vendita = chiaveDi(31), giro = chiaveDi(32);
    ASSERT_NE(vendita, 0);
    ASSERT_NE(giro, 0);
    auto numero = [&](int k) {
        return scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {k}).toString();
    };
    w->AggiornaVisualizzazione();
    posiziona(*w, 201);
    script.expectMessage(ui::Kind::Warning,
                         QStringLiteral("Attenzione: la registrazione ha le registrazioni integrative Reverse Charge "
                                        "n° %1 del 01/12/2026, n° %2 del 01/12/2026: eliminarle prima di eliminare "
                                        "l'acquisto")
                             .arg(numero(vendita), numero(giro)));
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(registrazioni(), 4);

    // The other supplier's purchase has no completion: it goes at once.
    posiziona(*w, 202);
    script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(registrazioni(), 3);

    for (const int k : {vendita, giro}) {
        posiziona(*w, k);
        script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
        w->Elimina();
        EXPECT_UI_CLEAN(script);
    }
    posiziona(*w, 201);
    script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(registrazioni(), 0);
}

// The reference text is cut to 30 characters, so two invoices of the
// supplier with a number of 6 characters and the same day a year apart
// share it ("Rif.Ft.Rev.Ch.000123-28/11/202"). The completion of the one
// is not the other's: the later purchase is completed too, and each is
// held only by its own entries.
TEST_F(ReverseChargeTest, TheCompletionOfAnInvoiceOfLastYearIsNotThisOnes)
{
    collega("F001", "RC01", "05001000003");
    fattura(201, "F001", "000123").riscrivi(dm->Archivio());
    qt::Registrazione precedente = fattura(202, "F001", "000123");
    precedente.record().PNota.DataRegistrazione = QDate(2025, 12, 1);
    precedente.documento("000123", QDate(2025, 11, 28)).scrivi(dm->Archivio());
    ASSERT_EQ(journal::RiferimentoReverseCharge("000123", "28/11/2025"),
              journal::RiferimentoReverseCharge("000123", "28/11/2026"));
    auto w = apri();
    for (const int chiave : {202, 201}) {
        SCOPED_TRACE(chiave);
        w->AggiornaVisualizzazione();
        posiziona(*w, chiave);
        finestra([](journal::TRevCharForm *f) { f->ButtonGenMov->click(); });
        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Generazione effettuata");
        voce(*w)->trigger();
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
    EXPECT_EQ(registrazioni(), 6);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=31 AND DATADOCUMENTO='2026-11-28'").toInt(), 1);
    for (const int chiave : {201, 202}) {
        const QDate data = chiave == 201 ? QDate(2026, 12, 1) : QDate(2025, 12, 1);
        const QStringList completamento = journal::CompletamentoAcquisto(
            sessione.get(), dm.get(), "30", "F001", "000123", chiave == 201 ? QDate(2026, 11, 28) : QDate(2025, 11, 28),
            data);
        ASSERT_EQ(completamento.size(), 2) << chiave;
        for (const QString &r : completamento)
            EXPECT_TRUE(r.endsWith(data.toString("dd/MM/yyyy"))) << r.toStdString();
    }
}

// Another user completes the purchase while this one is asked to confirm
// its delete (the completion window was already open, and its write does
// not wait for the purchase): the answer does not delete a purchase that
// has completion entries now.
TEST_F(ReverseChargeTest, APurchaseCompletedByAnotherUserWhileItsDeleteIsAskedIsKept)
{
    collega("F001", "RC01", "05001000003");
    auto w = apri();
    journal::TPartitaForm altroUtente(nullptr, &altro());
    altroUtente.show();
    posiziona(altroUtente, 201);
    posiziona(*w, 201);
    finestra([&](journal::TRevCharForm *f) {
        script.expectMessage(ui::Kind::Warning, "Confermare l'eliminazione della registrazione?", ui::Yes,
                             [f] { f->ButtonGenMov->click(); });
        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Generazione effettuata");
        script.expectMessage(ui::Kind::Warning,
                             "Attenzione: la registrazione ha le registrazioni integrative Reverse Charge n° ");
        w->Elimina();
    });
    voce(altroUtente)->trigger();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(registrazioni(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=201").toInt(), 1)
        << "the purchase is gone, its completion entries stay";
    altroUtente.close();
}

// The completion is found from the purchase by its supplier, document
// and registration date: a completed purchase opened for editing keeps
// them: changed, its delete would no longer be held by the completion and a
// second completion would post the output VAT again. Its VAT period stays
// too: the compensating sale is settled in that period, and the purchase
// moved alone would leave a settlement with the output VAT and not the input.
TEST_F(ReverseChargeTest, ACompletedPurchaseKeepsWhatItsCompletionIsFoundBy)
{
    sql("UPDATE CAUSALI SET DATADOCUMENTO=1, NUMERODOCUMENTO=1, NUMEROPROTOCOLLO=1 WHERE CODICE=30");
    collega("F001", "RC01", "05001000003");
    auto w = apri();
    posiziona(*w, 201);
    finestra([](journal::TRevCharForm *f) { f->ButtonGenMov->click(); });
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Generazione effettuata");
    voce(*w)->trigger();
    ASSERT_EQ(registrazioni(), 3);
    const QString prima = registrazione(201);
    auto *f = w->FramePartitaEdit2_1;
    const std::pair<const char *, QLineEdit *> casi[] = {
        {"77/BIS", f->EditNDoc},
        {"27/11/2026", f->EditDataDoc},
        {"F002", f->EditPersona},
        {"02/12/2026", f->EditDataRegistrazione},
        // The compensating sale is settled in the purchase's VAT period.
        {"2027", f->EditAnnoCompLiqIva},
        {"01", f->EditMeseCompLiqIva},
    };
    for (const auto &[valore, campo] : casi) {
        SCOPED_TRACE(valore);
        w->AggiornaVisualizzazione();
        posiziona(*w, 201);
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        campo->setText(valore);
        script.expectMessage(ui::Kind::Warning, "Attenzione: la registrazione ha le registrazioni integrative Reverse "
                                                "Charge n° ");
        EXPECT_FALSE(w->Memorizzazione());
        EXPECT_UI_CLEAN(script);
        w->Annulla();
        EXPECT_EQ(registrazione(201), prima);
    }
    // Stored again with them kept, it goes through and stays completed.
    w->AggiornaVisualizzazione();
    posiziona(*w, 201);
    w->Edit();
    ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
    f->EditImporto->setText("1220");
    EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_UI_CLEAN(script);
    w->AggiornaVisualizzazione();
    posiziona(*w, 201);
    script.expectMessage(ui::Kind::Warning, "Attenzione: per la fattura n° 77/B del 28/11/2026 risulta già presente "
                                            "una registrazione Reverse Charge");
    voce(*w)->trigger();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(registrazioni(), 3);
}

// With only the compensating sale deleted, the transfer entry still
// completes the purchase: a second run would write a second transfer.
TEST_F(ReverseChargeTest, TheTransferLeftAloneStillCountsAsTheCompletion)
{
    collega("F001", "RC01", "05001000003");
    auto w = apri();
    posiziona(*w, 201);
    finestra([](journal::TRevCharForm *f) { f->ButtonGenMov->click(); });
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Generazione effettuata");
    voce(*w)->trigger();
    const int vendita = chiaveDi(31);
    ASSERT_NE(vendita, 0);
    w->AggiornaVisualizzazione();
    posiziona(*w, vendita);
    script.expectMessage("Confermare l'eliminazione della registrazione?", ui::Yes);
    w->Elimina();
    ASSERT_EQ(registrazioni(), 2);

    posiziona(*w, 201);
    script.expectMessage(ui::Kind::Warning, "Attenzione: per la fattura n° 77/B del 28/11/2026 risulta già presente "
                                            "una registrazione Reverse Charge");
    voce(*w)->trigger();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(registrazioni(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=32").toInt(), 1);
}

TEST_F(ReverseChargeTest, TheTransitoryCustomerIsCreatedFromTheSupplierAndUsedAtOnce)
{
    auto w = apri();
    posiziona(*w, 201);
    bool abilitatoPrima = false, abilitatoDopo = true;
    finestra([&](journal::TRevCharForm *f) {
        abilitatoPrima = f->ButtonGenCli->isEnabled();
        // A code in use is refused; then a new one with a new account.
        script.expectMessage(ui::Kind::Confirmation, "Creare un cliente transitorio", ui::Yes);
        script.expectModal("TNuovoCliForForm", [](QDialog *d) {
            static_cast<parties::TNuovoCliForForm *>(d)->ButtonOk->click();
            return d->result();
        });
        script.expectInput({"C001"});
        script.expectMessage(ui::Kind::Warning, "Attenzione: il codice inserito è già in uso");
        f->ButtonGenCli->click();
        EXPECT_TRUE(f->ButtonGenCli->isEnabled());

        script.expectMessage(ui::Kind::Confirmation, "Creare un cliente transitorio", ui::Yes);
        script.expectModal("TNuovoCliForForm", [](QDialog *d) {
            static_cast<parties::TNuovoCliForForm *>(d)->ButtonOk->click();
            return d->result();
        });
        script.expectInput({"RC77"});
        script.expectModal("TContoForm", [](QDialog *d) {
            auto *c = static_cast<ledger::TContoForm *>(d);
            c->ComboMastroConto->setCurrentIndex(1);
            c->EditSottoConto->setText("900");
            c->ButtonOk->click();
            return d->result();
        });
        script.expectMessage(ui::Kind::Information, "Creato cliente transitorio");
        f->ButtonGenCli->click();
        abilitatoDopo = f->ButtonGenCli->isEnabled();

        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Generazione effettuata");
        f->ButtonGenMov->click();
    });
    voce(*w)->trigger();
    EXPECT_TRUE(abilitatoPrima);
    EXPECT_FALSE(abilitatoDopo);

    const QString conto = scalar("SELECT CONTO FROM CLIENTI WHERE CODICE='RC77'").toString();
    ASSERT_FALSE(conto.isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE=?", {conto}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT RAGSOC || '|' || INDIRIZZO || '|' || PI || '|' || TIPOPAESE || '|' || ALLEGATOIVA "
                     "FROM CLIENTI WHERE CODICE='RC77'")
                  .toString(),
              scalar("SELECT RAGSOC || '|' || INDIRIZZO || '|' || PI || '|C|0' FROM FORNITO WHERE CODICE='F001'")
                  .toString());
    EXPECT_EQ(scalar("SELECT DATACREAZIONE FROM CLIENTI WHERE CODICE='RC77'").toDate(), QDate::currentDate());
    EXPECT_EQ(scalar("SELECT CODICECLIENTEREVCHAR FROM FORNITO WHERE CODICE='F001'").toString(), "RC77");
    const int vendita = chiaveDi(31);
    EXPECT_EQ(scalar("SELECT CODICECLIENTE FROM PNOTA WHERE CODICEINTERNO=?", {vendita}).toString(), "RC77");
    EXPECT_EQ(scalar("SELECT CONTO FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND NRIGA=1", {vendita}).toString(),
              conto);
    EXPECT_EQ(scalar("SELECT CONTO FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND NRIGA=1", {chiaveDi(32)}).toString(),
              conto);
    EXPECT_UI_CLEAN(script);
}

// A customer that cannot be made (its code taken by another user while the
// account dialog was open) leaves no account of its own in the chart; an
// account that was there before stays.
TEST_F(ReverseChargeTest, ACustomerThatCannotBeMadeLeavesNoNewAccount)
{
    const struct {
        const char *codice, *sottoconto;
        bool esistente;
    } casi[] = {{"RC77", "900", false}, {"RC78", "901", true}};
    QString gruppo;
    auto w = apri();
    for (const auto &c : casi) {
        SCOPED_TRACE(c.codice);
        posiziona(*w, 201);
        QString conto;
        bool abilitato = false;
        finestra([&](journal::TRevCharForm *f) {
            script.expectMessage(ui::Kind::Confirmation, "Creare un cliente transitorio", ui::Yes);
            script.expectModal("TNuovoCliForForm", [](QDialog *d) {
                static_cast<parties::TNuovoCliForForm *>(d)->ButtonOk->click();
                return d->result();
            });
            script.expectInput({c.codice});
            script.expectModal("TContoForm", [&](QDialog *d) {
                auto *cf = static_cast<ledger::TContoForm *>(d);
                cf->ComboMastroConto->setCurrentIndex(1);
                cf->EditSottoConto->setText(c.sottoconto);
                sql("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES (?, 'Altro utente')", {c.codice});
                cf->ButtonOk->click();
                cf->OttieniConto(conto);
                return d->result();
            });
            if (c.esistente)
                script.expectMessage(ui::Kind::Confirmation,
                                     "Attenzione: impossibile creare il conto impostato perchè esistente", ui::Yes);
            script.expectMessage(ui::Kind::Error, "Errore interno durante la creazione del nuovo cliente \r");
            f->ButtonGenCli->click();
            abilitato = f->ButtonGenCli->isEnabled();
            f->ButtonChiudi->click();
        });
        if (c.esistente)
            ledger::PianoDeiConti(sessione->IBDatabase1).CreaSottoconto(gruppo + "000901", "Esistente", false);
        voce(*w)->trigger();
        if (!c.esistente)
            gruppo = conto.left(5);
        EXPECT_TRUE(abilitato);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE=?", {conto}).toInt(), c.esistente ? 1 : 0)
            << conto.toStdString();
        EXPECT_EQ(scalar("SELECT RAGSOC FROM CLIENTI WHERE CODICE=?", {c.codice}).toString(), "Altro utente");
        EXPECT_TRUE(scalar("SELECT CODICECLIENTEREVCHAR FROM FORNITO WHERE CODICE='F001'").isNull());
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
}

// A failure at any step of the generation leaves none of the entries and
// no protocol number used; the window stays open.
TEST_F(ReverseChargeTest, AFailureLeavesNoEntryAndNoProtocolNumber)
{
    collega("F001", "RC01", "05001000003");
    struct Caso {
        const char *nome;
        std::function<void()> prepara;
        QString messaggio;
    };
    const Caso casi[] = {
        {"sales reason without a VAT register",
         [&] { sql("UPDATE CAUSALI SET TIPOREGISTROIVA=NULL, NREGISTROIVA=NULL WHERE CODICE=31"); },
         "Anomalia durante la gestione del n° protocollo della registrazione vendita compensativa:\r"
         "Registrazione non trovata"},
        {"transfer refused by the archive",
         [&] {
             sql("UPDATE CAUSALI SET TIPOREGISTROIVA='V', NREGISTROIVA=1 WHERE CODICE=31");
             sessione->IBDatabase1.execute("CREATE EXCEPTION GIRO_RIFIUTATO 'giro rifiutato'");
             sessione->IBDatabase1.execute("CREATE TRIGGER RIFIUTA_GIRO FOR PNOTA BEFORE INSERT AS BEGIN "
                                           "IF (NEW.CAUSALE = 32) THEN EXCEPTION GIRO_RIFIUTATO; END");
         },
         "giro rifiutato"},
    };
    auto w = apri();
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        posiziona(*w, 201);
        bool aperta = false;
        finestra([&](journal::TRevCharForm *f) {
            f->ButtonGenMov->click();
            aperta = f->result() != QDialog::Accepted;
            f->ButtonChiudi->click();
        });
        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi", ui::Yes);
        script.expectMessage(ui::Kind::Error, c.messaggio);
        voce(*w)->trigger();
        EXPECT_TRUE(aperta);
        EXPECT_EQ(registrazioni(), 1);
        EXPECT_EQ(ultimoProtocolloVendite(), 0);
        EXPECT_EQ(dm->CalcolaNProtocolloDaPNota("V", "1", "01/12/2026"), 1);
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
}

// A purchase stored without its taxable amount or its total (a reason that
// asks for neither): the compensating sale would post as output VAT the
// whole total, or nothing, against the VAT the purchase carries. Refused
// by the menu road and by the window, nothing written.
TEST_F(ReverseChargeTest, APurchaseWithoutItsAmountsIsNotCompleted)
{
    collega("F001", "RC01", "05001000003");
    const QString messaggio = "Attenzione: la registrazione corrente non ha l'importo o l'imponibile impostato";
    auto w = apri();
    for (const char *colonna : {"IMPONIBILE", "IMPORTO"}) {
        SCOPED_TRACE(colonna);
        const bool imponibile = QLatin1String(colonna) == QLatin1String("IMPONIBILE");
        fattura(201, "F001", "77/B").importo(imponibile ? 1220 : 0, imponibile ? 0 : 1000).riscrivi(dm->Archivio());
        w->AggiornaVisualizzazione();
        posiziona(*w, 201);
        script.expectMessage(ui::Kind::Warning, messaggio);
        voce(*w)->trigger();
        EXPECT_UI_CLEAN(script);
        script.reset();

        journal::TRevCharForm f(nullptr, dm.get(), "201");
        script.expectMessage(ui::Kind::Warning, messaggio);
        f.ButtonGenMov->click();
        EXPECT_NE(f.result(), int(QDialog::Accepted));
        EXPECT_EQ(registrazioni(), 1);
        EXPECT_EQ(ultimoProtocolloVendite(), 0);
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
}

// The window is open while another user changes the purchase or deletes
// it: the entries follow the purchase as it is when they are generated, and
// a purchase that is gone gets none (output VAT owed for nothing).
TEST_F(ReverseChargeTest, TheEntriesFollowThePurchaseAsItIsWhenGenerated)
{
    collega("F001", "RC01", "05001000003");
    {
        journal::TRevCharForm f(nullptr, dm.get(), "201");
        qt::Registrazione minore = fattura(201, "F001", "77/B");
        minore.record().Movimenti.clear();
        minore.importo(610, 500).avere("12001000001", 610).dare("20001000001", 500).iva("05002000001", "D", "22", 500, 110);
        minore.riscrivi(dm->Archivio());
        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Generazione effettuata");
        f.ButtonGenMov->click();
        EXPECT_UI_CLEAN(script);
        script.reset();
        EXPECT_EQ(registrazione(chiaveDi(31)).section('\n', 1),
                  "05001000003 D 610\n30001000001 A 500\n12002000001 A 0 iva 22 500 110");
        EXPECT_EQ(registrazione(chiaveDi(32)).section('\n', 1),
                  "05001000003 A 610\n30001000001 D 500\n12001000001 D 110");
    }
    acquisto(202, "F001", "78/B");
    journal::TRevCharForm f(nullptr, dm.get(), "202");
    sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=202");
    sql("DELETE FROM PNOTA WHERE CODICEINTERNO=202");
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Warning, "Attenzione: la registrazione selezionata è in uso da parte di un altro "
                                            "utente o è già stata eliminata");
    f.ButtonGenMov->click();
    EXPECT_NE(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(registrazioni(), 3);
    EXPECT_EQ(ultimoProtocolloVendite(), 1);
    EXPECT_UI_CLEAN(script);
}

// The compensating sale integrates the purchase's VAT as output VAT: a sales
// reason on a register of input VAT would take it off the purchases instead.
TEST_F(ReverseChargeTest, ASalesReasonOnAPurchaseRegisterIsRefused)
{
    collega("F001", "RC01", "05001000003");
    sql("UPDATE CAUSALI SET TIPOREGISTROIVA='A' WHERE CODICE=31");
    const QString messaggio =
        "Attenzione: la causale \"31\" (vendita compensativa Reverse Charge) non registra sul registro IVA vendite";
    auto w = apri();
    posiziona(*w, 201);
    script.expectMessage(ui::Kind::Warning, messaggio);
    voce(*w)->trigger();
    EXPECT_UI_CLEAN(script);
    script.reset();

    journal::TRevCharForm f(nullptr, dm.get(), "201");
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Warning, messaggio);
    f.ButtonGenMov->click();
    EXPECT_EQ(registrazioni(), 1);
    EXPECT_UI_CLEAN(script);
}

// The revenue account stored as typed, with the separators the settings
// window accepts: both entries post on the account it names.
TEST_F(ReverseChargeTest, ARevenueAccountTypedWithSeparatorsIsPostedAsTheAccountItNames)
{
    collega("F001", "RC01", "05001000003");
    impostazione("ContoRicaviRevChar", "30.1.1");
    auto w = apri();
    posiziona(*w, 201);
    finestra([](journal::TRevCharForm *f) { f->ButtonGenMov->click(); });
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Generazione effettuata");
    voce(*w)->trigger();
    EXPECT_EQ(scalar("SELECT LIST(DISTINCT M.CONTO) FROM PNOTAMOV M JOIN PNOTA P ON P.CODICEINTERNO = "
                     "M.CODICEREGISTRAZIONE WHERE P.CAUSALE IN (31, 32) AND M.CONTO STARTING WITH '3'")
                  .toString(),
              "30001000001");
    EXPECT_UI_CLEAN(script);
}

// The sales reason changed while the window is open: a VAT code that is
// none or one the VAT codes lack gives no entry with a VAT row on it.
TEST_F(ReverseChargeTest, ASalesReasonWithoutACodedVatCodeWritesNothing)
{
    collega("F001", "RC01", "05001000003");
    auto w = apri();
    for (const QVariant &iva : {QVariant(77), QVariant()}) {
        SCOPED_TRACE(iva.toString().toStdString());
        posiziona(*w, 201);
        finestra([&](journal::TRevCharForm *f) {
            sql("UPDATE CAUSALI SET IVAAUTOMAZIONI=? WHERE CODICE=31", {iva});
            f->ButtonGenMov->click();
            f->ButtonChiudi->click();
        });
        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi", ui::Yes);
        script.expectMessage(ui::Kind::Warning, "Attenzione: la causale \"31\" (vendita compensativa Reverse Charge) "
                                                "non ha un codice IVA codificato");
        voce(*w)->trigger();
        EXPECT_EQ(registrazioni(), 1);
        EXPECT_EQ(ultimoProtocolloVendite(), 0);
        EXPECT_UI_CLEAN(script);
        script.reset();
        sql("UPDATE CAUSALI SET IVAAUTOMAZIONI=22 WHERE CODICE=31");
    }
}

// The menu road's checks, in their order: each stops before the window.
TEST_F(ReverseChargeTest, TheMenuRoadRefusesWithItsMessages)
{
    acquisto(202, "F001", QVariant()); // no document number
    fattura(203, "F002", "9").causale("2").scrivi(dm->Archivio());
    acquisto(204, "F003", "12");
    sql("UPDATE FORNITO SET CODICECLIENTEREVCHAR='RCX' WHERE CODICE='F003'");
    acquisto(205, "F002", "13");
    sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO, CONTO1, DA1, TIPOIMPORTO1) "
        "VALUES (33, 'Senza IVA', 0, '30001000001', 'A', 3)");
    // Sales reasons whose VAT code is none or one the VAT codes lack.
    for (const auto &[codice, iva] : {std::pair{34, QVariant(77)}, std::pair{35, QVariant()}})
        sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO, TIPOREGISTROIVA, NREGISTROIVA, CLIENTE, "
            "IVAAUTOMAZIONI, CONTO1, DA1, TIPOIMPORTO1, CONTO2, DA2, TIPOIMPORTO2) SELECT ?, DESCRIZIONE, TIPOMOVIMENTO, "
            "TIPOREGISTROIVA, NREGISTROIVA, CLIENTE, ?, CONTO1, DA1, TIPOIMPORTO1, CONTO2, DA2, TIPOIMPORTO2 "
            "FROM CAUSALI WHERE CODICE=31",
            {codice, iva});
    struct Caso {
        int chiave;
        const char *impostazione, *valore;
        QString messaggio;
    };
    const Caso casi[] = {
        {203, nullptr, nullptr, "Attenzione: la registrazione corrente non ha la causale di acquisto Reverse Charge"},
        {201, "CausaleAcqRevChar", "", "Attenzione: manca la configurazione della causale di acquisto Reverse Charge"},
        {201, "CausaleVenCompRevChar", "99",
         "Attenzione: la causale \"99\" (vendita compensativa Reverse Charge) non è codificata"},
        {201, "CausaleVenCompRevChar", "33",
         "Attenzione: la causale \"33\" (vendita compensativa Reverse Charge) non ha nessun conto configurato di tipo "
         "\"IVA IMPONIBILE\""},
        {201, "CausaleVenCompRevChar", "34",
         "Attenzione: la causale \"34\" (vendita compensativa Reverse Charge) non ha un codice IVA codificato"},
        {201, "CausaleVenCompRevChar", "35",
         "Attenzione: la causale \"35\" (vendita compensativa Reverse Charge) non ha un codice IVA codificato"},
        {201, "CausaleGiroRevChar", "", "Attenzione: manca la configurazione della causale di giro compensativo"},
        {201, "CampoRifCliRevChar", "", "Attenzione: non è stato impostato il nome del campo nei fornitori"},
        // A column name the catalogue does not have never reaches the SQL.
        {201, "CampoRifCliRevChar", "PI FROM FORNITO --", "Attenzione: il campo \"PI FROM FORNITO --\""},
        {201, "CampoRifCliRevChar", "NONESISTE", "Attenzione: il campo \"NONESISTE\""},
        {201, "ContoRicaviRevChar", "99999999999",
         "Attenzione: il conto \"99999999999\" (ricavi Reverse Charge) non è codificato"},
        // A mastro takes no postings.
        {201, "ContoRicaviRevChar", "30", "Attenzione: il conto \"30\" (ricavi Reverse Charge) non è codificato"},
        {202, nullptr, nullptr, "Attenzione: la registrazione corrente non ha i riferimenti ad un documento"},
        {205, nullptr, nullptr, "Attenzione: la registrazione fa riferimento al fornitore \"F002\" che ha il conto "
                                "\"12009999999\" non codificato"},
        {204, nullptr, nullptr, "Attenzione: il cliente compensativo di riferimento \"RCX\" non è codificato"},
    };
    sql("UPDATE FORNITO SET CONTO='12009999999' WHERE CODICE='F002'");
    auto w = apri();
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.messaggio.toStdString());
        configura();
        if (c.impostazione)
            impostazione(c.impostazione, c.valore);
        w->AggiornaVisualizzazione(); // a fresh read of the settings
        posiziona(*w, c.chiave);
        script.expectMessage(ui::Kind::Warning, c.messaggio);
        voce(*w)->trigger();
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
    // A supplier's account that is a mastro or conto takes no postings.
    for (const char *conto : {"12", "12001"}) {
        sql("UPDATE FORNITO SET CONTO=? WHERE CODICE='F002'", {conto});
        configura();
        w->AggiornaVisualizzazione();
        posiziona(*w, 205);
        script.expectMessage(ui::Kind::Warning, QStringLiteral("Attenzione: la registrazione fa riferimento al fornitore "
                                                               "\"F002\" che ha il conto \"%1\" non codificato")
                                                    .arg(QLatin1String(conto)));
        voce(*w)->trigger();
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
    // The purchase held by another user: refused before anything else.
    configura();
    w->AggiornaVisualizzazione();
    ASSERT_TRUE(altro().CheckLockPNota("201", true));
    posiziona(*w, 201);
    script.expectMessage(ui::Kind::Warning, "Attenzione: la registrazione selezionata è in uso da parte di un altro "
                                            "utente o è già stata eliminata");
    voce(*w)->trigger();
    altro().CheckLockPNota(QString(), false);
    EXPECT_EQ(registrazioni(), 5);
    EXPECT_UI_CLEAN(script);
}

// The output VAT is booked at the rate the purchase's tax was worked out
// on, code by code: a purchase at 10 % is never integrated on the sales
// reason's 22 % code. A purchase without VAT rows takes the reason's code
// when its rate gives the tax, and is refused, naming the rate, when not.
TEST_F(ReverseChargeTest, TheOutputVatFollowsThePurchasesRatesRowByRow)
{
    collega("F001", "RC01", "05001000003");
    struct Caso {
        const char *nome;
        double importo, imponibile;
        QList<std::tuple<QString, double, double>> iva; // code, taxable, tax
        const char *righeVendita; // empty: refused with `rifiuto`
        const char *rifiuto;
    } casi[] = {
        {"10 %", 1100, 1000, {{"10", 1000, 100}},
         "05001000003 D 1100\n30001000001 A 1000\n12002000001 A 0 iva 10 1000 100", ""},
        {"22 % and 10 %", 1160, 1000, {{"22", 500, 110}, {"10", 500, 50}},
         "05001000003 D 1160\n30001000001 A 1000\n12002000001 A 0 iva 22 500 110\n12002000001 A 0 iva 10 500 50",
         ""},
        // A reverse-charge code of no rate stands for its linked code.
        {"reverse-charge code", 1220, 1000, {{"617", 1000, 220}},
         "05001000003 D 1220\n30001000001 A 1000\n12002000001 A 0 iva 22 1000 220", ""},
        // Each row's tax is its own rate's to the cent; added up by code they
        // would be two cents off the rate of their sum.
        {"four rows at 22 %", 49.16, 40.28, {{"22", 10.07, 2.22}, {"22", 10.07, 2.22}, {"22", 10.07, 2.22},
                                             {"22", 10.07, 2.22}},
         "05001000003 D 49,16\n30001000001 A 40,28\n12002000001 A 0 iva 22 10,07 2,22\n12002000001 A 0 iva 22 10,07 "
         "2,22\n12002000001 A 0 iva 22 10,07 2,22\n12002000001 A 0 iva 22 10,07 2,22",
         ""},
        {"no VAT row, 22 %", 1220, 1000, {}, "05001000003 D 1220\n30001000001 A 1000\n12002000001 A 0 iva 22 1000 220",
         ""},
        {"no VAT row, 10 %", 1100, 1000, {}, "",
         "Attenzione: l'imposta 100,00 su un imponibile di 1.000,00 non corrisponde all'aliquota del codice IVA \"22\" "
         "della causale di vendita compensativa (22%): movimenti integrativi non generati"},
        {"VAT rows not the header's", 1100, 1000, {{"22", 1000, 220}}, "",
         "Attenzione: l'imposta delle righe IVA della registrazione (220,00) non corrisponde alla differenza tra "
         "importo e imponibile (100,00): correggere la registrazione di acquisto"},
    };
    if (scalar("SELECT COUNT(*) FROM CODIVA WHERE CODICE=617").toInt() == 0)
        sql("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA, CODICECOLLEGATOREVERSE) "
            "VALUES (617, 0, 'Rev. charge art.17', 22)");
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE<>201");
        sql("DELETE FROM PNOTA WHERE CODICEINTERNO<>201");
        qt::Registrazione r = fattura(201, "F001", "77/B");
        r.record().Movimenti.clear();
        // The rows balance; the header says what the case says.
        double totale = c.iva.isEmpty() ? c.importo : 0;
        for (const auto &[codice, imponibile, imposta] : c.iva)
            totale += imponibile + imposta;
        r.importo(c.importo, c.imponibile).avere("12001000001", totale);
        for (const auto &[codice, imponibile, imposta] : c.iva)
            r.dare("20001000001", imponibile).iva("05002000001", "D", codice, imponibile, imposta);
        if (c.iva.isEmpty())
            r.dare("20001000001", c.importo);
        r.riscrivi(dm->Archivio());
        journal::TRevCharForm f(nullptr, dm.get(), "201");
        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
        if (*c.righeVendita) {
            script.expectMessage(ui::Kind::Information, "Generazione effettuata");
            f.ButtonGenMov->click();
            EXPECT_EQ(registrazione(chiaveDi(31)).section('\n', 1), c.righeVendita);
        } else {
            script.expectMessage(ui::Kind::Warning, c.rifiuto);
            f.ButtonGenMov->click();
            EXPECT_EQ(registrazioni(), 1);
        }
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
}

// A reverse-charge credit note (its VAT on the Avere side) takes back the
// output VAT its invoice's completion booked: a sales credit note and its
// transfer, every side the other way round; the books owe no VAT for it.
TEST_F(ReverseChargeTest, ACreditNotesCompletionTakesTheOutputVatBack)
{
    collega("F001", "RC01", "05001000003");
    qt::Registrazione r = fattura(201, "F001", "77/B");
    r.record().Movimenti.clear();
    r.dare("12001000001", 1220).avere("20001000001", 1000).iva("05002000001", "A", "22", 1000, 220);
    r.riscrivi(dm->Archivio());
    journal::TRevCharForm f(nullptr, dm.get(), "201");
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Generazione effettuata");
    f.ButtonGenMov->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(registrazione(chiaveDi(31)).section('\n', 1),
              "05001000003 A 1220\n30001000001 D 1000\n12002000001 D 0 iva 22 1000 220");
    EXPECT_EQ(registrazione(chiaveDi(32)).section('\n', 1),
              "05001000003 D 1220\n30001000001 A 1000\n12001000001 A 220");
    // Input and output VAT of the credit note and its completion cancel out.
    EXPECT_EQ(scalar("SELECT SUM(CASE WHEN DAREAVERE='D' THEN IMPOSTA ELSE -IMPOSTA END) FROM PNOTAMOV "
                     "WHERE COALESCE(CODICEIVA, 0)<>0")
                  .toDouble(),
              0.0);
}

// Two suppliers on one account, each with its invoice "77/B" of 28/11/2026
// registered on 01/12/2026: each purchase is completed, and each is held
// by its own completion alone; the same when they share one transitory
// customer too.
TEST_F(ReverseChargeTest, TwoSuppliersInvoicesOfOneNumberAndDateAreEachCompleted)
{
    sql("UPDATE FORNITO SET CONTO='12001000001' WHERE CODICE='F002'");
    acquisto(202, "F002", "77/B");
    const auto completa = [&](int chiave) {
        journal::TRevCharForm f(nullptr, dm.get(), QString::number(chiave));
        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Generazione effettuata");
        f.ButtonGenMov->click();
        EXPECT_UI_CLEAN(script);
        script.reset();
    };
    const auto completamento = [&](const char *fornitore) {
        return journal::CompletamentoAcquisto(sessione.get(), dm.get(), "30", fornitore, "77/B", QDate(2026, 11, 28),
                                              QDate(2026, 12, 1));
    };
    const auto numeri = [&](int causale) {
        QStringList r;
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(sessione->IBDatabase1, &tr,
                    "SELECT NREGISTRAZIONE FROM PNOTA WHERE CAUSALE=? ORDER BY CODICEINTERNO");
        q.bind(0, causale);
        for (q.open(); !q.eof(); q.next())
            r << "n° " + q.asString("NREGISTRAZIONE").trimmed() + " del 01/12/2026";
        return r;
    };
    for (const bool clienteComune : {false, true}) {
        SCOPED_TRACE(clienteComune ? "un cliente transitorio" : "due clienti transitori");
        sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE IN (SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE IN "
            "(31, 32))");
        sql("DELETE FROM PNOTA WHERE CAUSALE IN (31, 32)");
        sql("UPDATE FORNITO SET CODICECLIENTEREVCHAR=NULL");
        sql("DELETE FROM CLIENTI WHERE CODICE IN ('RC01', 'RC02')");
        collega("F001", "RC01", "05001000003");
        if (clienteComune)
            sql("UPDATE FORNITO SET CODICECLIENTEREVCHAR='RC01' WHERE CODICE='F002'");
        else
            collega("F002", "RC02", "05001000003");
        completa(201);
        EXPECT_TRUE(completamento("F002").isEmpty());
        completa(202);
        ASSERT_EQ(numeri(31).size(), 2);
        ASSERT_EQ(numeri(32).size(), 2);
        EXPECT_EQ(completamento("F001"), QStringList({numeri(31)[0], numeri(32)[0]}));
        EXPECT_EQ(completamento("F002"), QStringList({numeri(31)[1], numeri(32)[1]}));
        // Each completed once: a second run of either is refused.
        for (const int chiave : {201, 202}) {
            journal::TRevCharForm f(nullptr, dm.get(), QString::number(chiave));
            script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
            script.expectMessage(ui::Kind::Warning, "Attenzione: per la fattura n° 77/B del 28/11/2026 risulta già "
                                                    "presente una registrazione Reverse Charge");
            f.ButtonGenMov->click();
            EXPECT_UI_CLEAN(script);
            script.reset();
        }
        EXPECT_EQ(numeri(31).size() + numeri(32).size(), 4);
    }
}

// A purchase without VAT rows is an invoice or a credit note by what it is:
// the side its supplier's account moves, else the side its reason gives
// the supplier. One that tells neither is completed as neither, on the
// menu road and in the window.
TEST_F(ReverseChargeTest, APurchaseWithoutVatRowsIsCompletedAsWhatItIs)
{
    collega("F001", "RC01", "05001000003");
    const char *const nota[] = {"05001000003 A 1220\n30001000001 D 1000\n12002000001 D 0 iva 22 1000 220",
                                "05001000003 D 1220\n30001000001 A 1000\n12001000001 A 220"};
    const char *const fatturaAttesa[] = {"05001000003 D 1220\n30001000001 A 1000\n12002000001 A 0 iva 22 1000 220",
                                         "05001000003 A 1220\n30001000001 D 1000\n12001000001 D 220"};
    struct Caso {
        const char *numero;
        const char *latoFornitore; // null: no row on the supplier's account
        const char *daCliFor;      // the reason's side of the supplier
        const char *const *attese; // null: refused
    };
    const Caso casi[] = {
        {"C1", "D", nullptr, nota},
        {"C2", "A", nullptr, fatturaAttesa},
        {"C3", "D", "A", nota}, // the entry's own rows before its reason
        {"C4", nullptr, "D", nota},
        {"C5", nullptr, "A", fatturaAttesa},
        {"C6", nullptr, nullptr, nullptr},
    };
    int chiave = 210;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.numero);
        sql("UPDATE CAUSALI SET DACLIFOR=? WHERE CODICE=30", {c.daCliFor ? QVariant(c.daCliFor) : QVariant()});
        qt::Registrazione r = fattura(++chiave, "F001", c.numero);
        r.record().Movimenti.clear();
        if (c.latoFornitore && QString(c.latoFornitore) == "D")
            r.dare("12001000001", 1220).avere("20001000001", 1220);
        else if (c.latoFornitore)
            r.avere("12001000001", 1220).dare("20001000001", 1220);
        else
            r.dare("06001000001", 1220).avere("20001000001", 1220);
        r.scrivi(dm->Archivio());
        const int prima = registrazioni();
        if (!c.attese) {
            auto w = apri();
            posiziona(*w, chiave);
            script.expectMessage(ui::Kind::Warning, journal::MsgTipoDocumentoIgnoto());
            voce(*w)->trigger();
            journal::TRevCharForm f(nullptr, dm.get(), QString::number(chiave));
            script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
            script.expectMessage(ui::Kind::Warning, journal::MsgTipoDocumentoIgnoto());
            f.ButtonGenMov->click();
            EXPECT_UI_CLEAN(script);
            EXPECT_EQ(registrazioni(), prima);
            continue;
        }
        journal::TRevCharForm f(nullptr, dm.get(), QString::number(chiave));
        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Generazione effettuata");
        f.ButtonGenMov->click();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(registrazioni(), prima + 2);
        EXPECT_EQ(registrazione(chiaveDi(31)).section('\n', 1), c.attese[0]);
        EXPECT_EQ(registrazione(chiaveDi(32)).section('\n', 1), c.attese[1]);
    }
}

// An amount stored with a fraction of a cent (by another program) gives
// rows in cents: the customer's total is 1223,11, not 1223,105, against the
// purchase's output VAT of 220,56, and the sale balances as the account
// totals take it.
TEST_F(ReverseChargeTest, AHeaderPastTheCentGivesRowsInCents)
{
    collega("F001", "RC01", "05001000003");
    qt::Registrazione r = fattura(201, "F001", "77/B");
    r.record().Movimenti.clear();
    r.importo(1223.105, 1002.55)
        .avere("12001000001", 1223.11)
        .dare("20001000001", 1002.55)
        .iva("05002000001", "D", "22", 1002.55, 220.56);
    r.riscrivi(dm->Archivio());
    ASSERT_EQ(scalar("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=201").toString(), "1223.105");
    journal::TRevCharForm f(nullptr, dm.get(), "201");
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Generazione effettuata");
    f.ButtonGenMov->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(registrazione(chiaveDi(31)).section('\n', 1),
              "05001000003 D 1223,11\n30001000001 A 1002,55\n12002000001 A 0 iva 22 1002,55 220,56");
    EXPECT_EQ(registrazione(chiaveDi(32)).section('\n', 1),
              "05001000003 A 1223,11\n30001000001 D 1002,55\n12001000001 D 220,56");
}

// Two invoices of one supplier registered on one day whose numbers differ
// only past the reference's 30 characters: each is completed, and each is
// held only by its own completion entries.
TEST_F(ReverseChargeTest, LongNumbersOfOneDayAreCompletedEachOnItsOwn)
{
    collega("F001", "RC01", "05001000003");
    sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=201");
    sql("DELETE FROM PNOTA WHERE CODICEINTERNO=201");
    const char *numeri[] = {"INV-2026-000000123", "INV-2026-000000124"};
    ASSERT_EQ(journal::RiferimentoReverseCharge(numeri[0], "28/11/2026"),
              journal::RiferimentoReverseCharge(numeri[1], "28/11/2026"));
    acquisto(211, "F001", numeri[0]);
    acquisto(212, "F001", numeri[1]);
    for (const int chiave : {211, 212}) {
        SCOPED_TRACE(chiave);
        journal::TRevCharForm f(nullptr, dm.get(), QString::number(chiave));
        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Generazione effettuata");
        f.ButtonGenMov->click();
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (31, 32)").toInt(), 4);
    QSet<QString> tutte;
    for (const char *numero : numeri) {
        const QStringList completamento = journal::CompletamentoAcquisto(
            sessione.get(), dm.get(), "30", "F001", numero, QDate(2026, 11, 28), QDate(2026, 12, 1));
        EXPECT_EQ(completamento.size(), 2) << numero;
        for (const QString &r : completamento)
            tutte.insert(r);
    }
    EXPECT_EQ(tutte.size(), 4) << "each purchase is held by its own entries";
}

// A transfer an earlier version wrote without the purchase's document, for
// a number long enough to be cut from the reference, still holds its
// purchase, and not another purchase whose number was cut to the same text.
TEST_F(ReverseChargeTest, AnOlderTransferWithoutTheDocumentStillHoldsItsOwnPurchase)
{
    collega("F001", "RC01", "05001000003");
    sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=201");
    sql("DELETE FROM PNOTA WHERE CODICEINTERNO=201");
    const char *numeri[] = {"INV-2026-000000123", "INV-2026-000000124"};
    const auto completamento = [&](const char *numero) {
        return journal::CompletamentoAcquisto(sessione.get(), dm.get(), "30", "F001", numero, QDate(2026, 11, 28),
                                              QDate(2026, 12, 1));
    };
    const auto completa = [&](int chiave) {
        journal::TRevCharForm f(nullptr, dm.get(), QString::number(chiave));
        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
        script.expectMessage(ui::Kind::Information, "Generazione effettuata");
        f.ButtonGenMov->click();
        EXPECT_UI_CLEAN(script);
        script.reset();
    };
    acquisto(211, "F001", numeri[0]);
    completa(211);
    sql("UPDATE PNOTA SET NDOCUMENTO=NULL, DATADOCUMENTO=NULL WHERE CAUSALE=32");
    EXPECT_EQ(completamento(numeri[0]).size(), 2);
    acquisto(212, "F001", numeri[1]);
    completa(212);
    EXPECT_EQ(completamento(numeri[0]).size(), 2);
    const QStringList primo = completamento(numeri[0]), secondo = completamento(numeri[1]);
    EXPECT_EQ(secondo.size(), 2);
    EXPECT_TRUE(QSet<QString>(secondo.begin(), secondo.end()).intersect(QSet<QString>(primo.begin(), primo.end())).isEmpty());
    // Its sale deleted, the older transfer alone still holds the purchase.
    sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE IN (SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE=31 AND "
        "NDOCUMENTO=?)", {numeri[0]});
    sql("DELETE FROM PNOTA WHERE CAUSALE=31 AND NDOCUMENTO=?", {numeri[0]});
    EXPECT_EQ(completamento(numeri[0]).size(), 1);
}

TEST_F(ReverseChargeTest, TheDuplicateTestComparesTheStoredReferenceWhole)
{
    // The reference is cut to 30 characters; the duplicate test compares it
    // whole (equality, not containment), as the writer stores it.
    EXPECT_EQ(journal::RiferimentoReverseCharge("2026/ACQ/000123", "28/11/2026"), "Rif.Ft.Rev.Ch.2026/ACQ/000123-");
    collega("F001", "RC01", "05001000003");
    qt::Registrazione(QDate(2026, 12, 1))
        .chiave(301)
        .numero(2)
        .esercizio("C")
        .causale("31")
        .descrizione("x" + QString(Riferimento))
        .cliente("RC01")
        .scrivi(dm->Archivio());
    EXPECT_FALSE(journal::ReverseChargePresente(dm.get(), "F001", Riferimento, "31", "RC01"));
    EXPECT_TRUE(journal::ReverseChargePresente(dm.get(), "F001", "x" + QString(Riferimento), "31", "RC01"));
    EXPECT_FALSE(journal::ReverseChargePresente(dm.get(), "F001", "x" + QString(Riferimento), "31", ""));
    EXPECT_FALSE(journal::ReverseChargePresente(dm.get(), "F001", "x" + QString(Riferimento), "32", "RC01"));
    // An apostrophe in the document number: compared as stored (´).
    qt::Registrazione(QDate(2026, 12, 1))
        .chiave(302)
        .numero(3)
        .esercizio("C")
        .fornitore("F002")
        .descrizione("Rif.Ft.Rev.Ch.L'1-28/11/2026")
        .scrivi(dm->Archivio());
    ASSERT_EQ(scalar("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTA WHERE CODICEINTERNO=302").toString(),
              QString::fromUtf8("Rif.Ft.Rev.Ch.L´1-28/11/2026"));
    EXPECT_TRUE(journal::ReverseChargePresente(dm.get(), "F002", "Rif.Ft.Rev.Ch.L'1-28/11/2026", "31", ""));
}

} // namespace

// Two suppliers of their own accounts share one transitory customer, each
// with invoice "77/B" of 28/11/2026 registered on 01/12/2026; the first was
// completed by an earlier version, its transfer naming no supplier (told by
// the Dare row on the first supplier's account). The second is completed
// too: the first's sale is the first's, its transfer moving another
// supplier's account right after it; each purchase is held by its own.
TEST_F(ReverseChargeTest, AnOlderTransferTellsItsSaleFromAnotherSuppliersOfTheSameCustomer)
{
    collega("F001", "RC01", "05001000003");
    sql("UPDATE FORNITO SET CODICECLIENTEREVCHAR='RC01' WHERE CODICE='F002'");
    qt::Registrazione r = fattura(202, "F002", "77/B");
    r.record().Movimenti.clear();
    r.avere("12001000002", 1220).dare("20001000001", 1000).iva("05002000001", "D", "22", 1000, 220);
    r.scrivi(dm->Archivio());
    const auto completa = [&](int chiave, const char *esito) {
        journal::TRevCharForm f(nullptr, dm.get(), QString::number(chiave));
        script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
        script.expectMessage(QString(esito).startsWith("Attenzione") ? ui::Kind::Warning : ui::Kind::Information,
                             esito);
        f.ButtonGenMov->click();
        EXPECT_UI_CLEAN(script);
        script.reset();
    };
    const QString gia = "Attenzione: per la fattura n° 77/B del 28/11/2026 risulta già presente una registrazione "
                        "Reverse Charge";
    completa(201, "Generazione effettuata");
    // As an earlier version wrote it.
    sql("UPDATE PNOTA SET CODICEFORNITORE=NULL, FLAGCLIFOR=2 WHERE CAUSALE=32");
    completa(202, "Generazione effettuata");
    ASSERT_EQ(registrazioni(), 6);
    const auto completamento = [&](const char *fornitore) {
        return journal::CompletamentoAcquisto(sessione.get(), dm.get(), "30", fornitore, "77/B", QDate(2026, 11, 28),
                                              QDate(2026, 12, 1));
    };
    const auto numeri = [&](int causale) {
        QStringList n;
        for (const QString &v : scalar("SELECT LIST(NREGISTRAZIONE, ',') FROM (SELECT NREGISTRAZIONE FROM PNOTA "
                                        "WHERE CAUSALE=? ORDER BY CODICEINTERNO)",
                                        {causale})
                                     .toString()
                                     .split(','))
            n << "n° " + v.trimmed() + " del 01/12/2026";
        return n;
    };
    EXPECT_EQ(completamento("F001"), QStringList({numeri(31)[0], numeri(32)[0]}));
    EXPECT_EQ(completamento("F002"), QStringList({numeri(31)[1], numeri(32)[1]}));
    completa(201, gia.toUtf8().constData());
    completa(202, gia.toUtf8().constData());
    EXPECT_EQ(registrazioni(), 6);
}

// The transfer stored again from the journal window, its reason naming no
// subject (as the demo's) or the supplier: it keeps the supplier it names,
// and its purchase stays completed by it alone.
TEST_F(ReverseChargeTest, ATransferStoredAgainKeepsItsSupplier)
{
    collega("F001", "RC01", "05001000003");
    auto w = apri();
    posiziona(*w, 201);
    finestra([](journal::TRevCharForm *f) { f->ButtonGenMov->click(); });
    script.expectMessage(ui::Kind::Confirmation, "Generare i movimenti integrativi Reverse Charge?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Generazione effettuata");
    voce(*w)->trigger();
    EXPECT_UI_CLEAN(script);
    script.reset();
    const int giro = chiaveDi(32);
    ASSERT_NE(giro, 0);
    const QString prima = registrazione(giro);
    ASSERT_EQ(prima.section('\n', 0, 0).section('|', 12, 13), "F001|1");
    for (const char *fornitore : {"0", "1"}) {
        SCOPED_TRACE(fornitore);
        sql(QStringLiteral("UPDATE CAUSALI SET FORNITORE=%1 WHERE CODICE=32").arg(fornitore));
        w->AggiornaVisualizzazione();
        posiziona(*w, giro);
        w->Edit();
        ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
        w->FramePartitaEdit2_1->EditImporto->setText("1220");
        EXPECT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_UI_CLEAN(script);
        script.reset();
        // The window writes its plain rows with VAT code 0 (no code): the
        // entry is the same.
        EXPECT_EQ(registrazione(giro).remove(QRegularExpression(QStringLiteral(" iva 0 0 0(?=\n|$)"))), prima);
        EXPECT_EQ(journal::CompletamentoAcquisto(sessione.get(), dm.get(), "30", "F001", "77/B", QDate(2026, 11, 28),
                                                 QDate(2026, 12, 1))
                      .size(),
                  2);
    }
}
