// Programs of the suite driven end to end, each a second process on the same
// embedded archive: the photo viewer (reads the call row the picker wrote,
// records the chosen photo in it) and the importer that makes a customer or
// supplier from its VAT number.

#include "Fixture.h"
#include "parties/TSelJyxPhoto.h"
#include "parties/TVostracFacade.h"
#include "parties/windows/TCliForForm.h"
#include "parties/windows/TFrameCliForEdit1.h"
#include "parties/windows/TFrameCliForEdit2.h"
#include "parties/windows/TFramePagina1Edit1.h"
#include "parties/windows/TFramePagina1Edit2.h"
#include "parties/windows/TNuovoCliForForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Segreto.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

TEST(PercorsoFoto, FolderAndNameMakeThePath)
{
    struct Caso {
        const char *cartella, *nome, *atteso;
    };
    const Caso casi[] = {
        {"C:\\Foto", "123", "C:\\Foto\\123.jpg"},      // the folder's own separator, ".jpg" added
        {"C:\\Foto\\", "123.png", "C:\\Foto\\123.png"}, // a name with its extension keeps it
        {"/srv/foto", "123", "/srv/foto/123.jpg"},
        {"/srv/foto/", "a.b.tif", "/srv/foto/a.b.tif"},
        {"", "123", ""}, // no folder or no name: no path
        {"/srv/foto", "", ""},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(parties::TSelJyxPhoto::ComponiPercorso(c.cartella, c.nome), QString::fromUtf8(c.atteso)) << c.cartella;
}

// The session shares the embedded archive with the programs it starts.
class ProgrammaSuite : public parti::PartiTest {
protected:
    // Before the first connection of this process: the embedded engine
    // shares the archive with the other program's process.
    static void SetUpTestSuite()
    {
        static QTemporaryDir cartella;
        s_condiviso = db::preparaMotoreCondiviso(cartella.path() + "/firebird");
    }
    void SetUp() override
    {
        if (!s_condiviso)
            GTEST_SKIP() << "the database client started before this test: no other process can share the archive";
        parti::PartiTest::SetUp();
    }
    // A program of the build put where the installation keeps it.
    void installa(const QString &daBin, const QString &inInstallazione)
    {
        const QString dest = inst.folder() + inInstallazione;
        QDir().mkpath(QFileInfo(dest).absolutePath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUADREL_BIN_DIR "/") + daBin, dest));
        QFile(dest).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    static inline bool s_condiviso = false;
};

class Foto : public ProgrammaSuite {
protected:
    void SetUp() override
    {
        ProgrammaSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        installa("JyxScanViewer", "JyxScanViewer");
        viewer = inst.folder() + "JyxScanViewer";
        sql("INSERT INTO JYXITEMPHOTO (ID, CODICEITEM, PERCORSOFOTO, NOMEFILE) VALUES (11, 'CLIC001', 'C:\\Foto', '123')");
        sql("INSERT INTO JYXITEMPHOTO (ID, CODICEITEM, PERCORSOFOTO, NOMEFILE) VALUES (12, 'CLIC001', '/srv/foto/', "
            "'456.png')");
        sql("INSERT INTO JYXITEMPHOTO (ID, CODICEITEM, PERCORSOFOTO, NOMEFILE) VALUES (13, 'CLIC001', '/srv/foto', '')");
        sql("INSERT INTO JYXITEMPHOTO (ID, CODICEITEM, PERCORSOFOTO, NOMEFILE) VALUES (21, 'FORF001', '/srv/f', 'x')");
    }
    void TearDown() override
    {
        qunsetenv("JYXSCANVIEWER_SCELTA");
        parti::PartiTest::TearDown();
    }
    // The last call row: item, extension, operator, chosen photo.
    QString ultimaChiamata()
    {
        return scalar("SELECT COALESCE(CODICEITEM, '-') || ' ' || COALESCE(ESTENSIONECODICE, '-') || ' ' || OPERATORE "
                      "|| ' ' || COALESCE(IDFOTOSCELTA, '-') FROM JYXVIEWERCALL ORDER BY ID DESC ROWS 1")
            .toString();
    }
    int chiamate() { return scalar("SELECT COUNT(*) FROM JYXVIEWERCALL").toInt(); }

    QString viewer;
};

TEST_F(Foto, TheViewersChoiceComesBackAsThePhotosPath)
{
    struct Caso {
        const char *scelta;
        bool esito;
        const char *foto, *riga;
    };
    const Caso casi[] = {
        {"1", true, "C:\\Foto\\123.jpg", "CLIC001 - 1 11"},
        {"2", true, "/srv/foto/456.png", "CLIC001 - 1 12"},
        {"3", false, "", "CLIC001 - 1 13"},      // a photo without a file name
        {"nessuna", false, "", "CLIC001 - 1 -"}, // closed without a choice
        {"errore", false, "", "CLIC001 - 1 -"},  // ended with an error code
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.scelta);
        qputenv("JYXSCANVIEWER_SCELTA", c.scelta);
        parties::TSelJyxPhoto p;
        p.SettaSessione(sessione.get());
        p.CodiceItem = "CLIC001";
        p.FotoScelta = "prima";
        EXPECT_EQ(p.SelezionaFoto(), c.esito);
        EXPECT_EQ(p.FotoScelta, QString::fromUtf8(c.foto));
        EXPECT_EQ(ultimaChiamata(), c.riga);
    }
    EXPECT_EQ(chiamate(), 5); // one row per call, none deleted
    EXPECT_UI_CLEAN(script);
}

