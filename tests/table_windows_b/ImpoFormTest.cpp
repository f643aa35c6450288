// The module settings window: reading the stored settings into the
// controls, the checks of "Ok", the all-or-nothing store and the decoders.

#include "Fixture.h"

#include "module/EntryRoad.h"
#include "ledger/windows/TRSottoContoForm.h"
#include "ledger/windows/ImpoForm.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>

using namespace twb;

namespace {

// Drives the settings window against a demo archive and compares three views of a setting: the
// stored TABX row, what the control shows (Valore) and what "Ok" writes back. Rows are seeded
// before apri, because the window remembers what it read at opening and "Ok" judges changes
// against that. Controls are then set by key, through scrivi for line edits or CaricaValore for
// other kinds, a button is clicked, and tabx reads the result. Expected messages go into the
// shared script before the click that raises them.
class ImpoFormTest : public FinestreTest {
protected:
    // The window borrows the fixture's data module through a raw pointer, so it must be destroyed
    // before dm. Holding the returned pointer in a local of the test body guarantees this, since
    // locals go before the fixture's members.
    std::unique_ptr<ledger::TImpoForm> apri()
    {
        auto w = std::make_unique<ledger::TImpoForm>(nullptr, dm.get());
        w->show();
        return w;
    }
    // Replaces the whole text at once, without key events, so whatever a box does to single
    // keystrokes is bypassed; digita is the way to exercise that. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void scrivi(ledger::TImpoForm &w, const QString &chiave, const QString &testo)
    {
        auto *e = qobject_cast<QLineEdit *>(w.Controllo(chiave));
        ASSERT_NE(e, nullptr) << chiave.toStdString();
        e->setText(testo);
    }
};

TEST_F(ImpoFormTest, AFirmWithoutSettingsOpensOnDefaultsAndOkStoresEveryKey)
{
    // With no shared rows left, each control has to fall back to its default, and the row count
    // after "Ok" is exactly what this window wrote.
    sql("DELETE FROM TABX WHERE UTENTE IS NULL");
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), "Impostazioni - Utente: mario - Ditta: DEMO");
    EXPECT_EQ(qt::testiInglesi(w.get()), QStringList());
    EXPECT_EQ(qt::acceleratoriDoppi(w.get()), QStringList());
    EXPECT_EQ(qt::pulsantiStretti(w.get()), QStringList());
    EXPECT_EQ(w->NotebookImpo->currentIndex(), 0);
    EXPECT_EQ(w->TabSetImpo->count(), 7);
    EXPECT_EQ(w->TabSetImpo->tabText(6), "Chiu. Aper.");

    // Taken before "Ok" and kept as a copy, so the same list of keys can be looked up in the
    // archive once the window has closed.
    const auto valori = w->ValoriDaMemorizzare();
    EXPECT_EQ(valori.size(), 72u);
    // Written in the reading order but for the grouped-bills criterion,
    // which goes before the way the deadlines are posted.
    const auto posto = [&](const char *k) {
        // Gives the key's position in the writing order. An absent key gives 72, one past the last
        // index, so a missing left-hand key yields 73 below and can match no position.
        return std::find_if(valori.begin(), valori.end(), [k](const auto &p) { return p.first == k; }) - valori.begin();
    };
    EXPECT_EQ(posto("MetodoDataPagamentoRitAcc") + 1, posto("EffettiSommaUniti"));
    EXPECT_EQ(posto("EffettiSommaUniti") + 1, posto("ModoContabScad"));
    EXPECT_EQ(posto("ModoContabScad") + 1, posto("EffettiNoCheckCont"));
    for (const auto &[k, v] : valori) {
        // Keys whose control is neither a line edit nor a check box fail both casts and are not
        // judged in this loop; the four choices named after it have defaults of their own, such as
        // "M" or "2".
        if (QWidget *c = w->Controllo(k); qobject_cast<QLineEdit *>(c)) {
            EXPECT_TRUE(v.isEmpty()) << k.toStdString();
        }
        if (qobject_cast<QCheckBox *>(w->Controllo(k))) {
            EXPECT_EQ(v, "0") << k.toStdString();
        }
    }
    EXPECT_EQ(w->Valore("TipoLiqIva"), "M");
    EXPECT_EQ(w->Valore("DataRegistrazione"), "GiornoCorrente");
    EXPECT_EQ(w->Valore("BloccaReg"), "0");
    EXPECT_EQ(w->Valore("ModoContabScad"), "2");

    w->ButtonOk->click();
    EXPECT_FALSE(w->isVisible());
    for (const auto &[k, v] : valori)
        EXPECT_TRUE(tabxPresente(k)) << k.toStdString();
    EXPECT_EQ(tabx("ModoContabScad"), "2");
    EXPECT_EQ(tabx("TipoLiqIva"), "M");
    EXPECT_EQ(tabx("DataRegistrazione"), "GiornoCorrente");
    // One row for each of the 72 keys, the empty ones included: "Ok" leaves a row even where there
    // is no value to keep.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TABX WHERE UTENTE IS NULL").toInt(), 72);
    EXPECT_UI_CLEAN(script);
}

