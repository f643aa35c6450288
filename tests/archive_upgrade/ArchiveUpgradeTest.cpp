// An archive that another program of the suite created lacks the module's own
// tables, columns and indexes: opening it adds them, once, and the functions
// that need them work; a user who may not alter the archive is told what is
// missing.
#include "framework/forms/ModuleWindow.h"
#include "fiscal/StoricoLibroGiornale.h"
#include "framework/session/ArchiveUpgrade.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "ledger/ArchivioContabile.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TScriviDBRegistrazione.h"
#include "module/ArchiveAdditions.h"
#include "module/EntryRoad.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/Processi.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <signal.h>

namespace {

using session::ArchiveAddition;

QString dropStatement(const ArchiveAddition &a)
{
    switch (a.kind) {
    case ArchiveAddition::Kind::Table:
        return "DROP TABLE " + a.table;
    case ArchiveAddition::Kind::Column:
        return "ALTER TABLE " + a.table + " DROP " + a.name;
    case ArchiveAddition::Kind::Generator:
        return "DROP GENERATOR " + a.name;
    case ArchiveAddition::Kind::Index:
        return "DROP INDEX " + a.name;
    case ArchiveAddition::Kind::Constraint:
        if (a.ddl.startsWith("CREATE UNIQUE INDEX"))
            return "DROP INDEX " + a.name;
        return "ALTER TABLE " + a.table + " DROP CONSTRAINT " + a.name;
    case ArchiveAddition::Kind::Procedure:
        return "DROP PROCEDURE " + a.name;
    case ArchiveAddition::Kind::Trigger:
        return "DROP TRIGGER " + a.name;
    case ArchiveAddition::Kind::Exception:
        return "DROP EXCEPTION " + a.name;
    case ArchiveAddition::Kind::Conversion:
        break;
    }
    return QString();
}

// The settlement periods as an earlier archive held them: year and month
// as numbers. Each statement in a transaction of its own.
const QStringList ivaMesiNumerico = {
    "DROP INDEX IVAMESI_ANNOMESE",
    "ALTER TABLE IVAMESI DROP ANNO, DROP MESE",
    "ALTER TABLE IVAMESI ADD ANNO SMALLINT, ADD MESE SMALLINT",
    "CREATE INDEX IVAMESI_ANNOMESE ON IVAMESI (ANNO, MESE)",
};

// The stock's price procedures, added to an archive that has none of them.
const QStringList senzaProcedurePrezzi = {
    "DROP PROCEDURE TROVAPREZZICONSCONTIAGEPV",
    "DROP PROCEDURE TROVAPREZZICONSCONTIAGE",
    "DROP PROCEDURE TROVAPREZZICONSCONTI",
};

void undo(db::Database &d, const ArchiveAddition &a)
{
    // The archive's oldest program goes with its table.
    if (a.isConversion() && a.name == QLatin1String("VERSIONEMINIMA"))
        return;
    const QStringList statements = !a.isConversion()                          ? QStringList{dropStatement(a)}
                                   : a.name == QLatin1String("TROVAPREZZICONSCONTI") ? senzaProcedurePrezzi
                                                                              : ivaMesiNumerico;
    for (const QString &s : statements) {
        db::Transaction t(d);
        d.execute(db::Sql::Composta(s), &t);
        t.commit();
    }
}

db::ConnectParams paramsFor(const QString &path, const QString &user = QString())
{
    db::ConnectParams p;
    p.database = path;
    p.user = user;
    return p;
}

// The demo firm's archive as another program would have built it: the
// module's additions taken away again.
class ArchiveUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::Database d;
        d.connect(paramsFor(inst.archivePath()));
        const auto all = entry::moduleArchiveAdditions();
        // Procedures and triggers first: the attachment holds what they use.
        for (bool routines : {true, false})
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                if (it->withdrawn || it->isRoutine() != routines)
                    continue;
                undo(d, *it);
            }
        for (const ArchiveAddition &a : all)
            ASSERT_FALSE(a.presentIn(d)) << a.describe().toStdString();
    }
    qt::TestInstallation inst{"demo"};
};

TEST(ArchiveUpgradeTemplate, AnArchiveFromTheSchemaScriptsNeedsNothing)
{
    qt::TestInstallation inst{"demo"};
    db::Database d;
    d.connect(paramsFor(inst.archivePath()));
    const session::UpgradeResult r = session::upgradeArchive(d, entry::moduleArchiveAdditions());
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.added.isEmpty()) << r.added.join(", ").toStdString();
}

// An archive of an earlier version: one journal book print per start day,
// no registration numbers in the history. The key is taken away for the key
// of day and number, the rows kept stand for whole days, and a print that
// goes on from the middle of a day is recorded beside the one it follows.
TEST(ArchiveUpgradeTemplate, TheJournalBookKeyOfOneStartDayMakesWayForDayAndNumber)
{
    qt::TestInstallation inst{"demo"};
    db::Database d;
    d.connect(paramsFor(inst.archivePath()));
    for (const char *s : {"ALTER TABLE STGIORN DROP CONSTRAINT UQ_STGIORN_INIZIOREG",
                          "ALTER TABLE STGIORN DROP NREGISTRAZIONEINIZIALE, DROP NREGISTRAZIONEFINALE",
                          "ALTER TABLE STGIORN ADD CONSTRAINT UQ_STGIORN_INIZIO UNIQUE (DATAINIZIALE)"}) {
        db::Transaction t(d);
        d.execute(db::Sql::Composta(QString::fromLatin1(s)), &t);
        t.commit();
    }
    const session::UpgradeResult r = session::upgradeArchive(d, entry::moduleArchiveAdditions());
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.withdrawn, QStringList{"vincolo UQ_STGIORN_INIZIO su STGIORN"});
    for (const char *a : {"colonna STGIORN.NREGISTRAZIONEINIZIALE", "colonna STGIORN.NREGISTRAZIONEFINALE",
                          "vincolo UQ_STGIORN_INIZIOREG su STGIORN"})
        EXPECT_TRUE(r.added.contains(a)) << a;

    fiscal::StoricoLibroGiornale storico(d);
    const auto ultima = storico.UltimaStampa();
    ASSERT_TRUE(ultima);
    EXPECT_EQ(ultima->DataFinale, QDate(2026, 9, 30));
    EXPECT_FALSE(ultima->NRegFinale);
    fiscal::StampaDefinitivaGiornale prima{QDate(2026, 10, 1), QDate(2026, 10, 11), QDate(2026, 10, 12), 2, 2, 6, 9};
    prima.NRegFinale = 2;
    EXPECT_TRUE(storico.Registra(prima));
    fiscal::StampaDefinitivaGiornale seguito{QDate(2026, 10, 11), QDate(2026, 10, 11), QDate(2026, 10, 13), 3, 3, 10, 11};
    seguito.NRegIniziale = 3;
    EXPECT_TRUE(storico.Registra(seguito));
    EXPECT_FALSE(storico.Registra(seguito)); // recorded once
    EXPECT_EQ(fiscal::ProponiGiornale(storico.UltimaStampa(), QDate(2026, 10, 20), 2026, true).DataIniziale,
              QDate(2026, 10, 12));
}

