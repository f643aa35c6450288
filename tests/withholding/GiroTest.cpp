// The transfer of withholding rows to the tax account: the checks of a row
// in their order, the registration's rows for each side and counterpart
// setting, the registration and the row's mark kept together or not at
// all, and the archive window's single and bulk commands.

#include "Fixture.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/widgets/EditData.h"
#include "journal/windows/PartitaForm.h"
#include "module/SharedWindows.h"
#include "withholding/windows/ConfGiroRitAccForm.h"
#include "withholding/windows/TFattRaForm.h"
#include "withholding/TGiroRitenutaComponent.h"
#include "tests/support/Registrazioni.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace rit;

namespace {

class GiroTest : public RitenuteTest {
protected:
    void SetUp() override
    {
        RitenuteTest::SetUp();
        soloRigaDelProfessionista();
        sql("UPDATE FATTRA SET GIRORITENUTA=NULL WHERE ID=1");
        pagamento(0);
        // The demo professional's invoice, with an amount that a double
        // would not carry exactly.
        sql("UPDATE FATTRA SET IMPORTORITENUTA=123.45 WHERE ID=1");
        prima = conta("PNOTA");
    }
    // The demo's payment of the professional's invoice (entry 12) takes the
    // withholding to the tax account itself, and marks the row transferred.
    // Here it is stored again as edited: the bank pays the net of 1020 and
    // the payment takes `ritenuta` of the withholding along (none: it waits
    // on the supplier's account for its transfer).
    void pagamento(double ritenuta)
    {
        qt::Registrazione r(QDate(2026, 10, 30));
        r.chiave(12)
            .numero(1)
            .esercizio("C")
            .causale("6")
            .descrizione("Pagamento parcella 18/2026")
            .documento("18/2026", QDate(2026, 10, 1))
            .fornitore("F002")
            .importo(1020 + ritenuta)
            .dare("12001000002", 1020 + ritenuta)
            .avere("06001000001", 1020, "Bonifico parcella 18/2026");
        if (ritenuta != 0)
            r.avere("12002000002", ritenuta, "Ritenuta 20% su 1.000,00");
        r.riscrivi(dm->Archivio());
    }
    int prima = 0; // the demo firm's registrations
    int conta(const char *tabella) { return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabella)).toInt(); }
    // The journal rows of a registration: "CONTO DA IMPORTO" each.
    QStringList righe(qint64 codice)
    {
        QStringList out;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    "SELECT CONTO, DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? ORDER BY NRIGA");
        q.bind(0, codice);
        for (q.open(); !q.eof(); q.next())
            out << q.asString("CONTO") + " " + q.asString("DAREAVERE") + " " + q.asImporto("IMPORTOTOTALE").toCanonical();
        return out;
    }
    // A new withholding row of the demo professional.
    void riga(int id, const QString &numero, const QString &scadenza)
    {
        sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, IMPORTORITENUTA, DATASCADENZAVERS) "
            "VALUES (?, '2026-11-03', ?, 'F002', 1, 40, ?)",
            {id, numero, scadenza});
    }
};

