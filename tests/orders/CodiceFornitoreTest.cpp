// The supplier's article codes onto a goods-in note: written in the
// window's unit, saved or dropped with the window's work; a failure undoes
// only the codes and keeps the rows the window has not saved.

#include "tests/orders/Fixture.h"

namespace {

using namespace ordini;

class CodiceFornitore : public OrdiniTest {
protected:
    void SetUp() override
    {
        OrdiniTest::SetUp();
        // Supplier order 900, two rows with the supplier's codes; row 1 is
        // already on goods-in note 500 (saved), row 2 the window types.
        ordine(900, false, "F001", {{"TAV-NOCE", "2"}, {"SED-NOCE", "3"}});
        sql("UPDATE RIGHEORDF SET CODICEARTICOLOCLIFOR='F-' || NRIGA WHERE CODICEDOCUMENTO=900");
        sql("INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, RIFMOVORD) "
            "VALUES (500, 1, 'TAV-NOCE', 'Tavolo', 2, ?)",
            {movimento(900, 1)});
    }
    db::Transaction &finestra() { return sessione->IBTransaction1; }
    void rigaDellaFinestra()
    {
        finestra().start();
        dm->Archivio().execute(db::Sql::Composta(QStringLiteral(
                                   "INSERT INTO RIGHEDDTCAR (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, "
                                   "QUANTITAINCIFRE, RIFMOVORD) VALUES (500, 2, 'SED-NOCE', 'Sedia', 3, %1)")
                                   .arg(movimento(900, 2))),
                               &finestra());
    }
    // The note's rows as "NRIGA:code", through the window's unit or as committed.
    QString codici(bool nellaFinestra)
    {
        const QString testo = "SELECT LIST(NRIGA || ':' || COALESCE(CODICEARTICOLOCLIFOR, '-'), ' ') FROM "
                              "(SELECT NRIGA, CODICEARTICOLOCLIFOR FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=500 ORDER BY NRIGA)";
        if (!nellaFinestra)
            return scalar(testo).toString();
        db::Query q(dm->Archivio(), &finestra(), db::Sql::Composta(testo));
        return q.scalar().toString();
    }

    // Another user's change to the note's saved row gets in the way: saved
    // after the window began, it says to open the document again (a retry
    // in that unit meets it again); still held, to retry once it is saved.
    // Either way the window's typed row stays, without code, and goes
    // through once the window's unit begins anew.
    void altroUtente()
    {
        rigaDellaFinestra();
        {
            db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
            altra.start();
            altro().Archivio().execute("UPDATE RIGHEDDTCAR SET NOTE='altro utente' WHERE CODICEDOCUMENTO=500", &altra);
            altra.commit();
        }
        const QString riaprire = "Impossibile assegnare il codice fornitore sul documento ID 500: una riga del documento "
                                 "è stata modificata da un altro utente dopo l'apertura di questo documento. Salvare o "
                                 "annullare le modifiche, chiudere e riaprire il documento, poi riprovare.";
        script.expectMessage(ui::Kind::Error, riaprire);
        EXPECT_FALSE(bruvo->AssegnaCodiceFornitore("500"));
        EXPECT_EQ(codici(true), "1:- 2:-");
        EXPECT_TRUE(finestra().active());

        // The window saves its row: its unit keeps the old snapshot.
        finestra().commitRetaining();
        script.expectMessage(ui::Kind::Error, riaprire);
        EXPECT_FALSE(bruvo->AssegnaCodiceFornitore("500"));
        EXPECT_EQ(codici(false), "1:- 2:-");

        // The document opened again; another user holds a row unsaved.
        finestra().commit();
        finestra().start();
        db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
        altra.start();
        altro().Archivio().execute("UPDATE RIGHEDDTCAR SET NOTE='ancora' WHERE CODICEDOCUMENTO=500 AND NRIGA=1", &altra);
        dm->Archivio().execute("UPDATE RIGHEDDTCAR SET DESCRIZIONE='Sedia nuova' WHERE CODICEDOCUMENTO=500 AND NRIGA=2",
                               &finestra());
        script.expectMessage(ui::Kind::Error, "Impossibile assegnare il codice fornitore sul documento ID 500: le righe del "
                                              "documento sono in modifica da un altro utente. Riprovare dopo che le "
                                              "modifiche saranno salvate o annullate.");
        EXPECT_FALSE(bruvo->AssegnaCodiceFornitore("500"));
        for (const QString &m : script.log())
            EXPECT_FALSE(m.contains("Errore interno")) << m.toStdString();
        altra.rollback();
        {
            db::Query q(dm->Archivio(), &finestra(),
                        "SELECT DESCRIZIONE FROM RIGHEDDTCAR WHERE CODICEDOCUMENTO=500 AND NRIGA=2");
            EXPECT_EQ(q.scalar().toString(), "Sedia nuova");
        }
        ASSERT_TRUE(salva(bruvo->AssegnaCodiceFornitore("500")));
        EXPECT_EQ(codici(false), "1:F-1 2:F-2");
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    }
};

// The codes join the window's unsaved rows and commit nothing: the window
// dropping its work drops them with its typed row; saving keeps both.
TEST_F(CodiceFornitore, TheCodesAreSavedOrDroppedWithTheWindowsWork)
{
    rigaDellaFinestra();
    ASSERT_TRUE(bruvo->AssegnaCodiceFornitore("500"));
    EXPECT_EQ(codici(true), "1:F-1 2:F-2");
    EXPECT_EQ(codici(false), "1:-");
    finestra().rollback();
    EXPECT_EQ(codici(false), "1:-");

    rigaDellaFinestra();
    ASSERT_TRUE(bruvo->AssegnaCodiceFornitore("500"));
    finestra().commit();
    EXPECT_EQ(codici(false), "1:F-1 2:F-2");

    // A note without rows from an order: true, nothing written.
    finestra().start();
    EXPECT_TRUE(bruvo->AssegnaCodiceFornitore("987654"));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(CodiceFornitore, AnotherUsersRowKeepsTheWindowsWork)
{
    altroUtente();
}

class CodiceFornitoreServer : public CodiceFornitore {
protected:
    CodiceFornitoreServer() { suServer = true; }
};

TEST_F(CodiceFornitoreServer, AnotherUsersRowKeepsTheWindowsWork)
{
    altroUtente();
}

} // namespace