TEST_F(ArchiveUpgrade, AddsWhatIsMissingOnceThenProtocolNumberingWorks)
{
    TTabXForm sessione;
    sessione.SetUserPerNum(1);
    ledger::TDataModuleQuadrel *dm = new ledger::TDataModuleQuadrel(nullptr, &sessione);
    ASSERT_TRUE(dm->Connesso());

    const auto all = entry::moduleArchiveAdditions();
    const session::UpgradeResult first = session::upgradeArchive(dm->Archivio(), all);
    EXPECT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_EQ(first.added.size(),
              qsizetype(std::count_if(all.begin(), all.end(), [](const ArchiveAddition &a) { return !a.withdrawn; })));
    EXPECT_TRUE(first.withdrawn.isEmpty());
    EXPECT_TRUE(first.added.contains("tabella PROTOCOLLOASSEGNAZIONE"));
    EXPECT_TRUE(first.added.contains("colonna STOASP1.ORIGINE"));
    EXPECT_TRUE(first.added.contains("vincolo FK_PNOTAMOV_PNOTA su PNOTAMOV"));
    // The suppliers' columns another program's archive may lack: a supplier
    // store writes them.
    for (const char *c : {"colonna FORNITO.NSBANCA", "colonna FORNITO.BLOCCO", "colonna FORNRA.CAUSALERITENUTA"})
        EXPECT_TRUE(first.added.contains(c)) << c;
    // The reminders' text and the contacts they write, the bank settings of
    // the schedule postings.
    for (const char *c : {"colonna FRASISEGNALAZSCAD.TESTO", "tabella CONTATT", "tabella CONTATT_LISTE_DETT",
                          "generatore CODICECONTATTCOUNTER", "colonna BANCHE.CRITERI_CONTAB_SCAD_RIBA"})
        EXPECT_TRUE(first.added.contains(c)) << c;
    EXPECT_NO_THROW(dm->Archivio().execute("UPDATE FORNITO SET NSBANCA='1', BLOCCO=0 WHERE CODICE='F002'"));
    EXPECT_NO_THROW(dm->Archivio().execute("UPDATE FORNRA SET CAUSALERITENUTA=1 WHERE CODICE='F002'"));
    EXPECT_TRUE(dm->RigheConTestataGarantite());
    EXPECT_THROW(dm->Archivio().execute("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE) "
                                        "VALUES (7001, 1, '05001000001', 'D')"),
                 db::Error);
    const session::UpgradeResult second = session::upgradeArchive(dm->Archivio(), all);
    EXPECT_TRUE(second.ok());
    EXPECT_TRUE(second.added.isEmpty()) << second.added.join(", ").toStdString();

    // A sales invoice registration on register V 1, then its protocol number:
    // the next after those the register holds.
    int precedente = 0;
    {
        db::Transaction t(dm->Archivio());
        db::Query q(dm->Archivio(), &t,
                    "SELECT MAX(NPROTOCOLLO) FROM PNOTA WHERE TIPOREGISTROIVA = 'V' AND NREGISTROIVA = 1 "
                    "AND EXTRACT(YEAR FROM DATAREGISTRAZIONE) = 2024");
        precedente = q.scalar().toInt();
        t.commit();
    }
    db::Transaction tr(dm->Archivio());
    ledger::TScriviDBRegistrazione scrittore(nullptr, *dm, tr);
    ledger::TRegistrazione r;
    dm->ResetPNota(r.PNota);
    r.PNota.DataRegistrazione = QDate(2024, 5, 10);
    r.PNota.Esercizio = "C";
    r.PNota.Causale = "1";
    r.PNota.TipoRegistroIva = "V";
    r.PNota.NRegistroIva = 1;
    for (int i = 0; i < 2; ++i) {
        dm->AggiungiMovimento(r.Movimenti);
        r.Movimenti.back().Conto = i ? "30001000001" : "12002000001";
        r.Movimenti.back().DareAvere = i ? "A" : "D";
        r.Movimenti.back().ImportoTotale = 10;
    }
    ASSERT_NO_THROW(scrittore.Scrivi(r));
    int numero = 0;
    ASSERT_NO_THROW(numero = dm->AssegnaNProtocolloPNota(QString::number(r.PNota.CodiceInterno), true, tr));
    tr.commit();
    EXPECT_EQ(numero, precedente + 1);
    db::Transaction lettura(dm->Archivio());
    db::Query q(dm->Archivio(), &lettura, "SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO = ?");
    q.bind(0, r.PNota.CodiceInterno);
    EXPECT_EQ(q.scalar().toInt(), precedente + 1);
    lettura.commit();
    delete dm;
}