TEST_F(GiroTest, TheChecksOfARowComeInTheirOrder)
{
    struct Caso {
        QStringList preparazione;
        qint64 id;
        QString messaggio;
    };
    const std::vector<Caso> casi = {
        {{}, 999, "Record ID 999 non trovato in archivio"},
        {{"UPDATE FATTRA SET FORNITORE='F´9' WHERE ID=1"}, 1, "Il fornitore \"F´9\" non è codificato"},
        {{"UPDATE FORNRA SET CAUSALERITENUTA=NULL WHERE CODICE='F002'"}, 1,
         "Il fornitore \"F002\" non ha una causale ritenuta impostata"},
        {{"UPDATE FORNRA SET CAUSALERITENUTA=9 WHERE CODICE='F002'"}, 1,
         "Il fornitore \"F002\" ha una causale ritenuta \"9\" che non è codificata"},
        {{"UPDATE CAURITA SET CAUSALEGIRORITENUTA=NULL WHERE CODICE=1"}, 1,
         "Il fornitore \"F002\" ha la causale ritenuta \"1\" che non ha una causale contabile per il giro"},
        {{"UPDATE CAURITA SET CAUSALEGIRORITENUTA=999 WHERE CODICE=1"}, 1,
         "Il fornitore \"F002\" ha la causale ritenuta \"1\" con la causale contabile per il giro \"999\" che non "
         "è codificata"},
        {{"UPDATE FORNITO SET CONTO=NULL WHERE CODICE='F002'"}, 1, "Il fornitore \"F002\" non ha un conto impostato"},
        {{"UPDATE FORNITO SET CONTO='99999999999' WHERE CODICE='F002'"}, 1,
         "Il fornitore \"F002\" ha il conto \"99999999999\" che non è codificato"},
        // A mastro or conto of the chart takes no postings.
        {{"UPDATE FORNITO SET CONTO='12' WHERE CODICE='F002'"}, 1,
         "Il fornitore \"F002\" ha il conto \"12\" che non è codificato"},
        {{"UPDATE CAUSALI SET MOVIMENTACPARTITA=1 WHERE CODICE=84",
          "UPDATE FORNITO SET CONTROPARTITAABITUALE=NULL WHERE CODICE='F002'"},
         1, "Il fornitore \"F002\" non ha una contropartia impostata"},
        {{"UPDATE CAUSALI SET MOVIMENTACPARTITA=1 WHERE CODICE=84",
          "UPDATE FORNITO SET CONTROPARTITAABITUALE='99999999998' WHERE CODICE='F002'"},
         1, "Il fornitore \"F002\" ha la contropartita \"99999999998\" che non è codificata"},
        {{"UPDATE CAUSALI SET MOVIMENTACPARTITA=1 WHERE CODICE=84",
          "UPDATE FORNITO SET CONTROPARTITAABITUALE='20001' WHERE CODICE='F002'"},
         1, "Il fornitore \"F002\" ha la contropartita \"20001\" che non è codificata"},
        // A reason whose subject is not the supplier needs no account of his.
        {{"UPDATE CAUSALI SET FORNITORE=0, CONTO2='20002000001', DA2='D', TIPOIMPORTO2=6 WHERE CODICE=84",
          "UPDATE FORNITO SET CONTO=NULL WHERE CODICE='F002'"},
         1, ""},
        // The reason's own rows on an account left blank or since removed
        // from the chart: refused, nothing posted on it.
        {{"UPDATE CAUSALI SET CONTO1='99999999997' WHERE CODICE=84"}, 1,
         "Il fornitore \"F002\" ha la causale ritenuta \"1\" con la causale contabile per il giro \"84\" che ha il "
         "conto \"99999999997\" non codificato"},
        {{"UPDATE CAUSALI SET CONTO1='12 2 2' WHERE CODICE=84"}, 1,
         "Il fornitore \"F002\" ha la causale ritenuta \"1\" con la causale contabile per il giro \"84\" che ha il "
         "conto \"12 2 2\" non codificato"},
        {{"UPDATE CAUSALI SET CONTO1=NULL WHERE CODICE=84"}, 1,
         "Il fornitore \"F002\" ha la causale ritenuta \"1\" con la causale contabile per il giro \"84\" che ha un "
         "movimento senza conto"},
        // A side left empty on the reason (the window's first item): refused,
        // naming the row, before any row stands on neither side.
        {{"UPDATE CAUSALI SET DA1=NULL WHERE CODICE=84"}, 1,
         "Il fornitore \"F002\" ha la causale ritenuta \"1\" con la causale contabile per il giro \"84\" che ha la "
         "riga 1 (conto 12002000002) senza segno D/A"},
        {{"UPDATE CAUSALI SET DACLIFOR=NULL WHERE CODICE=84"}, 1,
         "Il fornitore \"F002\" ha la causale ritenuta \"1\" con la causale contabile per il giro \"84\" che non ha "
         "il segno D/A del cliente/fornitore"},
        // A reason whose subject is not the supplier posts no row of his:
        // its side does not matter.
        {{"UPDATE CAUSALI SET FORNITORE=0, DACLIFOR=NULL, CONTO2='20002000001', DA2='D', TIPOIMPORTO2=6 WHERE "
          "CODICE=84"},
         1, ""},
        // Rows that do not balance: refused, naming the reason, before
        // anything is written.
        {{"UPDATE CAUSALI SET DACLIFOR='A' WHERE CODICE=84"}, 1,
         "Il fornitore \"F002\" ha la causale ritenuta \"1\" con la causale contabile per il giro \"84\" che non dà "
         "una registrazione quadrata (Dare 0,00, Avere 246,90)"},
        {{"UPDATE CAUSALI SET FORNITORE=0 WHERE CODICE=84"}, 1,
         "Il fornitore \"F002\" ha la causale ritenuta \"1\" con la causale contabile per il giro \"84\" che non dà "
         "una registrazione quadrata (Dare 0,00, Avere 123,45)"},
    };
    const QStringList ripristino = {
        "UPDATE FATTRA SET FORNITORE='F002' WHERE ID=1",
        "UPDATE FORNRA SET CAUSALERITENUTA=1 WHERE CODICE='F002'",
        "UPDATE CAURITA SET CAUSALEGIRORITENUTA=84 WHERE CODICE=1",
        "UPDATE FORNITO SET CONTO='12001000002', CONTROPARTITAABITUALE='20002000001' WHERE CODICE='F002'",
        "UPDATE CAUSALI SET MOVIMENTACPARTITA=0, FORNITORE=1, DACLIFOR='D', CONTO1='12002000002', DA1='A', "
        "CONTO2=NULL, DA2=NULL, TIPOIMPORTO2=0 WHERE CODICE=84",
    };
    for (const Caso &c : casi) {
        for (const QString &s : c.preparazione)
            sql(s);
        withholding::TGiroRitenutaComponent giro(*dm); // one run each
        giro.ID = c.id;
        QString avuto;
        try {
            giro.PreparaRegistrazione();
        } catch (const withholding::ErroreGiro &e) {
            avuto = e.testo();
        }
        EXPECT_EQ(avuto, c.messaggio) << c.preparazione.join("; ").toStdString();
        for (const QString &s : ripristino)
            sql(s);
    }
    EXPECT_EQ(conta("PNOTA"), prima); // checks write nothing
}

