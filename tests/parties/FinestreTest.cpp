// The customer and supplier windows driven headless: the store fragment
// from a fixture of values, the page-1 checks, the row lock with two
// attachments, the delete refusals in order, the caller protocols.

#include "contracts/QXVDescrittore.h"
#include "ledger/FinestreContabili.h"
#include "framework/grid/QXVDataset.h"
#include "parties/CartellaCliente.h"
#include "parties/ScritturaSoggetti.h"
#include "parties/TDataModuleOrvane.h"
#include "parties/windows/TCliForForm.h"
#include "parties/windows/TFrameCliForEdit1.h"
#include "parties/windows/TFrameCliForEdit2.h"
#include "parties/windows/TFrameRicerche.h"
#include "parties/windows/DaRitAccForm.h"
#include "parties/windows/TFramePagina1Edit1.h"
#include "parties/windows/TFramePagina1Edit2.h"
#include "parties/windows/TFramePagina2Edit2.h"
#include "parties/windows/TNuovoCliForForm.h"
#include "parties/windows/QrCodeForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Library.h"
#include "tests/parties/Fixture.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/Registrazioni.h"
#include "tests/support/SostituisciGancio.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

class Finestre : public parti::PartiTest {
protected:
    void SetUp() override
    {
        fmt::setEntryFormats(true);
        parti::PartiTest::SetUp();
    }
    std::unique_ptr<parties::TCliForForm> apri(bool clienti, TTabXForm *s = nullptr)
    {
        return std::make_unique<parties::TCliForForm>(nullptr, s ? s : sessione.get(), clienti);
    }
    static parties::TFramePagina1Edit2 &p1(parties::TCliForForm &w) { return *w.Frame2()->Pagina1; }
    static void scrivi(parties::TCliForForm &w, const QString &colonna, const QString &valore)
    {
        p1(w).imposta(colonna, valore);
    }
};

TEST_F(Finestre, StoreWritesTheFragmentWithItsRules)
{
    auto w = apri(true);
    ASSERT_TRUE(w->Posiziona("C002"));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    scrivi(*w, "RAGSOC", "L'Aquila Bar");
    scrivi(*w, "CODICEBANCAABI", "AB,1");
    scrivi(*w, "SEGNALAZIONE", "1");
    scrivi(*w, "TESTOSEGNALAZIONE", "Solo contanti, no assegni");
    scrivi(*w, "INTESTATARIOFATTURA", "C,3");
    scrivi(*w, "ALTROSOGGETTO", "C,1");
    scrivi(*w, "CODICESPORTELLOCAB", "1,603");
    scrivi(*w, "PERCSCONTO", "10");
    scrivi(*w, "TELEFONO1", "");
    scrivi(*w, "SDI_PERFATTURAELETTRONICA", "ABC1234");
    scrivi(*w, "BLOCCO", "1");
    scrivi(*w, "SEDEDIDESTINAZIONEMERCE", "1");
    qobject_cast<QComboBox *>(p1(*w).controllo("TIPOPERSONA_RITACC"))->setCurrentIndex(2);
    qobject_cast<QComboBox *>(p1(*w).controllo("TIPOPAESE"))->setCurrentIndex(1);
    ASSERT_TRUE(w->Memorizzazione()) << script.log().join("\n").toStdString() << script.failures().join("\n").toStdString();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT RAGSOC FROM CLIENTI WHERE CODICE='C002'").toString(), QString::fromUtf8("L´Aquila Bar"));
    // Text keeps its commas: only a number typed with a decimal comma
    // turns it into a point.
    const std::pair<const char *, const char *> testi[] = {{"CODICEBANCAABI", "AB,1"},
                                                           {"TESTOSEGNALAZIONE", "Solo contanti, no assegni"},
                                                           {"INTESTATARIOFATTURA", "C,3"},
                                                           {"ALTROSOGGETTO", "C,1"},
                                                           {"CODICESPORTELLOCAB", "1,603"}};
    for (const auto &[colonna, atteso] : testi)
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM CLIENTI WHERE CODICE='C002'").arg(colonna)).toString(),
                  atteso)
            << colonna;
    EXPECT_EQ(scalar("SELECT PERCSCONTO FROM CLIENTI WHERE CODICE='C002'").toDouble(), 10.0);
    EXPECT_TRUE(scalar("SELECT TELEFONO1 FROM CLIENTI WHERE CODICE='C002'").isNull());
    EXPECT_EQ(scalar("SELECT BLOCCO FROM CLIENTI WHERE CODICE='C002'").toString(), "1");
    EXPECT_EQ(scalar("SELECT SEDEDIDESTINAZIONEMERCE FROM CLIENTI WHERE CODICE='C002'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT TIPOPERSONA_RITACC FROM CLIENTI WHERE CODICE='C002'").toString(), "RT02");
    EXPECT_EQ(scalar("SELECT TIPOPAESE FROM CLIENTI WHERE CODICE='C002'").toString(), "C");
    EXPECT_EQ(scalar("SELECT DATAULTIMOAGGIORNAMENTO FROM CLIENTI WHERE CODICE='C002'").toDate(), QDate::currentDate());
    EXPECT_EQ(scalar("SELECT OP2 FROM CLIENTI WHERE CODICE='C002'").toInt(), 1);
    // The stored name comes back into the edit frame as stored.
    w->Edit();
    EXPECT_EQ(p1(*w).testo("RAGSOC"), QString::fromUtf8("L´Aquila Bar"));
    EXPECT_EQ(p1(*w).testo("TIPOPERSONA_RITACC"), "Persona giuridica");
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

// A stored value longer than what its field lets the user type (written by
// another program of the suite, the importer or an older version) comes
// back whole from a store that did not touch it.
TEST_F(Finestre, AStoreKeepsWholeTheValuesLongerThanTheirFieldsAccept)
{
    const QStringList colonne{"INDIRIZZO",      "TELEFONO1",        "FAX", "NUMEROCIVICO",
                              "NCONTOCORRENTE", "DESCRIZIONEBANCA", "DCAP1"};
    const QVariantList valori{QStringLiteral("Strada Provinciale per Castelfranco Veneto, localita Ponte di Ferro, 12"),
                              QStringLiteral("+39 0422 123456 interno 12"), QStringLiteral("+39 0422 654321 ufficio"),
                              QStringLiteral("12/A bis"), QStringLiteral("000012345678901234"),
                              QStringLiteral("Banca di Credito Cooperativo del Veneto Centrale Ag. 12 bis"),
                              QStringLiteral("SW1A 1AA")};
    for (const bool clienti : {true, false}) {
        const QString codice = clienti ? "C002" : "F001";
        const QString tabella = clienti ? "CLIENTI" : "FORNITO";
        QStringList set;
        for (const QString &c : colonne)
            set << c + "=?";
        sql("UPDATE " + tabella + " SET " + set.join(',') + " WHERE CODICE='" + codice + "'", valori);
        auto w = apri(clienti);
        ASSERT_TRUE(w->Posiziona(codice));
        w->Edit();
        ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
        scrivi(*w, "TELEFONO2", "0422 1"); // what the user changes
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        for (int i = 0; i < colonne.size(); ++i)
            EXPECT_EQ(scalar("SELECT " + colonne[i] + " FROM " + tabella + " WHERE CODICE='" + codice + "'").toString(),
                      valori[i].toString())
                << tabella.toStdString() << " " << colonne[i].toStdString();
        EXPECT_EQ(scalar("SELECT TELEFONO2 FROM " + tabella + " WHERE CODICE='" + codice + "'").toString(), "0422 1");
    }
    // A value copied into another field is cut to what that field takes, as
    // if typed: the holder's address into the first destination's.
    auto w = apri(true);
    ASSERT_TRUE(w->Posiziona("C002"));
    w->Edit();
    script.expectMessage(ui::Kind::Confirmation, "Duplico i dati intestatario fattura in destinatario1?", ui::Yes);
    w->Frame2()->Pagina2->ButtonDuplica->click();
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT DINDIRIZZO1 FROM CLIENTI WHERE CODICE='C002'").toString(), valori[0].toString().left(64));
    EXPECT_EQ(scalar("SELECT INDIRIZZO FROM CLIENTI WHERE CODICE='C002'"), valori[0]);
    EXPECT_UI_CLEAN(script);
}

// The business name is typed in a memo that takes what its field takes (64
// characters), like the line edits of the page: a longer name typed or pasted
// stops there and the record is stored, where a name longer than the column
// (100) made the store fail. A stored name longer than 64 is shown whole and
// a store that does not touch it keeps it.
TEST_F(Finestre, TheBusinessNameMemoTakesWhatItsFieldTakes)
{
    const QString lunga = QStringLiteral("Cooperativa ") + QString(108, QLatin1Char('x'));
    const QString lungaMemorizzata = QStringLiteral("Societa ") + QString(72, QLatin1Char('y')); // 80
    for (const bool clienti : {true, false}) {
        const QString codice = clienti ? "C002" : "F001";
        const QString tabella = clienti ? "CLIENTI" : "FORNITO";
        auto w = apri(clienti);
        ASSERT_TRUE(w->Posiziona(codice));
        w->Edit();
        ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
        auto *memo = qobject_cast<QPlainTextEdit *>(p1(*w).controllo("RAGSOC"));
        ASSERT_NE(memo, nullptr);
        memo->selectAll();
        memo->insertPlainText(lunga); // typed or pasted
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(scalar("SELECT RAGSOC FROM " + tabella + " WHERE CODICE='" + codice + "'").toString(), lunga.left(64));

        sql("UPDATE " + tabella + " SET RAGSOC=? WHERE CODICE='" + codice + "'", {lungaMemorizzata});
        w->AggiornaVisualizzazione();
        ASSERT_TRUE(w->Posiziona(codice));
        w->Edit();
        ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
        EXPECT_EQ(memo->toPlainText(), lungaMemorizzata);
        scrivi(*w, "TELEFONO2", "0422 1"); // what the user changes
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(scalar("SELECT RAGSOC FROM " + tabella + " WHERE CODICE='" + codice + "'").toString(),
                  lungaMemorizzata);
    }
    EXPECT_UI_CLEAN(script);
}

// An IBAN the IBAN dialog accepts is taken whole by the record, also one
// longer than the IBAN field lets the user type (27, an Italian IBAN's
// length): Malta's has 31 characters, and the column holds 34.
TEST_F(Finestre, AnIbanFromTheIbanDialogIsTakenWhole)
{
    const QString iban = QStringLiteral("MT84MALT011000012345MTLCAST001S");
    for (const bool clienti : {true, false}) {
        const QString codice = clienti ? "C002" : "F001";
        const QString tabella = clienti ? "CLIENTI" : "FORNITO";
        sql("UPDATE " + tabella + " SET CODICEBANCAABI=NULL, CODICESPORTELLOCAB=NULL, CIN=NULL, CODICEIBAN=NULL "
            "WHERE CODICE='" + codice + "'");
        auto w = apri(clienti);
        ASSERT_TRUE(w->Posiziona(codice));
        w->Edit();
        ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
        script.expectModal("TIbanForm", [&](QDialog *d) {
            d->findChild<QLineEdit *>("EditCodIBAN")->setText(iban);
            d->findChild<QPushButton *>("ButtonOk")->click();
            return d->result();
        });
        p1(*w).ButtonIBANClick();
        EXPECT_EQ(p1(*w).testo("CODICEIBAN"), iban);
        ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(scalar("SELECT CODICEIBAN FROM " + tabella + " WHERE CODICE='" + codice + "'").toString(), iban);
        EXPECT_EQ(scalar("SELECT CODICEBANCAABI FROM " + tabella + " WHERE CODICE='" + codice + "'").toString(), "MALT");
    }
    EXPECT_UI_CLEAN(script);
}

