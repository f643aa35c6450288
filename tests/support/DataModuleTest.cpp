/*
 * Sets up and takes down the accounting module's test bed over one archive, named by its path or
 * reached through a server of its own. SetUp goes from the server, when asked for, to the session
 * and then the data module; TearDown goes the other way. Writes pass through esegui, each in its
 * own transaction committed at once, so a later scalar, which opens a fresh read-committed
 * transaction, sees them. The second user's session and module are made at the first call of
 * altro.
 */
#include "tests/support/DataModuleTest.h"

#include "ledger/windows/TRSottoContoForm.h"
#include "tests/support/Invarianti.h"

#include <QPushButton>

namespace qt {

namespace {
void esegui(db::Database &d, db::TransactionParams params, const QString &s, const QVariantList &valori)
{
    db::Transaction tr(d, params);
    tr.start();
    db::Query q(d, &tr, db::Sql::Composta(s));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    q.exec();
    tr.commit();
}
} // namespace

void DataModuleTest::SetUp()
{
    // The server comes first because the data module attaches as it is built; the name check at
    // the end of SetUp shows that the attachment goes through the server.
    if (suServer) {
        servito = std::make_unique<ArchivioServito>(inst.archivePath());
        ASSERT_TRUE(servito->errore().isEmpty()) << servito->errore().toStdString();
    }
    sessione = std::make_unique<TTabXForm>();
    sessione->SetUserPerNum(1);
    dm = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, sessione.get());
    ASSERT_TRUE(dm->Connesso());
    if (servito) {
        ASSERT_TRUE(dm->Archivio().name().startsWith(servito->server().host())) << dm->Archivio().name().toStdString();
    }
}

void DataModuleTest::TearDown()
{
    // Each data module goes before the session whose pointer it holds. The served archive goes
    // last, since archivio() asks it for the name that the books' check uses.
    dm2.reset();
    sessione2.reset();
    dm.reset();
    sessione.reset();
    // Whatever the test did through the program, the books still hold.
    if (controllaInvarianti && !HasFatalFailure())
        EXPECT_BOOKS_HOLD(archivio());
    servito.reset();
}

QString DataModuleTest::archivio() const
{
    return servito ? servito->server().remote(QStringLiteral("ditta")) : inst.archivePath();
}

ledger::TDataModuleQuadrel &DataModuleTest::altro()
{
    if (!dm2) {
        sessione2 = std::make_unique<TTabXForm>();
        sessione2->SetUserPerNum(1);
        dm2 = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, sessione2.get());
    }
    return *dm2;
}

void DataModuleTest::sql(const QString &s, const QVariantList &params)
{
    esegui(dm->Archivio(), db::TransactionParams(), s, params);
}

void DataModuleTest::impostazione(const QString &nome, const QString &valore)
{
    // Delete and insert are two separate commits. An empty but non-null value still writes a row.
    sql(QStringLiteral("DELETE FROM TABX WHERE NOME=?"), {nome});
    if (!valore.isNull())
        sql(QStringLiteral("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), ?, ?)"),
            {nome, valore});
}

void DataModuleTest::rinnovaSessione()
{
    if (sessione->IBTransaction1.active())
        sessione->IBTransaction1.commit();
    sessione->IBTransaction1.start();
}

QVariant DataModuleTest::scalar(const QString &s, const QVariantList &params)
{
    db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(dm->Archivio(), &tr, db::Sql::Composta(s));
    for (int i = 0; i < params.size(); ++i)
        q.bind(i, params[i]);
    return q.scalar();
}

bool DataModuleTest::sqlAltro(const QString &s, const QVariantList &params)
{
    // The commit in esegui is covered too. Only a lock conflict turns into false; any other error
    // reaches the test.
    try {
        esegui(altro().Archivio(), db::TransactionParams::concurrencyNoWait(), s, params);
        return true;
    } catch (const db::Error &e) {
        if (e.isLockConflict())
            return false;
        throw;
    }
}

void DataModuleTest::svuotaGiornale()
{
    sql("DELETE FROM PNOTAMOV");
    sql("DELETE FROM PNOTA");
    sql("DELETE FROM FATTRA");
    // The instalments stay open, without the marks of the entries that went.
    for (const char *t : {"SCADCLI", "SCADFOR"})
        sql(QStringLiteral("UPDATE %1 SET PAGATO=0, CONTABILIZZATO=0, ID_CONTABILIZZATO=NULL "
                           "WHERE ID_CONTABILIZZATO IS NOT NULL").arg(QLatin1String(t)));
    sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=0, NUMEROULTIMODOCUMENTO=0");
    sql("UPDATE PCONTI SET PROGRDARE=0, PROGRAVERE=0");
    // From 0, the next GEN_ID with step 1 gives 1.
    sql("SET GENERATOR PNOTACODICEINTERNO TO 0");
    sql("SET GENERATOR IDFATTRACOUNTER TO 0");
}

void sceltaSottoConto(ui::ScriptedInteraction &script, QString &partenza, const QString &scelto)
{
    // The caller's string is captured by reference and filled only when the dialog opens, so it
    // must live until then.
    script.expectModal("TRSottoContoForm", [&partenza, scelto](QDialog *d) {
        auto *f = qobject_cast<ledger::TRSottoContoForm *>(d);
        EXPECT_NE(f, nullptr);
        if (!f)
            return 0;
        // Read before Posiziona, or it would give the chosen row instead of the opening one.
        partenza = f->CodiceCorrente();
        f->Posiziona(scelto);
        f->ButtonRitorna->click();
        return f->result();
    });
}

} // namespace qt
