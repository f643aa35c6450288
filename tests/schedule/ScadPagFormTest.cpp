// The instalments window of a document, driven headless: generation, row
// editing, the store that replaces the document's instalments in one
// transaction, and the refusals that leave the table as it was.

#include "tests/schedule/Fixture.h"

#include "platform/core/Formats.h"
#include "framework/widgets/EditData.h"
#include "ledger/RegolePeriodo.h"
#include "schedule/ScadenzeDocumento.h"
#include "schedule/TScritturaScadenze.h"
#include "schedule/windows/ScadPagForm.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }

class ScadPagFormTest : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        fmt::setEntryFormats(true);
    }
    void TearDown() override
    {
        fmt::resetToSystem();
        ScheduleTest::TearDown();
    }
    static schedule::TDocumentoScadenze fattura()
    {
        schedule::TDocumentoScadenze i;
        i.Tipo = schedule::ScadenzeClienti;
        i.DataDocumento = D(2025, 1, 20);
        i.NumeroDocumento = "FT/12";
        i.SceltaTipoDoc = true; // an invoice
        i.CodicePersona = "C001";
        i.CodicePagamento = 2;
        i.CodiceTipoPagamento = 2;
        i.CodiceBanca = 7;
        i.DescrizioneBanca = "Banca dell'Adda";
        i.ABI = "03069";
        i.CAB = "01600";
        i.TotaleDocumento = Importo::fromCents(123456);
        i.TotaleImposta = Importo::fromCents(22262);
        return i;
    }
    int conta(const QString &where, const QVariantList &p = {})
    {
        return scalar("SELECT COUNT(*) FROM SCADCLI WHERE NUMERODOCUMENTO='FT/12' AND (" + where + ")", p).toInt();
    }
    // Confirms the store.
    void conferma() { script.expectMessage("Confermi di voler aggiornare lo scadenzario?", ui::Yes); }
};

TEST_F(ScadPagFormTest, GenerateAndStoreANewDocument)
{
    sql("INSERT INTO BANCHE (CODICE, DESCRIZIONE) VALUES (4, 'Banca nostra')");
    schedule::TDocumentoScadenze info = fattura();
    info.CodiceNsBanca = 4;
    schedule::TScadPagForm f(nullptr, sessione.get(), info);
    EXPECT_EQ(qt::testiInglesi(&f), QStringList());
    EXPECT_EQ(qt::acceleratoriDoppi(&f), QStringList());
    EXPECT_EQ(qt::pulsantiStretti(&f), QStringList());
    {
        // One "Annulla": the dialog's close is not the row's undo.
        QStringList testi;
        for (const QPushButton *b : f.findChildren<QPushButton *>())
            testi << b->text().remove(QLatin1Char('&'));
        EXPECT_EQ(testi.count(QStringLiteral("Annulla")), 1) << testi.join(", ").toStdString();
    }
    EXPECT_FALSE(f.ModoScadenze());
    EXPECT_EQ(f.EditNsBanca1->text(), "4");
    EXPECT_EQ(f.EditDecorrenza->text(), "31/01/2025");
    EXPECT_EQ(f.EditTotaleDocumento->text(), "1.234,56");
    EXPECT_EQ(f.EditDescrizionePagamento->text(), "Bonifico 30/60 gg d.f.f.m.");
    EXPECT_EQ(f.MemoRagSocPersona->toPlainText(), "Rossi Arredamenti S.r.l.");

    script.expectMessage("Generare le scadenze?", ui::Yes);
    f.ButtonGeneraScadenze->click();
    ASSERT_EQ(f.Righe().size(), 2u);
    EXPECT_TRUE(f.ModoScadenze());
    EXPECT_EQ(f.Righe()[0].DataScadenza, D(2025, 2, 28));
    EXPECT_EQ(f.Righe()[1].DataScadenza, D(2025, 3, 31));
    EXPECT_EQ(*f.Righe()[0].ImportoRata, Importo::fromCents(61728));
    EXPECT_EQ(f.Righe()[1].CodiceNsBanca, 4);
    // The instalment's bank reads from the start of its name, in a box that holds it.
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.EditNsBancaDescr2->text(), "Banca nostra");
    EXPECT_EQ(f.EditNsBancaDescr2->cursorPosition(), 0);
    EXPECT_GE(f.EditNsBancaDescr2->width(), 200);

    script.expectMessage("non devono essere già presenti delle scadenze");
    f.ButtonGeneraScadenze->click();
    EXPECT_EQ(f.Righe().size(), 2u);

    conferma();
    f.ButtonOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(conta("NUMERODOCUMENTO='FT/12' AND LINEADOCUMENTO='NO LINEA' AND TOTALERATE=2 AND CODICENSBANCA=4 "
                    "AND IMPORTODOCUMENTO=1234.56 AND CODICEPAGAMENTO=2 AND TIPODOC=0"),
              2);
    EXPECT_EQ(scalar("SELECT DESCRIZIONEBANCA FROM SCADCLI WHERE NUMERODOCUMENTO='FT/12' AND NUMERORATA=1").toString(), "Banca dell´Adda");
    EXPECT_EQ(scalar("SELECT SUM(IMPORTORATA) FROM SCADCLI WHERE NUMERODOCUMENTO='FT/12'").toDouble(), 1234.56);
}