TEST_F(GiroTest, TheRegistrationFollowsTheSideAndTheCounterpartOfTheReason)
{
    struct Caso {
        const char *daCliFor;
        int cPartita;
        int fornitore;      // the reason's subject is the supplier
        bool dueRighe;      // the reason's template: 12002000002 A, and 20002000003 D when true
        QStringList righe;  // empty: refused, nothing written
    };
    const std::vector<Caso> casi = {
        {"D", 0, 1, false, {"12001000002 D 123.45", "12002000002 A 123.45"}},
        // The template row on the supplier's side.
        {"A", 0, 1, false, {}},
        {"D", 1, 1, true,
         {"12001000002 D 123.45", "20002000001 A 123.45", "12002000002 A 123.45", "20002000003 D 123.45"}},
        {"A", 1, 1, true,
         {"12001000002 A 123.45", "20002000001 D 123.45", "12002000002 A 123.45", "20002000003 D 123.45"}},
        {"D", 1, 0, true, {"12002000002 A 123.45", "20002000003 D 123.45"}},
        {"D", 1, 0, false, {}},
    };
    int numeri = 0;
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.daCliFor) + " " + std::to_string(c.cPartita) + " " + std::to_string(c.fornitore) +
                     (c.dueRighe ? " two template rows" : ""));
        // The previous case's transfer set apart from the invoice: each case
        // transfers the withholding afresh (a transfer of it still standing
        // would refuse another).
        sql("UPDATE PNOTA SET NDOCUMENTO='caso ' || CODICEINTERNO WHERE CODICEINTERNO IN (SELECT GIRORITENUTA FROM "
            "FATTRA WHERE ID=1)");
        sql("UPDATE FATTRA SET GIRORITENUTA=NULL WHERE ID=1");
        sql("UPDATE CAUSALI SET DACLIFOR=?, MOVIMENTACPARTITA=?, FORNITORE=?, CONTO2=?, DA2=?, TIPOIMPORTO2=? WHERE "
            "CODICE=84",
            {c.daCliFor, c.cPartita, c.fornitore, c.dueRighe ? QVariant("20002000003") : QVariant(),
             c.dueRighe ? QVariant("D") : QVariant(), c.dueRighe ? 6 : 0});
        withholding::TGiroRitenutaComponent giro(*dm);
        giro.ID = 1;
        giro.SettaDataRegistrazione(QDate(2026, 11, 16));
        if (c.righe.isEmpty()) {
            const int prima = conta("PNOTA");
            try {
                giro.PreparaRegistrazione();
                ADD_FAILURE() << "prepared";
            } catch (const withholding::ErroreGiro &e) {
                EXPECT_TRUE(e.testo().contains("causale contabile per il giro \"84\" che non dà una registrazione "
                                               "quadrata"))
                    << e.testo().toStdString();
            }
            EXPECT_EQ(conta("PNOTA"), prima);
            EXPECT_EQ(testo("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1"), "<NULL>");
            continue;
        }
        giro.PreparaRegistrazione();
        giro.EseguiGiro();
        ++numeri;
        const qint64 codice = giro.Registrazione().PNota.CodiceInterno;
        ASSERT_GT(codice, 0);
        EXPECT_EQ(righe(codice), c.righe);
        EXPECT_EQ(testo("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1"), QString::number(codice));
        EXPECT_EQ(testo("SELECT DATAREGISTRAZIONE || ' ' || CAUSALE || ' ' || DATADOCUMENTO || ' ' || NDOCUMENTO "
                        "|| ' ' || IMPORTO || ' ' || COALESCE(CODICEFORNITORE, '-') || ' ' || NREGISTRAZIONE || ' ' "
                        "|| COALESCE(ESERCIZIO, '-') FROM PNOTA WHERE CODICEINTERNO=?",
                        {codice}),
                  QStringLiteral("2026-11-16 84 2026-10-01 18/2026 123.4500 %1 %2 C")
                      .arg(c.fornitore ? "F002" : "-")
                      .arg(giro.Registrazione().PNota.NRegistrazione));
    }
    // One number a day each, no gap.
    EXPECT_EQ(testo("SELECT LIST(NREGISTRAZIONE, ',') FROM (SELECT NREGISTRAZIONE FROM PNOTA WHERE "
                    "DATAREGISTRAZIONE='2026-11-16' ORDER BY NREGISTRAZIONE)"),
              "1,2,3,4");
    EXPECT_EQ(numeri, 4);
}

