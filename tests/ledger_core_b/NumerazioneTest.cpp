#include "ledger/ArchivioContabile.h"
#include "ledger/AssegnazioneProtocollo.h"
#include "ledger/Numerazione.h"
#include "ledger/TScriviDBRegistrazione.h"
#include "ledger/RegistriIva.h"
#include "ledger/TurniProtocollo.h"
#include "platform/core/Formats.h"
#include "tests/ledger_core_b/Fixture.h"
#include "tests/support/AttesaBlocco.h"
#include "tests/support/Registrazioni.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <functional>
#include <future>
#include <thread>

namespace {

using Numerazione = lcb::Archivio;

TEST_F(Numerazione, RegistrationNumbersRunPerDate)
{
    QString n;
    dm->CalcolaNRegistrazione(QDate(2024, 2, 1), n);
    EXPECT_EQ(n, "1");
    qt::Registrazione(QDate(2024, 2, 1)).chiave(1).numero(4).scrivi(dm->Archivio());
    qt::Registrazione(QDate(2024, 2, 1)).chiave(2).numero(7).scrivi(dm->Archivio());
    qt::Registrazione(QDate(2024, 2, 2)).chiave(3).numero(30).scrivi(dm->Archivio());
    const std::pair<QDate, const char *> casi[] = {
        {QDate(2024, 2, 1), "8"}, {QDate(2024, 2, 2), "31"}, {QDate(2024, 1, 31), "1"}};
    for (const auto &c : casi) {
        dm->CalcolaNRegistrazione(c.first, n);
        EXPECT_EQ(n, c.second) << c.first.toString().toStdString();
    }
    // An entry being renumbered takes no number from itself; 0 leaves none out.
    EXPECT_EQ(ledger::NRegistrazioneSuccessiva(dm->Archivio(), QDate(2024, 2, 1), 2), 5);
    EXPECT_EQ(ledger::NRegistrazioneSuccessiva(dm->Archivio(), QDate(2024, 2, 1), 1), 8);
    EXPECT_EQ(ledger::NRegistrazioneSuccessiva(dm->Archivio(), QDate(2024, 2, 1)), 8);
}

TEST_F(Numerazione, ProtocolNumbersRunPerRegisterAndYear)
{
    fmt::setEntryFormats(true);
    registrazione(1, QDate(2023, 12, 30), {}, "V", 1, 90);
    registrazione(2, QDate(2024, 1, 5), {}, "V", 1, 3);
    registrazione(3, QDate(2024, 6, 5), {}, "V", 2, 40);
    registrazione(4, QDate(2024, 6, 5), {}, "A", 1, 12);
    registrazione(5, QDate::currentDate(), {}, "C", 1, 5);
    // Register 10 is not register 1; an entry without a protocol counts for
    // nothing.
    registrazione(6, QDate(2024, 2, 1), {}, "V", 10, 700);
    registrazione(7, QDate(2024, 2, 1), {}, "V", 1, 0);
    struct Caso {
        const char *tipo, *numero, *data;
        int atteso;
    };
    const Caso casi[] = {
        {"V", "1", "02/01/2024", 4}, {"V", "1", "31/12/2023", 91}, {"V", "1", "01/01/2025", 1},
        {"V", "2", "01/01/2024", 41}, {"A", "1", "15/03/2024", 13}, {"A", "2", "15/03/2024", 1},
        {"C", "1", "", 6}, {"V", "10", "01/01/2024", 701},
    };
    for (const auto &c : casi)
        EXPECT_EQ(dm->CalcolaNProtocolloDaPNota(c.tipo, c.numero, c.data), c.atteso) << c.tipo << c.numero << c.data;

    sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=17 WHERE CODICE='V' AND NUMERO=1");
    EXPECT_EQ(dm->CalcolaNumProtocolloDaRegistro("V", "1"), 18);
    EXPECT_EQ(dm->CalcolaNumProtocolloDaRegistro("A", "1"), 1); // NULL
    EXPECT_EQ(dm->CalcolaNumProtocolloDaRegistro("Z", "9"), 1); // no register
}

// The highest protocol of a register in a year is read at the first key of
// the year in the index of protocols by register and year, by every road that
// reads it: with the year's range of dates the engine read the dates' index,
// every register's entries of the year at each assignment, inside the turn.
TEST_F(Numerazione, TheYearsHighestProtocolIsReadThroughItsIndex)
{
    db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
    tr.start();
    db::Query lettura(dm->Archivio(), &tr,
                      db::Sql::Composta(ledger::SqlUltimoProtocollo(ledger::PrefissoProtocolloAnno(":T", ":N", ":A"), ":E")));
    const QString piani[] = {lettura.plan(), ledger::Numerazione::PassoProtocollo(dm->Archivio(), tr).plan(),
                             ledger::TScriviDBRegistrazione::ScriviNProtocollo(dm->Archivio(), tr).plan()};
    for (const QString &piano : piani) {
        EXPECT_TRUE(piano.contains("PNOTA_PROTOCOLLO_ANNO")) << piano.toStdString();
        EXPECT_FALSE(piano.contains("PNOTA_DATAREGISTRAZIONE")) << piano.toStdString();
    }
    registrazione(1, QDate(2024, 3, 1), {}, "V", 1, 9);
    registrazione(2, QDate(2023, 3, 1), {}, "V", 1, 40);
    EXPECT_EQ(ledger::RegistriIva(dm->Archivio()).ProtocolloPartitaDoppia("V", 1, 2024), "9");
    EXPECT_EQ(ledger::RegistriIva(dm->Archivio()).ProtocolloPartitaDoppia("V", 1, 2022), "");
}

TEST_F(Numerazione, AssignmentWritesTheNumberAndOptionallyTheRegister)
{
    registrazione(1, QDate(2024, 3, 1), {}, "V", 1, 0);
    registrazione(2, QDate(2024, 3, 2), {}, "V", 1, 0);
    registrazione(3, QDate(2024, 3, 2), {}, "", 0, 0);
    db::Transaction tr(dm->Archivio());
    EXPECT_EQ(dm->AssegnaNProtocolloPNota("1", false, tr), 1);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), 0);
    EXPECT_EQ(dm->AssegnaNProtocolloPNota("2", true, tr), 2);
    EXPECT_EQ(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=2").toInt(), 2);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), 2);
    // Assigning again does not count the entry's own number: no gap.
    EXPECT_EQ(dm->AssegnaNProtocolloPNota("2", false, tr), 2);
    for (const char *chiave : {"3", "99", "", "1 OR 1=1"}) {
        try {
            dm->AssegnaNProtocolloPNota(chiave, false, tr);
            ADD_FAILURE() << chiave;
        } catch (const db::Error &e) {
            EXPECT_EQ(e.message(), "Registrazione non trovata") << chiave;
        }
    }
}

