#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace {

class SessionTest : public ::testing::Test {
protected:
    qt::TestInstallation inst{"demo"};
};

TEST_F(SessionTest, UserIsReadByNumberEvenWhenTwoUsersShareAName)
{
    inst.addUser({2, "mario", "ALTRA"}, "/nowhere/altro.fdb");
    inst.addUser({3, "l'utente", "TERZA"}, "/nowhere/terzo.fdb");
    ui::ScriptedInteraction script;
    TTabXForm s1;
    s1.SetUserPerNum(1);
    EXPECT_EQ(s1.NomeUtente, "mario");
    EXPECT_EQ(s1.DittaCorrente, "DEMO");
    EXPECT_EQ(s1.CaricaParametro("Archivio"), inst.archivePath());
    TTabXForm s2;
    s2.SetUserPerNum(2);
    EXPECT_EQ(s2.DittaCorrente, "ALTRA");
    EXPECT_EQ(s2.CaricaParametro("Archivio"), "/nowhere/altro.fdb");
    TTabXForm s3;
    s3.SetUserPerNum(3);
    EXPECT_EQ(s3.NomeUtente, "l'utente");
    TTabXForm nobody;
    EXPECT_FALSE(nobody.SetUserPerNum(99)); // said, for the caller to report
    EXPECT_EQ(nobody.ErroreUtente(), "Attenzione: l'utente numero 99 non esiste nel database utenti.");
    EXPECT_TRUE(nobody.NomeUtente.isEmpty());
    EXPECT_TRUE(nobody.DittaCorrente.isEmpty());
    EXPECT_TRUE(nobody.CaricaParametro("Archivio").isEmpty());
    EXPECT_UI_CLEAN(script);
}

TEST_F(SessionTest, CreatesTabScriptOnceAndTheUserDatabaseWhenMissing)
{
    {
        TTabXForm s;
        EXPECT_TRUE(s.userDatabaseOk());
        EXPECT_TRUE(s.IBDatabaseUser.tableExists("TABSCRIPT"));
    }
    TTabXForm again; // the table exists now: nothing to create, nothing shown
    EXPECT_TRUE(again.userDatabaseOk());

    QTemporaryDir fresh;
    platform::setHostFolderOverride(fresh.path());
    ui::ScriptedInteraction script;
    script.expectMessage("Effettuata creazione data base");
    TTabXForm created;
    EXPECT_TRUE(created.userDatabaseOk());
    EXPECT_TRUE(QFile::exists(fresh.path() + "/user/user.fdb"));
    EXPECT_UI_CLEAN(script);
    platform::setHostFolderOverride(inst.folder());
}

TEST_F(SessionTest, BrokenUserDatabaseIsReportedAndNeverReplaced)
{
    QTemporaryDir broken;
    QDir().mkpath(broken.path() + "/user");
    QFile f(broken.path() + "/user/user.fdb");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    platform::setHostFolderOverride(broken.path());
    ui::ScriptedInteraction script;
    // Reported with its reason in Italian (the engine's text goes to the
    // log); no server question for a file that is there.
    script.expectMessage("Apertura / creazione del database non riuscita!\nIl file " + broken.path() + "/user/user.fdb");
    script.expectMessage(ui::Kind::Error, "Errore inizializzazione database utenti");
    TTabXForm s;
    EXPECT_FALSE(s.userDatabaseOk());
    EXPECT_FALSE(s.SetUserPerNum(1));
    EXPECT_UI_CLEAN(script);
    QFile check(broken.path() + "/user/user.fdb");
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("not a database"));
    EXPECT_FALSE(QFile::exists(broken.path() + "/user/dati.ini"));
    platform::setHostFolderOverride(inst.folder());
}