// The document's kind: a credit note shows checked and is stored as 1; a
// document whose caller offers no choice is stored as an invoice.
TEST_F(ScadPagFormTest, TheDocumentKindIsShownAndStored)
{
    struct {
        bool scelta;
        int tipo;
        bool nascosto, notaCredito;
        int memorizzato;
    } casi[] = {{true, 1, false, true, 1}, {true, 0, false, false, 0}, {false, 1, true, false, 0}};
    for (const auto &c : casi) {
        sql("DELETE FROM SCADCLI");
        schedule::TDocumentoScadenze info = fattura();
        info.SceltaTipoDoc = c.scelta;
        info.TipoDoc = c.tipo;
        schedule::TScadPagForm f(nullptr, sessione.get(), info);
        EXPECT_EQ(f.RadioTipoDoc->isHidden(), c.nascosto);
        EXPECT_EQ(f.RadioNotaCredito->isChecked(), c.notaCredito);
        script.expectMessage("Generare le scadenze?", ui::Yes);
        f.ButtonGeneraScadenze->click();
        conferma();
        f.ButtonOk->click();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(conta(QStringLiteral("TIPODOC=%1").arg(c.memorizzato)), 2) << c.scelta << c.tipo;
    }
}

// A credit note numbered apart, with the invoice's number and date: each
// window reads and stores its own document's instalments; turning the
// invoice into a credit note is refused while that note has instalments.
TEST_F(ScadPagFormTest, AnInvoiceAndACreditNoteOfOneNumberAreTwoDocuments)
{
    // The invoice's, stored by another program without a kind.
    rata("SCADCLI", D(2025, 1, 20), "FT/12", "NO LINEA", 1);
    rata("SCADCLI", D(2025, 1, 20), "FT/12", "NO LINEA", 2);
    const int nota = rata("SCADCLI", D(2025, 1, 20), "FT/12", "NO LINEA", 1, "C001", 30.0);
    sql("UPDATE SCADCLI SET TIPODOC=1 WHERE CODICEINTERNO=?", {nota});
    auto documento = [](int tipo) {
        schedule::TDocumentoScadenze info = fattura();
        info.TipoDoc = tipo;
        info.PerTipoDoc = true;
        return info;
    };
    {
        schedule::TScadPagForm f(nullptr, sessione.get(), documento(1));
        ASSERT_EQ(f.Righe().size(), 1u);
        EXPECT_EQ(*f.Righe()[0].ImportoRata, Importo::fromInt(30));
        conferma();
        f.ButtonOk->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(conta("COALESCE(TIPODOC,0)=0 AND IMPORTORATA=100"), 2);
    EXPECT_EQ(conta("TIPODOC=1 AND IMPORTORATA=30"), 1);
    {
        schedule::TScadPagForm f(nullptr, sessione.get(), documento(0));
        ASSERT_EQ(f.Righe().size(), 2u);
        f.RadioNotaCredito->setChecked(true);
        conferma();
        script.expectMessage("Attenzione: esistono già delle scadenze di una nota di credito con gli stessi estremi.\r"
                             "Nessuna modifica è stata salvata");
        f.ButtonOk->click();
        EXPECT_NE(f.result(), QDialog::Accepted);
    }
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(conta("COALESCE(TIPODOC,0)=0"), 2);
    EXPECT_EQ(conta("TIPODOC=1"), 1);
    // With the note's gone, the invoice becomes a credit note: its rows change kind, none is left twice.
    sql("DELETE FROM SCADCLI WHERE TIPODOC=1");
    {
        schedule::TScadPagForm f(nullptr, sessione.get(), documento(0));
        f.RadioNotaCredito->setChecked(true);
        conferma();
        f.ButtonOk->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(conta("COALESCE(TIPODOC,0)=0"), 0);
    EXPECT_EQ(conta("TIPODOC=1"), 2);
}

TEST_F(ScadPagFormTest, EditingRenumbersAndTheStoreKeepsFlagsAndNotes)
{
    // An instalment carries the mark of an entry it never writes, on purpose.
    controllaInvarianti = false;
    schedule::TDocumentoScadenze info = fattura();
    info.TotaleDocumento = Importo();
    for (int n = 1; n <= 4; ++n)
        rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", n);
    sql("UPDATE SCADCLI SET CONTABILIZZATO=1, ID_CONTABILIZZATO=55, PAGATO=1, NOTE='vecchia' WHERE "
        "NUMERODOCUMENTO='FT/12' AND NUMERORATA=4");
    const int vecchioMassimo = scalar("SELECT MAX(CODICEINTERNO) FROM SCADCLI").toInt();

    schedule::TScadPagForm f(nullptr, sessione.get(), info);
    ASSERT_TRUE(f.ModoScadenze());
    ASSERT_EQ(f.Righe().size(), 4u);
    f.SelezionaRiga(1);
    script.expectMessage("Eliminare la scadenza selezionata?", ui::Yes);
    f.ButtonElimina->click();
    ASSERT_EQ(f.Righe().size(), 3u);
    EXPECT_EQ(f.Righe()[1].NRata, 2);
    EXPECT_EQ(f.Righe()[2].NRata, 3);
    EXPECT_EQ(f.Righe()[2].ID_Contabilizzato, 55);

    // A note with an apostrophe, typed into the first row.
    f.SelezionaRiga(0);
    f.MemoNote->setPlainText("l'ultima rata");
    f.ButtonMemorizza->click();
    EXPECT_EQ(f.Righe()[0].Note, "l'ultima rata");

    conferma();
    f.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(conta("TOTALERATE=3"), 3);
    EXPECT_EQ(conta("CODICEINTERNO<=?", {vecchioMassimo}), 0);
    EXPECT_EQ(conta("IMPORTODOCUMENTO IS NULL"), 3);
    EXPECT_EQ(scalar("SELECT NOTE FROM SCADCLI WHERE NUMERODOCUMENTO='FT/12' AND NUMERORATA=1").toString(), "l'ultima rata");
    EXPECT_EQ(conta("NUMERORATA=3 AND CONTABILIZZATO=1 AND ID_CONTABILIZZATO=55 AND PAGATO=1 AND NOTE='vecchia'"), 1);

    // Read back by a new window.
    schedule::TScadPagForm g(nullptr, sessione.get(), info);
    ASSERT_EQ(g.Righe().size(), 3u);
    EXPECT_EQ(g.Righe()[0].Note, "l'ultima rata");
}

// An instalment's note takes no more than the instalments' notes column
// holds (2000 characters): a longer text typed or pasted stops there, and the
// document's instalments are stored instead of being refused by the archive.
TEST_F(ScadPagFormTest, ANoteTakesWhatTheNotesColumnHolds)
{
    schedule::TDocumentoScadenze info = fattura();
    rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 1);
    schedule::TScadPagForm f(nullptr, sessione.get(), info);
    ASSERT_EQ(f.Righe().size(), 1u);
    f.SelezionaRiga(0);
    const QString lunga = QStringLiteral("Telefonare ") + QString(1995, QLatin1Char('x'));
    f.MemoNote->selectAll();
    f.MemoNote->insertPlainText(lunga); // typed or pasted
    f.ButtonMemorizza->click();
    EXPECT_TRUE(f.Righe()[0].Note == lunga.left(2000));

    conferma();
    f.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    const QString nota = scalar("SELECT NOTE FROM SCADCLI WHERE NUMERODOCUMENTO='FT/12' AND NUMERORATA=1").toString();
    EXPECT_EQ(nota.size(), 2000);
    EXPECT_TRUE(nota == lunga.left(2000));
}

// Two customers' invoices of one number and date, one without a series and
// one of series "A": each document's instalments are its customer's only, in
// the window, in its store, in the check of a new entry and in the posting's
// read.
TEST_F(ScadPagFormTest, AnotherCustomersInvoiceOfTheSameNumberIsNotTaken)
{
    schedule::TDocumentoScadenze info = fattura();
    info.LineaDocumento = "A";
    rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 1, "C002");
    rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 2, "C002");
    rata("SCADCLI", info.DataDocumento, "FT/12", "A", 1, "C001");

    EXPECT_TRUE(schedule::ScadenzePresenti(sessione.get(), info));
    schedule::TDocumentoScadenze nuovo = info; // C001's invoice 12 without a series: none yet
    nuovo.LineaDocumento.clear();
    EXPECT_FALSE(schedule::ScadenzePresenti(sessione.get(), nuovo));
    schedule::ArrayOfScadenze lette;
    scad->CaricaScadCliDocumento("20/01/2025", "FT/12", "A", "C001", lette);
    EXPECT_EQ(lette.size(), 1u);
    scad->CaricaScadCliDocumento("20/01/2025", "FT/12", "", "C002", lette);
    EXPECT_EQ(lette.size(), 2u);

    {
        schedule::TScadPagForm f(nullptr, sessione.get(), info);
        ASSERT_EQ(f.Righe().size(), 1u);
        f.SelezionaRiga(0);
        f.EditImporto->setText("150");
        f.EditImporto->textEdited("150");
        f.ButtonMemorizza->click();
        conferma();
        f.ButtonOk->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(conta("CODICEPERSONA='C002' AND LINEADOCUMENTO='NO LINEA'"), 2);
    EXPECT_EQ(conta("CODICEPERSONA='C001' AND LINEADOCUMENTO='A' AND IMPORTORATA=150"), 1);
    EXPECT_EQ(conta("1=1"), 3);
}