// Two attachments assign on the same register at the same time: the second
// waits for the first one's turn before it draws its ticket, so that the
// first runs once and the two entries end with 1 and 2.
TEST_F(Numerazione, AssignmentsOnOneRegisterTakeTurns)
{
    registrazione(1, QDate(2024, 4, 1), {}, "V", 1, 0);
    registrazione(2, QDate(2024, 4, 1), {}, "V", 1, 0);
    db::Database &a = dm->Archivio();
    db::Transaction principaleA(a), trA(a);
    ledger::AssegnazioneProtocollo primo(a, principaleA, trA);

    std::atomic<bool> bigliettoSecondo{false};
    std::future<int> risultatoSecondo;
    int passaggiPrimo = 0;
    bool secondoAttendeva = false;
    primo.Osservatore = [&](ledger::AssegnazioneProtocollo::Punto p, int passaggio) {
        passaggiPrimo = passaggio + 1;
        if (p != ledger::AssegnazioneProtocollo::Punto::NumeroScritto || passaggio != 0)
            return;
        risultatoSecondo = std::async(std::launch::async, [&]() {
            db::Database b;
            db::ConnectParams cp;
            cp.database = inst->archivePath();
            b.connect(cp);
            db::Transaction principaleB(b), trB(b);
            ledger::AssegnazioneProtocollo secondo(b, principaleB, trB);
            secondo.Osservatore = [&](ledger::AssegnazioneProtocollo::Punto q, int) {
                if (q == ledger::AssegnazioneProtocollo::Punto::BigliettoPreso)
                    bigliettoSecondo = true;
            };
            const int n = secondo.Assegna("2", true);
            trB.commit();
            b.disconnect();
            return n;
        });
        // The second stops at the register's turn while this one holds it.
        secondoAttendeva = qt::attendiStatementInAttesa(a, "PROTOCOLLOASSEGNAZIONE",
                                                        [&] { return bigliettoSecondo.load(); });
    };
    const int n1 = primo.Assegna("1", true);
    const int n2 = risultatoSecondo.get();
    EXPECT_TRUE(secondoAttendeva);
    EXPECT_EQ(passaggiPrimo, 1);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 2);
    EXPECT_EQ(scalar("SELECT LIST(NPROTOCOLLO) FROM (SELECT NPROTOCOLLO FROM PNOTA ORDER BY 1)").toString(), "1,2");
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), 2);
}

