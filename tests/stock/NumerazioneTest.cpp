// Invoice numbering: the next number of a series, and the header inserts
// that take it under the series' turn.

#include "stock/NumerazioneDocumenti.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"
#include "tests/support/AttesaBlocco.h"
#include "tests/support/DataModuleTest.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

TEST(Numerazione, NextNumberOfASeries)
{
    struct Caso {
        int cifre;
        const char *suffisso;
        bool acquisti;
        QStringList esistenti;
        const char *atteso;
    };
    const Caso casi[] = {
        {4, "/A", false, {}, "0001/A"},
        {4, "/A", false, {"0001/A"}, "0002/A"},
        {2, "", false, {}, "0001"},             // sales: at least 4 digits
        {2, "", true, {}, "01"},
        {2, "", true, {"01", "02"}, "03"},
        {0, "/X", true, {"7/X"}, "1/X"},        // purchases with no digits
        {0, "", false, {}, "0001"},
        {4, "", false, {"0012/B", "0003/B"}, "0013/B"}, // the rest carries over
        {4, "/C", false, {"0012/B"}, "0013/C"},         // the configured suffix wins
        {4, "", false, {"9999"}, "10000"},
        {4, "", false, {"9999", "10000"}, "10001"},     // text order would give 10000 again
        {4, "", false, {"9999", "10001", "10000"}, "10002"},
        {4, "", true, {"9999", "10000"}, "10001"},
        {4, "/ABCDEFGHI", false, {"9999/ABCDEFGHI"}, "10000/ABCDEF"}, // cut to 12
        {4, "", true, {"ABC"}, "0001"},                 // purchases restart
        {4, "", false, {"ABC", "0004"}, "0005"},        // a number without digits is no number
    };
    for (const Caso &c : casi)
        EXPECT_EQ(stock::prossimoNumero({c.cifre, c.suffisso, false}, c.acquisti, c.esistenti), c.atteso)
            << c.cifre << " " << c.suffisso << " " << c.esistenti.join(",").toStdString();
    EXPECT_THROW(stock::prossimoNumero({4, "", false}, false, {"ABC"}), std::runtime_error);
}

class Testate : public qt::DataModuleTest {
protected:
    // What the documents' and stock roads leave behind keeps the books' invariants.
    Testate() { controllaInvarianti = true; }
    void SetUp() override
    {
        DataModuleTest::SetUp();
        vusk = std::make_unique<stock::TDataModuleVusk>(nullptr, sessione.get());
        vusk->SettaInterlocutore(ui::interlocutore());
        sql("INSERT INTO LINEE (NOME, NCIFRENUMDOC, ESTENSIONENUMERAZIONE, INCREMENTONUMDOCDATAPIUREC) "
            "VALUES ('Z', 4, NULL, 0)");
        sql("INSERT INTO LINEE (NOME, NCIFRENUMDOC, ESTENSIONENUMERAZIONE, INCREMENTONUMDOCDATAPIUREC) "
            "VALUES ('D', 4, '/D', 1)");
    }
    void fattura(const char *tabella, int id, const char *serie, const QVariant &data, const char *numero)
    {
        sql(QStringLiteral("INSERT INTO %1 (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (?, ?, ?, ?)").arg(tabella),
            {id, serie, data, numero});
    }
    QString numeroDi(const char *tabella, const QString &chiave)
    {
        return scalar(QStringLiteral("SELECT NDOCUMENTO FROM %1 WHERE ID=?").arg(tabella), {chiave}).toString();
    }
    std::unique_ptr<stock::TDataModuleVusk> vusk;
};

TEST_F(Testate, YearlyAndDateModeNumbering)
{
    fattura("FATTURE", 9001, "Z", QDate(2026, 3, 1), "0007");
    fattura("FATTURE", 9002, "Z", QDate(2025, 3, 1), "0040");
    QString n;
    vusk->ProssimoNumeroFattura("Z", n, QDate(2026, 5, 1));
    EXPECT_EQ(n, "0008");
    vusk->ProssimoNumeroFattura("Z", n, QDate(2027, 1, 10)); // a new year starts again
    EXPECT_EQ(n, "0001");
    vusk->ProssimoNumeroFattura("NESSUNA", n, QDate(2026, 5, 1)); // no series row: 4 digits, per year
    EXPECT_EQ(n, "0001");
    // A series whose name reads like another's series and year ("Z|2026"
    // of 2025): its numbers are not series Z's of 2026.
    fattura("FATTURE", 9006, "Z|2026", QDate(2025, 6, 1), "0900");
    vusk->ProssimoNumeroFattura("Z", n, QDate(2026, 5, 1));
    EXPECT_EQ(n, "0008");

    // Date mode: the numbers of the series' latest date, whatever the year;
    // with no dated document, those without a date.
    vusk->ProssimoNumeroFatturaCar("D", n, QDate(2026, 5, 1));
    EXPECT_EQ(n, "0001/D");
    fattura("FATTURECAR", 9003, "D", QVariant(), "0003/D");
    vusk->ProssimoNumeroFatturaCar("D", n, QDate(2026, 5, 1));
    EXPECT_EQ(n, "0004/D");
    fattura("FATTURECAR", 9004, "D", QDate(2026, 12, 30), "0041/D");
    fattura("FATTURECAR", 9005, "D", QDate(2026, 12, 1), "0050/D");
    vusk->ProssimoNumeroFatturaCar("D", n, QDate(2027, 1, 5));
    EXPECT_EQ(n, "0042/D");
    EXPECT_UI_CLEAN(script);
}

