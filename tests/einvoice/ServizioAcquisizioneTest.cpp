// The import's road without its window: what it refuses before asking,
// that nothing is read or written when the user says no, and that the
// window keeps what it showed when a new preview is refused or declined.

#include "posting/AcquisizioneFtElCli.h"
#include "posting/windows/TAcqFtElCliForm.h"
#include "tests/support/DataModuleTest.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The flag is set in the constructor, so it is already in place when the base SetUp runs.
class ServizioAcquisizioneTest : public qt::DataModuleTest {
protected:
    ServizioAcquisizioneTest() { controllaInvarianti = true; }
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        ASSERT_TRUE(cartella.isValid());
        ASSERT_TRUE(vuota.isValid());
        // The demo invoices are copied, so the tests work on a folder of their own. Adding or
        // removing a demo file changes the "Trovati 5 files" texts and the counts expected below.
        for (const QString &f : QDir(QUADREL_SOURCE_DIR "/schema/demo/fatture_elettroniche").entryList(QDir::Files))
            QFile::copy(QUADREL_SOURCE_DIR "/schema/demo/fatture_elettroniche/" + f, cartella.filePath(f));
    }
    // Both folders are deleted with the fixture. The second must stay empty, as it serves the case
    // where no file is found.
    QTemporaryDir cartella, vuota;
};

TEST_F(ServizioAcquisizioneTest, LAnteprimaRifiutaPrimaDiChiedere)
{
    const posting::AcquisizioneFtElCli servizio(*dm);
    // Rows follow the order of the checks, and each has one wrong input with the earlier ones
    // valid. "4x" is refused as malformed, whereas "99" is well formed but unknown.
    const struct {
        QString percorso, causale, avviso;
    } casi[] = {
        {"", "40", "E' necessario impostare il percorso"},
        {cartella.filePath("manca"), "40", "Il percorso \"" + cartella.filePath("manca") + "\" non è stato trovato"},
        {cartella.path(), "", "E' necessario impostare una causale"},
        {cartella.path(), "4x", "E' necessario impostare una causale valida"},
        {cartella.path(), "99", "Causale \"99\" non trovata"},
        {vuota.path(), "40", "Nessun file trovato nel percorso \"" + vuota.path() + "\""},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.avviso.toStdString());
        script.expectMessage(ui::Kind::Warning, c.avviso);
        EXPECT_FALSE(servizio.Anteprima(c.percorso, c.causale, ui::interlocutore()));
        // Checking inside the loop keeps a missing or unexpected message attached to the row that
        // caused it.
        EXPECT_UI_CLEAN(script);
    }
}

TEST_F(ServizioAcquisizioneTest, UnNoNonLeggeENonScrive)
{
    const posting::AcquisizioneFtElCli servizio(*dm);
    int avanzamenti = 0;
    platform::Interlocutore io = ui::interlocutore();
    // The progress callback serves as a probe: a count still at 0 after the No shows that the
    // reading never began, and the Yes below must move it.
    io.avanzamento = [&avanzamenti](int) { ++avanzamenti; };
    script.expectMessage(ui::Kind::Confirmation, "Trovati 5 files", ui::No);
    EXPECT_FALSE(servizio.Anteprima(cartella.path(), "40", io));
    EXPECT_EQ(avanzamenti, 0);

    script.expectMessage(ui::Kind::Confirmation, "Trovati 5 files", ui::Yes);
    const auto anteprima = servizio.Anteprima(cartella.path(), "40", io);
    ASSERT_TRUE(anteprima);
    // Five files are found but only three can be imported, and three is also the number of entries
    // expected at the end.
    ASSERT_EQ(anteprima->DaAcquisire, 3);
    EXPECT_GT(avanzamenti, 0);

    script.expectMessage(ui::Kind::Warning, "Nessun file caricato in anteprima");
    // An empty list of rows and then a missing customer are refused with a warning, before the
    // confirmation is asked.
    EXPECT_FALSE(servizio.Acquisisci("40", "C090", "310", "915", {}, io));
    script.expectMessage(ui::Kind::Warning, "E' necessario impostare un cliente");
    EXPECT_FALSE(servizio.Acquisisci("40", "", "310", "915", anteprima->Righe, io));
    script.expectMessage(ui::Kind::Confirmation, "Avviare l'acquisizione dei documenti?", ui::No);
    EXPECT_FALSE(servizio.Acquisisci("40", "C090", "310", "915", anteprima->Righe, io));
    EXPECT_UI_CLEAN(script);
    // This shows that the declined import wrote nothing, and also that the demo data has no entry
    // with this causale, so the three counted at the end all come from the accepted import.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=40").toInt(), 0);

    script.expectMessage(ui::Kind::Confirmation, "Avviare l'acquisizione dei documenti?", ui::Yes);
    const auto scritte = servizio.Acquisisci("40", "C090", "310", "915", anteprima->Righe, io);
    ASSERT_TRUE(scritte);
    EXPECT_EQ(scritte->Acquisiti, 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=40").toInt(), 3);
    EXPECT_UI_CLEAN(script);
}

TEST_F(ServizioAcquisizioneTest, LaFinestraTieneLAnteprimaSeLaNuovaNonParte)
{
    auto w = std::make_unique<posting::TAcqFtElCliForm>(nullptr, dm.get());
    w->EditPercorso->setText(cartella.path());
    script.expectMessage(ui::Kind::Confirmation, "Trovati 5 files", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Caricamento anteprima completato");
    w->ButtonAnteprima->click();
    ASSERT_EQ(w->GridAnteprima->rowCount(), 4);
    // The summary text is kept to compare after each refusal: an unchanged row count alone would
    // not reveal a cleared or rewritten summary.
    const QString memo = w->MemoRiepilogo->toPlainText();
    script.expectMessage(ui::Kind::Confirmation, "Trovati 5 files", ui::No);
    w->ButtonAnteprima->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(w->GridAnteprima->rowCount(), 4);
    EXPECT_EQ(w->MemoRiepilogo->toPlainText(), memo);
    // The earlier preview must remain usable, not just visible.
    EXPECT_TRUE(w->ButtonAcquisisci->isEnabled());
    // Getting this question, and not the warning about no file loaded in the preview, shows that
    // the window still has the earlier rows to hand over.
    script.expectMessage(ui::Kind::Confirmation, "Avviare l'acquisizione dei documenti?", ui::No);
    w->ButtonAcquisisci->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(w->GridAnteprima->rowCount(), 4);
    EXPECT_EQ(w->MemoRiepilogo->toPlainText(), memo);
}

} // namespace