// A record an earlier version stored past the cent gives an entry in
// cents: 200,0670 of withholding is transferred as 200,07.
TEST_F(GiroTest, ARecordPastTheCentIsTransferredInCents)
{
    sql("UPDATE FATTRA SET IMPORTORITENUTA=200.067 WHERE ID=1");
    withholding::TGiroRitenutaComponent giro(*dm);
    giro.ID = 1;
    giro.SettaDataRegistrazione(QDate(2026, 11, 16));
    giro.PreparaRegistrazione();
    giro.EseguiGiro();
    const qint64 codice = giro.Registrazione().PNota.CodiceInterno;
    ASSERT_GT(codice, 0);
    EXPECT_EQ(righe(codice), QStringList({"12001000002 D 200.07", "12002000002 A 200.07"}));
    EXPECT_EQ(testo("SELECT IMPORTO FROM PNOTA WHERE CODICEINTERNO=?", {codice}), "200.07");
}

// The writer of the automatic roads is the last guard: a registration that
// no longer balances when it is written (changed after its check) is
// refused there, with neither the entry nor the row's mark.
TEST_F(GiroTest, TheWriterRefusesATransferThatDoesNotBalance)
{
    withholding::TGiroRitenutaComponent giro(*dm);
    giro.ID = 1;
    giro.SettaDataRegistrazione(QDate(2026, 11, 16));
    giro.PreparaRegistrazione();
    const_cast<ledger::TRegistrazione &>(giro.Registrazione()).Movimenti.back().DareAvere = "D";
    QString errore;
    try {
        giro.EseguiGiro();
    } catch (const withholding::ErroreGiro &e) {
        errore = e.testo();
    }
    EXPECT_EQ(errore, "La registrazione del documento n° 18/2026 del 01/10/2026 presenta una squadratura di 246,90: "
                      "non è stata memorizzata");
    EXPECT_EQ(conta("PNOTA"), prima);
    EXPECT_EQ(testo("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1"), "<NULL>");
}

