// The parties' reads and writes that the windows call: the delete of a
// record under the caller's lock, the supplier's withholding data written
// whole and read back, and the checks that look into other areas' tables.

#include "parties/LettureSoggetti.h"
#include "parties/ScritturaSoggetti.h"
#include "platform/db/WriteScope.h"
#include "tests/parties/Fixture.h"

#include <functional>

namespace {

class Soggetti : public parti::PartiTest {
protected:
    db::Database &archivio() { return sessione->IBDatabase1; }
};

TEST_F(Soggetti, DeleteHitsTheOneRecordInTheCallersTransactionOrFails)
{
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE='F002'").toInt(), 1);
    {
        // Nothing is deleted until the caller commits.
        db::WriteScope w(archivio(), db::TransactionParams::concurrencyNoWait());
        parties::ScritturaSoggetti::EliminaSoggetto(w.transaction(), false, "F002", "gone");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE='F002'").toInt(), 1);
    {
        db::WriteScope w(archivio(), db::TransactionParams::concurrencyNoWait());
        parties::ScritturaSoggetti::EliminaSoggetto(w.transaction(), false, "F002", "gone");
        w.commit();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE='F002'").toInt(), 0);
    // A customer of the same code is another record.
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('F001', 'Omonimo')");
    {
        db::WriteScope w(archivio(), db::TransactionParams::concurrencyNoWait());
        parties::ScritturaSoggetti::EliminaSoggetto(w.transaction(), true, "F001", "gone");
        w.commit();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICE='F001'").toInt(), 1);
    // A record already gone is a failure with the caller's message.
    db::WriteScope w(archivio(), db::TransactionParams::concurrencyNoWait());
    try {
        parties::ScritturaSoggetti::EliminaSoggetto(w.transaction(), false, "F002", "il record non c'è più");
        ADD_FAILURE() << "a delete that hit nothing passed";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), "il record non c'è più");
    }
}

TEST_F(Soggetti, WithholdingDataAreWrittenWholeAndReadBack)
{
    sql("DELETE FROM FORNRA WHERE CODICE='F001'");
    EXPECT_FALSE(parties::LettureSoggetti::Ritenuta(archivio(), "F001"));
    parties::ScritturaSoggetti s(archivio());
    s.DatiRitenuta("F001", {"DATADINASCITA", "SESSO", "CITTADINASCITA", "PERCIMPONIBILE", "CAUSALERITENUTA"},
                   {QDate(1970, 3, 5), "F", "Treviso", 20.0, 1});
    // Written again: the same row, every column as now given (a NULL clears).
    s.DatiRitenuta("F001", {"DATADINASCITA", "SESSO", "CITTADINASCITA", "PERCIMPONIBILE", "CAUSALERITENUTA"},
                   {QDate(1971, 4, 6), "M", QVariant(), QVariant(), 2});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNRA WHERE CODICE='F001'").toInt(), 1);
    const auto r = parties::LettureSoggetti::Ritenuta(archivio(), "F001");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dataNascita, QDate(1971, 4, 6));
    EXPECT_EQ(r->sesso, "M");
    EXPECT_TRUE(r->cittaNascita.isEmpty());
    EXPECT_FALSE(r->percImponibile);
    EXPECT_EQ(r->causaleRitenuta, "2");
    // A supplier deleted meanwhile gets no data and no mark: both are told.
    for (const auto &scrivi : std::initializer_list<std::function<void()>>{
             [&] { s.DatiRitenuta("F999", {"SESSO"}, {"F"}); }, [&] { s.DatiRitenuta("F999", {"SESSO"}, {"F"}, true); }}) {
        try {
            scrivi();
            ADD_FAILURE() << "a write for a supplier that is gone passed";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("il fornitore \"F999\" non esiste più"));
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNRA WHERE CODICE='F999'").toInt(), 0);
}

TEST_F(Soggetti, ReferencesInTablesAndColumnsTheArchiveMayLack)
{
    sql("INSERT INTO CORRISP (ID, CODICECLIENTE) VALUES (1, 'C002')");
    struct Caso {
        const char *tabella, *colonna, *codice;
        bool nominato;
    } casi[] = {
        {"CORRISP", "CODICECLIENTE", "C002", true},
        {"CORRISP", "CODICECLIENTE", "C003", false},
        {"CORRISP", "CODICEFORNITORE", "C002", false},
        {"CORRISP", "CODICEASSENTE", "C002", false},
        {"TABELLAASSENTE", "CODICECLIENTE", "C002", false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(QString("%1.%2 %3").arg(c.tabella, c.colonna, c.codice).toStdString());
        EXPECT_EQ(parties::LettureSoggetti::Nominato(archivio(), c.tabella, c.colonna, c.codice), c.nominato);
    }
}

TEST_F(Soggetti, ACustomerHasInvoicesOnlyWhenOneNamesIt)
{
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('C990', 'Nuovo')");
    EXPECT_FALSE(parties::LettureSoggetti::ClienteConFatture(archivio(), "C990"));
    sql("INSERT INTO FATTURE (ID, CODICECLIENTE) VALUES (990001, 'C990')");
    EXPECT_TRUE(parties::LettureSoggetti::ClienteConFatture(archivio(), "C990"));
    EXPECT_FALSE(parties::LettureSoggetti::ClienteConFatture(archivio(), ""));
}

} // namespace