// An archive holding journal rows without a header keeps them and gets every
// other addition, without a word: the key that ties rows to their header is
// left out (the totals leave such rows out all the same).
TEST_F(ArchiveUpgrade, AnArchiveWithRowsWithoutAHeaderKeepsThemAndGetsNoKey)
{
    db::Database d;
    d.connect(paramsFor(inst.archivePath()));
    d.execute("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE) "
              "VALUES (7001, 1, '05001000001', 'D', 12.5)");
    auto righe = [&] {
        db::Transaction t(d);
        db::Query q(d, &t, "SELECT COUNT(*) FROM PNOTAMOV");
        return q.scalar().toLongLong();
    };
    const qint64 prima = righe();

    ui::ScriptedInteraction script;
    EXPECT_TRUE(session::AggiornaArchivio(d, entry::moduleArchiveAdditions()));
    EXPECT_UI_CLEAN(script);
    EXPECT_FALSE(ledger::RigheConTestataGarantite(d));
    EXPECT_EQ(righe(), prima);
    for (const ArchiveAddition &a : entry::moduleArchiveAdditions())
        EXPECT_EQ(a.presentIn(d), !a.withdrawn && (a.kind != ArchiveAddition::Kind::Constraint || a.name != "FK_PNOTAMOV_PNOTA"))
            << a.describe().toStdString();
    // Not tried again while the process lives.
    const session::UpgradeResult r = session::upgradeArchive(d, entry::moduleArchiveAdditions());
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.added.isEmpty());
    EXPECT_EQ(r.deferred, QStringList{"vincolo FK_PNOTAMOV_PNOTA su PNOTAMOV"});
}

// An archive whose rows already clash (a settlement period stored twice, an
// invoice's withholding record stored twice) keeps them and opens, without a
// word: those keys are left out, the others added.
TEST_F(ArchiveUpgrade, RowsStoredTwiceAreKeptAndOnlyTheirKeysAreLeftOut)
{
    db::Database d;
    d.connect(paramsFor(inst.archivePath()));
    d.execute("INSERT INTO IVAMESI (ID, ANNO, MESE) VALUES (901, 2026, 7)");
    d.execute("INSERT INTO IVAMESI (ID, ANNO, MESE) VALUES (902, 2026, 7)");
    d.execute("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA) "
              "SELECT 900 + ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA FROM FATTRA");
    auto righe = [&](const char *tabella) {
        db::Transaction t(d);
        db::Query q(d, &t, db::Sql::Composta(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabella))));
        return q.scalar().toLongLong();
    };
    const qint64 periodi = righe("IVAMESI"), ritenute = righe("FATTRA");
    ASSERT_GT(ritenute, 0);

    ui::ScriptedInteraction script;
    EXPECT_TRUE(session::AggiornaArchivio(d, entry::moduleArchiveAdditions()));
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(righe("IVAMESI"), periodi);
    EXPECT_EQ(righe("FATTRA"), ritenute);
    for (const ArchiveAddition &a : entry::moduleArchiveAdditions())
        EXPECT_EQ(a.presentIn(d), !a.withdrawn && a.name != "UQ_IVAMESI_PERIODO" && a.name != "UQ_FATTRA_RATA")
            << a.describe().toStdString();
}

TEST_F(ArchiveUpgrade, AUserWithoutRightsIsToldWhatIsMissingAndNothingIsAdded)
{
    db::Database d;
    d.connect(paramsFor(inst.archivePath(), QStringLiteral("OSPITE")));
    ui::ScriptedInteraction script;
    script.expectMessage(ui::Kind::Error, "mancano colonna STOASP1.ORIGINE");
    EXPECT_FALSE(session::AggiornaArchivio(d, entry::moduleArchiveAdditions()));
    EXPECT_UI_CLEAN(script);
    const QString shown = script.log().join("\n");
    EXPECT_TRUE(shown.contains("con un utente che abbia i diritti per modificare l'archivio")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("tabella PROTOCOLLOASSEGNAZIONE")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("indice PNOTA_REGISTRO_NPROTOCOLLO su PNOTA")) << shown.toStdString();
    for (const ArchiveAddition &a : entry::moduleArchiveAdditions())
        EXPECT_FALSE(a.presentIn(d)) << a.describe().toStdString();
}

// An archive that an earlier version of the module upgraded holds the
// counter-account upkeep (a trigger of the journal rows, one of every commit,
// their procedures and temporary table): the upgrade takes all of it away,
// with what was granted to it; afterwards two attachments writing different
// rows of one entry both commit, and the card follows the rule. The two
// columns the upkeep filled stay, unused.
class ArchivioConManutenzione : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::Database prima;
        prima.connect(paramsFor(inst.archivePath()));
        QFile f(QStringLiteral(QUADREL_SOURCE_DIR "/tests/archive_upgrade/upkeep_precedente.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString &s : db::scriptStatements(QString::fromUtf8(f.readAll()))) {
            db::Transaction t(prima);
            t.start();
            prima.execute(db::Sql::Composta(s), &t);
            t.commit();
        }
        prima.disconnect();
        d.connect(paramsFor(inst.archivePath()));
    }
    QString oggetti()
    {
        db::Transaction t(d, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(d, &t,
                    "SELECT (SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH 'PNOTAMOV_CONTROPARTITE') "
                    "|| ' ' || (SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME STARTING WITH "
                    "'PNOTAMOV_CONTROPARTITE') || ' ' || (SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                    "'PNOTAMOV_DARICALCOLARE') || ' ' || (SELECT SIGN(COUNT(*)) FROM RDB$USER_PRIVILEGES WHERE RDB$USER "
                    "STARTING WITH 'PNOTAMOV_CONTROPARTITE' OR RDB$RELATION_NAME STARTING WITH 'PNOTAMOV_CONTROPARTITE' "
                    "OR RDB$RELATION_NAME = 'PNOTAMOV_DARICALCOLARE') FROM RDB$DATABASE");
        return q.scalar().toString();
    }
    qt::TestInstallation inst{"demo"};
    db::Database d;
};