// A withholding that the invoice's payment already took to the tax
// account (the demo's payment of 18/2026) is no longer on the supplier's
// account: its transfer is refused, naming that payment, at the check and
// again where the transfer is written. The instalments of one invoice are
// covered in their order; the invoice's own transfers count for their rows.
TEST_F(GiroTest, AWithholdingThePaymentAlreadyMovedIsNotTransferredAgain)
{
    const QString refuso = "La ritenuta della fattura n° 18/2026 del 01/10/2026 non è più sul conto del fornitore "
                           "\"F002\": è già stata girata con la registrazione n° 1 del 30/10/2026 (Pagamento parcella "
                           "18/2026)";
    const auto prepara = [&](qint64 id) {
        withholding::TGiroRitenutaComponent giro(*dm);
        giro.ID = id;
        giro.SettaDataRegistrazione(QDate(2026, 11, 16));
        try {
            giro.PreparaRegistrazione();
            giro.EseguiGiro();
        } catch (const withholding::ErroreGiro &e) {
            return e.testo();
        }
        return QString();
    };
    // The demo as shipped: the payment splits the 200,00 withheld.
    pagamento(200);
    sql("UPDATE FATTRA SET IMPORTORITENUTA=200 WHERE ID=1");
    EXPECT_EQ(prepara(1), refuso);
    EXPECT_EQ(conta("PNOTA"), prima);
    EXPECT_EQ(testo("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1"), "<NULL>");

    // Two instalments, the payment covering the first: the second goes.
    sql("UPDATE FATTRA SET IMPORTORITENUTA=100 WHERE ID=1");
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, IMPORTORITENUTA) VALUES (2, "
        "'2026-10-01', '18/2026', 'F002', 2, 100)");
    pagamento(100);
    EXPECT_EQ(prepara(1), refuso);
    EXPECT_EQ(prepara(2), "");
    EXPECT_EQ(conta("PNOTA"), prima + 1);
    // The second's transfer does not count against the first.
    EXPECT_EQ(prepara(1), refuso);

    // The payment gone, the withholding is back on the supplier's account.
    pagamento(0);
    EXPECT_EQ(prepara(1), "");
    EXPECT_EQ(conta("PNOTA"), prima + 2);

    // Stored by another user between the check and the posting: refused
    // where the transfer is written, nothing kept.
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, IMPORTORITENUTA) VALUES (3, "
        "'2026-11-03', 'R-3', 'F002', 1, 40)");
    withholding::TGiroRitenutaComponent giro(*dm);
    giro.ID = 3;
    giro.SettaDataRegistrazione(QDate(2026, 11, 16));
    giro.PreparaRegistrazione();
    ASSERT_NO_THROW(qt::Registrazione(QDate(2026, 11, 10))
                        .chiave(901)
                        .numero(1)
                        .esercizio("C")
                        .causale("6")
                        .descrizione("Pagamento R-3")
                        .documento("R-3", QDate(2026, 11, 3))
                        .fornitore("F002")
                        .avere("12002000002", 40)
                        .senzaAttesa()
                        .scrivi(altro().Archivio()));
    QString errore;
    try {
        giro.EseguiGiro();
    } catch (const withholding::ErroreGiro &e) {
        errore = e.testo();
    }
    EXPECT_EQ(errore, "La ritenuta della fattura n° R-3 del 03/11/2026 non è più sul conto del fornitore \"F002\": è "
                      "già stata girata con la registrazione n° 1 del 10/11/2026 (Pagamento R-3)");
    EXPECT_EQ(testo("SELECT GIRORITENUTA FROM FATTRA WHERE ID=3"), "<NULL>");
    ASSERT_TRUE(sqlAltro("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=901"));
    ASSERT_TRUE(sqlAltro("DELETE FROM PNOTA WHERE CODICEINTERNO=901"));
}

// The instalments of one invoice are one invoice whichever way an earlier
// version stored each one's number (blanks around it, an apostrophe where
// the journal writes "´"): the payment that covers the first instalment
// leaves the second to transfer.
TEST_F(GiroTest, TheInstalmentsOfAnInvoiceStoredInTwoSpellingsAreOneInvoice)
{
    const auto prepara = [&](qint64 id) {
        withholding::TGiroRitenutaComponent giro(*dm);
        giro.ID = id;
        giro.SettaDataRegistrazione(QDate(2026, 11, 16));
        try {
            giro.PreparaRegistrazione();
            giro.EseguiGiro();
        } catch (const withholding::ErroreGiro &e) {
            return e.testo();
        }
        return QString();
    };
    sql("UPDATE FATTRA SET IMPORTORITENUTA=100, NUMEROFATTURA=' 18/2026' WHERE ID=1");
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, IMPORTORITENUTA) VALUES (2, "
        "'2026-10-01', '18/2026', 'F002', 2, 100)");
    pagamento(100);
    EXPECT_NE(prepara(1), "");
    EXPECT_EQ(prepara(2), "");
    EXPECT_EQ(conta("PNOTA"), prima + 1);
}