// An assignment that meets the register's turn row pending in another
// transaction waits for it, and takes its turn once that one commits:
// the row being added (the register's first assignment), or changed by a
// program that commits it. The commit is no failure for the one waiting.
TEST_F(Numerazione, AssignmentWaitsForATurnRowCommittedMeanwhile)
{
    registrazione(1, QDate(2024, 4, 1), {}, "V", 1, 0);
    registrazione(2, QDate(2024, 4, 1), {}, "V", 1, 0);
    const std::pair<const char *, const char *> casi[] = {
        {"1", "INSERT INTO PROTOCOLLOASSEGNAZIONE (TIPOREGISTROIVA, NREGISTROIVA) VALUES ('V', 1)"},
        {"2", "UPDATE PROTOCOLLOASSEGNAZIONE SET NREGISTROIVA=NREGISTROIVA WHERE TIPOREGISTROIVA='V'"},
    };
    int atteso = 0;
    for (const auto &c : casi) {
        db::Database altro;
        db::ConnectParams cp;
        cp.database = inst->archivePath();
        altro.connect(cp);
        db::Transaction t(altro, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(altro, &t, db::Sql::Composta(QString::fromUtf8(c.second)));
        q.exec();

        std::future<int> n = std::async(std::launch::async, [&]() {
            db::Transaction principale(dm->Archivio()), tr(dm->Archivio());
            ledger::AssegnazioneProtocollo ass(dm->Archivio(), principale, tr);
            return ass.Assegna(c.first, true);
        });
        const auto pronto = [&] { return n.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        EXPECT_TRUE(qt::attendiStatementInAttesa(altro, "PROTOCOLLOASSEGNAZIONE", pronto)) << c.second;
        t.commit();
        EXPECT_EQ(n.get(), ++atteso) << c.second;
        altro.disconnect();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROTOCOLLOASSEGNAZIONE").toInt(), 1);
}

// A ticket drawn meanwhile by another program (one that does not take the
// register's turn) makes the assignment look again once its turn has gone:
// it keeps its number while no other entry holds it, also when a higher one
// was given meanwhile (a new number would leave a gap), and takes the next
// one when that program gave the same number. The module's own assignments
// (here on another register) make nobody look again.
TEST_F(Numerazione, ATicketDrawnMeanwhileMakesTheAssignmentLookAgain)
{
    registrazione(1, QDate(2024, 4, 1), {}, "V", 1, 0);
    registrazione(2, QDate(2024, 4, 1), {}, "V", 1, 0);
    registrazione(3, QDate(2024, 4, 1), {}, "A", 1, 0);
    struct Caso {
        const char *nome;
        std::function<void(db::Database &)> altro;
        int biglietti, scritti, numero;
    };
    const Caso casi[] = {
        {"the module's assignment on another register",
         [](db::Database &b) {
             db::Transaction principale(b), tr(b);
             ledger::AssegnazioneProtocollo(b, principale, tr).Assegna("3", true);
         },
         1, 1, 1},
        {"another program's ticket", [](db::Database &b) { b.nextGeneratorValue("GENSUPPNPROTOCOLLOPNOTA"); }, 2, 1, 1},
        {"another program's ticket and a higher number",
         [](db::Database &b) {
             b.execute("UPDATE PNOTA SET NPROTOCOLLO=2 WHERE CODICEINTERNO=2");
             b.nextGeneratorValue("GENSUPPNPROTOCOLLOPNOTA");
         },
         2, 1, 1},
        {"another program's ticket and the same number",
         [](db::Database &b) {
             b.execute("UPDATE PNOTA SET NPROTOCOLLO=1 WHERE CODICEINTERNO=2");
             b.nextGeneratorValue("GENSUPPNPROTOCOLLOPNOTA");
         },
         2, 2, 2},
    };
    db::Database &a = dm->Archivio();
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        for (const auto &[chiave, tipo] : {std::pair{1, "V"}, {2, "V"}, {3, "A"}})
            qt::Registrazione(QDate(2024, 4, 1)).chiave(chiave).numero(1).registroIva(tipo, 1).riscrivi(a);
        sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=0");
        db::Transaction principale(a), tr(a);
        ledger::AssegnazioneProtocollo ass(a, principale, tr);
        int biglietti = 0, scritti = 0;
        ass.Osservatore = [&](ledger::AssegnazioneProtocollo::Punto p, int passaggio) {
            if (p == ledger::AssegnazioneProtocollo::Punto::BigliettoPreso) {
                ++biglietti;
                return;
            }
            ++scritti;
            if (passaggio != 0)
                return;
            db::Database altro;
            db::ConnectParams cp;
            cp.database = inst->archivePath();
            altro.connect(cp);
            c.altro(altro);
            altro.disconnect();
        };
        EXPECT_EQ(ass.Assegna("1", true), c.numero);
        EXPECT_EQ(biglietti, c.biglietti);
        EXPECT_EQ(scritti, c.scritti);
        EXPECT_EQ(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=1").toInt(), c.numero);
        EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), c.numero);
    }
}

// The same inside a caller's transaction: the repeated pass keeps the number
// and the register's last number is written in that transaction.
TEST_F(Numerazione, InsideACallersTransactionARepeatedPassKeepsItsNumber)
{
    registrazione(1, QDate(2024, 4, 1), {}, "V", 1, 0);
    db::Database &a = dm->Archivio();
    db::Transaction principale(a), tr(a, db::TransactionParams::readCommitted());
    ledger::TurniProtocollo turni;
    ledger::AssegnazioneProtocollo ass(a, principale, tr, turni);
    int biglietti = 0;
    ass.Osservatore = [&](ledger::AssegnazioneProtocollo::Punto p, int passaggio) {
        if (p == ledger::AssegnazioneProtocollo::Punto::BigliettoPreso) {
            ++biglietti;
            return;
        }
        if (passaggio == 0) {
            db::Database altro;
            db::ConnectParams cp;
            cp.database = inst->archivePath();
            altro.connect(cp);
            altro.nextGeneratorValue("GENSUPPNPROTOCOLLOPNOTA");
            altro.disconnect();
        }
    };
    EXPECT_EQ(ass.Assegna("1", true), 1);
    EXPECT_EQ(biglietti, 2);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), 0) << "not committed yet";
    tr.commit();
    turni.Rilascia();
    EXPECT_EQ(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=1").toInt(), 1);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), 1);
}