TEST_F(Foto, ViewOnlyAnswersAsSoonAsTheViewerEnds)
{
    qputenv("JYXSCANVIEWER_SCELTA", "1");
    parties::TSelJyxPhoto p;
    p.SettaSessione(sessione.get());
    p.CodiceItem = "CLIC001";
    p.EstensioneCodice = "A";
    p.SoloVisualizzazione = true;
    EXPECT_TRUE(p.SelezionaFoto());
    EXPECT_TRUE(p.FotoScelta.isEmpty());
    EXPECT_EQ(ultimaChiamata(), "CLIC001 A 1 -1"); // the viewer chose nothing in it
}

// A viewer that never ends is ended at the time limit: the user is told, no
// photo comes back, and the program is not left running.
TEST_F(Foto, AViewerPastItsTimeLimitIsEndedAndNothingComesBack)
{
    qputenv("JYXSCANVIEWER_SCELTA", "attendi");
    script.expectMessage(ui::Kind::Warning, "non ha terminato entro 1 secondi");
    parties::TSelJyxPhoto p;
    p.SettaSessione(sessione.get());
    p.CodiceItem = "CLIC001";
    p.TempoMassimoSecondi = 1;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(p.SelezionaFoto());
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_TRUE(p.FotoScelta.isEmpty());
    EXPECT_EQ(ultimaChiamata(), "CLIC001 - 1 -");
    // No process of the viewer's program is left running.
    const QString programma = QFileInfo(viewer).canonicalFilePath();
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_NE(QFileInfo("/proc/" + pid + "/exe").symLinkTarget(), programma) << "still running: " << pid.toStdString();
    EXPECT_UI_CLEAN(script);
}

TEST_F(Foto, WithoutTheViewerNothingIsShownAndTheCallRowStays)
{
    ASSERT_TRUE(QFile::remove(viewer));
    parties::TSelJyxPhoto p;
    p.SettaSessione(sessione.get());
    EXPECT_FALSE(p.SelezionaFoto());
    EXPECT_EQ(ultimaChiamata(), "- - 1 -");
    EXPECT_UI_CLEAN(script);
}

TEST_F(Foto, ACallRowThatCannotBeWrittenStartsNoViewer)
{
    qputenv("JYXSCANVIEWER_SCELTA", "1");
    parties::TSelJyxPhoto p;
    p.SettaSessione(sessione.get());
    p.CodiceItem = QString(60, QLatin1Char('X')); // longer than the column
    try {
        p.SelezionaFoto();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Fallito inserimento record JYXVIEWERCALL\r")) << e.what();
    }
    EXPECT_EQ(chiamate(), 0);
    EXPECT_TRUE(p.FotoScelta.isEmpty());
}

// The photo button of the customer and supplier windows calls the viewer for
// "CLI" or "FOR" and the code shown; with no code it does nothing.
TEST_F(Foto, ThePhotoButtonCallsTheViewerForTheSubjectShown)
{
    imposta("AbilitaQRCliFor", "1");
    qputenv("JYXSCANVIEWER_SCELTA", "1");
    for (bool clienti : {true, false}) {
        SCOPED_TRACE(clienti);
        parties::TCliForForm w(nullptr, sessione.get(), clienti);
        w.show();
        QPushButton *b = w.Frame1()->Pagina1->ButtonJyxPhoto;
        ASSERT_TRUE(b->isVisibleTo(&w));
        const QString codice = w.RigaCorrente().testo("CODICE");
        ASSERT_FALSE(codice.isEmpty());
        const QString item = (clienti ? "CLI" : "FOR") + codice;
        sql("INSERT INTO JYXITEMPHOTO (ID, CODICEITEM, PERCORSOFOTO, NOMEFILE) VALUES (?, ?, '/srv/foto', 'p')",
            {clienti ? 31 : 32, item});
        // The viewer is told to take the item's first photo.
        const QString prima = scalar("SELECT MIN(ID) FROM JYXITEMPHOTO WHERE CODICEITEM = ?", {item}).toString();
        b->click();
        EXPECT_EQ(ultimaChiamata(), item + " - 1 " + prima);
        w.close();
    }
    EXPECT_EQ(chiamate(), 2);
    EXPECT_UI_CLEAN(script);
}