// A stored code that its list does not hold (a carrier, an agent left out by
// the agents' filter, a zone or collection expense since removed) selects
// nothing, and a store that did not touch it keeps it; choosing the empty
// item still clears it.
TEST_F(Finestre, AStoreKeepsTheCodesItsListsDoNotHold)
{
    const QStringList colonne{"VETTOREABITUALE", "AGENTE", "ZONA", "SPESEINCASSO"};
    const QVariantList valori{QStringLiteral("VZZ"), QStringLiteral("AGZZ"), QStringLiteral("Zona soppressa"),
                              QStringLiteral("SZZ")};
    sql("UPDATE CLIENTI SET VETTOREABITUALE=?, AGENTE=?, ZONA=?, SPESEINCASSO=? WHERE CODICE='C002'", valori);
    auto w = apri(true);
    ASSERT_TRUE(w->Posiziona("C002"));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    scrivi(*w, "TELEFONO2", "0422 1");
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    for (int i = 0; i < colonne.size(); ++i)
        EXPECT_EQ(scalar("SELECT " + colonne[i] + " FROM CLIENTI WHERE CODICE='C002'").toString(), valori[i].toString())
            << colonne[i].toStdString();

    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    qobject_cast<QComboBox *>(w->Frame2()->Pagina2->controllo("AGENTE"))->setCurrentIndex(0);
    qobject_cast<QComboBox *>(p1(*w).controllo("ZONA"))->setCurrentIndex(0);
    ASSERT_TRUE(w->Memorizzazione());
    EXPECT_TRUE(scalar("SELECT AGENTE FROM CLIENTI WHERE CODICE='C002'").isNull());
    EXPECT_TRUE(scalar("SELECT ZONA FROM CLIENTI WHERE CODICE='C002'").isNull());
    EXPECT_EQ(scalar("SELECT VETTOREABITUALE FROM CLIENTI WHERE CODICE='C002'").toString(), "VZZ");
    EXPECT_UI_CLEAN(script);
}

// A stored discount comes into its field as the whole number the store
// asks for, so that a store that did not touch it passes.
TEST_F(Finestre, AStoredDiscountComesBackAsTheWholeNumberItIs)
{
    sql("UPDATE CLIENTI SET PERCSCONTO=10 WHERE CODICE='C002'");
    auto w = apri(true);
    ASSERT_TRUE(w->Posiziona("C002"));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_EQ(p1(*w).testo("PERCSCONTO"), "10");
    scrivi(*w, "TELEFONO2", "0422 1");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(scalar("SELECT PERCSCONTO FROM CLIENTI WHERE CODICE='C002'").toDouble(), 10.0);
    EXPECT_EQ(scalar("SELECT TELEFONO2 FROM CLIENTI WHERE CODICE='C002'").toString(), "0422 1");
    EXPECT_UI_CLEAN(script);
}