// A document without its party has no instalments, on every road: C002's
// invoice 12 is not the instalments of a customer-less (or supplier-less)
// document of the same number and date, whether read, stored over, deleted
// with its entry or read by the posting; the window and the writer refuse
// to store a party-less document's instalments.
TEST_F(ScadPagFormTest, ADocumentWithoutItsPartyTakesNoOnesInstalments)
{
    schedule::TDocumentoScadenze info = fattura();
    rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 1, "C002", 61.0);
    rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 2, "C002", 61.0);
    rata("SCADFOR", info.DataDocumento, "FT/12", "NO LINEA", 1, "F002", 61.0);
    const QString intatte = "SELECT COUNT(*) FROM %1 WHERE NUMERODOCUMENTO='FT/12' AND CODICEPERSONA='%2' "
                            "AND IMPORTORATA=61";
    const auto righe = [&] {
        return scalar("SELECT COUNT(*) FROM SCADCLI").toInt() + scalar("SELECT COUNT(*) FROM SCADFOR").toInt();
    };
    const int tutte = righe();
    auto intatti = [&] {
        EXPECT_EQ(scalar(intatte.arg("SCADCLI", "C002")).toInt(), 2);
        EXPECT_EQ(scalar(intatte.arg("SCADFOR", "F002")).toInt(), 1);
        EXPECT_EQ(righe(), tutte);
    };

    for (const auto tipo : {schedule::ScadenzeClienti, schedule::ScadenzeFornitori}) {
        SCOPED_TRACE(int(tipo));
        schedule::TDocumentoScadenze senza = info;
        senza.Tipo = tipo;
        senza.CodicePersona.clear();
        const QString messaggio = tipo == schedule::ScadenzeClienti
                                      ? QStringLiteral("Attenzione: il codice cliente è obbligatorio")
                                      : QStringLiteral("Attenzione: il codice fornitore è obbligatorio");

        // Reads: the new entry's check, the loader, the entry's delete.
        EXPECT_FALSE(schedule::ScadenzePresenti(sessione.get(), senza));
        schedule::ArrayOfScadenze lette;
        scad->CaricaScadDocumento(tipo, senza.DataDocumento, "FT/12", "", "", lette);
        EXPECT_TRUE(lette.empty());
        EXPECT_TRUE(schedule::ScadenzeCheVannoConDocumento(sessione.get(), senza).isEmpty());
        {
            db::Transaction tr(scad->Archivio());
            tr.start();
            EXPECT_TRUE(schedule::EliminaScadenzeDocumento(sessione.get(), &tr, senza).isEmpty());
            schedule::TScritturaScadenze scrittura(scad->Archivio(), tr);
            EXPECT_TRUE(scrittura.Memorizzate(senza).empty());
            EXPECT_FALSE(scrittura.RateRaggruppate(senza));
            // The writer: nothing to delete, and no rows without a party.
            scrittura.Scrivi(senza, {});
            schedule::TScadenza r;
            r.NumeroRata = 1;
            r.DataScadenza = D(2025, 2, 20);
            r.Importo = Importo::fromInt(150);
            try {
                scrittura.Scrivi(senza, {r});
                ADD_FAILURE() << "stored without its party";
            } catch (const ledger::ErroreRegola &e) {
                EXPECT_EQ(e.message(), messaggio);
            }
            tr.commit();
        }
        intatti();

        // The window lists nothing and refuses to store.
        schedule::TScadPagForm f(nullptr, sessione.get(), senza);
        EXPECT_TRUE(f.Righe().empty());
        f.ButtonNuovo->click();
        f.EditDataScadenza->setText("20/02/2025");
        f.EditDataScadenza->textEdited("20/02/2025");
        f.EditImporto->setText("150");
        f.EditImporto->textEdited("150");
        f.ButtonMemorizza->click();
        script.expectMessage(messaggio);
        f.ButtonOk->click();
        EXPECT_NE(f.result(), QDialog::Accepted);
        EXPECT_UI_CLEAN(script);
        intatti();
    }
}

