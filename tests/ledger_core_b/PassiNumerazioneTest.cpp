// The protocol assignment one step at a time, each step's table of cases on
// the state the steps before it leave; and the numbering's writes of the
// register counters that other roads call.

#include "ledger/AssegnazioneProtocollo.h"
#include "ledger/Numerazione.h"
#include "ledger/TScriviDBRegistrazione.h"
#include "ledger/TurniProtocollo.h"
#include "tests/ledger_core_b/Fixture.h"
#include "tests/support/Registrazioni.h"

#include <QElapsedTimer>

#include <chrono>
#include <future>

namespace {

using PassiNumerazione = lcb::Archivio;

// The assignment with its steps in reach.
class Assegnazione : public ledger::AssegnazioneProtocollo {
public:
    using AssegnazioneProtocollo::AssegnazioneProtocollo;
    using AssegnazioneProtocollo::Lavoro;
    using AssegnazioneProtocollo::Passo;
    using AssegnazioneProtocollo::finisciTurno;
    using AssegnazioneProtocollo::leggiRegistrazione;
    using AssegnazioneProtocollo::prendiTurno;
    using AssegnazioneProtocollo::prepara;
    using AssegnazioneProtocollo::scegliTurno;
    using AssegnazioneProtocollo::scriviNumero;
};

TEST(PassiNumerazioneRegole, WhatAPassDecides)
{
    using A = ledger::AssegnazioneProtocollo;
    struct Registro {
        bool aggiorna, delChiamante, giaScritto;
        int atteso;
    };
    const Registro registro[] = {
        {false, false, false, 0}, {false, true, false, 0}, {false, true, true, 0}, {true, false, false, 1},
        {true, false, true, 1},   {true, true, false, 2},  {true, true, true, 0},
    };
    for (const auto &c : registro)
        EXPECT_EQ(A::RegistroNelPasso(c.aggiorna, c.delChiamante, c.giaScritto), c.atteso)
            << c.aggiorna << c.delChiamante << c.giaScritto;

    // Only a repeated pass of an assignment that commits its own number
    // keeps it.
    EXPECT_TRUE(A::NumeroDaTenere(0, false, 7).isNull());
    EXPECT_EQ(A::NumeroDaTenere(1, false, 7).toLongLong(), 7);
    EXPECT_TRUE(A::NumeroDaTenere(1, true, 7).isNull());

    // The module's assignments move the ticket by whole steps, another
    // program's by one.
    const qint64 passo = qint64(1) << 20;
    const struct {
        qint64 preso, riletto;
        bool soloModulo;
    } biglietti[] = {
        {passo, passo, true},        {passo, 3 * passo, true},     {passo, passo + 1, false},
        {passo, 2 * passo + 1, false}, {5 * passo + 2, 7 * passo + 2, true},
    };
    for (const auto &c : biglietti)
        EXPECT_EQ(A::SoloDelModulo(c.preso, c.riletto), c.soloModulo) << c.preso << " " << c.riletto;
}

TEST_F(PassiNumerazione, TheEntryIsReadWithItsRegisterAndYear)
{
    registrazione(1, QDate(2024, 3, 1), {}, "V", 1, 0);
    registrazione(2, QDate(2023, 12, 31), {}, "A", 1, 0);
    registrazione(3, QDate(2024, 3, 1), {}, "", 0, 0);
    db::Transaction principale(dm->Archivio()), tr(dm->Archivio());
    Assegnazione a(dm->Archivio(), principale, tr);
    struct Caso {
        const char *chiave, *tipo, *numero;
        int anno;
    };
    const Caso casi[] = {
        {"1", "V", "1", 2024}, {" 2 ", "A", "1", 2023}, {"3", nullptr, nullptr, 0},
        {"99", nullptr, nullptr, 0}, {"", nullptr, nullptr, 0}, {"1 OR 1=1", nullptr, nullptr, 0},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.chiave);
        try {
            const Assegnazione::Lavoro w = a.leggiRegistrazione(c.chiave, false);
            ASSERT_TRUE(c.tipo);
            EXPECT_EQ(w.tipo, c.tipo);
            EXPECT_EQ(w.numero, c.numero);
            EXPECT_EQ(w.anno, c.anno);
        } catch (const db::Error &e) {
            EXPECT_FALSE(c.tipo);
            EXPECT_EQ(e.message(), "Registrazione non trovata");
        }
    }
}