// The yearly totals page, built when first shown, shows the current row's
// totals and follows the grid from then on.
// The record's account ("Conto") and its usual counter-account are chosen in
// the ledger's windows, reached through the window table: the caller hands
// over the record and what the field holds, and the answer lands in the
// field.
TEST_F(Finestre, AccountsChosenInTheLedgersWindowsLandInTheirFields)
{
    struct Caso {
        bool clienti;
        const char *codice;
        int tipo;
    };
    for (const Caso &c : {Caso{true, "C002", 0}, Caso{false, "F001", 1}}) {
        SCOPED_TRACE(c.codice);
        QString soggetto, attuale, inizio;
        int tipo = -1;
        SostituisciGancio conto(ledger::finestreContabili().ScegliContoSoggetto,
                                {[&](QWidget *, ledger::TDataModuleQuadrel *dm, const QString &s, const QString &a, int t,
                                     QString &scelto) {
                                    soggetto = s;
                                    attuale = a;
                                    tipo = t;
                                    scelto = QStringLiteral("05001000099");
                                    return dm != nullptr;
                                }});
        SostituisciGancio cerca(ledger::finestreContabili().CercaSottoconto,
                                {[&](QWidget *, ledger::TDataModuleQuadrel &, const QString &i) {
                                    inizio = i;
                                    return QStringLiteral("06001000001");
                                }});
        auto w = apri(c.clienti);
        ASSERT_TRUE(w->Posiziona(c.codice));
        w->Edit();
        ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
        const QString prima = p1(*w).edit("CONTO")->text();
        p1(*w).ButtonConto->click();
        EXPECT_EQ(soggetto, c.codice);
        EXPECT_EQ(attuale, prima);
        EXPECT_EQ(tipo, c.tipo);
        EXPECT_EQ(p1(*w).edit("CONTO")->text(), "05001000099");

        scrivi(*w, "CONTROPARTITAABITUALE", "0600");
        p1(*w).ButtonControPartitaAbitualeClick();
        EXPECT_EQ(inizio, "0600");
        EXPECT_EQ(p1(*w).edit("CONTROPARTITAABITUALE")->text(), "06001000001");
        w->Annulla();
        w->close();
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(Finestre, TheYearlyTotalsShowTheCurrentRow)
{
    sql("UPDATE CLIENTI SET NUMEROFATTURE=3, IMPONIBILE=1250.5, IVAANNOPREC=22 WHERE CODICE='C002'");
    sql("UPDATE CLIENTI SET NUMEROFATTURE=7, IMPONIBILE=10 WHERE CODICE='C003'");
    auto w = apri(true);
    w->show();
    QApplication::processEvents();
    ASSERT_TRUE(w->Posiziona("C002"));
    auto *f1 = w->Frame1();
    f1->NoteBookConsultazione->setCurrentWidget(f1->Progressivi);
    QApplication::processEvents();
    ASSERT_EQ(f1->Totali.size(), 15);
    EXPECT_EQ(f1->Totali.value("NUMEROFATTURE")->text(), "3");
    EXPECT_EQ(f1->Totali.value("IMPONIBILE")->text(), "1250,50");
    EXPECT_EQ(f1->Totali.value("IVAANNOPREC")->text(), "22,00");
    EXPECT_TRUE(f1->Totali.value("IMPONIBILE")->isVisible());
    ASSERT_TRUE(w->Posiziona("C003"));
    EXPECT_EQ(f1->Totali.value("NUMEROFATTURE")->text(), "7");
    EXPECT_EQ(f1->Totali.value("IMPONIBILE")->text(), "10,00");
    EXPECT_EQ(f1->Totali.value("IVAANNOPREC")->text(), "");
    w->close();
}

// The search page echoes, beside each criterion, the current record's code,
// account, name and (customers only) VAT number, following the row.
TEST_F(Finestre, TheSearchPageEchoesTheCurrentRecord)
{
    for (const bool clienti : {true, false}) {
        SCOPED_TRACE(clienti ? "clienti" : "fornitori");
        const QString tabella = clienti ? "CLIENTI" : "FORNITO";
        const QStringList codici = scalar("SELECT LIST(CODICE, '|') FROM (SELECT FIRST 2 CODICE FROM " + tabella
                                          + " ORDER BY CODICE)")
                                       .toString()
                                       .split('|');
        ASSERT_EQ(codici.size(), 2);
        auto w = apri(clienti);
        w->show();
        QApplication::processEvents();
        auto *f1 = w->Frame1();
        ASSERT_TRUE(w->Posiziona(codici[0]));
        EXPECT_EQ(qt::acceleratoriDoppi(w.get()), QStringList());
        f1->NoteBookConsultazione->setCurrentWidget(f1->PaginaRicerche);
        QApplication::processEvents();
        EXPECT_EQ(qt::acceleratoriDoppi(w.get()), QStringList());
        auto *r = f1->PaginaRicerche;
        ASSERT_TRUE(r->EditCodice2 && r->EditConto2 && r->MemoRagSoc2);
        EXPECT_EQ(r->EditPI2 != nullptr, clienti);
        for (const QString &codice : codici) {
            ASSERT_TRUE(w->Posiziona(codice));
            auto colonna = [&](const char *c) {
                return scalar("SELECT " + QString(c) + " FROM " + tabella + " WHERE CODICE='" + codice + "'")
                    .toString();
            };
            EXPECT_EQ(r->EditCodice2->text(), codice);
            EXPECT_EQ(r->EditConto2->text(), colonna("CONTO"));
            EXPECT_EQ(r->MemoRagSoc2->text(), colonna("RAGSOC"));
            EXPECT_FALSE(r->MemoRagSoc2->text().isEmpty());
            if (clienti) {
                EXPECT_EQ(r->EditPI2->text(), colonna("PI"));
            }
            EXPECT_TRUE(r->EditCodice2->isReadOnly());
        }
        f1->NoteBookConsultazione->setCurrentIndex(0);
        w->close();
    }
}

// The view frame shows the current row whenever it changes or is read
// again, and the zones' list shows its entries in its own font.
TEST_F(Finestre, TheViewShowsTheRowAsReadAndTheZonesInTheirFont)
{
    auto w = apri(true);
    auto &vista = *w->Frame1()->Pagina1;
    ASSERT_TRUE(w->Posiziona("C002"));
    const QString prima = scalar("SELECT RAGSOC FROM CLIENTI WHERE CODICE='C002'").toString();
    EXPECT_EQ(vista.testo("CODICE"), "C002");
    EXPECT_EQ(vista.testo("RAGSOC"), prima);
    sql("UPDATE CLIENTI SET RAGSOC='Ragione cambiata' WHERE CODICE='C002'");
    w->Refresh();
    EXPECT_EQ(vista.testo("CODICE"), "C002");
    EXPECT_EQ(vista.testo("RAGSOC"), "Ragione cambiata");
    ASSERT_TRUE(w->Posiziona("C003"));
    EXPECT_EQ(vista.testo("CODICE"), "C003");

    auto *zone = qobject_cast<QComboBox *>(vista.controllo("ZONA"));
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->font().family(), "Courier New");
    EXPECT_EQ(zone->font().styleHint(), QFont::Monospace);
    w->show();
    zone->showPopup();
    EXPECT_EQ(zone->view()->font().family(), "Courier New");
    zone->hidePopup();
    w->close();
}

// Page 1's captions and code boxes keep their measures across windows: each
// must still be measured in its own font.
TEST_F(Finestre, CaptionsAndCodeBoxesAreMeasuredInTheirOwnFont)
{
    const auto comeQt = [](QPushButton *b) {
        QPushButton r(b->text());
        r.setFlat(true);
        r.setAutoDefault(false);
        QFont f = b->font();
        f.setResolveMask(QFont::AllPropertiesResolved);
        r.setFont(f);
        return r.sizeHint();
    };
    auto w = apri(true);
    auto &vista = *w->Frame1()->Pagina1;
    auto *ragSoc = vista.findChild<QPushButton *>("ButtonRagSoc");
    ASSERT_TRUE(ragSoc);
    const QSize normale = ragSoc->sizeHint();
    EXPECT_EQ(normale, comeQt(ragSoc));
    const int conto = vista.controllo("CONTO")->minimumWidth();

    QFont grande = vista.font();
    grande.setPointSizeF(grande.pointSizeF() * 2);
    vista.setFont(grande);
    EXPECT_EQ(ragSoc->sizeHint(), comeQt(ragSoc));
    EXPECT_GT(ragSoc->sizeHint().width(), normale.width());

    // A window made in the larger font, then one in the usual font again.
    const QFont prima = QApplication::font();
    QApplication::setFont(grande);
    auto w2 = apri(true);
    QApplication::setFont(prima);
    auto &vista2 = *w2->Frame1()->Pagina1;
    auto *ragSoc2 = vista2.findChild<QPushButton *>("ButtonRagSoc");
    EXPECT_EQ(ragSoc2->sizeHint(), comeQt(ragSoc2));
    EXPECT_GT(ragSoc2->sizeHint().width(), normale.width());
    EXPECT_GT(vista2.controllo("CONTO")->minimumWidth(), conto);
    auto w3 = apri(false);
    auto *ragSoc3 = w3->Frame1()->Pagina1->findChild<QPushButton *>("ButtonRagSoc");
    EXPECT_EQ(ragSoc3->sizeHint(), normale);
    EXPECT_EQ(w3->Frame1()->Pagina1->controllo("CONTO")->minimumWidth(), conto);
}

TEST_F(Finestre, SupplierFragmentRegimeAndWithholding)
{
    sql("UPDATE FORNITO SET REGIMEFISCALE='RF03' WHERE CODICE='F001'");
    auto w = apri(false);
    ASSERT_TRUE(w->Posiziona("F001"));
    w->Edit();
    auto *regime = qobject_cast<QComboBox *>(p1(*w).controllo("REGIMEFISCALE"));
    EXPECT_EQ(regime->currentIndex(), 0); // RF03 is not a regime
    ASSERT_TRUE(w->Memorizzazione());
    EXPECT_TRUE(scalar("SELECT REGIMEFISCALE FROM FORNITO WHERE CODICE='F001'").isNull());
    w->Edit();
    regime->setCurrentIndex(3);
    scrivi(*w, "ESISTERITENUTAACC", "1");
    ASSERT_TRUE(w->Memorizzazione());
    EXPECT_EQ(scalar("SELECT REGIMEFISCALE FROM FORNITO WHERE CODICE='F001'").toString(), "RF04");
    EXPECT_EQ(scalar("SELECT ESISTERITENUTAACC FROM FORNITO WHERE CODICE='F001'").toInt(), 1);
    EXPECT_UI_CLEAN(script);
}

// The customer's discount is a whole percentage from 0 to 100: beyond it
// nothing is stored and the field's own warning is shown.
TEST_F(Finestre, DiscountOutsideZeroToHundredIsRefused)
{
    auto w = apri(true);
    ASSERT_TRUE(w->Posiziona("C003"));
    w->Edit();
    for (const char *sconto : {"101", "-5", "100000", "9999999999"}) {
        if (w->Stato() != TTabellaForm::Modifica)
            w->Edit();
        scrivi(*w, "PERCSCONTO", sconto);
        script.expectMessage(ui::Kind::Warning, "Specificare un valore numerico valido per \"% Sconto\"");
        EXPECT_FALSE(w->Memorizzazione()) << sconto;
        EXPECT_EQ(w->Stato(), TTabellaForm::Modifica) << sconto;
    }
    for (const char *sconto : {"100", "0"}) {
        w->Edit();
        scrivi(*w, "PERCSCONTO", sconto);
        ASSERT_TRUE(w->Memorizzazione()) << sconto;
        EXPECT_EQ(scalar("SELECT PERCSCONTO FROM CLIENTI WHERE CODICE='C003'").toInt(), QString(sconto).toInt());
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(Finestre, PageOneChecksAtStoreAndOnLeaving)
{
    auto w = apri(true);
    ASSERT_TRUE(w->Posiziona("C003"));
    w->Edit();
    auto &p = p1(*w);
    // A discount that is not an integer, a wrong VAT number: nothing stored.
    scrivi(*w, "PERCSCONTO", "10,5");
    script.expectMessage(ui::Kind::Warning, "Specificare un valore numerico valido per \"% Sconto\"");
    EXPECT_FALSE(w->Memorizzazione());
    scrivi(*w, "PERCSCONTO", "");
    scrivi(*w, "PI", "01234560150");
    script.expectMessage(ui::Kind::Warning, "");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
    // A fiscal code that is a valid VAT number: the first leaving warns, the
    // second leaves.
    scrivi(*w, "PI", "07894560494");
    scrivi(*w, "CF", "01234560157");
    script.expectMessage(ui::Kind::Warning, "Attenzione: il codice fiscale è una partita iva (tab per proseguire)");
    p.UscitaCf();
    EXPECT_TRUE(p.AvvisatoUnaVolta);
    p.UscitaCf();
    EXPECT_FALSE(p.AvvisatoUnaVolta);
    // A VAT number used by another customer: warned, stored all the same; an
    // SDI code of 6 characters: warned, stored.
    scrivi(*w, "PI", "01234560157");
    scrivi(*w, "SDI_PERFATTURAELETTRONICA", "ABC123");
    script.expectMessage(ui::Kind::Warning, "Attenzione si sta inserendo un cliente con una Partita IVA appartenente ad un altro cliente");
    script.expectMessage(ui::Kind::Warning, "SDI deve essere di 7 caratteri");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(scalar("SELECT SDI_PERFATTURAELETTRONICA FROM CLIENTI WHERE CODICE='C003'").toString(), "ABC123");
    // A wrong IBAN refuses the store.
    w->Edit();
    scrivi(*w, "CODICEIBAN", "IT60X0542811101000000123457");
    script.expectMessage(ui::Kind::Warning, "appartenente ad un altro cliente");
    script.expectMessage(ui::Kind::Warning, "Codice IBAN errato");
    script.expectMessage(ui::Kind::Warning, "SDI deve essere di 7 caratteri");
    EXPECT_FALSE(w->Memorizzazione());
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

TEST_F(Finestre, TheLockHoldsUntilTheStoreIsDone)
{
    auto w = apri(true);
    ASSERT_TRUE(w->Posiziona("C001"));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    // Another user can neither edit nor change the row meanwhile.
    altro();
    auto w2 = apri(true, sessione2.get());
    ASSERT_TRUE(w2->Posiziona("C001"));
    script.expectMessage(ui::Kind::Warning, "Attenzione: il cliente corrente è in uso da un'altro utente");
    w2->Edit();
    EXPECT_EQ(w2->Stato(), TTabellaForm::Consultazione);
    EXPECT_FALSE(sqlAltro("UPDATE CLIENTI SET RAGSOC='x' WHERE CODICE='C001'"));
    ASSERT_TRUE(w->Memorizzazione());
    w2->Edit();
    EXPECT_EQ(w2->Stato(), TTabellaForm::Modifica);
    w2->Annulla();
    EXPECT_UI_CLEAN(script);
}

TEST_F(Finestre, NewThroughTheDialogAndCancelDeletesThePlaceholder)
{
    auto w = apri(true);
    w->AbilitaRitorno(true);
    auto nuovo = [&](const QString &codice) {
        script.expectModal("TNuovoCliForForm", [](QDialog *d) {
            static_cast<parties::TNuovoCliForForm *>(d)->ButtonOk->click();
            return d->result();
        });
        script.expectInput({codice});
    };
    nuovo("0001");
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    EXPECT_EQ(scalar("SELECT OP1 FROM CLIENTI WHERE CODICE='0001'").toInt(), 1);
    w->Annulla(); // a picker: Cancel ends the window
    EXPECT_EQ(w->Esito(), QDialog::Rejected);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='0001'").toInt(), 0);

    auto w2 = apri(true);
    w2->AbilitaRitorno(true);
    nuovo("0001"); // the same code is proposed again
    w2->Nuovo();
    ASSERT_EQ(w2->Stato(), TTabellaForm::Inserimento);
    scrivi(*w2, "RAGSOC", "Nuovo cliente");
    ASSERT_TRUE(w2->Memorizzazione());
    EXPECT_EQ(w2->Esito(), QDialog::Accepted);
    EXPECT_EQ(w2->RigaRitornata().testo("CODICE"), "0001");
    EXPECT_EQ(scalar("SELECT RAGSOC FROM CLIENTI WHERE CODICE='0001'").toString(), "Nuovo cliente");

    // A code in use is refused.
    auto w3 = apri(true);
    script.expectModal("TNuovoCliForForm", [](QDialog *d) {
        static_cast<parties::TNuovoCliForForm *>(d)->ButtonOk->click();
        return d->result();
    });
    script.expectInput({"C001"});
    script.expectMessage(ui::Kind::Warning, "Attenzione: il codice inserito è già in uso");
    w3->Nuovo();
    EXPECT_EQ(w3->Stato(), TTabellaForm::Consultazione);
    EXPECT_UI_CLEAN(script);
}

// A picker searched down to other customers returns the record it stores,
// never the row the selection left current.
TEST_F(Finestre, APickerReturnsTheNewRecordAStoreHidFromTheSelection)
{
    auto w = apri(true);
    w->AbilitaRitorno(true);
    w->Frame1()->Ricerche()->MemoRagSoc->setText("rossi");
    w->AttivaSelezione();
    ASSERT_EQ(w->RigheQuery(), 1);
    script.expectModal("TNuovoCliForForm", [](QDialog *d) {
        static_cast<parties::TNuovoCliForForm *>(d)->ButtonOk->click();
        return d->result();
    });
    script.expectInput({"0002"});
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    EXPECT_EQ(w->RigaCorrente().testo("CODICE"), "0002");
    scrivi(*w, "RAGSOC", "Anna Bianchi");
    ASSERT_TRUE(w->Memorizzazione());
    EXPECT_EQ(w->Esito(), QDialog::Accepted);
    EXPECT_EQ(w->RigaRitornata().testo("CODICE"), "0002");
    EXPECT_EQ(w->RigaRitornata().testo("RAGSOC"), "Anna Bianchi");

    // An edited record whose new data leave the selection is returned too.
    auto w2 = apri(true);
    w2->AbilitaRitorno(true);
    w2->Frame1()->Ricerche()->MemoRagSoc->setText("anna");
    w2->AttivaSelezione();
    ASSERT_EQ(w2->RigheQuery(), 1);
    w2->Edit();
    ASSERT_EQ(w2->Stato(), TTabellaForm::Modifica);
    scrivi(*w2, "RAGSOC", "Bruno Verdi");
    ASSERT_TRUE(w2->Memorizzazione());
    EXPECT_EQ(w2->Esito(), QDialog::Accepted);
    EXPECT_EQ(w2->RigaRitornata().testo("CODICE"), "0002");
    EXPECT_FALSE(w2->Frame1()->PanelSelezione->isVisibleTo(w2.get()));
    EXPECT_UI_CLEAN(script);
}

TEST_F(Finestre, CallerProtocols)
{
    {
        auto w = apri(true);
        EXPECT_TRUE(w->SettaPerConsultazione("C002"));
        EXPECT_EQ(w->RigaCorrente().testo("CODICE"), "C002");
        EXPECT_FALSE(w->Frame1()->ButtonNuovo->isEnabled());
    }
    {
        auto w = apri(true);
        w->AbilitaRitorno(true);
        EXPECT_FALSE(w->SettaPerEditazione("ZZZ"));
        EXPECT_EQ(w->Frame1()->EditSelezione->text(), "CODICE=ZZZ;");
        EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    }
    {
        auto w = apri(true);
        w->AbilitaRitorno(true);
        EXPECT_TRUE(w->SettaPerEditazione("C003"));
        EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
        ASSERT_TRUE(w->Memorizzazione());
        EXPECT_EQ(w->Esito(), QDialog::Accepted);
        EXPECT_EQ(w->RigaRitornata().testo("CODICE"), "C003");
    }
    {
        // A blocked customer is not returned from the search page; a flagged
        // one asks first.
        sql("UPDATE CLIENTI SET BLOCCO='1' WHERE CODICE='C001'");
        sql("UPDATE CLIENTI SET SEGNALAZIONE='1', TESTOSEGNALAZIONE='Paga in ritardo' WHERE CODICE='C002'");
        auto w = apri(true);
        w->AbilitaRitorno(true);
        w->Frame1()->Ricerche()->MemoRagSoc->setText("rossi");
        w->AttivaSelezione();
        EXPECT_EQ(w->Frame1()->EditSelezione->text(), "UPPER(RAGSOC) LIKE %ROSSI%;");
        ASSERT_EQ(w->RigheQuery(), 1);
        script.expectMessage(ui::Kind::Warning, "Cliente bloccato");
        w->RitornaDaRicerche();
        EXPECT_EQ(w->Esito(), 0);
        // The browse bar's return holds the block too.
        w->AbilitaRitorno(true);
        script.expectMessage(ui::Kind::Warning, "Cliente bloccato");
        w->RitornaZ();
        EXPECT_EQ(w->Esito(), 0);
        EXPECT_TRUE(w->RigaRitornata().vuota());
        w->AnnullaSelezione();
        ASSERT_TRUE(w->Posiziona("C002"));
        script.expectMessage("Segnalazione:\nPaga in ritardo\nProseguire?", ui::No);
        w->RitornaDaRicerche();
        EXPECT_EQ(w->Esito(), 0);
        script.expectMessage("Proseguire?", ui::Yes);
        w->RitornaDaRicerche();
        EXPECT_EQ(w->Esito(), QDialog::Accepted);
        EXPECT_EQ(w->RigaRitornata().testo("CODICE"), "C002");
    }
    {
        // Stored in caller mode, a blocked customer is kept, and not handed
        // to the caller.
        auto w = apri(true);
        w->AbilitaRitorno(true);
        script.expectMessage(ui::Kind::Warning, "Cliente bloccato");
        ASSERT_TRUE(w->SettaPerEditazione("C001"));
        script.expectMessage(ui::Kind::Warning, "Cliente bloccato");
        ASSERT_TRUE(w->Memorizzazione());
        EXPECT_EQ(w->Esito(), 0);
        EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
        // Unblocked, it is.
        w->Edit();
        scrivi(*w, "BLOCCO", "0");
        ASSERT_TRUE(w->Memorizzazione());
        EXPECT_EQ(w->Esito(), QDialog::Accepted);
        EXPECT_EQ(w->RigaRitornata().testo("CODICE"), "C001");
    }
    EXPECT_UI_CLEAN(script);
}

// The record pages by F3 and F4 (not from the searches), the refresh by
// Alt and the keypad's "+", the viewers' commands, the return's checks on
// the way to editing, the QR import not built yet.
TEST_F(Finestre, KeysViewersAndTheReturnsChecks)
{
    auto tasto = [](QWidget *w, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(w, &e);
    };
    {
        auto w = apri(true);
        QTabWidget *nb = w->Frame1()->NoteBookConsultazione;
        // Pagina 1, Pagina 2, Progressivi, Info.
        for (QWidget *pagina : {w->Frame1()->PaginaPagina2, w->Frame1()->Progressivi, w->Frame1()->PaginaInfo,
                                w->Frame1()->PaginaInfo}) {
            tasto(w.get(), Qt::Key_F4);
            EXPECT_EQ(nb->currentWidget(), pagina);
        }
        for (int pagina : {2, 1, 0, 0}) {
            tasto(w.get(), Qt::Key_F3);
            EXPECT_EQ(nb->currentIndex(), pagina);
        }
        nb->setCurrentWidget(w->Frame1()->PaginaRicerche);
        EXPECT_FALSE(w->Frame1()->ButtonNuovo->isEnabled());
        tasto(w.get(), Qt::Key_F3);
        EXPECT_EQ(nb->currentWidget(), w->Frame1()->PaginaRicerche);
        nb->setCurrentIndex(0);
        EXPECT_TRUE(w->Frame1()->ButtonNuovo->isEnabled());
        const int prima = w->RigheQuery();
        sql("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('X9', 'Da un altro utente')");
        tasto(w.get(), Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier);
        EXPECT_EQ(w->RigheQuery(), prima + 1);
        script.expectModal("TQrCodeForm", [](QDialog *d) {
            static_cast<parties::TQrCodeForm *>(d)->ButtonChiudi->click();
            return d->result();
        });
        w->Frame1()->ButtonQRCode->click();
        EXPECT_EQ(w->RigheQuery(), prima + 1);
    }
    {
        // The customer viewer: no searches, Enter on the grid edits nothing.
        auto w = apri(true);
        ASSERT_TRUE(w->SettaPerConsultazione("C002"));
        w->Frame1()->NoteBookConsultazione->setCurrentWidget(w->Frame1()->PaginaRicerche);
        EXPECT_EQ(w->Frame1()->NoteBookConsultazione->currentIndex(), 0);
        w->Edit();
        EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
        // The supplier viewer: back from the searches, the bar is whole again.
        auto f = apri(false);
        ASSERT_TRUE(f->SettaPerConsultazione("F002"));
        EXPECT_FALSE(f->Frame1()->ButtonNuovo->isEnabled());
        f->Frame1()->NoteBookConsultazione->setCurrentWidget(f->Frame1()->PaginaRicerche);
        f->Frame1()->NoteBookConsultazione->setCurrentIndex(0);
        for (QPushButton *b : {f->Frame1()->ButtonNuovo, f->Frame1()->ButtonEdit, f->Frame1()->ButtonElimina,
                               f->Frame1()->ButtonRicerche})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    }
    {
        // A blocked customer opened for editing is told, and edited.
        sql("UPDATE CLIENTI SET BLOCCO='1' WHERE CODICE='C001'");
        auto w = apri(true);
        w->AbilitaRitorno(true);
        script.expectMessage(ui::Kind::Warning, "Cliente bloccato");
        EXPECT_TRUE(w->SettaPerEditazione("C001"));
        EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
        w->Annulla();
        // With editing disabled no command starts editing.
        auto w2 = apri(true);
        w2->DisabilitaEditazione();
        w2->Refresh();
        EXPECT_FALSE(w2->Frame1()->ButtonNuovo->isEnabled());
        w2->Edit();
        EXPECT_EQ(w2->Stato(), TTabellaForm::Consultazione);
    }
    EXPECT_UI_CLEAN(script);
}

// The page-1 searches: the descriptor each button hands the search form and
// what it does with the answer; the short description, the warning texts,
// Enter in the bank code.
TEST_F(Finestre, PageOneSearchesAndHelpers)
{
    sql("INSERT INTO BANCHE (CODICE, DESCRIZIONE, AGENZIA, CODICEBANCAABI, CODICESPORTELLOCAB) "
        "VALUES (77, 'Banca del Borgo', 'Centro', '08441', '32900')");
    sessione->Inserisci("T", "TestoClienti1", "", "Solo contanti", "", "", "", "", "");
    auto w = apri(true);
    ASSERT_TRUE(w->Posiziona("C001"));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    parties::TFramePagina1Edit2 &p = p1(*w);
    QXVDescrittore visto;
    QString risposta;
    p.Ricerca = [&](const QXVDescrittore &d) {
        visto = d;
        return risposta;
    };
    auto premi = [&](const char *colonna, const QString &r) {
        risposta = r;
        visto = QXVDescrittore();
        p.didascalia(QLatin1String(colonna))->click();
    };
    const QString pagamento = p.testo("CODICEPAGAMENTO");
    premi("CODICEPAGAMENTO", "");
    EXPECT_EQ(visto.NomeTabella, "PAGAMENT");
    EXPECT_EQ(visto.SituazioneForm, 26);
    EXPECT_EQ(visto.SituazioneQXVGrid, 27);
    EXPECT_EQ(visto.Posiziona.value(0), qMakePair(QString("CODICE"), pagamento));
    EXPECT_EQ(p.testo("CODICEPAGAMENTO"), pagamento); // cancelled: kept
    premi("CODICEPAGAMENTO", "2");
    EXPECT_EQ(p.testo("CODICEPAGAMENTO"), "2");

    premi("CODICEBANCA", "77");
    EXPECT_EQ(visto.NomeTabella, "BANCHE");
    EXPECT_EQ(visto.CodiceProgettoForm, 202);
    EXPECT_EQ(p.testo("CODICEBANCA"), "77");
    EXPECT_EQ(p.testo("DESCRIZIONEBANCA"), "Banca del Borgo Ag. Centro");
    EXPECT_EQ(p.testo("CODICEBANCAABI"), "08441");

    premi("NSBANCA", "77");
    EXPECT_EQ(p.testo("NSBANCA"), "77");
    premi("ZONA", "");
    EXPECT_EQ(visto.NomeTabella, "ZONE");
    EXPECT_EQ(visto.SituazioneForm, 19);
    EXPECT_EQ(qobject_cast<QComboBox *>(p.controllo("ZONA"))->currentIndex(), 0);

    premi("INTESTATARIOFATTURA", "C003");
    EXPECT_EQ(visto.CodiceProgettoForm, 505);
    EXPECT_EQ(p.testo("INTESTATARIOFATTURA"), "C003");
    premi("INTESTATARIOFATTURA", ""); // cancelled: emptied
    EXPECT_EQ(p.testo("INTESTATARIOFATTURA"), "");
    premi("ALTROSOGGETTO", "C002");
    EXPECT_EQ(p.testo("ALTROSOGGETTO"), "C002");

    p.imposta("DESCRIZIONESINTETICA", "");
    p.didascalia("DESCRIZIONESINTETICA")->click();
    EXPECT_EQ(p.testo("DESCRIZIONESINTETICA"), "Rossi Arredamenti S.");
    p.didascalia("DESCRIZIONESINTETICA")->click(); // not empty: kept
    EXPECT_EQ(p.testo("DESCRIZIONESINTETICA"), "Rossi Arredamenti S.");

    p.imposta("SEGNALAZIONE", "1");
    EXPECT_FALSE(p.ButtonTestoSegnalazione1->isHidden());
    p.ButtonTestoSegnalazione1->click();
    EXPECT_EQ(p.testo("TESTOSEGNALAZIONE"), "Solo contanti");
    p.ButtonTestoSegnalazione2->click();
    EXPECT_EQ(p.testo("TESTOSEGNALAZIONE"), "");
    p.imposta("SEGNALAZIONE", "0");
    EXPECT_TRUE(p.ButtonTestoSegnalazione1->isHidden());

    QKeyEvent invio(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(p.eventFilter(p.edit("CODICEBANCA"), &invio)); // swallowed
    w->Annulla();

    // The supplier's withholding data: Ok ticks the box.
    auto f = apri(false);
    ASSERT_TRUE(f->Posiziona("F002"));
    f->Edit();
    parties::TFramePagina1Edit2 &pf = p1(*f);
    EXPECT_EQ(pf.didascalia("NSBANCA")->text(), "&Ns. Banca");
    pf.imposta("ESISTERITENUTAACC", "0");
    script.expectModal("TDaRitAccForm", [](QDialog *) { return int(QDialog::Rejected); });
    pf.ButtonDatiRitenuteAcconto->click();
    EXPECT_EQ(pf.testo("ESISTERITENUTAACC"), "0");
    script.expectModal("TDaRitAccForm", [](QDialog *) { return int(QDialog::Accepted); });
    pf.ButtonDatiRitenuteAcconto->click();
    EXPECT_EQ(pf.testo("ESISTERITENUTAACC"), "1");
    f->Annulla();
    EXPECT_UI_CLEAN(script);
}

// Where the company keeps its payment terms and accounts elsewhere, the
// payment and counter-account buttons ask hooks 5 and 7.
TEST_F(Finestre, PaymentAndCounterAccountThroughTheirHooks)
{
    parties::TDataModuleOrvane::setCartellaLibrerieOverride(QStringLiteral(QUADREL_BIN_DIR) + "/ChiamateEsterne");
    imposta("ModoContabScad", "2");
    sql("UPDATE OR INSERT INTO CHIAMATEESTERNE (ID, STATUS, NOMEDLL, NOMEFUNZIONE) VALUES (5, '1', 'HookProva.dll', "
        "'CodicePagamento') MATCHING (ID)");
    sql("UPDATE OR INSERT INTO CHIAMATEESTERNE (ID, STATUS, NOMEDLL, NOMEFUNZIONE) VALUES (7, '1', 'HookProva.dll', "
        "'NormalizzaConto') MATCHING (ID)");
    sessione->IBTransaction1.restart();
    {
        auto w = apri(false);
        ASSERT_TRUE(w->Posiziona("F001"));
        w->Edit();
        parties::TFramePagina1Edit2 &p = p1(*w);
        p.Ricerca = [](const QXVDescrittore &) -> QString {
            ADD_FAILURE() << "the search form is not used";
            return {};
        };
        p.didascalia("CODICEPAGAMENTO")->click();
        EXPECT_EQ(p.testo("CODICEPAGAMENTO"), "7");
        p.imposta("CONTROPARTITAABITUALE", "5001");
        p.didascalia("CONTROPARTITAABITUALE")->click();
        EXPECT_EQ(p.testo("CONTROPARTITAABITUALE"), "00000005001");
        w->Annulla();
    }
    parties::TDataModuleOrvane::setCartellaLibrerieOverride(QString());
    EXPECT_UI_CLEAN(script);
}

TEST_F(Finestre, SearchBindsTypedText)
{
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('X1', ?)", {QString::fromUtf8("D´Amico")});
    auto w = apri(true);
    w->Frame1()->Ricerche()->MemoRagSoc->setText("d'amico");
    w->AttivaSelezione();
    EXPECT_EQ(w->RigheQuery(), 1);
    EXPECT_EQ(w->Frame1()->EditSelezione->text(), "UPPER(RAGSOC) LIKE %D'AMICO%;");
    w->Frame1()->Ricerche()->MemoRagSoc->setText("x') OR ('1'='1");
    w->AttivaSelezione();
    EXPECT_EQ(w->RigheQuery(), 0);
}

// A name with accented letters is found as typed, in any case: the typed
// text is put in capitals as the archive puts the column, on both sides.
TEST_F(Finestre, AccentedNamesAreFoundAsTyped)
{
    for (const bool clienti : {true, false}) {
        SCOPED_TRACE(clienti ? "customers" : "suppliers");
        const QString tabella = clienti ? "CLIENTI" : "FORNITO";
        sql("INSERT INTO " + tabella + " (CODICE, RAGSOC) VALUES ('X1', ?)", {QString::fromUtf8("Caffè della Città")});
        sql("INSERT INTO " + tabella + " (CODICE, RAGSOC) VALUES ('X2', ?)", {QString::fromUtf8("Società Rossi")});
        auto w = apri(clienti);
        const struct {
            const char *digitato;
            const char *codice;
            const char *criteri;
        } casi[] = {
            {"caffè", "X1", "UPPER(RAGSOC) LIKE %CAFFÈ%;"},
            {"città", "X1", "UPPER(RAGSOC) LIKE %CITTÀ%;"},
            {"Società", "X2", "UPPER(RAGSOC) LIKE %SOCIETÀ%;"},
            {"SOCIETÀ", "X2", "UPPER(RAGSOC) LIKE %SOCIETÀ%;"},
        };
        for (const auto &c : casi) {
            w->Frame1()->Ricerche()->MemoRagSoc->setText(QString::fromUtf8(c.digitato));
            w->AttivaSelezione();
            ASSERT_EQ(w->RigheQuery(), 1) << c.digitato;
            EXPECT_EQ(w->RigaCorrente().testo("CODICE"), c.codice);
            EXPECT_EQ(w->Frame1()->EditSelezione->text(), QString::fromUtf8(c.criteri));
        }
        w->AnnullaSelezione();
        sql("DELETE FROM " + tabella + " WHERE CODICE IN ('X1', 'X2')");
    }
    EXPECT_UI_CLEAN(script);
}

// The search page of a shown window, reached by its button or its tab:
// its controls show, Return selects, Close cancels the selection.
TEST_F(Finestre, TheSearchPageWorksFromTheWindow)
{
    for (const bool clienti : {true, false}) {
        SCOPED_TRACE(clienti ? "customers" : "suppliers");
        const QString tabella = clienti ? "CLIENTI" : "FORNITO";
        const QString codice = clienti ? "C001" : "F001";
        const int tutte = scalar("SELECT COUNT(*) FROM " + tabella).toInt();
        ASSERT_GT(tutte, 1);
        auto w = apri(clienti);
        w->show();
        QApplication::processEvents();
        auto *f1 = w->Frame1();
        f1->ButtonRicerche->click();
        QApplication::processEvents();
        EXPECT_EQ(f1->NoteBookConsultazione->currentWidget(), f1->PaginaRicerche);
        parties::TFrameRicerche *r = f1->Ricerche();
        ASSERT_NE(r->EditCodice, nullptr);
        EXPECT_TRUE(r->EditCodice->isVisible());
        EXPECT_TRUE(r->ButtonAttivaSel->isVisible());
        EXPECT_EQ(r->EditPI != nullptr, clienti);
        r->EditCodice->setText(codice);
        QKeyEvent invio(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(r->EditCodice, &invio);
        EXPECT_EQ(w->RigheQuery(), 1);
        EXPECT_TRUE(f1->PanelSelezione->isVisible());
        EXPECT_EQ(f1->EditSelezione->text(), "CODICE=" + codice + ";");
        r->ButtonChiudi->click();
        EXPECT_EQ(w->RigheQuery(), tutte);
        EXPECT_FALSE(f1->PanelSelezione->isVisible());
        EXPECT_EQ(f1->NoteBookConsultazione->currentIndex(), 0);
        EXPECT_TRUE(r->EditCodice->text().isEmpty());
        w->close();

        // A new window whose search tab is chosen directly.
        auto w2 = apri(clienti);
        w2->show();
        QApplication::processEvents();
        w2->Frame1()->NoteBookConsultazione->setCurrentWidget(w2->Frame1()->PaginaRicerche);
        QApplication::processEvents();
        ASSERT_NE(w2->Frame1()->PaginaRicerche->ButtonAttivaSel, nullptr);
        EXPECT_TRUE(w2->Frame1()->PaginaRicerche->MemoRagSoc->isVisible());
        w2->close();
    }
}

TEST_F(Finestre, DeleteRefusalsInOrderAndNothingDeletedBefore)
{
    svuotaGiornale(); // the demo firm's accounts have rows
    // An account with journal rows: refused before any other check.
    qt::Registrazione(QDate::currentDate()).chiave(9001).numero(1).dare("05001000001", 10).scrivi(dm->Archivio());
    sql("INSERT INTO CORRISP (ID, CODICECLIENTE) VALUES (1, 'C002')");
    // C003 without the demo firm's stock movements, open order and delivery
    // note to invoice.
    sql("DELETE FROM MOVMAG WHERE CODICECLIENTE='C003'");
    sql("DELETE FROM MOVORD WHERE CODICECLIENTE='C003'");
    sql("DELETE FROM RIGHEDDT WHERE CODICEDOCUMENTO IN (SELECT ID FROM DDT WHERE CODICECLIENTE='C003')");
    sql("DELETE FROM DDT WHERE CODICECLIENTE='C003'");
    sql("DELETE FROM SCADCLI WHERE 'C003' IN (CODICEPERSONA, CODICEPERSONAALTERNATIVO)");
    auto w = apri(true);
    ASSERT_TRUE(w->Posiziona("C001"));
    script.expectMessage(ui::Kind::Warning, "Attenzione: Il cliente non si può eliminare perchè associato ad un conto con movimenti");
    w->Elimina();
    // An account without rows and a receipt: refused at the documents, the
    // account still there (no question asked yet).
    ASSERT_TRUE(w->Posiziona("C002"));
    script.expectMessage(ui::Kind::Warning, "Attenzione: presenti corrispettivi collegati al cliente corrente");
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE='05001000002'").toInt(), 1);
    // No account to the question, Yes to the delete: the record goes, the
    // account stays.
    ASSERT_TRUE(w->Posiziona("C003"));
    script.expectMessage("Elimino tale conto?", ui::No);
    script.expectMessage("Eliminare il record selezionato?", ui::Yes);
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='C003'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE='05001000003'").toInt(), 1);
    EXPECT_UI_CLEAN(script);
}

// A party named by a journal entry or an instalment stays, with an account
// or without, and so does the customer a supplier names for its reverse
// charge: deleting it would leave them pointing at nobody.
TEST_F(Finestre, DeleteRefusedWhileJournalEntriesInstalmentsPricesOrASupplierNameTheParty)
{
    svuotaGiornale();
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C010', 'Cliente senza conto')");
    sql("INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F010', 'Fornitore senza conto')");
    struct Caso {
        bool clienti;
        const char *codice;
        std::function<void()> prepara;
        const char *avviso;
    };
    // An entry of today naming the party.
    const auto registrazione = [this](const char *cliente, const char *fornitore) {
        return [=, this] {
            qt::Registrazione r(QDate::currentDate());
            r.chiave(9001).numero(1).esercizio("C");
            if (cliente)
                r.cliente(cliente);
            if (fornitore)
                r.fornitore(fornitore);
            r.scrivi(dm->Archivio());
        };
    };
    const auto esegui = [this](const char *istruzione) { return [=, this] { sql(istruzione); }; };
    const Caso casi[] = {
        {true, "C010", registrazione("C010", nullptr),
         "Attenzione: presenti registrazioni contabili collegate al cliente corrente"},
        {true, "C010",
         esegui("INSERT INTO SCADCLI (CODICEINTERNO, CODICEPERSONA, CODICEPERSONAALTERNATIVO) VALUES (9001, 'C001', "
                "'C010')"),
         "Attenzione: presenti scadenze collegate al cliente corrente"},
        {false, "F003", registrazione(nullptr, "F003"),
         "Attenzione: presenti registrazioni contabili collegate al fornitore corrente"},
        {false, "F003", {}, "Attenzione: presenti scadenze collegate al fornitore corrente"}, // the demo's own
        {true, "C010", esegui("UPDATE FORNITO SET CODICECLIENTEREVCHAR='C010' WHERE CODICE='F002'"),
         "Attenzione: presenti fornitori collegati al cliente corrente"},
        // A customer's own prices and a supplier's brand: left behind, they
        // would become those of the next party given the same code.
        {true, "C010",
         esegui("INSERT INTO PREZZIFASCE (ID, CLIENTE, CODICEARTICOLO, PREZZO) VALUES (9001, 'C010', 'ART1', 9)"),
         "Attenzione: presenti prezzi particolari collegati al cliente corrente"},
        {false, "F010", esegui("INSERT INTO CASEFORN (CODICEFORNITORE, CASA) VALUES ('F010', 'ACME')"),
         "Attenzione: presenti case collegate al fornitore corrente"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.avviso);
        if (c.prepara)
            c.prepara();
        auto w = apri(c.clienti);
        ASSERT_TRUE(w->Posiziona(c.codice));
        script.expectMessage(ui::Kind::Warning, c.avviso);
        w->Elimina();
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        script.reset();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODICE=?").arg(c.clienti ? "CLIENTI" : "FORNITO"),
                         {c.codice})
                      .toInt(),
                  1);
        sql("DELETE FROM PNOTA WHERE CODICEINTERNO=9001");
        sql("DELETE FROM SCADCLI WHERE CODICEINTERNO=9001");
        sql("UPDATE FORNITO SET CODICECLIENTEREVCHAR=NULL");
        sql("DELETE FROM PREZZIFASCE WHERE ID=9001");
        sql("DELETE FROM CASEFORN WHERE CODICEFORNITORE='F010'");
    }
    // Nothing names it any more: it goes.
    auto w = apri(true);
    ASSERT_TRUE(w->Posiziona("C010"));
    script.expectMessage("Eliminare il record selezionato?", ui::Yes);
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTI WHERE CODICE='C010'").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

// What another user writes while the delete's questions are open (an entry
// naming the party, a journal row on its account) still refuses the delete
// after the answers: nothing is deleted under it.
TEST_F(Finestre, DeleteRefusedByWhatIsWrittenWhileTheQuestionIsOpen)
{
    svuotaGiornale();
    sql("DELETE FROM SCADFOR WHERE CODICEPERSONA='F003'");
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C010', 'Cliente senza conto')");
    const auto oggi = [](int chiave, int numero) {
        qt::Registrazione r(QDate::currentDate());
        r.chiave(chiave).numero(numero).esercizio("C");
        return r;
    };
    oggi(9002, 2).scrivi(dm->Archivio());
    // What another user stores while the question is open, in the middle
    // of the delete: an entry naming the customer, a row on the supplier's
    // account added to an entry.
    const struct {
        bool clienti;
        const char *codice;
        std::function<void()> intanto;
        const char *avviso;
    } casi[] = {
        {true, "C010", [&] { oggi(9001, 1).cliente("C010").senzaAttesa().scrivi(altro().Archivio()); },
         "Attenzione: presenti registrazioni contabili collegate al cliente corrente"},
        {false, "F003", [&] { oggi(9002, 2).dare("12001000003", 10).senzaAttesa().riscrivi(altro().Archivio()); },
         "Attenzione: Il fornitore non si può eliminare perchè associato ad un conto con movimenti"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.codice);
        auto w = apri(c.clienti);
        ASSERT_TRUE(w->Posiziona(c.codice));
        if (!c.clienti)
            script.expectMessage("Elimino tale conto?", ui::Yes);
        script.expectMessage(ui::Kind::Confirmation, "Eliminare il record selezionato?", ui::Yes,
                             [&] { EXPECT_NO_THROW(c.intanto()); });
        script.expectMessage(ui::Kind::Warning, c.avviso);
        w->Elimina();
        EXPECT_UI_CLEAN(script);
        script.reset();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODICE=?").arg(c.clienti ? "CLIENTI" : "FORNITO"),
                         {c.codice})
                      .toInt(),
                  1);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE='12001000003'").toInt(), 1);
}

// A supplier's withholding record (owed to the tax office, certified to
// him) keeps him, as his entries do.
TEST_F(Finestre, DeleteOfASupplierRefusedWhileAWithholdingRecordNamesHim)
{
    svuotaGiornale();
    sql("DELETE FROM SCADFOR WHERE CODICEPERSONA='F003'");
    sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA) VALUES (9001, '2026-03-01', '7/2026', 'F003', 1)");
    auto w = apri(false);
    ASSERT_TRUE(w->Posiziona("F003"));
    script.expectMessage(ui::Kind::Warning, "Attenzione: presenti ritenute d'acconto collegate al fornitore corrente");
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE='F003'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE='12001000003'").toInt(), 1);
}

TEST_F(Finestre, DeleteOfASupplierWithItsAccount)
{
    svuotaGiornale();
    sql("DELETE FROM SCADFOR WHERE CODICEPERSONA='F003'");
    // Its withholding data go with it: a later supplier given the same code
    // would otherwise find them as its own.
    parties::ScritturaSoggetti(sessione->IBDatabase1).DatiRitenuta("F003", {"SESSO", "PERCIMPONIBILE"}, {"F", 20});
    auto w = apri(false);
    ASSERT_TRUE(w->Posiziona("F003"));
    script.expectMessage("Attenzione: Il fornitore è associato ad un conto senza movimenti. Elimino tale conto?", ui::Yes);
    script.expectMessage("Eliminare il record selezionato?", ui::No);
    w->Elimina();
    // Refused at the last question: nothing deleted, the account neither.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE='F003'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE='12001000003'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNRA WHERE CODICE='F003'").toInt(), 1);
    script.expectMessage("Elimino tale conto?", ui::Yes);
    script.expectMessage("Eliminare il record selezionato?", ui::Yes);
    w->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE='F003'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE='12001000003'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNRA WHERE CODICE='F003'").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

// An account another customer or supplier also names is not this party's
// to offer: the party goes, the account stays for the other one.
TEST_F(Finestre, DeleteKeepsTheAccountAnotherPartyNames)
{
    svuotaGiornale();
    sql("DELETE FROM SCADFOR WHERE CODICEPERSONA IN ('F002', 'F003')");
    const struct {
        const char *fornitore, *conto, *altro, *tabellaAltro, *codiceAltro;
    } casi[] = {
        {"F003", "12001000003", "INSERT INTO FORNITO (CODICE, RAGSOC, CONTO) VALUES ('F010', 'Altro', '12001000003')",
         "FORNITO", "F010"},
        {"F002", "12001000002", "INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('C010', 'Altro', '12001000002')",
         "CLIENTI", "C010"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.fornitore);
        sql(c.altro);
        auto w = apri(false);
        ASSERT_TRUE(w->Posiziona(c.fornitore));
        script.expectMessage("Eliminare il record selezionato?", ui::Yes);
        w->Elimina();
        EXPECT_UI_CLEAN(script);
        script.reset();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE=?", {c.fornitore}).toInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE=?", {c.conto}).toInt(), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT CONTO FROM %1 WHERE CODICE=?").arg(c.tabellaAltro), {c.codiceAltro})
                      .toString(),
                  c.conto);
    }
}

// A count that fails ends the delete with the database's reason; an
// account the database refuses to delete is told, and its record still goes.
TEST_F(Finestre, DeleteAfterAFailedCountOrARefusedAccount)
{
    svuotaGiornale();
    sql("DELETE FROM SCADFOR WHERE CODICEPERSONA='F002'");
    // Another program's stock movements whose supplier column is a number.
    sql("DROP TABLE MOVMAG");
    sql("CREATE TABLE MOVMAG (ID INTEGER, CODICEFORNITORE INTEGER)");
    auto w = apri(false);
    ASSERT_TRUE(w->Posiziona("F002"));
    script.expectMessage(ui::Kind::Error, "F002");
    w->Frame1()->ButtonElimina->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE='F002'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE='12001000002'").toInt(), 1);
    EXPECT_UI_CLEAN(script);
    w.reset();
    sql("DROP TABLE MOVMAG");
    sql("CREATE EXCEPTION CONTO_IN_USO 'conto usato da un altro programma'");
    sql("CREATE TRIGGER PCONTI_NO_DEL FOR PCONTI BEFORE DELETE AS BEGIN EXCEPTION CONTO_IN_USO; END");
    auto w2 = apri(false);
    ASSERT_TRUE(w2->Posiziona("F002"));
    script.expectMessage("Elimino tale conto?", ui::Yes);
    script.expectMessage("Eliminare il record selezionato?", ui::Yes);
    // The archive's refusal is told as its sentence alone.
    script.expectMessage(ui::Kind::Error, "conto usato da un altro programma");
    w2->Elimina();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE='F002'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE='12001000002'").toInt(), 1);
    EXPECT_UI_CLEAN(script);
}

// The account another user holds (open in the chart window) cannot go with
// its supplier: the user reads that the supplier was deleted and its account
// was not, and why; never a retry of a delete that is done.
TEST_F(Finestre, DeleteWhileAnotherUserHoldsTheAccount)
{
    svuotaGiornale();
    sql("DELETE FROM SCADFOR WHERE CODICEPERSONA='F003'");
    // The customer's side too: C003 free of documents and instalments.
    sql("DELETE FROM MOVMAG WHERE CODICECLIENTE='C003'");
    sql("DELETE FROM MOVORD WHERE CODICECLIENTE='C003'");
    sql("DELETE FROM RIGHEDDT WHERE CODICEDOCUMENTO IN (SELECT ID FROM DDT WHERE CODICECLIENTE='C003')");
    sql("DELETE FROM DDT WHERE CODICECLIENTE='C003'");
    sql("DELETE FROM SCADCLI WHERE 'C003' IN (CODICEPERSONA, CODICEPERSONAALTERNATIVO)");
    const struct {
        bool clienti;
        const char *codice, *conto, *tabella, *detto;
    } casi[] = {
        {false, "F003", "12001000003", "FORNITO", "Il fornitore è stato eliminato, ma il suo conto 12001000003 no:\n"},
        {true, "C003", "05001000003", "CLIENTI", "Il cliente è stato eliminato, ma il suo conto 05001000003 no:\n"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.codice);
        auto w = apri(c.clienti);
        ASSERT_TRUE(w->Posiziona(c.codice));
        db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
        db::Query tiene(altro().Archivio(), &altra, "UPDATE PCONTI SET CODICE=CODICE WHERE CODICE=?");
        tiene.bind(0, QString::fromLatin1(c.conto));
        tiene.exec();
        ASSERT_EQ(tiene.rowsAffected(), 1);
        script.expectMessage("Elimino tale conto?", ui::Yes);
        script.expectMessage("Eliminare il record selezionato?", ui::Yes);
        script.expectMessage(ui::Kind::Error,
                             QString::fromUtf8(c.detto) +
                                 QStringLiteral("il conto è in uso da un altro utente. Eliminarlo dal piano dei conti "
                                                "quando non sarà più in uso."));
        w->Elimina();
        altra.rollback();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODICE=?").arg(c.tabella), {c.codice}).toInt(),
                  0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PCONTI WHERE CODICE=?", {c.conto}).toInt(), 1);
        EXPECT_UI_CLEAN(script);
        script.reset();
    }
}

TEST_F(Finestre, WithholdingDataWrittenOrReported)
{
    TRigaCorrente f;
    f.imposta("CODICE", "F001");
    f.imposta("INDIRIZZO", "Viale della Repubblica");
    f.imposta("CITTA", "Treviso");
    parties::TDaRitAccForm d(nullptr, f, sessione.get());
    EXPECT_EQ(qt::testiInglesi(&d), QStringList());
    EXPECT_EQ(qt::acceleratoriDoppi(&d), QStringList());
    EXPECT_EQ(qt::pulsantiStretti(&d), QStringList());
    d.EditCittaNascita->setText("Sant'Elpidio");
    d.RiportaIntestazioneBase();
    d.EditDataNascita->setText("31/02/1970");
    script.expectMessage(ui::Kind::Warning, "La data di nascita non è una data valida");
    EXPECT_FALSE(d.Memorizza());
    d.EditDataNascita->setText("05/03/1970");
    d.EditPercImponibile->setText("50,5");
    EXPECT_TRUE(d.Memorizza());
    EXPECT_EQ(scalar("SELECT CITTADINASCITA FROM FORNRA WHERE CODICE='F001'").toString(), QString::fromUtf8("Sant´Elpidio"));
    EXPECT_EQ(scalar("SELECT DATADINASCITA FROM FORNRA WHERE CODICE='F001'").toDate(), QDate(1970, 3, 5));
    EXPECT_EQ(scalar("SELECT CITTADOMFISC FROM FORNRA WHERE CODICE='F001'").toString(), "Treviso");
    EXPECT_DOUBLE_EQ(scalar("SELECT PERCIMPONIBILE FROM FORNRA WHERE CODICE='F001'").toDouble(), 50.5);
    // Opened again, the dialog shows the stored row.
    {
        parties::TDaRitAccForm again(nullptr, f, sessione.get());
        EXPECT_EQ(again.EditCittaNascita->text(), QString::fromUtf8("Sant´Elpidio"));
        EXPECT_EQ(again.EditDataNascita->text(), "05/03/1970");
        EXPECT_EQ(again.EditPercImponibile->text(), "50,5");
        EXPECT_EQ(again.EditCittaDomFisc->text(), "Treviso");
    }
    // A row held by another user: the failure is told, the dialog is not OK.
    altro();
    auto t = std::make_unique<db::Transaction>(sessione2->IBDatabase1, db::TransactionParams::concurrencyNoWait());
    t->start();
    db::Query q(sessione2->IBDatabase1, t.get(), "UPDATE FORNRA SET SESSO='M' WHERE CODICE='F001'");
    q.exec();
    script.expectMessage(ui::Kind::Error, "in uso da");
    EXPECT_FALSE(d.Memorizza());
    t->rollback();
    EXPECT_UI_CLEAN(script);
}

// "% Imponibile" is a share of the fee from 0 to 100: beyond it the dialog
// warns and writes nothing; the keypad's point is the decimal point.
TEST_F(Finestre, WithholdingTaxableShareOutsideZeroToHundredIsRefused)
{
    TRigaCorrente f;
    f.imposta("CODICE", "F002");
    parties::TDaRitAccForm d(nullptr, f, sessione.get());
    const QVariant prima = scalar("SELECT PERCIMPONIBILE FROM FORNRA WHERE CODICE='F002'");
    for (const char *perc : {"150", "100,01", "-20", "100000", "12abc"}) {
        d.EditPercImponibile->setText(perc);
        script.expectMessage(ui::Kind::Warning, "Specificare un valore numerico valido per \"% Imponibile\"");
        EXPECT_FALSE(d.Memorizza()) << perc;
        EXPECT_EQ(scalar("SELECT PERCIMPONIBILE FROM FORNRA WHERE CODICE='F002'"), prima) << perc;
    }
    const struct {
        const char *digitato, *memorizzato;
    } buoni[] = {{"80.5", "80.5000"}, {"100", "100.0000"}, {"0", "0.0000"}};
    for (const auto &b : buoni) {
        d.EditPercImponibile->setText(b.digitato);
        ASSERT_TRUE(d.Memorizza()) << b.digitato;
        EXPECT_EQ(scalar("SELECT CAST(PERCIMPONIBILE AS VARCHAR(20)) FROM FORNRA WHERE CODICE='F002'").toString(),
                  b.memorizzato);
    }
    EXPECT_UI_CLEAN(script);
}

// From the list, Ok of the withholding data marks the supplier too: the data
// and the mark are kept together or not at all, and a failure is told.
TEST_F(Finestre, WithholdingDataAndTheSuppliersMarkAreStoredTogether)
{
    const auto stato = [&] {
        return scalar("SELECT COALESCE(MAX(CITTADINASCITA), '-') FROM FORNRA WHERE CODICE='F001'").toString() + "/" +
               scalar("SELECT COALESCE(ESISTERITENUTAACC, 0) FROM FORNITO WHERE CODICE='F001'").toString();
    };
    ASSERT_EQ(stato(), "-/0");
    const auto ok = [](QDialog *d) {
        auto *f = static_cast<parties::TDaRitAccForm *>(d);
        f->EditCittaNascita->setText("Treviso");
        return int(f->Memorizza() ? QDialog::Accepted : QDialog::Rejected);
    };
    // The mark refused after the data were written.
    sql("CREATE EXCEPTION FORNITO_GUASTO 'scrittura rifiutata'");
    sql("CREATE TRIGGER FORNITO_NO_UPD FOR FORNITO BEFORE UPDATE AS BEGIN EXCEPTION FORNITO_GUASTO; END");
    auto w = apri(false);
    ASSERT_TRUE(w->Posiziona("F001"));
    script.expectModal("TDaRitAccForm", ok);
    script.expectMessage(ui::Kind::Error, "scrittura rifiutata");
    w->DatiRitenuteAcconto();
    EXPECT_EQ(stato(), "-/0");
    // Once the cause is gone, both.
    sql("DROP TRIGGER FORNITO_NO_UPD");
    script.expectModal("TDaRitAccForm", ok);
    w->DatiRitenuteAcconto();
    EXPECT_EQ(stato(), "Treviso/1");
    EXPECT_UI_CLEAN(script);
}

// The dialog writes what its user changed: a field another user stored
// while it was open keeps that user's value.
TEST_F(Finestre, WithholdingDataKeepAnotherUsersChange)
{
    TRigaCorrente f;
    f.imposta("CODICE", "F002");
    parties::TDaRitAccForm d(nullptr, f, sessione.get());
    ASSERT_EQ(d.EditCittaNascita->text(), "Torino");
    sql("UPDATE FORNRA SET SESSO='F', CITTADINASCITA='Asti', PERCIMPONIBILE=20 WHERE CODICE='F002'");
    d.EditCittaDomFisc->setText("Moncalieri");
    ASSERT_TRUE(d.Memorizza());
    EXPECT_EQ(scalar("SELECT CITTADOMFISC FROM FORNRA WHERE CODICE='F002'").toString(), "Moncalieri");
    EXPECT_EQ(scalar("SELECT SESSO FROM FORNRA WHERE CODICE='F002'").toString(), "F");
    EXPECT_EQ(scalar("SELECT CITTADINASCITA FROM FORNRA WHERE CODICE='F002'").toString(), "Asti");
    EXPECT_DOUBLE_EQ(scalar("SELECT PERCIMPONIBILE FROM FORNRA WHERE CODICE='F002'").toDouble(), 20);
    // Stored again after its own change: still only what changed since.
    sql("UPDATE FORNRA SET CITTADOMFISC='Torino' WHERE CODICE='F002'");
    d.EditProvinciaNascita->setText("AT");
    ASSERT_TRUE(d.Memorizza());
    EXPECT_EQ(scalar("SELECT CITTADOMFISC FROM FORNRA WHERE CODICE='F002'").toString(), "Torino");
    EXPECT_EQ(scalar("SELECT PROVINCIADINASCITA FROM FORNRA WHERE CODICE='F002'").toString(), "AT");
    // Nothing changed: stored all the same, the row as it is.
    sql("UPDATE FORNRA SET SESSO='M' WHERE CODICE='F002'");
    ASSERT_TRUE(d.Memorizza());
    EXPECT_EQ(scalar("SELECT SESSO FROM FORNRA WHERE CODICE='F002'").toString(), "M");
    EXPECT_UI_CLEAN(script);
}

// Runs `azione` on the search form of the sibling library once it shows
// (the library has its own copy of the interaction layer: its form is a
// real modal dialog, reached through its widgets).
void allaRicerca(std::function<void(QDialog *)> azione)
{
    auto *t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, azione] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "QXVRicercheForm" && w->isVisible()) {
                t->stop();
                t->deleteLater();
                azione(static_cast<QDialog *>(w));
                return;
            }
            // A message of the library means the form could not be shown.
            if (auto *m = qobject_cast<QMessageBox *>(w); m && m->isVisible()) {
                t->stop();
                t->deleteLater();
                ADD_FAILURE() << "search form not shown: " << m->text().toStdString();
                m->accept();
                return;
            }
        }
    });
    t->start();
}