TEST_F(ScadPagFormTest, StoreTouchesOnlyTheDocumentsRows)
{
    // Customer with a series: its series and "NO LINEA" go, another series stays.
    schedule::TDocumentoScadenze info = fattura();
    info.LineaDocumento = "A";
    rata("SCADCLI", info.DataDocumento, "FT/12", "A", 1);
    rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 2);
    rata("SCADCLI", info.DataDocumento, "FT/12", "B", 1);
    {
        schedule::TScadPagForm f(nullptr, sessione.get(), info);
        ASSERT_EQ(f.Righe().size(), 2u);
        script.expectMessage("Cancellare tutte le scadenze?", ui::Yes);
        f.ButtonAzzeraTutto->click();
        EXPECT_FALSE(f.ModoScadenze());
        conferma();
        f.ButtonOk->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(conta("1=1"), 1);
    EXPECT_EQ(conta("LINEADOCUMENTO='B'"), 1);

    // Supplier: only that supplier's rows.
    rata("SCADFOR", info.DataDocumento, "77", "NO LINEA", 1, "F001");
    rata("SCADFOR", info.DataDocumento, "77", "NO LINEA", 1, "F002");
    schedule::TDocumentoScadenze forn;
    forn.Tipo = schedule::ScadenzeFornitori;
    forn.DataDocumento = info.DataDocumento;
    forn.NumeroDocumento = "77";
    forn.CodicePersona = "F001";
    schedule::TScadPagForm f(nullptr, sessione.get(), forn);
    ASSERT_EQ(f.Righe().size(), 1u);
    f.EditImporto->setText("12,5");
    f.EditImporto->textEdited("12,5");
    conferma();
    f.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT IMPORTORATA FROM SCADFOR WHERE NUMERODOCUMENTO='77' AND CODICEPERSONA='F001'").toDouble(), 12.5);
    EXPECT_EQ(scalar("SELECT IMPORTORATA FROM SCADFOR WHERE NUMERODOCUMENTO='77' AND CODICEPERSONA='F002'").toDouble(), 100.0);
}