TEST_F(GiroTest, ARowTransferredMeanwhileKeepsNothingOfTheSecondTransfer)
{
    const int righe = conta("PNOTAMOV");
    withholding::TGiroRitenutaComponent giro(*dm);
    giro.ID = 1;
    giro.SettaDataRegistrazione(QDate(2026, 11, 16));
    giro.PreparaRegistrazione();
    // Another user transfers the row between the check and the posting: the
    // refusal names the entry that did it, and is no internal error.
    withholding::TGiroRitenutaComponent giro2(altro());
    giro2.ID = 1;
    giro2.SettaDataRegistrazione(QDate(2026, 11, 17));
    giro2.PreparaRegistrazione();
    giro2.EseguiGiro();
    const int righeAltro = conta("PNOTAMOV") - righe;
    QString errore;
    try {
        giro.EseguiGiro();
    } catch (const withholding::ErroreGiro &e) {
        errore = e.testo();
    }
    EXPECT_EQ(errore, QString("La ritenuta ID 1 è già stata girata con la registrazione n° %1 del 17/11/2026: nessuna "
                              "registrazione è stata memorizzata")
                          .arg(giro2.Registrazione().PNota.NRegistrazione));
    EXPECT_EQ(conta("PNOTA"), prima + 1);
    EXPECT_EQ(conta("PNOTAMOV"), righe + righeAltro);
    EXPECT_EQ(scalar("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1").toLongLong(),
              qint64(giro2.Registrazione().PNota.CodiceInterno));
    EXPECT_EQ(giro.Registrazione().PNota.CodiceInterno, 0);
    // A row deleted meanwhile is told as such.
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, IMPORTORITENUTA) VALUES (3, "
        "'2026-11-03', 'R-3', 'F002', 1, 40)");
    giro.ID = 3;
    giro.PreparaRegistrazione();
    ASSERT_TRUE(sqlAltro("DELETE FROM FATTRA WHERE ID=3"));
    try {
        giro.EseguiGiro();
        ADD_FAILURE() << "a deleted row transferred";
    } catch (const withholding::ErroreGiro &e) {
        EXPECT_EQ(e.testo(), "La ritenuta ID 3 è stata eliminata da un altro utente: nessuna registrazione è stata "
                             "memorizzata");
    }
    EXPECT_EQ(conta("PNOTA"), prima + 1);

    // The same component goes on with another row, numbered from 1.
    riga(2, "R-2", "2026-11-16");
    giro.ID = 2;
    giro.PreparaRegistrazione();
    giro.EseguiGiro();
    EXPECT_EQ(giro.Registrazione().PNota.NRegistrazione, 1);
    EXPECT_EQ(conta("PNOTA"), prima + 2);
}

// --- the archive window's commands -------------------------------------------

class GiroFinestraTest : public GiroTest {
protected:
    std::unique_ptr<withholding::TFattRaForm> apri()
    {
        entry::registerSharedWindows(); // the journal-entry window, as the window table opens it
        auto w = std::make_unique<withholding::TFattRaForm>(dm.get());
        w->show();
        return w;
    }
};