TEST_F(ImpoFormTest, StoredTextsOpenAsTheirControlsShowThem)
{
    struct Caso {
        const char *chiave, *memorizzato, *mostrato;
    };
    // The cases run in turn on one window, so a refused value must reset its control and not leave
    // the previous one. "RF19" followed by "RF03" must read as empty, not as "RF19". The fallback
    // differs by key: an unknown ModoContabScad becomes "2", an unknown OrdineDescSupp "0".
    // Matching is case sensitive, so "t" is not "T" and falls back to "M".
    const Caso casi[] = {
        {"FTE_RegimeFiscaleCedente", "RF19", "RF19"},
        {"FTE_RegimeFiscaleCedente", "RF03", ""},
        {"FTE_RegimeFiscaleCedente", "RF1", ""},
        {"CampoRifCliRevChar", "CONTO", "CONTO"},
        {"CampoRifCliRevChar", "NONPIU", ""},
        {"MetodoCalcoloIVADetr", "7", "1"},
        {"MetodoCalcoloIVADetr", "x", "0"},
        {"MetodoCalcoloIVADetr", "1", "1"},
        {"DataLimiteBlocco", "31/02/2020", ""},
        {"DataLimiteBlocco", "1/3/2020", "01/03/2020"},
        {"BloccaReg", "x", "0"},
        {"BloccaReg", "3", "3"},
        {"TipoLiqIva", "T", "T"},
        {"TipoLiqIva", "t", "M"},
        {"ModoContabScad", "1", "1"},
        {"ModoContabScad", "", "2"},
        {"TipoPercProRata", "1", "1"},
        {"TipoPercProRata", "2", "0"},
        {"DataRegistrazione", "UltimaRegistrazioneScherm", "UltimaRegistrazioneScherm"},
        {"DataRegistrazione", "Ieri", "GiornoCorrente"},
        {"EffettiCliMultipli", "1", "1"},
        {"EffettiCliMultipli", "si", "0"},
        {"OrdineDescSupp", "2", "2"},
        {"OrdineDescSupp", "5", "0"},
        {"DataInizioPartitarioDefault", "01/01/2024", "01/01/2024"},
    };
    auto w = apri();
    for (const Caso &c : casi) {
        // Only the control is loaded here and nothing is written, so Valore reports how the
        // control itself renders the text: "1/3/2020" comes back padded as "01/03/2020", while the
        // impossible 31/02/2020 comes back empty.
        w->CaricaValore(c.chiave, QString::fromUtf8(c.memorizzato));
        EXPECT_EQ(w->Valore(c.chiave), QString::fromUtf8(c.mostrato)) << c.chiave << " = " << c.memorizzato;
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(ImpoFormTest, OpeningReadsTheStoredSettings)
{
    sessione->SettaValoreTabX("FTE_RagSocCedente", "Bottega dell'Adriatico", false);
    sessione->SettaValoreTabX("FTE_RegimeFiscaleCedente", "RF03", false);
    sessione->SettaValoreTabX("CampoRifCliRevChar", "PI", false);
    sessione->SettaValoreTabX("TipoLiqIva", "T", false);
    auto w = apri();
    // The plain apostrophe seeded above is shown as an acute accent.
    EXPECT_EQ(w->Valore("FTE_RagSocCedente"), "Bottega dell´Adriatico");
    // RF03 is not in the list, so the combo rests on its first entry. The check after "Ok" shows
    // that this blank display does not overwrite the stored code.
    EXPECT_EQ(w->ComboRegimeFiscale->currentIndex(), 0);
    EXPECT_EQ(w->ComboCampoRifCliRevChar->currentText(), "PI");
    EXPECT_EQ(w->ComboCampoRifCliRevChar->itemText(0), "");
    // findText gives -1 for a missing text and entry 0 is the blank one, so only a result above 0
    // proves a real field name.
    EXPECT_GT(w->ComboCampoRifCliRevChar->findText("RAGSOC"), 0);
    EXPECT_EQ(w->Valore("TipoLiqIva"), "T");

    w->ButtonOk->click();
    EXPECT_EQ(tabx("FTE_RegimeFiscaleCedente"), "RF03"); // a code not in the list, left alone, stays as stored
    EXPECT_EQ(tabx("CampoRifCliRevChar"), "PI");
    EXPECT_UI_CLEAN(script);
}

TEST_F(ImpoFormTest, TheDemoFirmFillsEveryPageAndPassesItsOwnChecks)
{
    auto w = apri();
    // What a firm may leave empty: a person's name (the demo firm is a
    // company), the pro-rata percentage (none), the VAT codes of reverse
    // charge purchases (none: its purchases carry ordinary VAT), the further
    // ledger groups.
    const QStringList vuotiAmmessi = {"FTE_CognomeCedente", "FTE_NomeCedente", "PercProRata", "CodIVAAcqReverse", "Mastro2Cli",
                                      "Mastro3Cli", "Mastro4Cli", "Mastro5Cli", "Mastro2For", "Mastro3For",
                                      "Mastro4For", "Mastro5For"};
    // The keys listed above may be empty but need not be; they are simply skipped. A new setting
    // left without demo data fails here until it gets a value or joins that list.
    for (const auto &[k, v] : w->ValoriDaMemorizzare()) {
        if (!vuotiAmmessi.contains(k)) {
            EXPECT_TRUE(tabxPresente(k)) << k.toStdString();
            EXPECT_FALSE(v.trimmed().isEmpty()) << k.toStdString();
        }
    }
    // Differs from the default "2", so it can only come from the stored row.
    EXPECT_EQ(w->Valore("ModoContabScad"), "1"); // "Firebird"
    EXPECT_EQ(w->ComboCampoRifCliRevChar->currentText(), "CODICECLIENTEREVCHAR");
    // Every account and reason named exists: "Ok" warns of nothing.
    w->ButtonOk->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_UI_CLEAN(script);
}

TEST_F(ImpoFormTest, OkChecksInOrderAndStoresNothingOnAWarning)
{
    struct Caso {
        // The first key also names the case in failure messages, so the list must not be empty.
        std::vector<std::pair<const char *, const char *>> digitati;
        const char *avviso; // empty: passes
    };
    // Each refused case expects a single warning. Where CausaleGiroBolleDoga and
    // BilancioChiusuraConto are both wrong, only the former is announced, which fixes the order
    // and the stop at the first failure. The year "2O24" holds a letter O. The closing cases show
    // the limits of the checks: the short code "05" is accepted as a closing account, and an
    // unknown ContoErarioIVAAcq or Mastro1Cli does not hold up the store.
    const std::vector<Caso> casi = {
        {{{"AnnoCorrente", "2O24"}}, "Attenzione: l'anno corrente (Ditta) impostato non è valido"},
        {{{"PercProRata", "12,5,1"}}, "Attenzione: la percentuale Pro Rata (Ditta) impostata non è valida"},
        // A percentage above 100 (a comma forgotten) or below 0 would turn the
        // settlement's VAT credit into a multiple of itself or a debt.
        {{{"PercProRata", "805"}}, "Attenzione: la percentuale Pro Rata (Ditta) impostata non è valida"},
        // A keypad point is the decimal point, as in every amount box.
        {{{"PercProRata", "80.5"}}, ""},
        {{{"PercProRata", "-5"}}, "Attenzione: la percentuale Pro Rata (Ditta) impostata non è valida"},
        {{{"PercProRata", "100"}}, ""},
        {{{"DataLimiteBlocco", "31/02/2020"}},
         "Attenzione: la data limite blocco (Registrazioni) impostata non è valida."},
        {{{"CausaleBolleDoga", "999"}}, "Attenzione: la causale bolle doganali (Registrazioni) non è codificata"},
        {{{"CausaleGiroBolleDoga", "999"}, {"BilancioChiusuraConto", "99999000001"}},
         "Attenzione: la causale giro bolle doganali (Registrazioni) non è codificata"},
        {{{"CausaleAcqRevChar", "x"}},
         "Attenzione: la causale acquisto reverse charge (Registrazioni) non è codificata"},
        {{{"CausaleVenCompRevChar", "999"}},
         "Attenzione: la causale vendita reverse charge (Registrazioni) non è codificata"},
        {{{"CausaleGiroRevChar", "999"}}, "Attenzione: la causale giro reverse charge (Registrazioni) non è codificata"},
        {{{"ContoRicaviRevChar", "99999000001"}},
         "Attenzione: il conto ricavi reverse charge (Registrazioni) non è codificato"},
        {{{"DataInizioPartitarioDefault", "32/01/2024"}},
         "Attenzione: Data inizio proposta di default (Partitari) non è valida"},
        {{{"ProfittiPerditeConto", "99"}}, "Attenzione: il conto profitti perdite (Chiu. Aper.) non è codificato"},
        {{{"UtileEsercizioConto", "99"}}, "Attenzione: il conto utile esercizio (Chiu. Aper.) non è codificato"},
        {{{"PerditaEsercizioConto", "99"}}, "Attenzione: il conto perdita esercizio (Chiu. Aper.) non è codificato"},
        {{{"BilancioChiusuraConto", "99"}}, "Attenzione: il conto bilancio chiusura (Chiu. Aper.) non è codificato"},
        {{{"BilancioAperturaConto", "99"}}, "Attenzione: il conto bilancio apertura (Chiu. Aper.) non è codificato"},
        {{{"CauGiroContiEc", "999"}},
         "Attenzione: la causale Giro conti Econom.a Prof.Perd. (Chiu. Aper.) non è codificata"},
        {{{"CauProfPerAUtPer", "999"}},
         "Attenzione: la causale Giro Prof.Perd. a Utile/Perdita (Chiu. Aper.) non è codificata"},
        {{{"CauChiuConPat", "999"}}, "Attenzione: la causale Chiusura conti Patrimoniali (Chiu. Aper.) non è codificata"},
        {{{"CauApConPat", "999"}}, "Attenzione: la causale Apertura conti Patrimoniali (Chiu. Aper.) non è codificata"},
        // Checks that pass.
        {{{"AnnoCorrente", "2024"}, {"PercProRata", "12,5"}, {"DataLimiteBlocco", "31/12/2023"}}, ""},
        {{{"CausaleBolleDoga", "1"}, {"ContoRicaviRevChar", "05002000001"}, {"BilancioChiusuraConto", "05"}}, ""},
        {{{"ContoErarioIVAAcq", "99999000001"}, {"Mastro1Cli", "zz"}, {"CAUSALI_ESCLUSE_DA_CONS_FT", "x;"}}, ""},
    };
    // This key is the witness of each case: PRIMA is stored, DOPO is typed, and what the archive
    // holds after the click tells whether anything was written.
    sessione->SettaValoreTabX("FTE_CFCedente", "PRIMA", false);
    for (const Caso &c : casi) {
        // A new window per case keeps refused entries from leaking into the next one. Values
        // stored by the passing cases do stay in the archive and are read again at the next
        // opening.
        auto w = apri();
        scrivi(*w, "FTE_CFCedente", "DOPO");
        w->TabSetImpo->setCurrentIndex(3);
        for (const auto &[k, v] : c.digitati)
            scrivi(*w, k, QString::fromUtf8(v));
        const QString avviso = QString::fromUtf8(c.avviso);
        // Queued before the click because the warning is raised while click() is still running.
        if (!avviso.isEmpty())
            script.expectMessage(ui::Kind::Warning, avviso);
        w->ButtonOk->click();
        const std::string nome = c.digitati.front().first;
        if (avviso.isEmpty()) {
            EXPECT_FALSE(w->isVisible()) << nome;
            EXPECT_EQ(tabx("FTE_CFCedente"), "DOPO") << nome;
            // The text is stored as entered: "80.5" put in with setText keeps its point, since the
            // change to a comma belongs to typing.
            for (const auto &[k, v] : c.digitati)
                EXPECT_EQ(tabx(k), QString::fromUtf8(v)) << k;
            // Puts the witness back; otherwise a later refused case would find DOPO and look as if
            // it had stored something.
            sessione->SettaValoreTabX("FTE_CFCedente", "PRIMA", false);
        } else {
            EXPECT_TRUE(w->isVisible()) << nome;
            EXPECT_EQ(w->NotebookImpo->currentIndex(), 3) << nome; // stays on the user's page
            EXPECT_EQ(tabx("FTE_CFCedente"), "PRIMA") << nome;
        }
        EXPECT_UI_CLEAN(script) << nome;
        script.reset();
    }
}

TEST_F(ImpoFormTest, ProRataTypedWithAPointShowsAComma)
{
    auto w = apri();
    // A widget on a hidden page cannot take the focus, so the box's page is brought to the front
    // before setFocus.
    w->TabSetImpo->setCurrentIndex(0);
    auto *e = qobject_cast<QLineEdit *>(w->Controllo("PercProRata"));
    e->setFocus();
    // Key events are needed here: the point becomes a comma as it is typed, which setText would
    // not show.
    digita(e, "12.5");
    EXPECT_EQ(e->text(), "12,5");
    // Controlla gives the text of the warning, empty when nothing is wrong, so "12,5" is accepted
    // as a percentage.
    EXPECT_TRUE(w->Controlla().isEmpty());
    EXPECT_UI_CLEAN(script);
}

TEST_F(ImpoFormTest, AFailedWriteStoresNoSettingAndKeepsTheWindowOpen)
{
    sessione->SettaValoreTabX("FTE_CFCedente", "PRIMA", false);
    sessione->SettaValoreTabX("CauApConPat", "", false);
    // A setting late in the writing order is refused by the database.
    dm->Archivio().execute("CREATE EXCEPTION E_TABX_RIFIUTO 'scrittura rifiutata'");
    // Covers both insert and update, so the refusal comes whether or not the key already has a
    // row. As the key is late in the writing order, the change to FTE_CFCedente has already been
    // attempted when the exception is raised.
    dm->Archivio().execute("CREATE TRIGGER TABX_RIFIUTO FOR TABX BEFORE INSERT OR UPDATE AS BEGIN "
                           "IF (NEW.NOME = 'CAUSALI_ESCLUSE_DA_CONS_FT') THEN EXCEPTION E_TABX_RIFIUTO; END");
    auto w = apri();
    scrivi(*w, "FTE_CFCedente", "DOPO");
    // The refused key has to be changed as well: an untouched setting with a row is not written,
    // and the trigger would not fire.
    scrivi(*w, "CAUSALI_ESCLUSE_DA_CONS_FT", "1;");
    // The archive's refusal is told as its sentence alone.
    script.expectMessage(ui::Kind::Error, "scrittura rifiutata");
    w->ButtonOk->click();
    EXPECT_TRUE(w->isVisible());
    // The earlier write was undone together with the refused one, while the window still holds the
    // typed text for another attempt.
    EXPECT_EQ(tabx("FTE_CFCedente"), "PRIMA");
    EXPECT_EQ(w->Valore("FTE_CFCedente"), "DOPO");
    // Stops the test before front() is called on an empty log.
    ASSERT_EQ(script.log().size(), 1);
    EXPECT_TRUE(script.log().front().contains("scrittura rifiutata"));
    EXPECT_UI_CLEAN(script);
}

// Texts and codes are stored as they stand: no box cuts a stored value, a
// value longer than the archive's column is refused with a message, and an
// empty setting is stored as the session stores it (NULL when its row is
// new, the empty text when the row exists).
TEST_F(ImpoFormTest, ValuesKeepTheirLengthAndEmptySettingsAreStoredAsTheSessionStoresThem)
{
    // Clears the shared rows so that both cases can be told apart later: keys seeded below have a
    // row when "Ok" runs, the others get a new one.
    sql("DELETE FROM TABX WHERE UTENTE IS NULL");
    // Lengths chosen to outgrow a box sized for ordinary values: a 13-digit account beside the
    // usual 11, a province written in full, and 333 times "V1;", which is 999 characters and just
    // under the column's 1000.
    const std::pair<const char *, QString> lunghi[] = {
        {"FTE_ProvinciaCedente", "Pesaro e Urbino"},
        {"FTE_CodAteco_Cedente", "47.11.40.123"},
        {"ContoErarioIVAAcq", "0600100000123"},
        {"CausaleBolleDoga", "123456789012"},
        {"FTE_RagSocCedente", QString(300, QLatin1Char('r'))},
        {"REGISTRI_ESCLUSI_DA_CONS_FT", QString("V1;").repeated(333)},
    };
    for (const auto &[k, v] : lunghi)
        ASSERT_TRUE(sessione->SettaValoreTabX(k, v, false)) << k;
    // Gives this key a row with a value, so that emptying it later is an update and not an insert.
    ASSERT_TRUE(sessione->SettaValoreTabX("FTE_CFCedente", "X", false));
    auto w = apri();
    for (const auto &[k, v] : lunghi)
        EXPECT_EQ(w->Valore(k), v) << k;

    // One character more than the column holds: refused, nothing stored.
    scrivi(*w, "CausaleBolleDoga", "");
    scrivi(*w, "REGISTRI_ESCLUSI_DA_CONS_FT", QString(1001, QLatin1Char('x')));
    // The 1001 characters are one too many. CausaleBolleDoga was emptied above because its
    // twelve-digit code would otherwise run into the check on reasons.
    script.expectMessage(ui::Kind::Warning, "Attenzione: il valore di REGISTRI_ESCLUSI_DA_CONS_FT (Consolidamenti) "
                                            "supera i 1000 caratteri che l'archivio può contenere");
    w->ButtonOk->click();
    EXPECT_TRUE(w->isVisible());
    // This key had no row after the delete, so even an empty one would betray a partial store.
    EXPECT_FALSE(tabxPresente("FTE_PICedente"));
    EXPECT_UI_CLEAN(script);

    // Exactly the column's length, the largest value that must pass.
    scrivi(*w, "REGISTRI_ESCLUSI_DA_CONS_FT", QString(1000, QLatin1Char('x')));
    scrivi(*w, "FTE_CFCedente", "");
    w->ButtonOk->click();
    EXPECT_FALSE(w->isVisible());
    // The two excluded keys were changed in the window; the others must come back at full length
    // although they were shown in their boxes.
    for (const auto &[k, v] : lunghi)
        if (QByteArray(k) != "REGISTRI_ESCLUSI_DA_CONS_FT" && QByteArray(k) != "CausaleBolleDoga") {
            EXPECT_EQ(tabx(k), v) << k;
        }
    EXPECT_EQ(tabx("REGISTRI_ESCLUSI_DA_CONS_FT").size(), 1000);
    // The question is put to the database because tabx turns NULL and the empty text into strings
    // that compare equal.
    const QString nullo = "SELECT TESTO IS NULL FROM TABX WHERE NOME = ?";
    EXPECT_TRUE(scalar(nullo, {"FTE_PICedente"}).toBool());     // a new row: NULL
    EXPECT_FALSE(scalar(nullo, {"CausaleBolleDoga"}).toBool()); // an existing row: the empty text
    EXPECT_FALSE(scalar(nullo, {"FTE_CFCedente"}).toBool());
    EXPECT_EQ(tabx("FTE_CFCedente"), "");
    EXPECT_UI_CLEAN(script);
}

TEST_F(ImpoFormTest, ApostrophesAreStoredAsAcuteAccents)
{
    auto w = apri();
    scrivi(*w, "DicituraIVAInCompUtil", "IVA dell'anno");
    w->ButtonOk->click();
    // The conversion also applies to text entered in the window, so a search in TABX for a plain
    // apostrophe would not find this value.
    EXPECT_EQ(tabx("DicituraIVAInCompUtil"), "IVA dell´anno");
    EXPECT_UI_CLEAN(script);
}

TEST_F(ImpoFormTest, CodeBoxesDecodeAfterTheWait)
{
    // Covers the three kinds of code (account, ledger group and reason) plus an account that does
    // not exist.
    auto w = apri();
    scrivi(*w, "ContoErarioIVAAcq", "05002000001");
    scrivi(*w, "Mastro1Cli", "05");
    scrivi(*w, "CausaleBolleDoga", "1");
    scrivi(*w, "ContoIvaInComp", "99999000001");
    // No event loop has run since the texts were set, so the timers cannot have fired yet and the
    // check does not depend on machine speed.
    EXPECT_TRUE(w->Box("Mastro1Cli")->Descrizione->text().isEmpty());
    // The decoders run once the wait is over (later on a loaded machine).
    EXPECT_TRUE(qt::attendiFinche([&] {
        // Waits for the timers and not for the descriptions, because the unknown account never
        // gets one and the wait would run out.
        for (const char *c : {"ContoErarioIVAAcq", "Mastro1Cli", "CausaleBolleDoga", "ContoIvaInComp"})
            if (w->Box(c)->Timer->isActive())
                return false;
        return true;
    }));
    EXPECT_EQ(w->Box("ContoErarioIVAAcq")->Descrizione->text(), "Erario c/IVA acquisti");
    EXPECT_EQ(w->Box("Mastro1Cli")->Descrizione->text(), "CREDITI");
    // Read from the archive, so the check follows the demo data if that reason is reworded.
    EXPECT_EQ(w->Box("CausaleBolleDoga")->Descrizione->text(),
              scalar("SELECT DESCRIZIONE FROM CAUSALI WHERE CODICE = 1").toString());
    EXPECT_TRUE(w->Box("ContoIvaInComp")->Descrizione->text().isEmpty());
    EXPECT_EQ(w->Valore("Mastro1Cli"), "05"); // the decoder never rewrites the code

    // A change clears the description at once.
    scrivi(*w, "Mastro1Cli", "06");
    // The box showed CREDITI a moment ago and no timer can have run in between, so the text was
    // cleared by the change itself and a stale description is never seen beside a new code.
    EXPECT_TRUE(w->Box("Mastro1Cli")->Descrizione->text().isEmpty());
    EXPECT_UI_CLEAN(script);
}

TEST_F(ImpoFormTest, TabsShowTheirPagesAndTheHelpExplainsTheTwoModes)
{
    auto w = apri();
    w->TabSetImpo->setCurrentIndex(2);
    EXPECT_EQ(w->NotebookImpo->currentIndex(), 2);
    // Only the opening of the help is expected here; the second mode is looked for in the logged
    // text, which holds the whole message.
    script.expectMessage(ui::Kind::Information, "Modalità cliente/banca\nQuando contabilizziamo");
    w->ButtonEffettiNoCheckContHelp->click();
    EXPECT_TRUE(script.log().front().contains("giro a banca)\n\nModalità cliente/effetti/banca\nCome prima"));
    EXPECT_UI_CLEAN(script);
}

TEST_F(ImpoFormTest, CancelStoresNothing)
{
    sessione->SettaValoreTabX("FTE_CFCedente", "PRIMA", false);
    auto w = apri();
    scrivi(*w, "FTE_CFCedente", "DOPO");
    w->ButtonCancel->click();
    EXPECT_FALSE(w->isVisible());
    // The typed DOPO was never written: closing with Cancel does not store pending changes.
    EXPECT_EQ(tabx("FTE_CFCedente"), "PRIMA");
    EXPECT_UI_CLEAN(script);
}

// "Ok" stores what its user changed: a setting another user stored while
// the window was open (a text, a flag, a radio group) keeps that user's
// value.
TEST_F(ImpoFormTest, OkKeepsTheSettingsAnotherUserStoredMeanwhile)
{
    // For each key, the value stored when the first window opens and the one saved by the second
    // window in the meantime.
    const struct {
        const char *chiave, *prima, *altro;
    } altrui[] = {{"AnnoCorrente", "2026", "2027"},
                  {"AnnoNPagStampFisc", "0", "1"},
                  {"TipoLiqIva", "M", "T"},
                  {"DataLimiteBlocco", "", "31/12/2026"}};
    for (const auto &c : altrui)
        ASSERT_TRUE(sessione->SettaValoreTabX(c.chiave, c.prima, false)) << c.chiave;
    ASSERT_TRUE(sessione->SettaValoreTabX("FTE_CFCedente", "PRIMA", false));
    // Has to open before the second window saves, so that it remembers the old values.
    auto w = apri();

    auto altro = apri();
    // Sets the controls by key whatever their kind; since the values then differ from those read
    // at opening, "Ok" treats them as changed.
    for (const auto &c : altrui)
        altro->CaricaValore(c.chiave, c.altro);
    altro->ButtonOk->click();
    ASSERT_FALSE(altro->isVisible());

    scrivi(*w, "FTE_CFCedente", "DOPO");
    // This window still shows "2026" for AnnoCorrente while the archive holds "2027". It read
    // "2026" at opening, so the key counts as untouched and is not written.
    w->ButtonOk->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(tabx("FTE_CFCedente"), "DOPO");
    for (const auto &c : altrui)
        EXPECT_EQ(tabx(c.chiave), QString::fromUtf8(c.altro)) << c.chiave;
    EXPECT_UI_CLEAN(script);
}

// "Ok" leaves every setting the user did not touch as it is stored, byte
// for byte, also where its control shows it in another form (a code the
// list lacks, a date to be completed, a flag or a choice stored otherwise,
// an apostrophe another program stored as such).
TEST_F(ImpoFormTest, OkLeavesTheSettingsNotTouchedAsStored)
{
    // For most of these the control cannot show the stored text as it is. "1/3/2020" appears as
    // "01/03/2020", so comparing the control with the stored text would take it for a change; the
    // comparison has to be with what the control showed at opening.
    const std::pair<const char *, const char *> memorizzati[] = {
        {"FTE_RegimeFiscaleCedente", "RF20"},
        {"CampoRifCliRevChar", "NONPIU"},
        {"MetodoCalcoloIVADetr", "2"},
        {"DataLimiteBlocco", "1/3/2020"},
        {"TipoLiqIva", "t"},
        {"ModoContabScad", ""},
        {"EffettiCliMultipli", "si"},
        {"DataRegistrazione", "Ieri"},
        {"OrdineDescSupp", " 2"},
        {"DicituraIVAInCompUtil", "IVA dell'anno"},
    };
    // Plain SQL puts the text in as another program would, apostrophe included. MATCHING (NOME)
    // updates an existing row and inserts one otherwise, so no key gets two rows.
    for (const auto &[k, v] : memorizzati)
        sql("UPDATE OR INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), ?, ?) MATCHING (NOME)",
            {QString::fromLatin1(k), QString::fromUtf8(v)});
    auto w = apri();
    // One real change gives "Ok" something to write, so the other rows are tested against an
    // actual store.
    scrivi(*w, "FTE_CFCedente", "MODIFICATO");
    w->ButtonOk->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(tabx("FTE_CFCedente"), "MODIFICATO");
    for (const auto &[k, v] : memorizzati)
        EXPECT_EQ(tabx(k), QString::fromUtf8(v)) << k;

    // What the user does change is stored in the control's form.
    w = apri();
    // Entry 0 is the blank one, so index 1 is the first real code, RF01. The stored RF20 was shown
    // as blank, hence this is a change and replaces it.
    w->ComboRegimeFiscale->setCurrentIndex(1);
    w->CaricaValore("TipoLiqIva", "T");
    w->ButtonOk->click();
    EXPECT_EQ(tabx("FTE_RegimeFiscaleCedente"), "RF01");
    EXPECT_EQ(tabx("TipoLiqIva"), "T");
    // Still in its stored form after two stores, because neither window changed the date.
    EXPECT_EQ(tabx("DataLimiteBlocco"), "1/3/2020");
    EXPECT_UI_CLEAN(script);
}

// A setting with no row when the window opened shows its default; "Ok"
// stores that default only while the setting still has no row: the value
// another user stored meanwhile stays, one this user changed is stored.
TEST_F(ImpoFormTest, OkKeepsASettingAnotherUserStoredFirstMeanwhile)
{
    const struct {
        const char *chiave, *altro;
    } altrui[] = {{"FTE_PICedente", "01234567890"},
                  {"AbilitaBloccoData", "1"},
                  {"DataLimiteBlocco", "31/12/2026"},
                  {"TipoLiqIva", "T"},
                  {"ModoContabScad", "1"}};
    // AnnoCorrente is deleted too but set by neither window: it shows that an untouched setting
    // without a row still gets one.
    sql("DELETE FROM TABX WHERE NOME IN ('FTE_PICedente', 'AbilitaBloccoData', 'DataLimiteBlocco', 'TipoLiqIva', "
        "'ModoContabScad', 'FTE_CFCedente', 'AnnoCorrente')");
    // Finds no rows and shows defaults, for example "M" for TipoLiqIva, before the second window
    // stores "T".
    auto w = apri();

    auto altro = apri();
    for (const auto &c : altrui)
        altro->CaricaValore(c.chiave, c.altro);
    altro->ButtonOk->click();
    ASSERT_FALSE(altro->isVisible());

    scrivi(*w, "FTE_CFCedente", "MIO");
    // The absence of a row must be judged again at this moment and not from the opening: by now
    // the rows exist, so the defaults on show must not replace them.
    w->ButtonOk->click();
    EXPECT_FALSE(w->isVisible());
    for (const auto &c : altrui) {
        EXPECT_EQ(tabx(c.chiave), QString::fromUtf8(c.altro)) << c.chiave;
        // A second insert for the same key would leave two rows, and tabx alone might not reveal
        // it.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM TABX WHERE NOME = ?", {c.chiave}).toInt(), 1) << c.chiave;
    }
    EXPECT_EQ(tabx("FTE_CFCedente"), "MIO");
    // Neither window stored a value for it, yet both left its row.
    EXPECT_TRUE(tabxPresente("AnnoCorrente"));
    EXPECT_UI_CLEAN(script);
}

TEST_F(ImpoFormTest, TheEntryPointOpensTheWindowAndItsCloseFreesTheSession)
{
    // The module goes before the session it works on. Both are released so that the entry point
    // builds its own, which the opened window then owns.
    dm.reset();
    sessione.reset();
    entry::run(entry::Function::Impo, 1, 28);
    ledger::TImpoForm *w = nullptr;
    // The window is found through the list of open module windows, since the test gets no pointer
    // from the entry point.
    for (ModuleWindow *m : ModuleWindow::openWindows())
        if (auto *f = qobject_cast<ledger::TImpoForm *>(m))
            w = f;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->ownsSession());
    // Becomes null when the window is destroyed, so it can be tested afterwards where the raw
    // pointer could not.
    QPointer<ledger::TImpoForm> p(w);
    w->ButtonCancel->click();
    // A window released with deleteLater is destroyed only when its DeferredDelete event is
    // delivered. No event loop is running here, so that event type is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
    EXPECT_UI_CLEAN(script);
}

// The account boxes open the module's sub-account search on the typed code
// and take the chosen sottoconto; a closed search changes nothing.
TEST_F(ImpoFormTest, AccountButtonsOpenTheSubAccountSearch)
{
    auto w = apri();
    const char *conti[] = {"ContoRicaviRevChar",   "ContoErarioIVAAcq",     "ContoErarioIVAVen",
                           "ContoIvaInComp",       "ProfittiPerditeConto",  "UtileEsercizioConto",
                           "PerditaEsercizioConto", "BilancioChiusuraConto", "BilancioAperturaConto"};
    for (const char *chiave : conti) {
        SCOPED_TRACE(chiave);
        ledger::TImpoForm::BoxCodice *box = w->Box(chiave);
        ASSERT_NE(box, nullptr);
        box->Edit->setText("06001000001");
        // Receives the code the search started from while the modal window is open, so it must
        // still exist when the button is clicked.
        QString partenza;
        qt::sceltaSottoConto(script, partenza, "06002000001");
        box->Pulsante->click();
        EXPECT_EQ(partenza, "06001000001");
        EXPECT_EQ(box->Edit->text(), "06002000001");
    }
    // Closes the search without choosing. The box keeps 06002000001 from the loop above, so a
    // cleared or altered code would show.
    script.expectModal("TRSottoContoForm", [](QDialog *d) {
        qobject_cast<ledger::TRSottoContoForm *>(d)->ButtonChiudi->click();
        return d->result();
    });
    w->Box("ContoRicaviRevChar")->Pulsante->click();
    EXPECT_EQ(w->Box("ContoRicaviRevChar")->Edit->text(), "06002000001");
    EXPECT_UI_CLEAN(script);
}

// Where the screen is narrower than a page, the window takes the whole width.
TEST_F(ImpoFormTest, EveryPageFitsTheWindowWithoutScrollingSideways)
{
    auto w = apri();
    const int schermo = w->screen()->availableGeometry().width();
    for (int i = 0; i < w->NotebookImpo->count(); ++i) {
        SCOPED_TRACE(ledger::TImpoForm::Pagine().at(i).toStdString());
        w->TabSetImpo->setCurrentIndex(i);
        // The page just shown must be laid out before its scroll bar has a meaningful range.
        QCoreApplication::processEvents();
        auto *a = qobject_cast<QScrollArea *>(w->NotebookImpo->currentWidget());
        ASSERT_NE(a, nullptr);
        // A maximum above 0 means the page is wider than its viewport. That is accepted only when
        // the window already has the full available width and cannot grow further.
        if (a->horizontalScrollBar()->maximum() > 0) {
            EXPECT_EQ(w->width(), schermo);
        }
    }
    EXPECT_UI_CLEAN(script);
}

} // namespace