// The amount box reads as the journal's: the keypad's "." is the decimal
// comma, a thousands separator counts only in its places, anything else is
// refused with a message; amounts go to the archive exact, whatever their size.
TEST_F(ScadPagFormTest, TypedAmountsReadAsTheJournalsAndAreStoredExactly)
{
    schedule::TDocumentoScadenze info = fattura();
    info.TotaleDocumento = Importo::fromScaled(123456789012345678); // 12.345.678.901.234,5678
    schedule::TScadPagForm f(nullptr, sessione.get(), info);
    f.ButtonNuovo->click();
    f.EditDataScadenza->setText("15/05/2025");
    f.EditDataScadenza->textEdited("15/05/2025");
    const char *oltreIlCentesimo = "Attenzione: l'importo può avere al massimo due decimali";
    const struct {
        const char *digitato;
        std::optional<Importo> atteso;
        const char *rifiuto = nullptr; // with no amount: "non è valido"
    } casi[] = {
        {"12.34", Importo::fromCents(1234)},     {"12,34", Importo::fromCents(1234)},
        {"1.234,56", Importo::fromCents(123456)}, {"1.234.567", Importo::fromInt(1234567)},
        {"-7.5", Importo::fromCents(-750)},      {"1..2", std::nullopt},
        {"12.34,5", std::nullopt},               {"1.23.4", std::nullopt},
        {"1e3", std::nullopt},                   {"inf", std::nullopt},
        {"12a", std::nullopt},
        // A point before three digits is a thousands point, never decimals.
        {"1.000", Importo::fromInt(1000)},       {"-1.000", Importo::fromInt(-1000)},
        {"1.000,5", Importo::fromCents(100050)}, {"12.5", Importo::fromCents(1250)},
        {"0.250", std::nullopt},
        // Past the cent: refused, never rounded unseen.
        {"617,285", std::nullopt, oltreIlCentesimo}, {"0,001", std::nullopt, oltreIlCentesimo},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.digitato);
        f.EditImporto->setText(c.digitato);
        f.EditImporto->textEdited(c.digitato);
        if (c.rifiuto)
            script.expectMessage(c.rifiuto);
        else if (!c.atteso)
            script.expectMessage(QStringLiteral("Attenzione: l'importo \"%1\" non è valido").arg(c.digitato));
        f.ButtonMemorizza->click();
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        script.reset();
        if (c.atteso) {
            ASSERT_TRUE(f.Righe().back().ImportoRata.has_value());
            EXPECT_EQ(*f.Righe().back().ImportoRata, *c.atteso);
        }
    }
    // The keypad's "." types the decimal comma.
    f.EditImporto->clear();
    f.EditImporto->setFocus();
    QKeyEvent punto(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."));
    QKeyEvent uno(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(f.EditImporto, &uno);
    QApplication::sendEvent(f.EditImporto, &punto);
    QApplication::sendEvent(f.EditImporto, &uno);
    EXPECT_EQ(f.EditImporto->text(), "1,1");

    // An amount past a real's digits (a real holds 900000000000000,01 as
    // 900000000000000) stored to its last cent; the window keeps cents.
    const QString grande = "900.000.000.000.000,01";
    f.EditImporto->setText(grande);
    f.EditImporto->textEdited(grande);
    f.ButtonMemorizza->click();
    for (size_t r = 0; r + 1 < f.Righe().size(); ++r) {
        f.SelezionaRiga(int(r));
        f.EditImporto->setText("0");
        f.EditImporto->textEdited("0");
        f.ButtonMemorizza->click();
    }
    conferma();
    f.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT CAST(MAX(IMPORTORATA) AS VARCHAR(30)) FROM SCADCLI WHERE NUMERODOCUMENTO='FT/12'")
                  .toString(),
              "900000000000000.0100");
    EXPECT_EQ(scalar("SELECT CAST(MAX(IMPORTODOCUMENTO) AS VARCHAR(30)) FROM SCADCLI WHERE NUMERODOCUMENTO='FT/12'")
                  .toString(),
              "12345678901234.5678");
}