TEST_F(GiroFinestraTest, SingleTransferConfirmsThenShowsTheRegistrationThenMendsAMissingOne)
{
    auto w = apri();
    ASSERT_TRUE(w->Posiziona("1"));
    script
        .expectModal("ConfGiroRitAccForm",
                     [](QDialog *dlg) {
                         auto *f = static_cast<withholding::TConfGiroRitAccForm *>(dlg);
                         EXPECT_EQ(f->windowTitle(), "Conferma");
                         EXPECT_EQ(f->EditDataVersamento->text(), "16/11/2026"); // the row's due date
                         f->EditDataVersamento->clear();
                         f->ButtonOk->click();
                         f->EditDataVersamento->setText("31/11/2026");
                         f->ButtonOk->click();
                         f->EditDataVersamento->setText("14/11/2026");
                         f->ButtonOk->click();
                         return f->result();
                     })
        .expectMessage(ui::Kind::Warning, "E' necessario indicare la data")
        .expectMessage(ui::Kind::Warning, "E' necessario indicare una data valida")
        .expectMessage(ui::Kind::Information, "Giro effettuato");
    w->FattRaEditFrame1->ButtonGiroRitenuta->click();
    EXPECT_UI_CLEAN(script);
    const QString codice = testo("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1");
    EXPECT_EQ(testo("SELECT DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {codice.toLongLong()}), "2026-11-14");
    EXPECT_EQ(w->RigaCorrente().testo("GIRORITENUTA"), codice); // the list read again, on the row

    // A transferred row shows its registration in the journal-entry window.
    QString mostrata;
    QTimer::singleShot(0, [&] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<journal::TPartitaForm *>(t); p && p->isVisible()) {
                mostrata = QString::number(p->RigheLista()) + ":" + p->RigaCorrente().testo("CODICEINTERNO");
                p->close();
            }
    });
    w->FattRaEditFrame1->ButtonGiroRitenuta->click();
    EXPECT_EQ(mostrata, "1:" + codice);
    EXPECT_UI_CLEAN(script);

    // Its registration gone: a reference typed is kept, a refused text then
    // a cancel clears it.
    sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {codice.toLongLong()});
    sql("DELETE FROM PNOTA WHERE CODICEINTERNO=?", {codice.toLongLong()});
    script.expectInput({"17"});
    w->FattRaEditFrame1->ButtonGiroRitenuta->click();
    EXPECT_EQ(testo("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1"), "17");
    sql("UPDATE FATTRA SET GIRORITENUTA=999 WHERE ID=1");
    script.expectInput({"abc"})
        .expectMessage(ui::Kind::Warning, "Inserire un valore numerico")
        .expectInput({}, false);
    w->FattRaEditFrame1->ButtonGiroRitenuta->click();
    EXPECT_EQ(testo("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1"), "<NULL>");
    EXPECT_EQ(w->RigaCorrente().testo("ID"), "1");
    EXPECT_UI_CLEAN(script);
}

TEST_F(GiroFinestraTest, BulkTransferChecksEveryRowFirstAndStopsAtTheFirstFailedPosting)
{
    riga(2, "R´2", "2026-11-16");
    riga(3, "ROTTA", "2026-11-16");
    riga(4, "R-4", "2026-11-16");
    riga(5, "ALTRO MESE", "2026-12-16");
    sql("UPDATE FATTRA SET FORNITORE='F003' WHERE ID=4"); // no withholding reason
    // The archive refuses the registration of one row, which its checks pass.
    sql("ALTER TABLE PNOTA ADD CONSTRAINT PROVA_ROTTA CHECK (NDOCUMENTO IS DISTINCT FROM 'ROTTA')");
    auto w = apri();

    script.expectMessage(ui::Kind::Warning, "Operazione non consentita\r\nImpostare una data scad. vers. di filtro");
    w->FattRaEditFrame1->ButtonGiroRitenutaMassivo->click();
    w->FattRaEditFrame1->FiltroDataScadVers->setText("31/11/2026");
    script.expectMessage(ui::Kind::Warning, "Operazione non consentita\r\nData scad. vers. di filtro impostata non valida");
    w->FattRaEditFrame1->ButtonGiroRitenutaMassivo->click();
    EXPECT_UI_CLEAN(script);

    // Every failing row is listed, nothing is posted.
    w->FattRaEditFrame1->FiltroDataScadVers->setText("16/11/2026");
    sql("UPDATE FATTRA SET FORNITORE='F´9' WHERE ID=2");
    QString memo;
    script.expectModal("TMemoDlgForm", [&](QDialog *d) {
        auto *m = static_cast<TMemoDlgForm *>(d);
        memo = m->LabelTitolo->text() + "\n" + m->MemoTesto->toPlainText();
        return int(QDialog::Accepted);
    });
    w->FattRaEditFrame1->ButtonGiroRitenutaMassivo->click();
    EXPECT_EQ(memo, "Rilevate segnalazioni bloccanti - Operazione non consentita\n"
                    "- Rit. acc. n° R´2 del 03/11/2026: Il fornitore \"F´9\" non è codificato\n\n"
                    "- Rit. acc. n° R-4 del 03/11/2026: Il fornitore \"F003\" non ha una causale ritenuta impostata\n");
    EXPECT_EQ(conta("PNOTA"), prima);
    EXPECT_UI_CLEAN(script);

    // All rows pass their checks; the third one's registration is refused
    // by the archive: the rows before it stay posted, nothing of it is.
    sql("UPDATE FATTRA SET FORNITORE='F002' WHERE ID IN (2, 4)");
    script.expectMessage("Effettuare il giro per le 4 ritenute individuate?", ui::Yes)
        .expectMessage(ui::Kind::Error, "Operazione interrotta\r\nRit. acc. n° ROTTA del 03/11/2026: Errore interno "
                                        "durante il salvataggio della registrazione:\r\n");
    w->FattRaEditFrame1->ButtonGiroRitenutaMassivo->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(testo("SELECT LIST(ID || ':' || IIF(GIRORITENUTA IS NULL, '-', 'G'), ' ') FROM (SELECT ID, GIRORITENUTA "
                    "FROM FATTRA ORDER BY ID)"),
              "1:G 2:G 3:- 4:- 5:-");
    EXPECT_EQ(conta("PNOTA"), prima + 2);
    EXPECT_EQ(w->Griglia->updatesEnabled(), true);

    // The run again: the transferred rows are skipped.
    sql("UPDATE FATTRA SET NUMEROFATTURA='R-3' WHERE ID=3");
    script.expectMessage("Effettuare il giro per le 2 ritenute individuate?", ui::Yes)
        .expectMessage(ui::Kind::Information, "Elaborazione completata");
    w->FattRaEditFrame1->ButtonGiroRitenutaMassivo->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(conta("PNOTA"), prima + 4);
    EXPECT_EQ(testo("SELECT LIST(NREGISTRAZIONE, ',') FROM (SELECT NREGISTRAZIONE FROM PNOTA WHERE "
                    "DATAREGISTRAZIONE='2026-11-16' ORDER BY NREGISTRAZIONE)"),
              "1,2,3,4");

    script.expectMessage(ui::Kind::Warning, "Operazione non consentita\r\nNessuna ritenuta da contabilizzare");
    w->FattRaEditFrame1->ButtonGiroRitenutaMassivo->click();
    EXPECT_UI_CLEAN(script);
}