TEST_F(SessionTest, SessionValues)
{
    TTabXForm s;
    s.SetUserPerNum(1);
    EXPECT_FALSE(s.SetV("X", "a"));
    EXPECT_EQ(s.GetV("X"), "");
    const QString longPath = "/" + QString(300, 'p') + "/archivio.fdb";
    s.InserisciQRV("Archivio", longPath);
    EXPECT_EQ(s.GetV("Archivio"), longPath); // kept whole
    s.InserisciQRV("Archivio", "/b.fdb");   // same type, name, user: updated
    EXPECT_EQ(s.GetV("Archivio"), "/b.fdb");
    EXPECT_TRUE(s.SetV("Archivio", "/c.fdb"));
    EXPECT_EQ(s.GetV("Archivio"), "/c.fdb");
    EXPECT_EQ(s.GetV("archivio"), ""); // names match exactly
}

TEST_F(SessionTest, SettingsPerUserAndCompanyWide)
{
    ui::ScriptedInteraction script;
    TTabXForm s;
    s.SetUserPerNum(1);
    s.InserisciQRV("Archivio", inst.archivePath());
    ASSERT_TRUE(s.ConnettiDatabase1("Archivio"));

    EXPECT_EQ(s.ValoreTabX("StPart_TipoReport", true), "");
    EXPECT_TRUE(s.SettaValoreTabX("StPart_TipoReport", "2", true));
    EXPECT_TRUE(s.SettaValoreTabX("AbilitaBloccoData", "S", false));
    EXPECT_EQ(s.ValoreTabX("StPart_TipoReport", true), "2");
    EXPECT_EQ(s.ValoreTabX("AbilitaBloccoData", false), "S");

    // Another user sees the company-wide value, not the per-user one.
    TTabXForm other;
    other.SetUserPerNum(2);
    other.InserisciQRV("Archivio", inst.archivePath());
    ASSERT_TRUE(other.ConnettiDatabase1("Archivio"));
    EXPECT_EQ(other.ValoreTabX("StPart_TipoReport", true), "");
    EXPECT_EQ(other.ValoreTabX("AbilitaBloccoData", false), "S");

    // Apostrophes are stored as the acute accent, and are data, never SQL.
    EXPECT_TRUE(s.SettaValoreTabX("Nota", "l'anno'); DELETE FROM TABX; --", false));
    EXPECT_EQ(s.ValoreTabX("Nota", false), QString::fromUtf8("l´anno´); DELETE FROM TABX; --"));

    // Empty: NULL on insert, empty text on update; both read as empty.
    EXPECT_TRUE(s.SettaValoreTabX("Vuoto", "", false));
    db::Query q(s.IBDatabase1, &s.IBTransaction1, "SELECT TESTO FROM TABX WHERE NOME = 'Vuoto'");
    EXPECT_TRUE(q.scalar().isNull());
    EXPECT_TRUE(s.SettaValoreTabX("AbilitaBloccoData", "", false));
    EXPECT_EQ(s.ValoreTabX("AbilitaBloccoData", false), "");

    // A company-wide write of a name that exists only per user updates those rows.
    EXPECT_TRUE(s.SettaValoreTabX("StPart_TipoReport", "3", false));
    EXPECT_EQ(s.ValoreTabX("StPart_TipoReport", true), "3");

    // Memo settings.
    EXPECT_TRUE(s.SettaValoreMTabX("Testo lungo", QString(5000, 'm'), true));
    EXPECT_EQ(s.ValoreMTabX("Testo lungo", true).size(), 5000);
    EXPECT_UI_CLEAN(script);
}