// The series' numbers reach the client only as far as they can decide the
// next one: every set gives what the numbering gives on all its numbers.
TEST_F(Testate, NumberingReadsOnlyTheDecidingNumbers)
{
    const QStringList insiemi[] = {
        {"0001", "0002", "0199", "0200", "0100", "0009", "0010"},
        {"0200", "00201", "0200X", "02001", "0199"},   // zeros apart, a letter amid the digits
        {"0200", "200", "00200", "0200/B", "200/A"},   // equal values: the first in text order wins
        {"0012/B", "012/C", "0011/Z", "0009/Y"},       // the rest of the highest carries over
        {"9999", "10000", "10001", "9998", "1000A"},
        {"0000", "0000/A", "ABC"},                     // value 0 and no number
        {"A100", "0050", "0049 ", "0051!"},
        {"0007"},
        // more undecided numbers than the first rows asked for
        {"N01", "N02", "N03", "N04", "N05", "N06", "N07", "N08", "N09", "0041"},
    };
    int id = 9500;
    for (const QStringList &insieme : insiemi) {
        sql("DELETE FROM FATTURE WHERE LINEA='Z'");
        for (const QString &n : insieme)
            sql("INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (?, 'Z', '2026-04-01', ?)",
                {id++, n});
        QString n;
        vusk->ProssimoNumeroFattura("Z", n, QDate(2026, 5, 1));
        EXPECT_EQ(n, stock::prossimoNumero({4, "", false}, false, insieme)) << insieme.join(",").toStdString();
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(Testate, HeaderInsertsDrawKeyAndNumberAndCommitAtOnce)
{
    fattura("FATTURE", 9001, "Z", QDate(2026, 3, 1), "9999");
    QString chiave;
    ASSERT_TRUE(vusk->InserisciTestataFattura(chiave, "Z", QDate(2026, 4, 2), "FT"));
    EXPECT_FALSE(chiave.isEmpty());
    // Committed: another attachment reads it.
    EXPECT_EQ(numeroDi("FATTURE", chiave), "10000");
    EXPECT_EQ(scalar("SELECT TIPODOCUMENTO || '|' || PAGATO || STAMPATO || REGISTRATO || SCARICATO || ACC || '|' || "
                     "OPERATORE || '|' || DATADOCUMENTO FROM FATTURE WHERE ID=?",
                     {chiave})
                  .toString(),
              "FT|00000|1|2026-04-02");
    QString seconda;
    ASSERT_TRUE(vusk->InserisciTestataFattura(seconda, "Z", QDate(2026, 4, 3), QString()));
    EXPECT_EQ(numeroDi("FATTURE", seconda), "10001");
    EXPECT_TRUE(scalar("SELECT TIPODOCUMENTO FROM FATTURE WHERE ID=?", {seconda}).isNull());

    QString car;
    ASSERT_TRUE(vusk->InserisciTestataFatturaCar(car, "A", QDate(2026, 4, 2), "FF"));
    EXPECT_EQ(numeroDi("FATTURECAR", car), "0001/A");
    ASSERT_TRUE(vusk->InserisciTestataFatturaCarNum(car, "F-77:'x'", QDate(2026, 4, 2), "A", "FF"));
    EXPECT_EQ(numeroDi("FATTURECAR", car), "F-77:'x'");
    EXPECT_UI_CLEAN(script);
}

// Headers another program wrote past the counter (an import): a new header
// takes a key no row holds, and the counter moves past them.
TEST_F(Testate, AHeaderTakesAKeyNoRowHolds)
{
    for (const auto &[tabella, generatore] : {std::pair{"FATTURE", "IDFATTURECOUNTER"},
                                              std::pair{"FATTURECAR", "IDFATTURECARCOUNTER"}}) {
        SCOPED_TRACE(tabella);
        const qint64 prossimo =
            scalar(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generatore)).toLongLong() + 1;
        for (qint64 k = prossimo; k < prossimo + 3; ++k)
            sql(QStringLiteral("INSERT INTO %1 (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (?, 'X', '2026-01-01', ?)")
                    .arg(tabella),
                {k, QString::number(k)});
        const bool acquisti = QString(tabella) == "FATTURECAR";
        QString chiave, seconda;
        ASSERT_TRUE(acquisti ? vusk->InserisciTestataFatturaCar(chiave, "Z", QDate(2026, 4, 2), "FF")
                             : vusk->InserisciTestataFattura(chiave, "Z", QDate(2026, 4, 2), "FT"));
        EXPECT_GE(chiave.toLongLong(), prossimo + 3);
        ASSERT_TRUE(acquisti ? vusk->InserisciTestataFatturaCarNum(seconda, "N-1", QDate(2026, 4, 2), "Z", "FF")
                             : vusk->InserisciTestataFattura(seconda, "Z", QDate(2026, 4, 3), "FT"));
        EXPECT_GT(seconda.toLongLong(), chiave.toLongLong());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LINEA='Z'").arg(tabella)).toInt(), 2);
    }
    EXPECT_UI_CLEAN(script);
}

// A header commits itself and its number and nothing else: the windows'
// work pending in the session's main transaction stays pending, so it can
// still be undone after the insert.
TEST_F(Testate, AHeaderLeavesTheSessionsPendingWorkUncommitted)
{
    const std::pair<const char *, std::function<bool(QString &)>> inserimenti[] = {
        {"vendita", [&](QString &k) { return vusk->InserisciTestataFattura(k, "Z", QDate(2026, 4, 2), "FT"); }},
        {"acquisto", [&](QString &k) { return vusk->InserisciTestataFatturaCar(k, "A", QDate(2026, 4, 2), "FF"); }},
        {"acquisto numerato",
         [&](QString &k) { return vusk->InserisciTestataFatturaCarNum(k, "F-9", QDate(2026, 4, 2), "A", "FF"); }},
    };
    for (const auto &[nome, inserisci] : inserimenti) {
        SCOPED_TRACE(nome);
        sessione->IBTransaction1.start();
        db::Query(dm->Archivio(), &sessione->IBTransaction1,
                  "UPDATE LINEE SET ESTENSIONENUMERAZIONE='in corso' WHERE NOME='D'")
            .exec();
        QString chiave;
        ASSERT_TRUE(inserisci(chiave));
        sessione->IBTransaction1.rollback();
        EXPECT_TRUE(scalar("SELECT ESTENSIONENUMERAZIONE FROM LINEE WHERE NOME='D'").toString() == "/D");
        EXPECT_FALSE(numeroDi(QString(nome).startsWith("vendita") ? "FATTURE" : "FATTURECAR", chiave).isEmpty());
    }
    EXPECT_UI_CLEAN(script);
}

TEST_F(Testate, TwoUsersNumberingOneSeriesGetTwoNumbers)
{
    fattura("FATTURE", 9001, "Z", QDate(2026, 3, 1), "0004");
    QString chiave;
    ASSERT_TRUE(vusk->InserisciTestataFattura(chiave, "Z", QDate(2026, 3, 2), QString())); // the turn's row exists
    EXPECT_EQ(numeroDi("FATTURE", chiave), "0005");

    // Another user holds the series' turn and writes 0006, committed only
    // after a while: this insert waits for it and takes 0007.
    db::Database altro;
    db::ConnectParams p;
    p.database = inst.archivePath();
    altro.connect(p);
    db::Transaction t(altro, db::TransactionParams::readCommitted(true));
    t.start();
    altro.execute("UPDATE NUMERAZIONEASSEGNAZIONE SET LINEA=LINEA WHERE TABELLA='FATTURE' AND LINEA='Z'", &t);
    altro.execute("INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) VALUES (9100, 'Z', '2026-03-03', '0006')",
                  &t);
    std::atomic<bool> fatto{false};
    std::thread dopo([&] {
        // Committed once the insert below is seen waiting for the turn.
        db::Database osservatore;
        osservatore.connect(p);
        qt::attendiStatementInAttesa(osservatore, "NUMERAZIONEASSEGNAZIONE", [&] { return fatto.load(); });
        osservatore.disconnect();
        t.commit();
    });
    QString mia;
    const bool ok = vusk->InserisciTestataFattura(mia, "Z", QDate(2026, 3, 3), QString());
    fatto = true;
    dopo.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(numeroDi("FATTURE", mia), "0007");

    // Held past the wait: another user's work, said as such, no header.
    db::Transaction t2(altro, db::TransactionParams::readCommitted(true));
    t2.start();
    altro.execute("UPDATE NUMERAZIONEASSEGNAZIONE SET LINEA=LINEA WHERE TABELLA='FATTURE' AND LINEA='Z'", &t2);
    vusk->AttesaTurnoSecondi = 1;
    script.expectMessage(ui::Kind::Error, "Un altro utente sta numerando un documento della serie Z: nessun numero è "
                                          "stato assegnato. Riprovare tra qualche istante.");
    QString niente;
    EXPECT_FALSE(vusk->InserisciTestataFattura(niente, "Z", QDate(2026, 3, 4), QString()));
    EXPECT_TRUE(scalar("SELECT ID FROM FATTURE WHERE ID=?", {niente}).isNull());
    t2.rollback();
    EXPECT_UI_CLEAN(script);
}

} // namespace