TEST_F(ArchivioConManutenzione, TheUpgradeTakesTheUpkeepAwayAndCommitsOfTwoAttachmentsSucceed)
{
    // The earlier upkeep at work: the kept values are filled in.
    ASSERT_EQ(oggetti(), "2 2 1 1");
    {
        db::Transaction t(d, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(d, &t, "SELECT COUNT(*) FROM PNOTAMOV WHERE TIPOCONTROPARTITA IS NULL");
        EXPECT_EQ(q.scalar().toInt(), 0);
    }
    // Another attachment has been using the upkeep when the upgrade runs:
    // the triggers and procedures go, the temporary table it still holds
    // stays until an opening finds it free.
    auto altro = std::make_unique<db::Database>();
    altro->connect(paramsFor(inst.archivePath()));
    altro->execute("UPDATE PNOTAMOV SET DAREAVERE=DAREAVERE WHERE CODICEREGISTRAZIONE=1");

    const session::UpgradeResult r = session::upgradeArchive(d, entry::moduleArchiveAdditions());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.withdrawn, QStringList({"trigger PNOTAMOV_CONTROPARTITE_COMMIT",
                                        "trigger PNOTAMOV_CONTROPARTITE_RIGA su PNOTAMOV",
                                        "procedura PNOTAMOV_CONTROPARTITE_NOTATE", "procedura PNOTAMOV_CONTROPARTITE"}));
    EXPECT_EQ(r.stillThere, QStringList({"tabella PNOTAMOV_DARICALCOLARE"}));
    EXPECT_EQ(oggetti(), "0 0 1 1");
    altro.reset();
    const session::UpgradeResult r2 = session::upgradeArchive(d, entry::moduleArchiveAdditions());
    EXPECT_EQ(r2.withdrawn, QStringList({"tabella PNOTAMOV_DARICALCOLARE"}));
    EXPECT_TRUE(r2.stillThere.isEmpty());
    EXPECT_EQ(oggetti(), "0 0 0 0");
    EXPECT_TRUE(d.columnExists("PNOTAMOV", "TIPOCONTROPARTITA"));
    EXPECT_TRUE(session::upgradeArchive(d, entry::moduleArchiveAdditions()).withdrawn.isEmpty());

    // Two attachments on different rows of one entry (one moves a row to
    // another account, the other changes an amount): both commit.
    db::Database primo, secondo;
    primo.connect(paramsFor(inst.archivePath()));
    secondo.connect(paramsFor(inst.archivePath()));
    db::TransactionParams p;
    p.lockTimeout = 3;
    db::Transaction t1(primo, p), t2(secondo, p);
    t1.start();
    t2.start();
    primo.execute("UPDATE PNOTAMOV SET CONTO='06001000001' WHERE CODICEREGISTRAZIONE=1 AND NRIGA=2", &t1);
    secondo.execute("UPDATE PNOTAMOV SET IMPORTOTOTALE=7 WHERE CODICEREGISTRAZIONE=1 AND NRIGA=1", &t2);
    EXPECT_NO_THROW(t1.commit());
    EXPECT_NO_THROW(t2.commit());
    // The kept values are no longer touched.
    db::Transaction t(d, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(d, &t, "SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=1 AND CONTOCONTROPARTITA='06001000001'");
    EXPECT_EQ(q.scalar().toInt(), 0);
}

// The entry road upgrades the archive before the window is built.
class ProbeWindow : public ModuleWindow {
public:
    ProbeWindow(QObject *dm, TTabXForm *s) : ModuleWindow(nullptr, dm, s, 519, 7) {}
};

// The query tool reads through a login the engine holds to reading: each
// opening gives it SELECT on every table and view of the archive, those
// another program added since too, once, and nothing else.
TEST_F(ArchiveUpgrade, EachOpeningGivesTheReadingLoginEveryRelationAndNothingElse)
{
    db::Database d;
    d.connect(paramsFor(inst.archivePath()));
    const QString lettore = QString::fromLatin1(session::UtenteLetturaIncorporato);
    auto conta = [&](const char *sql) {
        db::Transaction t(d, db::TransactionParams::readCommitted());
        db::Query q(d, &t, db::Sql::Composta(QString::fromUtf8(sql)));
        q.bind(0, lettore);
        return q.scalar().toInt();
    };
    const char *senzaLettura =
        "SELECT COUNT(*) FROM RDB$RELATIONS R WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 "
        "FROM RDB$USER_PRIVILEGES P WHERE P.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND P.RDB$PRIVILEGE = 'S' "
        "AND P.RDB$USER = ?)";
    const char *concessi = "SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = ?";
    const char *altri = "SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = ? AND RDB$PRIVILEGE <> 'S'";
    EXPECT_GT(conta(senzaLettura), 0);
    EXPECT_TRUE(session::AggiornaArchivio(d, entry::moduleArchiveAdditions()));
    EXPECT_EQ(conta(senzaLettura), 0);
    const int dati = conta(concessi);

    // Another program adds a table and a view (a quoted name).
    d.execute("CREATE TABLE ALTROPROGRAMMA (A INTEGER)");
    d.execute("CREATE VIEW \"vista altrui\" (A) AS SELECT A FROM ALTROPROGRAMMA");
    d.execute("INSERT INTO ALTROPROGRAMMA (A) VALUES (1)");
    EXPECT_EQ(conta(senzaLettura), 2);
    for (int apertura = 0; apertura < 2; ++apertura) {
        EXPECT_TRUE(session::AggiornaArchivio(d, entry::moduleArchiveAdditions()));
        EXPECT_EQ(conta(senzaLettura), 0);
        EXPECT_EQ(conta(concessi), dati + 2);
    }
    EXPECT_EQ(conta(altri), 0);

    // The login reads them, and nothing more.
    db::Database l;
    l.connect(paramsFor(inst.archivePath(), lettore));
    auto leggi = [&](const char *sql) {
        db::Transaction t(l, db::TransactionParams::readCommitted());
        db::Query q(l, &t, db::Sql::Composta(QString::fromUtf8(sql)));
        return q.scalar().toInt();
    };
    EXPECT_EQ(leggi("SELECT COUNT(*) FROM \"vista altrui\""), 1);
    EXPECT_GT(leggi("SELECT COUNT(*) FROM PNOTA"), 0);
    EXPECT_THROW(leggi("SELECT GEN_ID(PNOTACODICEINTERNO, 0) FROM RDB$DATABASE"), db::Error);
    EXPECT_THROW(l.execute("INSERT INTO ALTROPROGRAMMA (A) VALUES (2)"), db::Error);

    // A login that may not grant opens the archive all the same.
    db::Database ospite;
    ospite.connect(paramsFor(inst.archivePath(), QStringLiteral("OSPITE")));
    d.execute("CREATE TABLE ALTROANCORA (A INTEGER)");
    EXPECT_FALSE(session::ConcediLettura(ospite));
    EXPECT_EQ(conta(senzaLettura), 1);
}

TEST_F(ArchiveUpgrade, TheEntryRoadUpgradesBeforeTheWindowWorks)
{
    bool presentAtWindow = false;
    entry::registerWindow(entry::Function::Causali, [&](QObject *dm, TTabXForm *s) {
        presentAtWindow = s->IBDatabase1.tableExists("PROTOCOLLOASSEGNAZIONE")
                          && s->IBDatabase1.columnExists("STOASP1", "ORIGINE");
        return new ProbeWindow(dm, s);
    });
    entry::run(entry::Function::Causali, 1, 23);
    entry::unregisterWindow(entry::Function::Causali);
    EXPECT_TRUE(presentAtWindow);
    for (ModuleWindow *w : ModuleWindow::openWindows())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// An archive whose settlement periods hold year and month as numbers gets
// them as the texts the settlement compares ("2026", "09"), the rows kept;
// a conversion broken off after the columns were set aside goes on.
TEST_F(ArchiveUpgrade, SettlementPeriodsTurnIntoZeroPaddedTextEvenWhenBrokenOff)
{
    for (bool interrotta : {false, true}) {
        SCOPED_TRACE(interrotta ? "broken off" : "whole");
        db::Database d;
        d.connect(paramsFor(inst.archivePath()));
        if (interrotta) {
            session::upgradeArchive(d, entry::moduleArchiveAdditions());
            // Broken off before the period's key, which comes after it.
            d.execute("ALTER TABLE IVAMESI DROP CONSTRAINT UQ_IVAMESI_PERIODO");
            for (const ArchiveAddition &a : entry::moduleArchiveAdditions())
                if (a.isConversion())
                    undo(d, a);
            for (const char *s : {"DROP INDEX IVAMESI_ANNOMESE",
                                  "ALTER TABLE IVAMESI ALTER COLUMN ANNO TO ANNO_NUMERO, ALTER COLUMN MESE TO MESE_NUMERO"}) {
                db::Transaction t(d);
                d.execute(db::Sql::Composta(QString::fromUtf8(s)), &t);
                t.commit();
            }
            d.execute("DELETE FROM IVAMESI");
            d.execute("INSERT INTO IVAMESI (ID, ANNO_NUMERO, MESE_NUMERO) VALUES (1, 2026, 9)");
            d.execute("INSERT INTO IVAMESI (ID, ANNO_NUMERO, MESE_NUMERO) VALUES (2, 2026, 10)");
        } else {
            d.execute("DELETE FROM IVAMESI");
            d.execute("INSERT INTO IVAMESI (ID, ANNO, MESE) VALUES (1, 2026, 9)");
            d.execute("INSERT INTO IVAMESI (ID, ANNO, MESE) VALUES (2, 2026, 10)");
        }
        const session::UpgradeResult r = session::upgradeArchive(d, entry::moduleArchiveAdditions());
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_TRUE(r.added.contains("conversione ANNO_MESE_TESTO su IVAMESI")) << r.added.join(", ").toStdString();
        db::Transaction t(d);
        db::Query q(d, &t, "SELECT ANNO, MESE FROM IVAMESI ORDER BY ANNO DESC, MESE DESC");
        q.open();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.value(0).toString(), "2026");
        EXPECT_EQ(q.value(1).toString(), "10");
        q.next();
        EXPECT_EQ(q.value(1).toString(), "09");
        t.commit();
        EXPECT_FALSE(d.columnExists("IVAMESI", "MESE_NUMERO"));
        EXPECT_TRUE(d.columnExists("IVAMESI", "CONSOLIDAMENTO"));
        for (const ArchiveAddition &a : entry::moduleArchiveAdditions())
            if (!a.withdrawn && a.kind != ArchiveAddition::Kind::Constraint) {
                EXPECT_TRUE(a.presentIn(d)) << a.describe().toStdString();
            }
        EXPECT_TRUE(session::upgradeArchive(d, entry::moduleArchiveAdditions()).added.isEmpty());
        d.execute("DELETE FROM IVAMESI");
    }
}

// --- an upgrade killed at any moment ------------------------------------------

namespace {

const char *const kArchivioDaAggiornare = "QUADREL_PROVA_AGGIORNAMENTO";

// Run only as the process of the kill case below: upgrades the archive it is
// given, saying "@pronto" once connected and "@fatto" when done.
// With kTabelleInUnaVolta, it makes that many tables of its own with their
// keys in one transaction instead, "@pronto" said just before the commit.
const char *const kTabelleInUnaVolta = "QUADREL_PROVA_TABELLE";
// The upgrade waits for a line on its input before it starts.
const char *const kInsieme = "QUADREL_PROVA_INSIEME";

TEST(AggiornamentoUcciso, Figlio)
{
    if (qEnvironmentVariable(kArchivioDaAggiornare).isEmpty())
        GTEST_SKIP() << "solo come processo della prova dell'aggiornamento interrotto";
    // Two at once on the embedded engine share the file as two programs
    // of the suite do.
    QTemporaryDir motore;
    if (qEnvironmentVariableIsSet(kInsieme) && !session::isRemoteName(qEnvironmentVariable(kArchivioDaAggiornare)))
        ASSERT_TRUE(db::preparaMotoreCondiviso(motore.path() + "/firebird"));
    db::Database d;
    d.connect(paramsFor(qEnvironmentVariable(kArchivioDaAggiornare)));
    if (const int tabelle = qEnvironmentVariableIntValue(kTabelleInUnaVolta); tabelle > 0) {
        db::Transaction t(d);
        t.start();
        for (int i = 0; i < tabelle; ++i)
            d.execute(db::Sql::Composta(QStringLiteral("CREATE TABLE ALTRA%1 (ID INTEGER NOT NULL, B VARCHAR(20), "
                                                       "CONSTRAINT PK_ALTRA%1 PRIMARY KEY (ID))")
                                            .arg(i)),
                      &t);
        std::printf("@pronto\n");
        std::fflush(stdout);
        t.commit();
        std::printf("@fatto\n");
        std::fflush(stdout);
        return;
    }
    std::printf("@pronto\n");
    std::fflush(stdout);
    // Two at once: each starts when told, as two users open the module
    // together, and says what its user was told.
    if (qEnvironmentVariableIsSet(kInsieme)) {
        std::string via;
        std::getline(std::cin, via);
        ui::ScriptedInteraction script;
        const bool ok = session::AggiornaArchivio(d, entry::moduleArchiveAdditions());
        const QString detto = script.log().join(QStringLiteral(" | ")).simplified();
        std::printf(ok ? "@fatto\n" : "@fallito %s\n", detto.toUtf8().constData());
        std::fflush(stdout);
        return;
    }
    const session::UpgradeResult r = session::upgradeArchive(d, entry::moduleArchiveAdditions());
    std::printf(r.ok() ? "@fatto\n" : "@fallito %s\n", r.error.toUtf8().constData());
    std::fflush(stdout);
}

// The upgrade in a process of its own, killed `dopoMs` after it connected
// (never, when negative): the milliseconds the upgrade took when it ended on
// its own, -1 when killed.
qint64 aggiornaInFiglio(const QString &archivio, qint64 dopoMs, QString *uscita, int tabelle = 0)
{
    QProcess figlio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kArchivioDaAggiornare, archivio);
    if (tabelle > 0)
        env.insert(kTabelleInUnaVolta, QString::number(tabelle));
    figlio.setProcessEnvironment(env);
    figlio.setProcessChannelMode(QProcess::MergedChannels);
    figlio.start(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=AggiornamentoUcciso.Figlio"});
    QElapsedTimer limite, upgrade;
    limite.start();
    bool pronto = false, fatto = false;
    while (limite.elapsed() < qt::kLimiteProcessoMs && figlio.state() != QProcess::NotRunning && !fatto) {
        if (pronto && dopoMs >= 0 && upgrade.elapsed() >= dopoMs)
            break;
        figlio.waitForReadyRead(pronto && dopoMs >= 0 ? 1 : 50);
        while (figlio.canReadLine()) {
            const QString r = QString::fromUtf8(figlio.readLine()).trimmed();
            *uscita += r + "\n";
            if (r == "@pronto") {
                pronto = true;
                upgrade.start();
            } else if (r == "@fatto") {
                fatto = true;
            }
        }
    }
    const qint64 durata = fatto ? upgrade.elapsed() : -1;
    if (figlio.state() != QProcess::NotRunning)
        ::kill(pid_t(figlio.processId()), SIGKILL);
    if (!qt::attendiFine(figlio))
        ADD_FAILURE() << "il processo dell'aggiornamento non e' terminato";
    *uscita += QString::fromUtf8(figlio.readAll());
    return durata;
}

// An older program's archive, upgraded by a process killed at points spread
// over its upgrade (its commits too): the next opening completes the
// upgrade without a word, and the archive is then whole. The points are
// dealt to a few cases, each a quarter of them spread over the whole
// upgrade, so that each case ends well within a loaded machine's limit.
constexpr int kParti = 4;
constexpr int kUccisioni = 16;

class AggiornamentoInterrotto : public ArchiveUpgrade, public ::testing::WithParamInterface<int> {};

TEST_P(AggiornamentoInterrotto, AKillAtAnyMomentLeavesAnArchiveTheNextOpeningCompletes)
{
    const int parte = GetParam();
    // A file of its own for each kill: the constraints an opening tried on
    // an archive are not tried again while the process lives.
    const QString vecchio = inst.folder() + "vecchio.fdb";
    ASSERT_TRUE(QFile::copy(inst.archivePath(), vecchio));
    QString prova;
    auto dacapo = [&](int k) {
        prova = inst.folder() + QStringLiteral("prova%1.fdb").arg(k);
        return QFile::copy(vecchio, prova);
    };
    ASSERT_TRUE(dacapo(0));
    QString uscita;
    const qint64 durata = aggiornaInFiglio(prova, -1, &uscita);
    ASSERT_GT(durata, 0) << uscita.toStdString();

    const auto all = entry::moduleArchiveAdditions();
    int interrotti = 0;
    for (int k = parte + 1; k <= kUccisioni; k += kParti) {
        const qint64 dopo = durata * k / (kUccisioni + 1);
        SCOPED_TRACE("ucciso dopo " + std::to_string(dopo) + " ms di " + std::to_string(durata));
        ASSERT_TRUE(dacapo(k));
        uscita.clear();
        if (aggiornaInFiglio(prova, dopo, &uscita) < 0)
            ++interrotti;
        db::Database d;
        d.connect(paramsFor(prova));
        ui::ScriptedInteraction script;
        EXPECT_TRUE(session::AggiornaArchivio(d, all));
        EXPECT_UI_CLEAN(script);
        for (const ArchiveAddition &a : all)
            EXPECT_EQ(a.presentIn(d), !a.withdrawn) << a.describe().toStdString();
        EXPECT_TRUE(session::upgradeArchive(d, all).added.isEmpty());
        EXPECT_TRUE(ledger::RigheConTestataGarantite(d));
        d.disconnect();
        QFile::remove(prova);
    }
    // Kills fell inside the upgrade (a loaded machine runs it slower or
    // faster than when it was measured, so not every one does).
    EXPECT_GE(interrotti, kUccisioni / kParti / 4);
}

INSTANTIATE_TEST_SUITE_P(Punti, AggiornamentoInterrotto, ::testing::Range(0, kParti));

// Tables whose creation a kill cut off in its commit leave their pages
// listed under numbers the engine gives again: the next table made would
// get another's index structures, and no index could be made on it ("cannot
// create index"). Killed until that is so, the archive is then upgraded by
// the next opening without a word, and the leftovers are gone.
TEST_F(ArchiveUpgrade, PagesLeftByACreationKilledInItsCommitAreClearedByTheNextOpening)
{
    const QString vecchio = inst.folder() + "vecchio.fdb";
    ASSERT_TRUE(QFile::copy(inst.archivePath(), vecchio));
    constexpr int tabelle = 300;
    QString prova = inst.folder() + "intero.fdb", uscita;
    ASSERT_TRUE(QFile::copy(vecchio, prova));
    const qint64 durata = aggiornaInFiglio(prova, -1, &uscita, tabelle);
    ASSERT_GT(durata, 0) << uscita.toStdString();
    auto avanzi = [](db::Database &d) {
        db::Transaction t(d, db::TransactionParams::readCommitted());
        db::Query q(d, &t,
                    "SELECT COUNT(*) FROM RDB$PAGES P CROSS JOIN RDB$DATABASE D WHERE P.RDB$RELATION_ID >= "
                    "D.RDB$RELATION_ID AND NOT EXISTS (SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID = "
                    "P.RDB$RELATION_ID)");
        return q.scalar().toInt();
    };
    bool danneggiato = false;
    for (int k = 1; k < 40 && !danneggiato; ++k) {
        prova = inst.folder() + QStringLiteral("ucciso%1.fdb").arg(k);
        ASSERT_TRUE(QFile::copy(vecchio, prova));
        uscita.clear();
        aggiornaInFiglio(prova, durata * (k % 10 + 1) / 11, &uscita, tabelle);
        db::Database d;
        d.connect(paramsFor(prova));
        danneggiato = avanzi(d) > 0;
        if (!danneggiato) {
            d.disconnect();
            QFile::remove(prova);
        }
    }
    ASSERT_TRUE(danneggiato) << "no kill fell inside the commit";
    db::Database d;
    d.connect(paramsFor(prova));
    ui::ScriptedInteraction script;
    EXPECT_TRUE(session::AggiornaArchivio(d, entry::moduleArchiveAdditions()));
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(avanzi(d), 0);
    for (const ArchiveAddition &a : entry::moduleArchiveAdditions())
        EXPECT_EQ(a.presentIn(d), !a.withdrawn) << a.describe().toStdString();
}

// Two programs opening an older archive at the same moment: one upgrades
// it, the other waits for its turn and finds nothing left to do. Neither
// is told the archive is damaged (two making one index refuse each other,
// "too many keys"), on the embedded engine of two processes and through a
// server.
class AggiornamentoInsieme : public ArchiveUpgrade, public ::testing::WithParamInterface<bool> {};

TEST_P(AggiornamentoInsieme, TwoProgramsUpgradingAtOnceBothOpenAndNoneIsToldOfDamage)
{
    const bool server = GetParam();
    const QString vecchio = inst.folder() + "vecchio.fdb";
    ASSERT_TRUE(QFile::copy(inst.archivePath(), vecchio));
    std::unique_ptr<qt::FirebirdServer> fb;
    if (server) {
        fb = std::make_unique<qt::FirebirdServer>();
        ASSERT_TRUE(fb->running()) << fb->error().toStdString();
    }
    // Also an archive that lacks only one index of the journal: both
    // programs then make the same index at the same moment.
    const QString quasi = inst.folder() + "quasi.fdb";
    ASSERT_TRUE(QFile::copy(vecchio, quasi));
    {
        db::Database d;
        d.connect(paramsFor(quasi));
        ASSERT_TRUE(session::upgradeArchive(d, entry::moduleArchiveAdditions()).ok());
        db::Transaction t(d);
        d.execute("DROP INDEX PNOTA_DATA_NREGISTRAZIONE", &t);
        t.commit();
    }
    constexpr int giri = 6;
    for (int giro = 0; giro < giri; ++giro) {
        SCOPED_TRACE("giro " + std::to_string(giro));
        QString archivio = inst.folder() + QStringLiteral("insieme%1.fdb").arg(giro);
        if (server)
            archivio = fb->dataFolder() + QStringLiteral("insieme%1.fdb").arg(giro);
        ASSERT_TRUE(QFile::copy(giro % 2 ? quasi : vecchio, archivio));
        const QString nome = server ? fb->host() + ":" + archivio : archivio;
        std::unique_ptr<qt::ProcessoFiglio> figli[2];
        QString uscite[2];
        for (auto &f : figli) {
            f = std::make_unique<qt::ProcessoFiglio>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(kArchivioDaAggiornare, nome);
            env.insert(kInsieme, "1");
            if (server) {
                env.insert("ISC_USER", qt::FirebirdServer::user());
                env.insert("ISC_PASSWORD", qt::FirebirdServer::password());
            }
            f->setProcessEnvironment(env);
            f->setProcessChannelMode(QProcess::MergedChannels);
            f->start(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=AggiornamentoUcciso.Figlio"});
        }
        // Both connected, then both told to go at once.
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(qt::rispostaDi(*figli[i], &uscite[i]), "pronto") << uscite[i].toStdString();
        for (auto &f : figli)
            f->write("via\n");
        for (int i = 0; i < 2; ++i) {
            const QString r = qt::rispostaDi(*figli[i], &uscite[i]);
            EXPECT_EQ(r, "fatto") << uscite[i].toStdString();
            EXPECT_FALSE(uscite[i].contains("danneggiate")) << uscite[i].toStdString();
        }
        for (auto &f : figli)
            ASSERT_TRUE(qt::attendiFine(*f)) << "un aggiornamento non e' terminato";
        db::Database d;
        db::ConnectParams c = paramsFor(nome);
        if (server) {
            c.user = qt::FirebirdServer::user();
            c.password = qt::FirebirdServer::password();
        }
        d.connect(c);
        for (const ArchiveAddition &a : entry::moduleArchiveAdditions())
            EXPECT_EQ(a.presentIn(d), !a.withdrawn) << a.describe().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Motori, AggiornamentoInsieme, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "Server" : "Incorporato");
                         });

// Another program's creation of the one index an archive lacks, made but
// not yet committed when this opening's upgrade makes the same index: the
// upgrade waits for the other's work to end and finds the index made; it
// is never told of damage, and the archive is whole.
TEST_F(ArchiveUpgrade, AnIndexAnotherProgramIsMakingIsWaitedForAndFoundMade)
{
    const auto all = entry::moduleArchiveAdditions();
    const QString quasi = inst.folder() + "quasi.fdb";
    ASSERT_TRUE(QFile::copy(inst.archivePath(), quasi));
    QString ddl;
    for (const ArchiveAddition &a : all)
        if (a.name == "PNOTA_DATA_NREGISTRAZIONE")
            ddl = a.ddl;
    ASSERT_FALSE(ddl.isEmpty());
    db::Database altro;
    altro.connect(paramsFor(quasi));
    ASSERT_TRUE(session::upgradeArchive(altro, all).ok());
    {
        db::Transaction t(altro);
        altro.execute("DROP INDEX PNOTA_DATA_NREGISTRAZIONE", &t);
        t.commit();
    }
    qint64 suaConnessione = 0;
    {
        db::Transaction t(altro, db::TransactionParams::readCommitted());
        db::Query q(altro, &t, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        suaConnessione = q.scalar().toLongLong();
    }
    db::Transaction suo(altro);
    suo.start();
    altro.execute(db::Sql::Composta(ddl), &suo);

    std::atomic<bool> finito = false;
    session::UpgradeResult r;
    std::thread aggiornamento([&] {
        db::Database d;
        d.connect(paramsFor(quasi));
        r = session::upgradeArchive(d, all);
        finito = true;
    });
    // The other program commits once this upgrade is at work on the archive
    // (or has ended).
    db::Database guarda;
    guarda.connect(paramsFor(quasi));
    QElapsedTimer limite;
    limite.start();
    auto alLavoro = [&] {
        db::Transaction t(guarda, db::TransactionParams::readCommitted());
        db::Query q(guarda, &t,
                    "SELECT COUNT(*) FROM MON$STATEMENTS S WHERE S.MON$STATE = 1 AND S.MON$ATTACHMENT_ID <> "
                    "CURRENT_CONNECTION AND S.MON$ATTACHMENT_ID <> ?");
        q.bind(0, suaConnessione);
        return q.scalar().toInt() > 0;
    };
    while (!finito && !alLavoro() && limite.elapsed() < qt::kLimiteProcessoMs)
        QThread::msleep(5);
    // The other program's commit may be refused when this upgrade made the
    // index first: that is the other program's own affair.
    try {
        suo.commit();
    } catch (const db::Error &) {
    }
    aggiornamento.join();
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(r.missing.isEmpty()) << r.missing.join(", ").toStdString();
    db::Database d;
    d.connect(paramsFor(quasi));
    for (const ArchiveAddition &a : all)
        EXPECT_EQ(a.presentIn(d), !a.withdrawn) << a.describe().toStdString();
}

} // namespace

namespace {

// The upgrade runs at every opening: on an archive that has everything it
// writes nothing at all, not even to the engine's catalogue.
TEST(ArchiveUpgradeTemplate, AnUpgradedArchiveIsOnlyRead)
{
    qt::TestInstallation inst{"demo"};
    db::Database d;
    d.connect(paramsFor(inst.archivePath()));
    ui::ScriptedInteraction script;
    ASSERT_TRUE(session::AggiornaArchivio(d, entry::moduleArchiveAdditions()));
    d.disconnect();
    d.connect(paramsFor(inst.archivePath()));
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_TRUE(session::AggiornaArchivio(d, entry::moduleArchiveAdditions()));
    const qint64 ms = tempo.elapsed();
    EXPECT_UI_CLEAN(script);
    db::Transaction t(d, db::TransactionParams::readCommitted());
    db::Query q(d, &t,
                "SELECT S.MON$RECORD_INSERTS + S.MON$RECORD_UPDATES + S.MON$RECORD_DELETES FROM MON$ATTACHMENTS A "
                "JOIN MON$RECORD_STATS S ON S.MON$STAT_ID = A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    EXPECT_EQ(q.scalar().toLongLong(), 0) << "in " << ms << " ms";
}

} // namespace