// A setting is stored in a transaction of its own: the work a window has
// pending in the session's main transaction is neither committed with it
// nor needed to read it back, and another user reads it at once.
TEST_F(SessionTest, WritingASettingCommitsOnlyTheSetting)
{
    TTabXForm s;
    s.SetUserPerNum(1);
    s.InserisciQRV("Archivio", inst.archivePath());
    ASSERT_TRUE(s.ConnettiDatabase1("Archivio"));
    TTabXForm other;
    other.SetUserPerNum(2);
    other.InserisciQRV("Archivio", inst.archivePath());
    ASSERT_TRUE(other.ConnettiDatabase1("Archivio"));
    // Both sessions' main transactions have begun before the store.
    EXPECT_EQ(other.ValoreTabX("ProvaUnaSessione", false), "");
    db::Query(other.IBDatabase1, &other.IBTransaction1, "SELECT COUNT(*) FROM TABX").scalar();
    db::Query ins(s.IBDatabase1, &s.IBTransaction1,
                  "INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE) VALUES (1, 1, 1)");
    ins.exec();

    EXPECT_TRUE(s.SettaValoreTabX("ProvaUnaSessione", "1", false));
    EXPECT_EQ(s.ValoreTabX("ProvaUnaSessione", false), "1");
    EXPECT_EQ(other.ValoreTabX("ProvaUnaSessione", false), "1");
    EXPECT_EQ(other.ValoriTabX({"ProvaUnaSessione"}).value("ProvaUnaSessione"), "1");
    EXPECT_TRUE(s.IBTransaction1.active()) << "the main transaction goes on";

    s.IBTransaction1.rollback();
    db::Query q(s.IBDatabase1, nullptr, "SELECT COUNT(*) FROM STOPOS1");
    EXPECT_EQ(q.scalar().toInt(), 0) << "the window's pending row is its own to commit or undo";
    EXPECT_EQ(s.ValoreTabX("ProvaUnaSessione", false), "1");
}

TEST_F(SessionTest, ParametersAndTheirIniCopy)
{
    ui::ScriptedInteraction script;
    TTabXForm s;
    s.SetUserPerNum(1);
    // Order numbers: the user's highest plus one, whatever the section.
    s.ScriviParametroQuorven("ALTRA", "Archivio", "/x/y'z.fdb");
    EXPECT_EQ(inst.userScalar("SELECT PROGRESSIVO FROM TABQUORVEN WHERE INTESTAZIONE = 'ALTRA'").toInt(), 4);
    s.ScriviParametroQuorven("DEMO", "Directory bin", "/bin2");
    EXPECT_EQ(s.CaricaParametro("Directory bin"), "/bin2");
    // Several at once: each its own value, a missing one empty.
    EXPECT_EQ(s.CaricaParametri({"Directory bin", "Manca", "Archivio"}),
              QStringList({"/bin2", "", inst.archivePath()}));
    s.ScriviParametroQuorven("DEMO", "MagazzinoCorrente", "");
    EXPECT_TRUE(inst.userScalar("SELECT VALORE FROM TABQUORVEN WHERE PARAMETRO = 'MagazzinoCorrente'").isNull());
    const QString ini = inst.userScalar("SELECT QUORVEN FROM UTENTI WHERE CODICE = '1'").toString();
    const QString expected = "[ALTRA]\nArchivio=/x/y'z.fdb\n[DEMO]\nArchivio=" + inst.archivePath()
        + "\nDirectory bin=/bin2\nDirectory tabelle temporanee=" + inst.folder()
        + "tmp\nMagazzinoCorrente=\n";
    EXPECT_EQ(ini, expected);
    EXPECT_UI_CLEAN(script);

    // A new user's first parameter gets 1.
    inst.userSql("INSERT INTO UTENTI (CODICE, NOMEUTENTE, DITTA) VALUES ('5', 'nuovo', 'D')");
    TTabXForm n;
    n.SetUserPerNum(5);
    n.ScriviParametroQuorven("D", "Archivio", "/a.fdb");
    EXPECT_EQ(inst.userScalar("SELECT PROGRESSIVO FROM TABQUORVEN WHERE UTENTE = '5'").toInt(), 1);
}