// Another user holds the register's row (the register window locks it while
// it is edited). The assignment finds it out before the number is committed:
// it stops after a short wait with a message naming the register, and the
// entry keeps no number (the caller undoes its store, as the journal window
// does); the register's turn is not held for the lock's timeout. Once the
// holder lets the row go, by undoing or by committing, an assignment waiting
// for it goes on and the numbers run without a gap.
TEST_F(Numerazione, ARegisterHeldByAnotherUserStopsTheAssignmentWithNothingCommitted)
{
    registrazione(1, QDate(2024, 4, 1), {}, "V", 1, 0);
    registrazione(2, QDate(2024, 4, 1), {}, "V", 1, 0);
    db::Database &a = dm->Archivio();
    int atteso = 0;
    for (bool holderCommits : {false, true}) {
        SCOPED_TRACE(holderCommits);
        const QString chiave = QString::number(atteso + 1);
        RegistroTenuto tenuto(inst->archivePath(), "V", 1);
        {
            // As the journal window: the store's transaction, committed by
            // the assignment.
            db::Transaction principale(a), tr(a, db::TransactionParams::concurrencyNoWait());
            ledger::AssegnazioneProtocollo ass(a, principale, tr);
            ass.AttesaSecondi = 10;
            QElapsedTimer t;
            t.start();
            try {
                ass.Assegna(chiave, true);
                ADD_FAILURE() << "no error";
            } catch (const db::Error &e) {
                EXPECT_EQ(e.message(), "Attenzione: il registro IVA V 1 è in uso da parte di un altro utente: "
                                       "il numero protocollo non è stato assegnato");
            }
            EXPECT_LT(t.elapsed(), 5000);
            tr.rollback();
        }
        EXPECT_TRUE(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=" + chiave).isNull());
        EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), atteso);

        std::future<int> n = std::async(std::launch::async, [&]() {
            db::Transaction principale(a), tr(a, db::TransactionParams::concurrencyNoWait());
            ledger::AssegnazioneProtocollo ass(a, principale, tr);
            ass.AttesaRegistroSecondi = 10;
            return ass.Assegna(chiave, true);
        });
        const auto pronto = [&] { return n.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        EXPECT_TRUE(qt::attendiStatementInAttesa(tenuto.altro, "PROTOCOLLOASSEGNAZIONE", pronto));
        if (holderCommits)
            tenuto.blocco->commit();
        else
            tenuto.blocco->rollback();
        EXPECT_EQ(n.get(), ++atteso);
        EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), atteso);
    }
    EXPECT_EQ(scalar("SELECT LIST(NPROTOCOLLO) FROM (SELECT NPROTOCOLLO FROM PNOTA ORDER BY 1)").toString(), "1,2");
}