// A transfer dated in a closed or printed period is refused by the writer
// with the rule's message and the transfer's document: neither the entry nor
// the row's mark is kept. Block date, the journal book printed under its
// lock, the year closed.
TEST_F(GiroTest, ATransferIntoAClosedOrPrintedPeriodIsRefused)
{
    const QString documento = "\rRegistrazione del 20/10/2026 (documento n° 18/2026 del 01/10/2026): non è stata "
                              "memorizzata";
    struct Caso {
        const char *nome;
        std::function<void()> regola;
        QString atteso;
    };
    const std::vector<Caso> casi = {
        {"data blocco",
         [&] {
             sessione->SettaValoreTabX("AbilitaBloccoData", "1", false);
             sessione->SettaValoreTabX("DataLimiteBlocco", "31/10/2026", false);
         },
         "Attenzione: la registrazione presenta una data precedente alla data blocco 31/10/2026" + documento},
        {"giornale stampato",
         [&] {
             sql("INSERT INTO STGIORN (ID, DATAINIZIALE, DATAFINALE, DATASTAMPA, NPRIMAPAGINA, NULTIMAPAGINA, "
                 "NPRIMAREGISTRAZIONE, NULTIMAREGISTRAZIONE) VALUES (2, '2026-10-01', '2026-10-31', '2026-11-05', 2, "
                 "3, 6, 40)");
             sessione->SettaValoreTabX("BloccaReg", "1", false);
         },
         "Attenzione: il libro giornale è già stato stampato in definitiva fino al 31/10/2026: la data di "
         "registrazione rientra nel periodo stampato" +
             documento},
        {"anno chiuso",
         [&] { sql("INSERT INTO LOGCHIUAPECONT (ID, DATACHIUSURA, DATAAPERTURA) VALUES (9, '2026-12-31', NULL)"); },
         "Attenzione: la registrazione presenta una data precedente alla data dell'ultima chiusura 31/12/2026" +
             documento},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        sessione->SettaValoreTabX("AbilitaBloccoData", "0", false);
        sessione->SettaValoreTabX("BloccaReg", "0", false);
        sql("DELETE FROM STGIORN WHERE ID=2");
        sql("DELETE FROM LOGCHIUAPECONT WHERE ID=9");
        c.regola();
        withholding::TGiroRitenutaComponent giro(*dm);
        giro.ID = 1;
        giro.SettaDataRegistrazione(QDate(2026, 10, 20));
        QString errore;
        try {
            giro.PreparaRegistrazione();
            giro.EseguiGiro();
        } catch (const withholding::ErroreGiro &e) {
            errore = e.testo();
        }
        EXPECT_EQ(errore, c.atteso);
        EXPECT_EQ(conta("PNOTA"), prima);
        EXPECT_EQ(testo("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1"), "<NULL>");
    }
}

} // namespace