// A read of the parameters that fails is reported; the write that needed it
// inserts nothing (it could not know whether the row was there).
TEST_F(SessionTest, FailingParameterReadIsReportedAndNothingIsWritten)
{
    ui::ScriptedInteraction script;
    TTabXForm s;
    ASSERT_TRUE(s.SetUserPerNum(1));
    const int righe = inst.userScalar("SELECT COUNT(*) FROM TABQUORVEN").toInt();
    const QVariant copia = inst.userScalar("SELECT QUORVEN FROM UTENTI WHERE CODICE = '1'");
    inst.userSql("ALTER TABLE TABQUORVEN ALTER COLUMN INTESTAZIONE TO SEZIONE");
    script.expectMessage(ui::Kind::Error, "Errore interno di SELECT: impossibile leggere la tabella dei parametri");
    s.ScriviParametroQuorven("DEMO", "Archivio", "/altro.fdb");
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(inst.userScalar("SELECT COUNT(*) FROM TABQUORVEN").toInt(), righe);
    EXPECT_EQ(inst.userScalar("SELECT QUORVEN FROM UTENTI WHERE CODICE = '1'"), copia);

    script.expectMessage(ui::Kind::Error, "impossibile leggere il parametro Archivio dalla tabella dei parametri");
    EXPECT_EQ(s.CaricaParametro("Archivio"), "");
    EXPECT_UI_CLEAN(script);
    // Read together, each parameter still tells its failure.
    script.expectMessage(ui::Kind::Error, "impossibile leggere il parametro Archivio dalla tabella dei parametri")
        .expectMessage(ui::Kind::Error, "impossibile leggere il parametro Directory bin dalla tabella dei parametri");
    EXPECT_EQ(s.CaricaParametri({"Archivio", "Directory bin"}), QStringList({"", ""}));
    EXPECT_UI_CLEAN(script);
}

TEST_F(SessionTest, GeneratorAndHandleWriteBack)
{
    TTabXForm s;
    s.SetUserPerNum(1);
    s.InserisciQRV("Archivio", inst.archivePath());
    ASSERT_TRUE(s.ConnettiDatabase1("Archivio"));
    const qint64 a = s.ValoreGeneratore("CODICETABXCOUNTER").toLongLong();
    EXPECT_EQ(s.ValoreGeneratore("CODICETABXCOUNTER").toLongLong(), a + 1);
    EXPECT_TRUE(s.ScritturaHandleDiApertura(3, 4242));
    EXPECT_EQ(inst.userScalar("SELECT HANDLEFINESTRA FROM BRUVOLOGFUNZ WHERE IDFINESTRA = '3'").toString(), "4242");
    EXPECT_TRUE(s.ScritturaHandleDiApertura(999, 1)); // no row: nothing updated, still fine
}

TEST_F(SessionTest, DataModuleConnectsTheArchiveAndSetsItsCodes)
{
    ui::ScriptedInteraction script;
    TTabXForm s;
    s.SetUserPerNum(1);
    ledger::TDataModuleQuadrel dm(nullptr, &s);
    EXPECT_TRUE(dm.Connesso());
    EXPECT_EQ(dm.CodiceProgetto, 519);
    for (int n = 1; n <= 63; ++n)
        ASSERT_EQ(dm.Situazione(n), n);
    EXPECT_EQ(s.GetV("BinDir"), inst.folder() + "bin");
    EXPECT_EQ(s.GetV("TabTempDir"), inst.folder() + "tmp");
    // A second data module over the same session reuses the connection but
    // has lock transactions of its own, which do not wait: a row the first
    // holds is refused to it at once.
    ledger::TDataModuleQuadrel dm2(nullptr, &s);
    EXPECT_TRUE(dm2.Connesso());
    ASSERT_TRUE(dm.CheckLockPConti("01", true));
    EXPECT_FALSE(dm2.CheckLockPConti("01", true));
    EXPECT_TRUE(dm.CheckLockPConti("", false));
    EXPECT_TRUE(dm2.CheckLockPConti("01", true));
    EXPECT_UI_CLEAN(script);
}

TEST_F(SessionTest, DataModuleWarnsOnceWhenTheArchiveIsMissing)
{
    inst.userSql("UPDATE TABQUORVEN SET VALORE = '/no/such/archivio.fdb' WHERE PARAMETRO = 'Archivio'");
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Warning, "Attenzione: l'archivio non è stato trovato.\r\nImpossibile procedere");
    TTabXForm s;
    s.SetUserPerNum(1);
    ledger::TDataModuleQuadrel dm(nullptr, &s);
    EXPECT_FALSE(dm.Connesso());
    EXPECT_EQ(dm.CodiceProgetto, 0);
    EXPECT_EQ(dm.Situazione(5), 0);
    EXPECT_EQ(s.GetV("Archivio"), "/no/such/archivio.fdb");
    EXPECT_FALSE(QFile::exists("/no/such/archivio.fdb"));
    EXPECT_UI_CLEAN(script);
}

} // namespace
