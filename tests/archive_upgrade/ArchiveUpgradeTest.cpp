// An archive that another program of the suite created lacks the module's own
// tables, columns and indexes: opening it adds them, once, and the functions
// that need them work; a user who may not alter the archive is told what is
// missing.
#include "framework/forms/ModuleWindow.h"
#include "framework/session/ArchiveUpgrade.h"
#include "framework/session/TTabXForm.h"
#include "ledger/ArchivioContabile.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TScriviDBRegistrazione.h"
#include "module/ArchiveAdditions.h"
#include "module/EntryRoad.h"
#include "tests/support/ControPartite.h"
#include "tests/support/TestSupport.h"

#include <QApplication>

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
        return "ALTER TABLE " + a.table + " DROP CONSTRAINT " + a.name;
    case ArchiveAddition::Kind::Procedure:
        return "DROP PROCEDURE " + a.name;
    case ArchiveAddition::Kind::Trigger:
        return "DROP TRIGGER " + a.name;
    }
    return QString();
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
                if (it->isRoutine() != routines)
                    continue;
                db::Transaction t(d);
                d.execute(dropStatement(*it), &t);
                t.commit();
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

TEST_F(ArchiveUpgrade, AddsWhatIsMissingOnceThenProtocolNumberingWorks)
{
    TTabXForm sessione;
    sessione.SetUserPerNum(1);
    TDataModuleQuadrel *dm = new TDataModuleQuadrel(nullptr, &sessione);
    ASSERT_TRUE(dm->Connesso());

    const auto all = entry::moduleArchiveAdditions();
    const session::UpgradeResult first = session::upgradeArchive(dm->Archivio(), all);
    EXPECT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_EQ(first.added.size(), qsizetype(all.size()));
    EXPECT_TRUE(first.added.contains("tabella PROTOCOLLOASSEGNAZIONE"));
    EXPECT_TRUE(first.added.contains("colonna STOASP1.ORIGINE"));
    EXPECT_TRUE(first.added.contains("vincolo FK_PNOTAMOV_PNOTA su PNOTAMOV"));
    // The suppliers' columns another program's archive may lack: a supplier
    // store writes them.
    for (const char *c : {"colonna FORNITO.NSBANCA", "colonna FORNITO.BLOCCO", "colonna FORNRA.CAUSALERITENUTA"})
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
    TScriviDBRegistrazione scrittore(nullptr, dm, tr);
    TRegistrazione r;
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
        EXPECT_EQ(a.presentIn(d), a.kind != ArchiveAddition::Kind::Constraint) << a.describe().toStdString();
    // Not tried again while the process lives.
    const session::UpgradeResult r = session::upgradeArchive(d, entry::moduleArchiveAdditions());
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.added.isEmpty());
    EXPECT_EQ(r.deferred, QStringList{"vincolo FK_PNOTAMOV_PNOTA su PNOTAMOV"});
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
    EXPECT_TRUE(shown.contains("tabella PROTOCOLLOASSEGNAZIONE")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("indice PNOTA_REGISTRO_NPROTOCOLLO su PNOTA")) << shown.toStdString();
    for (const ArchiveAddition &a : entry::moduleArchiveAdditions())
        EXPECT_FALSE(a.presentIn(d)) << a.describe().toStdString();
}

// The journal rows an older archive holds get their counter-account with the
// upkeep that keeps it, in one step; rows written afterwards are kept too.
TEST_F(ArchiveUpgrade, TheRowsOfAnOlderArchiveGetTheirCounterAccountWithItsUpkeep)
{
    db::Database d;
    d.connect(paramsFor(inst.archivePath()));
    const session::UpgradeResult r = session::upgradeArchive(d, entry::moduleArchiveAdditions());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(r.added.contains("trigger PNOTAMOV_CONTROPARTITE_COMMIT")) << r.added.join(", ").toStdString();
    d.execute("UPDATE PNOTAMOV SET DAREAVERE='A' WHERE CODICEREGISTRAZIONE=1 AND NRIGA=1");
    db::Transaction t(d);
    t.start();
    qt::ControPartiteDiRiferimento riferimento(d, t);
    db::Query q(d, &t,
                "SELECT CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, TIPOCONTROPARTITA, CONTOCONTROPARTITA "
                "FROM PNOTAMOV");
    int righe = 0;
    for (q.open(); !q.eof(); q.next(), ++righe) {
        const qt::ControPartita c = riferimento.cerca(q.value(0), q.value(1), q.value(3), q.value(2));
        auto testo = [](const QVariant &v) { return v.isNull() ? QString("-") : v.toString(); };
        EXPECT_EQ(testo(q.value(4)) + " " + testo(q.value(5)),
                  QString::number(c.tipo) + " " + testo(c.tipo == 1 ? c.conto : QVariant()))
            << q.value(0).toInt() << "/" << q.value(1).toInt();
    }
    EXPECT_GT(righe, 40);
    t.commit();

    // The upkeep's rights as in an archive made from the schema: without
    // them a user who is not the owner could not commit journal rows.
    auto permessi = [](db::Database &a) {
        db::Transaction r(a);
        r.start();
        db::Query p(a, &r,
                    "SELECT LIST(TRIM(RDB$USER) || ' ' || RDB$PRIVILEGE || ' ' || TRIM(RDB$RELATION_NAME), ', ') "
                    "FROM (SELECT RDB$USER, RDB$PRIVILEGE, RDB$RELATION_NAME FROM RDB$USER_PRIVILEGES "
                    "WHERE RDB$USER STARTING WITH 'PNOTAMOV_CONTROPARTITE' "
                    "OR RDB$RELATION_NAME STARTING WITH 'PNOTAMOV_CONTROPARTITE' "
                    "ORDER BY 1, 2, 3)");
        return p.scalar().toString();
    };
    qt::TestInstallation nuova{"demo"};
    db::Database modello;
    modello.connect(paramsFor(nuova.archivePath()));
    EXPECT_FALSE(permessi(modello).isEmpty());
    EXPECT_EQ(permessi(d), permessi(modello));
}

// The entry road upgrades the archive before the window is built.
class ProbeWindow : public ModuleWindow {
public:
    ProbeWindow(QObject *dm, TTabXForm *s) : ModuleWindow(nullptr, dm, s, 519, 7) {}
};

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