TEST_F(ScadPagFormTest, RefusalsWriteNothing)
{
    schedule::TDocumentoScadenze info = fattura();
    const int a = rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 1);
    rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 2);
    schedule::TScadPagForm f(nullptr, sessione.get(), info);

    // A row without a due date.
    f.ButtonNuovo->click();
    EXPECT_EQ(f.Righe().size(), 3u);
    script.expectMessage("tutte le scadenze devono avere la data");
    f.ButtonOk->click();
    EXPECT_EQ(f.result(), 0);
    f.EditDataScadenza->setText("15/05/2025");
    f.EditDataScadenza->textEdited("15/05/2025");
    script.expectMessage("tutte le scadenze devono avere un importo");
    f.ButtonOk->click();
    f.EditImporto->setText("10");
    f.EditImporto->textEdited("10");

    // Another user holds one of the document's rows: a clear message, and
    // neither the delete nor any insert is left behind.
    ASSERT_TRUE(scadAltro().CheckLockScadCli(QString::number(a), true));
    conferma();
    script.expectMessage(ui::Kind::Warning, "in uso da un altro utente");
    f.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(f.result(), 0);
    EXPECT_EQ(conta("1=1"), 2);
    EXPECT_EQ(conta("CODICEINTERNO=?", {a}), 1);
    scadAltro().CheckLockScadCli(QString::number(a), false);

    // A grouped instalment forbids the store.
    sql("UPDATE SCADCLI SET RAGGRUPPATO=1 WHERE CODICEINTERNO=?", {a});
    script.expectMessage("esistono delle rate raggruppate");
    f.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(conta("1=1"), 2);

    // Declining the confirmation.
    sql("UPDATE SCADCLI SET RAGGRUPPATO=0");
    script.expectMessage("Confermi di voler aggiornare lo scadenzario?", ui::No);
    f.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(conta("1=1"), 2);
    // Now it goes through.
    conferma();
    f.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(conta("TOTALERATE=3"), 3);
}