// The first step of a pass: the number it offers and what it does to the
// register's last number, from the committed entries of the year.
TEST_F(PassiNumerazione, TheTurnGivesTheNextNumberOrKeepsAFreeOne)
{
    registrazione(1, QDate(2024, 3, 1), {}, "V", 1, 4);
    registrazione(2, QDate(2024, 3, 2), {}, "V", 1, 0);
    registrazione(3, QDate(2023, 3, 2), {}, "V", 1, 9);
    registrazione(4, QDate(2024, 3, 2), {}, "A", 1, 0);
    sql("DELETE FROM PROTOCOLLOASSEGNAZIONE WHERE TIPOREGISTROIVA='A'");
    struct Caso {
        const char *chiave;
        bool aggiornaRegistro;
        QVariant daTenere;
        qint64 nuovo;
        int esitoRegistro;
        int ultimoRegistro; // REGIVA after the step, -1 for NULL
    };
    const Caso casi[] = {
        {"2", false, QVariant(), 5, 0, 0},
        {"2", true, QVariant(), 5, 1, 5},
        {"2", false, QVariant(3), 3, 0, 0},
        {"2", false, QVariant(4), 5, 0, 0}, // held by entry 1
        {"2", false, QVariant(8), 8, 0, 0},
        // A register without its turn row: the row is added, then taken.
        {"4", false, QVariant(), 1, 0, -1},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(std::string(c.chiave) + " " + std::to_string(c.aggiornaRegistro) + " "
                     + c.daTenere.toString().toStdString());
        sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=0 WHERE CODICE='V'");
        db::Transaction principale(dm->Archivio()), tr(dm->Archivio());
        Assegnazione a(dm->Archivio(), principale, tr);
        Assegnazione::Lavoro w = a.leggiRegistrazione(c.chiave, c.aggiornaRegistro);
        a.scegliTurno(w);
        a.prepara(w);
        QElapsedTimer t;
        t.start();
        const Assegnazione::Passo p = a.prendiTurno(w, c.daTenere, t);
        EXPECT_EQ(p.nuovo, c.nuovo);
        EXPECT_EQ(p.esitoRegistro, c.esitoRegistro);
        EXPECT_TRUE(w.turno->active());
        a.finisciTurno(w);
        tr.rollback();
        const QVariant ultimo = scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE=? AND NUMERO=1",
                                       {w.tipo});
        EXPECT_EQ(ultimo.isNull() ? -1 : ultimo.toInt(), c.ultimoRegistro);
        if (c.esitoRegistro > 0) {
            EXPECT_EQ(p.registroPrima.toInt(), 0);
        }
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROTOCOLLOASSEGNAZIONE WHERE TIPOREGISTROIVA=? AND NREGISTROIVA=1",
                         {w.tipo})
                      .toInt(),
                  1);
    }
}

// The write of the number: inside a caller's transaction the numbers that
// transaction wrote and has not committed yet count too.
TEST_F(PassiNumerazione, TheNumberWrittenCountsTheCallersOwnNumbers)
{
    registrazione(1, QDate(2024, 3, 1), {}, "V", 1, 4);
    registrazione(2, QDate(2024, 3, 2), {}, "V", 1, 0);
    struct Caso {
        bool delChiamante;
        qint64 chiave, offerto, scritto;
        int righe;
    };
    const Caso casi[] = {
        {false, 2, 5, 5, 1},
        {true, 2, 5, 9, 1}, // the caller's transaction holds 8
        {true, 2, 12, 12, 1},
        {false, 99, 5, 5, 0},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(std::to_string(c.delChiamante) + " " + std::to_string(c.chiave));
        db::Transaction principale(dm->Archivio()), tr(dm->Archivio());
        ledger::TurniProtocollo turni;
        std::unique_ptr<Assegnazione> a =
            c.delChiamante ? std::make_unique<Assegnazione>(dm->Archivio(), principale, tr, turni)
                           : std::make_unique<Assegnazione>(dm->Archivio(), principale, tr);
        Assegnazione::Lavoro w = a->leggiRegistrazione("2", false);
        w.chiave = c.chiave;
        tr.start();
        qt::Registrazione(QDate(2024, 5, 1)).chiave(50).numero(1).esercizio("C").registroIva("V", 1, 8).scrivi(
            dm->Archivio(), tr);
        a->scegliTurno(w);
        a->prepara(w);
        EXPECT_EQ(a->scriviNumero(w, c.offerto), c.righe);
        EXPECT_EQ(w.n, c.scritto);
        a->finisciTurno(w);
        tr.rollback();
    }
}