class AcquisizioneDati : public Finestre {
protected:
    void SetUp() override
    {
        Finestre::SetUp();
        platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
        qputenv("QUADREL_HOME", inst.folder().toLocal8Bit()); // the form finds the user's archive from here
    }
    void TearDown() override
    {
        platform::setLibraryFolderOverride(QString());
        qunsetenv("QUADREL_HOME");
        Finestre::TearDown();
    }
    // New record `codice` in insert state.
    void nuovo(parties::TCliForForm &w, const QString &codice)
    {
        script.expectModal("TNuovoCliForForm", [](QDialog *d) {
            static_cast<parties::TNuovoCliForForm *>(d)->ButtonOk->click();
            return d->result();
        });
        script.expectInput({codice});
        w.Nuovo();
        ASSERT_EQ(w.Stato(), TTabellaForm::Inserimento);
    }
    // Chooses in the search form the one row whose name contains `nome`
    // (empty: cancels the form).
    void scegli(const QString &nome, int *righe = nullptr, QString *tabella = nullptr)
    {
        allaRicerca([nome, righe, tabella](QDialog *d) {
            if (tabella)
                *tabella = d->windowTitle();
            if (nome.isEmpty()) {
                d->reject();
                return;
            }
            d->findChild<QLineEdit *>("Edit_RAGSOC")->setText(nome);
            QMetaObject::invokeMethod(d, "aggiorna");
            if (righe)
                QMetaObject::invokeMethod(d, "righe", Q_RETURN_ARG(int, *righe));
            d->accept();
        });
    }
};