TEST_F(ScadPagFormTest, PostedInstalmentsKeepTheirMarksUnlessTheUserAgrees)
{
    schedule::TDocumentoScadenze info = fattura();
    rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 1);
    rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 2);
    sql("UPDATE SCADCLI SET CONTABILIZZATO=1, ID_CONTABILIZZATO=81 WHERE NUMERODOCUMENTO='FT/12' AND NUMERORATA=2");
    schedule::TScadPagForm f(nullptr, sessione.get(), info);
    f.SelezionaRiga(1);
    f.CheckContabilizzato->setChecked(false);
    f.ButtonMemorizza->click();
    EXPECT_EQ(f.Righe()[1].Contabilizzato, 0);

    script.expectMessage("rata 2: contabilizzazione (reg. cod.int. 81)", ui::No);
    f.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(conta("CONTABILIZZATO=1 AND ID_CONTABILIZZATO=81"), 1);

    // Deleting the posted row asks the same.
    f.CheckContabilizzato->setChecked(true);
    f.ButtonMemorizza->click();
    script.expectMessage("Eliminare la scadenza selezionata?", ui::Yes);
    f.ButtonElimina->click();
    script.expectMessage("perderanno l'indicazione della contabilizzazione", ui::Yes);
    conferma();
    f.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(conta("1=1"), 1);
    EXPECT_EQ(conta("CONTABILIZZATO=1"), 0);
}

// Another user posts one of the document's instalments while this user
// answers the store's questions: the store writes nothing, and the mark
// stays; asked again, the store names the mark before it goes.
TEST_F(ScadPagFormTest, AnInstalmentPostedWhileTheStoreAsksKeepsItsMark)
{
    const struct {
        const char *domanda;
        bool rata2Persa; // the user has already agreed to lose rata 2's mark
    } casi[] = {{"Confermi di voler aggiornare lo scadenzario?", false},
                {"perderanno l'indicazione della contabilizzazione", true}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.domanda);
        sql("DELETE FROM SCADCLI WHERE NUMERODOCUMENTO='FT/12'");
        schedule::TDocumentoScadenze info = fattura();
        const int r1 = rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 1);
        rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 2);
        if (c.rata2Persa)
            sql("UPDATE SCADCLI SET CONTABILIZZATO=1, ID_CONTABILIZZATO=81 WHERE NUMERODOCUMENTO='FT/12' AND "
                "NUMERORATA=2");
        schedule::TScadPagForm f(nullptr, sessione.get(), info);
        if (c.rata2Persa) {
            f.SelezionaRiga(1);
            f.CheckContabilizzato->setChecked(false);
            f.ButtonMemorizza->click();
        }
        auto altroUtente = [&] {
            sql("UPDATE SCADCLI SET PAGATO=1, CONTABILIZZATO=1, ID_CONTABILIZZATO=90 WHERE CODICEINTERNO=?", {r1});
        };
        script.expectMessage(ui::Kind::Confirmation, c.domanda, ui::Yes, altroUtente);
        if (c.rata2Persa)
            conferma();
        script.expectMessage(ui::Kind::Warning, "in uso da un altro utente");
        f.ButtonOk->click();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(f.result(), 0);
        EXPECT_EQ(conta("CODICEINTERNO=? AND PAGATO=1 AND CONTABILIZZATO=1 AND ID_CONTABILIZZATO=90", {r1}), 1);
        EXPECT_EQ(conta("1=1"), 2);

        // Again: the question names the new mark; declined, nothing goes.
        script.expectMessage("rata 1: contabilizzazione (reg. cod.int. 90)", ui::No);
        f.ButtonOk->click();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(conta("CODICEINTERNO=? AND CONTABILIZZATO=1", {r1}), 1);
    }
    // The marks name no entry of the demo books.
    sql("DELETE FROM SCADCLI WHERE NUMERODOCUMENTO='FT/12'");
}

// Another user's session, saved while this user confirms the store, merges
// one of the document's instalments into a group: the store writes nothing,
// and the group keeps its member.
TEST_F(ScadPagFormTest, AnInstalmentGroupedWhileTheStoreAsksStaysInItsGroup)
{
    schedule::TDocumentoScadenze info = fattura();
    const int r1 = rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 1);
    rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 2);
    schedule::TScadPagForm f(nullptr, sessione.get(), info);
    const int capo = rata("SCADCLI", info.DataDocumento, "FT/12+", "NO LINEA", 1);
    script.expectMessage(ui::Kind::Confirmation, "Confermi di voler aggiornare lo scadenzario?", ui::Yes, [&] {
        sql("UPDATE SCADCLI SET CODICEINTRAGGRUPP=? WHERE CODICEINTERNO=?", {-r1, capo});
        sql("UPDATE SCADCLI SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=? WHERE CODICEINTERNO=?", {capo, r1});
    });
    script.expectMessage(ui::Kind::Warning, "esistono delle rate raggruppate");
    f.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(f.result(), 0);
    EXPECT_EQ(conta("CODICEINTERNO=? AND RAGGRUPPATO=1 AND CODICEINTRAGGRUPP=?", {r1, capo}), 1);
    EXPECT_EQ(conta("1=1"), 2);
}