TEST_F(PassiNumerazione, CountersAreWrittenByTheNumbering)
{
    db::Database &a = dm->Archivio();
    // The last protocol raised only where it is lower; a register that is
    // not there is left alone.
    const struct {
        QVariant prima;
        qint64 alzato;
        int dopo;
    } casi[] = {{QVariant(), 3, 3}, {0, 3, 3}, {5, 3, 5}, {3, 3, 3}, {2, 7, 7}};
    for (const auto &c : casi) {
        sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=? WHERE CODICE='A' AND NUMERO=1", {c.prima});
        ledger::Numerazione::AlzaUltimoProtocollo(a, "A", 1, c.alzato);
        EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='A' AND NUMERO=1").toInt(), c.dopo)
            << c.prima.toString().toStdString() << " " << c.alzato;
    }
    ledger::Numerazione::AlzaUltimoProtocollo(a, "Z", 9, 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REGIVA WHERE CODICE='Z'").toInt(), 0);

    // A set on a register that is gone, a number on an entry that is gone:
    // an error, nothing written.
    {
        db::Transaction tr(a);
        tr.start();
        EXPECT_THROW(ledger::Numerazione::ScriviUltimoProtocollo(tr, "Z", 9, 4, "Registro assente"), db::Error);
        EXPECT_THROW(ledger::TScriviDBRegistrazione::ScriviNRegistrazione(a, tr, 99, 4), db::Error);
        tr.rollback();
    }

    // The register's turn: none before its row is added, added once however
    // many add it.
    sql("DELETE FROM PROTOCOLLOASSEGNAZIONE WHERE TIPOREGISTROIVA='A'");
    db::Transaction turno(a, db::TransactionParams::readCommitted(true));
    turno.start();
    EXPECT_FALSE(ledger::Numerazione::PrendiTurnoRegistro(a, turno, "A", 1));
    ledger::Numerazione::CreaTurnoRegistro(a, "A", 1, 5);
    ledger::Numerazione::CreaTurnoRegistro(a, "A", 1, 5);
    EXPECT_TRUE(ledger::Numerazione::PrendiTurnoRegistro(a, turno, "A", 1));
    turno.rollback();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROTOCOLLOASSEGNAZIONE WHERE TIPOREGISTROIVA='A'").toInt(), 1);
}

// The raise after an acquisition waits for a register row another user holds
// (the register window locks it while it is edited) only up to its wait,
// then stops with an error and writes nothing; freed, the row is raised.
TEST_F(PassiNumerazione, TheRaiseWaitsForAHeldRegisterOnlyUpToItsWait)
{
    db::Database &a = dm->Archivio();
    sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=2 WHERE CODICE='A' AND NUMERO=1");
    auto tenuto = std::make_unique<RegistroTenuto>(inst->archivePath(), "A", 1);
    QElapsedTimer t;
    t.start();
    std::future<bool> alzato = std::async(std::launch::async, [&] {
        try {
            ledger::Numerazione::AlzaUltimoProtocollo(a, "A", 1, 7, 1);
            return true;
        } catch (const db::Error &) {
            return false;
        }
    });
    // Never a wait without limit: the holder lets go after a while.
    const bool finito = alzato.wait_for(std::chrono::seconds(8)) == std::future_status::ready;
    tenuto->blocco->rollback();
    EXPECT_TRUE(finito) << "still waiting for the held row";
    EXPECT_FALSE(alzato.get());
    EXPECT_LT(t.elapsed(), 8000);
    tenuto.reset();
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='A' AND NUMERO=1").toInt(), 2);
    ledger::Numerazione::AlzaUltimoProtocollo(a, "A", 1, 7, 1);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='A' AND NUMERO=1").toInt(), 7);
}

} // namespace