TEST_F(Numerazione, EndlessInterferenceStopsWithAClearError)
{
    registrazione(1, QDate(2024, 4, 1), {}, "V", 1, 0);
    registrazione(2, QDate(2024, 4, 1), {}, "V", 1, 0);
    db::Database &a = dm->Archivio();
    db::Transaction principale(a), tr(a);
    ledger::AssegnazioneProtocollo ass(a, principale, tr);
    int passaggi = 0;
    // After each pass another program writes the same number on another
    // entry of the register and draws a ticket.
    ass.Osservatore = [&](ledger::AssegnazioneProtocollo::Punto p, int) {
        if (p != ledger::AssegnazioneProtocollo::Punto::NumeroScritto)
            return;
        ++passaggi;
        db::Database altro;
        db::ConnectParams cp;
        cp.database = inst->archivePath();
        altro.connect(cp);
        altro.execute("UPDATE PNOTA SET NPROTOCOLLO=(SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=1) "
                      "WHERE CODICEINTERNO=2");
        altro.nextGeneratorValue("GENSUPPNPROTOCOLLOPNOTA");
        altro.disconnect();
    };
    try {
        ass.Assegna("1", true);
        FAIL() << "no error";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().startsWith("Errore interno durante l'assegnazione del numero protocollo:\r"))
            << e.message().toStdString();
    }
    EXPECT_EQ(passaggi, ledger::AssegnazioneProtocollo::MassimoRipetizioni + 1);
    // The register's last number was not written; the turn was let go.
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), 0);
    registrazione(3, QDate(2024, 4, 1), {}, "V", 1, 0);
    db::Transaction principale2(a), tr2(a);
    ledger::AssegnazioneProtocollo dopo(a, principale2, tr2);
    EXPECT_GT(dopo.Assegna("3", true), 0);
}

} // namespace