// Another user pays an instalment, issues its payment request or sends it to
// the bank after this window read the document (while it is open, or while
// the store asks): the store writes nothing and that user's state stays.
TEST_F(ScadPagFormTest, AStateAnotherUserSetSinceTheLoadIsNotWrittenOver)
{
    const struct {
        const char *modifica;
        const char *controllo;
        bool allaConferma; // changed while the confirmation is on screen
    } casi[] = {
        {"PAGATO=1", "PAGATO=1", false},
        {"PAGATO=1", "PAGATO=1", true},
        {"EMESSARICHIESTAPAGAMENTO=1, CODICENSBANCA=4", "EMESSARICHIESTAPAGAMENTO=1 AND CODICENSBANCA=4", true},
        {"PAGATO=1, ID_GIRO_EFFETTO_A_BANCA=3", "PAGATO=1 AND ID_GIRO_EFFETTO_A_BANCA=3", false},
    };
    sql("INSERT INTO BANCHE (CODICE, DESCRIZIONE) VALUES (4, 'Banca nostra')");
    for (const auto &c : casi) {
        SCOPED_TRACE(c.modifica);
        sql("DELETE FROM SCADCLI WHERE NUMERODOCUMENTO='FT/12'");
        schedule::TDocumentoScadenze info = fattura();
        const int r1 = rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 1);
        rata("SCADCLI", info.DataDocumento, "FT/12", "NO LINEA", 2);
        schedule::TScadPagForm f(nullptr, sessione.get(), info);
        // This user changes only the other instalment's note.
        f.SelezionaRiga(1);
        f.MemoNote->setPlainText("telefonare");
        f.ButtonMemorizza->click();
        auto altroUtente = [&] {
            sql(QStringLiteral("UPDATE SCADCLI SET %1 WHERE CODICEINTERNO=?").arg(c.modifica), {r1});
        };
        if (c.allaConferma)
            script.expectMessage(ui::Kind::Confirmation, "Confermi di voler aggiornare lo scadenzario?", ui::Yes,
                                 altroUtente);
        else {
            altroUtente();
            conferma();
        }
        script.expectMessage(ui::Kind::Warning, "in uso da un altro utente");
        f.ButtonOk->click();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(f.result(), 0);
        EXPECT_EQ(conta(QStringLiteral("CODICEINTERNO=? AND %1").arg(c.controllo), {r1}), 1);
        EXPECT_EQ(conta("NOTE IS NOT NULL"), 0);
        EXPECT_EQ(conta("1=1"), 2);
    }
    // A window opened after the change stores over nothing.
    schedule::TScadPagForm g(nullptr, sessione.get(), fattura());
    g.SelezionaRiga(1);
    g.MemoNote->setPlainText("telefonare");
    g.ButtonMemorizza->click();
    conferma();
    g.ButtonOk->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(g.result(), QDialog::Accepted);
    EXPECT_EQ(conta("NUMERORATA=1 AND PAGATO=1 AND ID_GIRO_EFFETTO_A_BANCA=3"), 1);
    EXPECT_EQ(conta("NUMERORATA=2 AND NOTE='telefonare'"), 1);
    // The transfer named belongs to no run of the demo books.
    sql("DELETE FROM SCADCLI WHERE NUMERODOCUMENTO='FT/12'");
}

TEST_F(ScadPagFormTest, ImpossibleTermsWarnAndLeaveTheGrid)
{
    sql("UPDATE PAGAMENT SET NUMERORATE=1, PRIMARATASOLOIVA=1 WHERE CODICE=2");
    schedule::TScadPagForm f(nullptr, sessione.get(), fattura());
    script.expectMessage(ui::Kind::Warning, "almeno due rate");
    f.GeneraScadenze();
    EXPECT_UI_CLEAN(script);
    EXPECT_TRUE(f.Righe().empty());
    EXPECT_FALSE(f.ModoScadenze());
}

} // namespace