// A new code longer than the codes' column holds (20 characters) is refused
// with a warning before anything is looked up or written; one of 20 is taken.
TEST_F(AcquisizioneDati, ANewCodeLongerThanTheColumnIsRefused)
{
    for (bool clienti : {true, false}) {
        SCOPED_TRACE(clienti ? "clienti" : "fornitori");
        const QString tabella = clienti ? "CLIENTI" : "FORNITO";
        const int prima = scalar("SELECT COUNT(*) FROM " + tabella).toInt();
        auto w = apri(clienti);
        script.expectModal("TNuovoCliForForm", [](QDialog *d) {
            static_cast<parties::TNuovoCliForForm *>(d)->ButtonOk->click();
            return d->result();
        });
        script.expectInput({QString(21, QLatin1Char('7'))});
        script.expectMessage(ui::Kind::Warning, "Attenzione: il codice inserito supera i 20 caratteri", ui::Ok);
        w->Nuovo();
        EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + tabella).toInt(), prima);
        nuovo(*w, QString(20, QLatin1Char('7')));
        EXPECT_EQ(w->ChiaveCorrente(), QString(20, QLatin1Char('7')));
        w->Annulla();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + tabella).toInt(), prima);
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(AcquisizioneDati, TheButtonShowsInInsertOnly)
{
    for (bool clienti : {true, false}) {
        SCOPED_TRACE(clienti ? "clienti" : "fornitori");
        auto w = apri(clienti);
        QPushButton *b = w->Frame2()->ButtonAcqDa;
        EXPECT_EQ(b->objectName(), clienti ? "ButtonAcqDaForn" : "ButtonAcqDaCli");
        EXPECT_EQ(b->text(), clienti ? "&Acq. da &Forn." : "&Acq. da &Cli.");
        EXPECT_TRUE(b->isHidden());
        nuovo(*w, "0001");
        EXPECT_FALSE(b->isHidden());
        EXPECT_TRUE(b->isEnabled());
        w->Annulla();
        EXPECT_TRUE(b->isHidden());
        ASSERT_TRUE(w->Posiziona(clienti ? "C002" : "F002"));
        w->Edit();
        ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
        EXPECT_TRUE(b->isHidden());
        EXPECT_FALSE(b->isEnabled());
        // Out of insert state the command does nothing.
        w->AcquisisciDaAltroSoggetto();
        EXPECT_EQ(p1(*w).testo("RAGSOC"), clienti ? "Bar Centrale di Verdi Luca" : "Studio Bianchi Commercialisti");
        w->Annulla();
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(AcquisizioneDati, ANewCustomerTakesTheChosenSuppliersDataAndStoresOnlyOnStore)
{
    // Texts are stored with the acute accent for the apostrophe.
    sql("UPDATE FORNITO SET RAGSOC=?, TIPOPAESE='E', EMAIL='ordini@legnami.example', TELEFONO2=NULL "
        "WHERE CODICE='F001'",
        {QString::fromUtf8("Legnami dell´Isola S.p.A.")});
    // Both delivery destinations of page 2 come along.
    const std::pair<const char *, const char *> destinazioni[] = {
        {"DRAGSOC1", "Legnami - Magazzino Nord"}, {"DINDIRIZZO1", "Via del Porto 4"}, {"DCAP1", "31100"},
        {"DCITTA1", "Treviso"},                   {"DPROVINCIA1", "TV"},             {"DNAZIONE1", "Italia"},
        {"DCODICEPAESE1", "IT"},                  {"DTIPOPAESE1", "E"},             {"DRAGSOC2", "Legnami - Deposito Sud"},
        {"DINDIRIZZO2", "Rue du Port 9"},         {"DCAP2", "06000"},               {"DCITTA2", "Nice"},
        {"DPROVINCIA2", ""},                      {"DNAZIONE2", "Francia"},         {"DCODICEPAESE2", "FR"},
        {"DTIPOPAESE2", "C"}};
    {
        QStringList assegnazioni;
        QVariantList valori;
        for (const auto &[colonna, valore] : destinazioni) {
            assegnazioni << QString::fromUtf8(colonna) + "=?";
            valori << QString::fromUtf8(valore);
        }
        sql("UPDATE FORNITO SET " + assegnazioni.join(", ") + " WHERE CODICE='F001'", valori);
    }
    auto w = apri(true);
    nuovo(*w, "0001");
    scrivi(*w, "TELEFONO2", "333 1234567"); // an empty column empties its control
    scrivi(*w, "CONTO", "05001000009");     // the account is not the supplier's
    int righe = -1;
    scegli("isola", &righe);
    w->Frame2()->ButtonAcqDa->click();
    EXPECT_EQ(righe, 1);
    const std::pair<const char *, const char *> attesi[] = {
        {"CODICE", "0001"},
        {"CONTO", "05001000009"},
        {"RAGSOC", "Legnami dell´Isola S.p.A."},
        {"INDIRIZZO", "Viale della Repubblica"},
        {"CAP", "31100"},
        {"CITTA", "Treviso"},
        {"PROVINCIA", "TV"},
        {"TIPOPAESE", "E"},
        {"TELEFONO1", "0422 410200"},
        {"TELEFONO2", ""},
        {"PI", "02345670265"},
        {"CF", "02345670265"},
        {"CODICEPAGAMENTO", "2"},
        {"CODICEBANCA", "B02"},
        {"DESCRIZIONEBANCA", "Banca della Marca - Treviso"},
        {"CODICEBANCAABI", "08904"},
        {"CODICESPORTELLOCAB", "12000"},
        {"NCONTOCORRENTE", "000000456789"},
        {"CIN", "K"},
        {"EMAIL", "ordini@legnami.example"},
        {"CODICEIBAN", "IT05K0890412000000000456789"},
        {"NUMEROCIVICO", ""}, // not taken
    };
    for (const auto &[colonna, valore] : attesi)
        EXPECT_EQ(p1(*w).testo(colonna), QString::fromUtf8(valore)) << colonna;
    for (const auto &[colonna, valore] : destinazioni)
        EXPECT_EQ(w->Frame2()->Pagina2->testo(colonna), QString::fromUtf8(valore)) << colonna;
    // Nothing is written before the store.
    EXPECT_TRUE(scalar("SELECT RAGSOC FROM CLIENTI WHERE CODICE='0001'").isNull());

    // Cancel in the search form leaves the frame as it is.
    scrivi(*w, "TELEFONO2", "333 1234567");
    QString titolo;
    scegli(QString(), nullptr, &titolo);
    w->AcquisisciDaAltroSoggetto();
    EXPECT_FALSE(titolo.isEmpty());
    EXPECT_EQ(p1(*w).testo("TELEFONO2"), "333 1234567");
    EXPECT_EQ(p1(*w).testo("RAGSOC"), QString::fromUtf8("Legnami dell´Isola S.p.A."));

    ASSERT_TRUE(w->Memorizzazione()) << script.log().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT RAGSOC FROM CLIENTI WHERE CODICE='0001'").toString(),
              QString::fromUtf8("Legnami dell´Isola S.p.A."));
    EXPECT_EQ(scalar("SELECT CODICEIBAN FROM CLIENTI WHERE CODICE='0001'").toString(), "IT05K0890412000000000456789");
    EXPECT_EQ(scalar("SELECT TIPOPAESE FROM CLIENTI WHERE CODICE='0001'").toString(), "E");
    for (const auto &[colonna, valore] : destinazioni)
        EXPECT_EQ(scalar("SELECT COALESCE(" + QString::fromUtf8(colonna) + ", '') FROM CLIENTI WHERE CODICE='0001'")
                      .toString(),
                  QString::fromUtf8(valore))
            << colonna;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE='F001'").toInt(), 1);
    EXPECT_UI_CLEAN(script);
}

// The other party's values come whole when the record's column holds them,
// also longer than what their fields let the user type: a foreign IBAN, a
// long account number, a long name or address are not cut (a cut IBAN or
// account number is another one). Only what the column cannot hold is cut:
// a customer's e-mail into a supplier's shorter column.
TEST_F(AcquisizioneDati, TheOtherPartysValuesComeWholeWhereTheColumnHoldsThem)
{
    const QString iban = QStringLiteral("MT84MALT011000012345MTLCAST001S");
    const QString conto = QStringLiteral("000012345678901234");
    const QString nome = QStringLiteral("Legnami ") + QString(72, QLatin1Char('n'));
    const QString via = QStringLiteral("Strada Provinciale per Castelfranco Veneto, localita Ponte di Ferro, 12");
    sql("UPDATE FORNITO SET CODICEIBAN=?, NCONTOCORRENTE=?, RAGSOC=?, INDIRIZZO=? WHERE CODICE='F001'",
        {iban, conto, nome, via});
    auto w = apri(true);
    nuovo(*w, "0001");
    scegli("legnami");
    w->AcquisisciDaAltroSoggetto();
    ASSERT_TRUE(w->Memorizzazione()) << script.failures().join("\n").toStdString();
    const QStringList colonne{"CODICEIBAN", "NCONTOCORRENTE", "RAGSOC", "INDIRIZZO"};
    const QStringList valori{iban, conto, nome, via};
    for (int i = 0; i < colonne.size(); ++i)
        EXPECT_EQ(scalar("SELECT " + colonne[i] + " FROM CLIENTI WHERE CODICE='0001'").toString(), valori[i])
            << colonne[i].toStdString();

    const QString email = QString(60, QLatin1Char('m')) + QStringLiteral("@legnami.example");
    sql("UPDATE CLIENTI SET EMAIL=? WHERE CODICE='0001'", {email});
    auto f = apri(false);
    nuovo(*f, "F900");
    scegli("legnami");
    f->AcquisisciDaAltroSoggetto();
    EXPECT_EQ(p1(*f).testo("CODICEIBAN"), iban);
    EXPECT_EQ(p1(*f).testo("EMAIL"), email.left(50));
    script.expectMessage("Partita IVA appartenente ad un altro fornitore"); // F001's, taken by the customer
    ASSERT_TRUE(f->Memorizzazione()) << script.failures().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT EMAIL FROM FORNITO WHERE CODICE='F900'").toString(), email.left(50));
    EXPECT_UI_CLEAN(script);
}

TEST_F(AcquisizioneDati, ANewSupplierTakesACustomersData)
{
    auto w = apri(false);
    nuovo(*w, "F900");
    scegli("verdi");
    w->AcquisisciDaAltroSoggetto();
    EXPECT_EQ(p1(*w).testo("CODICE"), "F900");
    EXPECT_EQ(p1(*w).testo("RAGSOC"), "Bar Centrale di Verdi Luca");
    EXPECT_EQ(p1(*w).testo("CF"), "VRDLCU80A01A944U");
    EXPECT_EQ(p1(*w).testo("CITTA"), "Bologna");
    EXPECT_EQ(p1(*w).testo("CODICEBANCA"), "B02"); // the customer's bank comes along
    // And its destinations, the empty ones emptying what the new record held.
    EXPECT_EQ(w->Frame2()->Pagina2->testo("DRAGSOC2"), "");
    sql("UPDATE CLIENTI SET DRAGSOC2='Bar Centrale - Dehors', DCITTA2='Bologna' WHERE CODICE='C002'");
    w->Frame2()->Pagina2->imposta("DCAP1", "99999");
    scegli("verdi");
    w->AcquisisciDaAltroSoggetto();
    EXPECT_EQ(w->Frame2()->Pagina2->testo("DRAGSOC2"), "Bar Centrale - Dehors");
    EXPECT_EQ(w->Frame2()->Pagina2->testo("DCITTA2"), "Bologna");
    EXPECT_EQ(w->Frame2()->Pagina2->testo("DCAP1"),
              scalar("SELECT COALESCE(DCAP1, '') FROM CLIENTI WHERE CODICE='C002'").toString());
    w->Annulla();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE='F900'").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

TEST(CartellaCliente, NamesAreMadeSafe)
{
    using parties::TFileCliente_Directory;
    EXPECT_EQ((TFileCliente_Directory{"/b", "0042", "Rossi & Figli S.r.l."}).NomeCartella(), "0042______Rossi Figli S r l");
    EXPECT_EQ((TFileCliente_Directory{"/b", "0042", "..."}).NomeCartella(), "0042______");
    EXPECT_EQ((TFileCliente_Directory{"/b", "../x", "a/b"}).NomeCartella(), "___x______a b");
    EXPECT_EQ((TFileCliente_Directory{"/b", "*?", ""}).NomeCartella(), "__________");
}

TEST_F(Finestre, CustomerFolderFoundOrMade)
{
    QTemporaryDir base;
    static QString aperta;
    parties::setApriCartellaOverride([](const QString &c) { aperta = c; });
    script.expectMessage(ui::Kind::Warning, "Nessun percorso base configurato con la situazione \"FileCli\"");
    parties::ApriCartellaCliente(*sessione, "0042", "Rossi & Figli S.r.l.");
    sql("INSERT INTO PERCORSIBASE (ID, PERCORSO) VALUES (1, ?)", {base.path()});
    sql("INSERT INTO PERCORSIBASESITUAZIONI (IDPERCORSO, NOMESITUAZIONE) VALUES (1, 'FileCli')");
    parties::ApriCartellaCliente(*sessione, "0042", "Rossi & Figli S.r.l.");
    EXPECT_EQ(aperta, base.path() + "/0042______Rossi Figli S r l");
    EXPECT_TRUE(QFileInfo(aperta).isDir());
    // Renamed customer: the folder of the same code is found again.
    parties::ApriCartellaCliente(*sessione, "0042", "Rossi Srl");
    EXPECT_EQ(aperta, base.path() + "/0042______Rossi Figli S r l");
    // A user path that does not exist.
    sql("INSERT INTO PERCORSIUTENTI (IDPERCORSO, IDUTENTE, PERCORSO) VALUES (1, 1, 'mario')");
    script.expectMessage(ui::Kind::Warning, "Percorso personalizzato utente ");
    parties::ApriCartellaCliente(*sessione, "0042", "Rossi Srl");
    parties::setApriCartellaOverride(nullptr);
    EXPECT_UI_CLEAN(script);
}

// The consultation pages "Pagina 2" and "Info" are built when first shown,
// from the settings of the archive: with the archive's server gone under
// the window, showing them tells the failure, not thrown out of the show.
TEST(FinestreServerCaduto, PagesBuiltWhenFirstShownTellAFailureOfTheArchive)
{
    qt::TestInstallation inst{"demo"};
    qt::ArchivioServito servito(inst.archivePath());
    ASSERT_TRUE(servito.errore().isEmpty()) << servito.errore().toStdString();
    TTabXForm s;
    ASSERT_TRUE(s.SetUserPerNum(1));
    ledger::TDataModuleQuadrel dm(nullptr, &s);
    ASSERT_TRUE(dm.Connesso());
    ASSERT_TRUE(s.IBDatabase1.name().startsWith(servito.server().host()));
    parties::TCliForForm w(nullptr, &s, true);
    w.show();
    ASSERT_TRUE(w.Posiziona("C002"));
    servito.server().stop();
    QTabWidget *nb = w.Frame1()->NoteBookConsultazione;
    for (QWidget *pagina : {w.Frame1()->PaginaPagina2, w.Frame1()->PaginaInfo}) {
        SCOPED_TRACE(pagina->objectName().toStdString());
        ui::ScriptedInteraction script;
        script.expectMessage(ui::Kind::Error, "connection");
        EXPECT_NO_THROW(nb->setCurrentWidget(pagina));
        EXPECT_EQ(nb->currentWidget(), pagina);
        EXPECT_UI_CLEAN(script);
    }
}

} // namespace

// A page whose build failed is left empty, never half built with the
// record's fields blank, and its build is tried again when it is next shown.
TEST(FinestreServerCaduto, APageWhoseBuildFailedIsTriedAgainWhenShownAgain)
{
    qt::TestInstallation inst{"demo"};
    qt::ArchivioServito servito(inst.archivePath());
    ASSERT_TRUE(servito.errore().isEmpty()) << servito.errore().toStdString();
    TTabXForm s;
    ASSERT_TRUE(s.SetUserPerNum(1));
    ledger::TDataModuleQuadrel dm(nullptr, &s);
    ASSERT_TRUE(dm.Connesso());
    parties::TCliForForm w(nullptr, &s, true);
    w.show();
    ASSERT_TRUE(w.Posiziona("C002"));
    servito.server().stop();
    QTabWidget *nb = w.Frame1()->NoteBookConsultazione;
    for (QWidget *pagina : {w.Frame1()->PaginaPagina2, w.Frame1()->PaginaInfo}) {
        SCOPED_TRACE(pagina->objectName().toStdString());
        for (int volta = 0; volta < 2; ++volta) {
            SCOPED_TRACE(volta);
            nb->setCurrentIndex(0);
            ui::ScriptedInteraction script;
            script.expectMessage(ui::Kind::Error, "connection");
            nb->setCurrentWidget(pagina);
            EXPECT_UI_CLEAN(script);
            EXPECT_TRUE(pagina->findChildren<QWidget *>().isEmpty());
            EXPECT_EQ(pagina->layout(), nullptr);
        }
    }
}