// A viewer that cannot be started: the button shows the picker's message in
// an error box and the window goes on.
TEST_F(Foto, ThePhotoButtonShowsWhyTheViewerDidNotStart)
{
    imposta("AbilitaQRCliFor", "1");
    ASSERT_TRUE(QFile(viewer).setPermissions(QFile::ReadOwner | QFile::WriteOwner)); // not a program any more
    script.expectMessage(ui::Kind::Error, "Errore indefinito durante l'esecuzione di " + viewer);
    parties::TCliForForm w(nullptr, sessione.get(), true);
    w.show();
    w.Frame1()->Pagina1->ButtonJyxPhoto->click();
    EXPECT_EQ(chiamate(), 1); // the call row was written before
    EXPECT_TRUE(w.isVisible());
    w.close();
    EXPECT_UI_CLEAN(script);
}

// The importer run from the module: the key on its standard input, the
// record written by the other process and seen by the session at once.
class Importatore : public ProgrammaSuite {
protected:
    void SetUp() override
    {
        ProgrammaSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        installa("Vostrac/vostrac", "Vostrac/vostrac");
        QFile f(inst.folder() + "Vostrac/anagrafiche.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Servizio]\nChiave=chiave-di-prova\n[01234560157]\nRAGSOC=L'Officina del Legno S.r.l.\n"
                "CITTA=Treviso\nPROVINCIA=TV\nNAZIONE=Italia\nPEC_PERFATTURAELETTRONICA=legno@pec.it\n"
                "SDI_PERFATTURAELETTRONICA=M5UXCR1\n");
    }
    void importa(QChar tipo, const QString &piva, const QString &codice, const QString &chiave)
    {
        parties::TVostracFacade v;
        v.Utente = 1;
        v.Ditta = sessione->DittaCorrente;
        v.TipoSoggetto = tipo;
        v.PIva = piva;
        v.CodiceSoggetto = codice;
        v.ApiToken = chiave;
        v.TempoMassimoSecondi = 60;
        v.VerificaParametri();
        v.Esegui();
    }
};

TEST_F(Importatore, MakesTheRecordFromTheVatNumberOnlyWithTheRightKey)
{
    importa('C', "01234560157", "C900", "chiave-di-prova");
    EXPECT_EQ(scalar("SELECT RAGSOC || '|' || CITTA || '|' || PROVINCIA || '|' || PI FROM CLIENTI WHERE CODICE = 'C900'")
                  .toString(),
              QString::fromUtf8("L´Officina del Legno S.r.l.|Treviso|TV|01234560157"));
    importa('F', "01234560157", "F900", "chiave-di-prova");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE = 'F900'").toInt(), 1);

    // A refused key or an unknown VAT number writes nothing.
    importa('C', "01234560157", "C901", "chiave-sbagliata");
    importa('C', "99999999999", "C902", "chiave-di-prova");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTI WHERE CODICE IN ('C901', 'C902')").toInt(), 0);
    EXPECT_UI_CLEAN(script);
}

// New from the VAT number in the customer window: the record the importer
// made opens in insert state under the proposed code, with no second code
// asked, and the store completes it: what the importer wrote stays, also
// the fields the user never touched.
TEST_F(Importatore, TheWindowOpensTheRecordMadeFromTheVatNumber)
{
    fmt::setEntryFormats(true);
    imposta("ChiaveOpenAPI", platform::sigillaSegreto("chiave-di-prova"));
    sql("UPDATE CLIENTI SET PI = NULL WHERE PI = '01234560157'");

    parties::TCliForForm w(nullptr, sessione.get(), true);
    script.expectModal("TNuovoCliForForm", [](QDialog *d) {
        auto *n = static_cast<parties::TNuovoCliForForm *>(d);
        d->show(); // as on the screen: the choice is seen while the dialog is open
        n->CheckNuovoDaPI->setChecked(true);
        n->EditPI->setText("01234560157");
        n->ButtonOk->click();
        return d->result();
    });
    w.Nuovo();
    EXPECT_UI_CLEAN(script);
    ASSERT_EQ(w.Stato(), TTabellaForm::Inserimento);
    const QString codice = w.ChiaveCorrente();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTI WHERE PI = '01234560157'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT CODICE FROM CLIENTI WHERE PI = '01234560157'").toString(), codice);
    EXPECT_EQ(w.Frame2()->Pagina1->testo("CITTA"), "Treviso");
    EXPECT_EQ(w.Frame2()->Pagina1->testo("PEC_PERFATTURAELETTRONICA"), "legno@pec.it");
    w.Frame2()->Pagina1->imposta("TELEFONO1", "0422 123456"); // what the user types
    ASSERT_TRUE(w.Memorizzazione());
    EXPECT_EQ(scalar("SELECT RAGSOC || '|' || CITTA || '|' || PI || '|' || TELEFONO1 || '|' || NAZIONE || '|' || "
                     "PEC_PERFATTURAELETTRONICA || '|' || SDI_PERFATTURAELETTRONICA FROM CLIENTI WHERE CODICE = ?",
                     {codice})
                  .toString(),
              QString::fromUtf8("L´Officina del Legno S.r.l.|Treviso|01234560157|0422 123456|Italia|legno@pec.it|M5UXCR1"));
    w.close();
    EXPECT_UI_CLEAN(script);
}

} // namespace
