// The year-end closing: its registrations built from the balances (golden
// rows for a profit, a loss, a tie, accounts on the "wrong" side), its checks
// as a table, and runs over the demo firm's archive, one of which fails at
// the fourth registration and must leave nothing behind.
#include "fiscal/ChiusuraConti.h"
#include "fiscal/StoricoChiusure.h"
#include "fiscal/StoricoLibroGiornale.h"
#include "journal/LetturePartita.h"
#include "journal/Regole.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/support/AttesaBlocco.h"
#include "tests/support/Registrazioni.h"
#include "tests/support/DataModuleTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <variant>

using namespace fiscal::chiusura;

namespace {

Importo I(const char *t) { return *Importo::fromCanonical(QString::fromLatin1(t)); }

Impostazioni imp()
{
    return {"PP", "UTILE", "PERDITA", "BILCH", "BILAP", "9", "10", "11", "12"};
}

// "causale dd/MM/yyyy importo: CONTO D importo, ..."
QString testo(const ledger::TRegistrazione &r)
{
    QStringList righe;
    for (const ledger::TPNotaMov &m : r.Movimenti)
        righe << m.Conto + ' ' + m.DareAvere + ' ' + m.ImportoTotale.toCanonical();
    return r.PNota.Causale + ' ' + r.PNota.DataRegistrazione.toString("dd/MM/yyyy") + ' ' +
           r.PNota.Importo.toCanonical() + ": " + righe.join(", ");
}

struct Caso {
    const char *nome;
    std::vector<SaldoConto> economici, patrimoniali;
    bool riapertura;
    std::vector<QString> attese;
};

} // namespace

TEST(RegistrazioniChiusura, GoldenRows)
{
    const QDate ch(2026, 12, 31), ap(2027, 1, 1);
    const std::vector<Caso> casi = {
        {"utile, con riapertura",
         {{"COSTO", I("600"), I("0")}, {"RICAVO", I("0"), I("1000.005")}},
         {{"BANCA", I("400"), I("0")}, {"CAPITALE", I("0"), I("100")}, {"CLIENTE", I("700"), I("0")},
          {"FORNITORE", I("0"), I("600")}},
         true,
         {"9 31/12/2026 1000.005: RICAVO D 1000.005, PP A 1000.005",
          "9 31/12/2026 600: COSTO A 600, PP D 600",
          "10 31/12/2026 400.005: PP D 400.005, UTILE A 400.005",
          "11 31/12/2026 1100.005: CAPITALE D 100, FORNITORE D 600, UTILE D 400.005, BILCH A 1100.005",
          "11 31/12/2026 1100: BANCA A 400, CLIENTE A 700, BILCH D 1100",
          "12 01/01/2027 1100.005: CAPITALE A 100, FORNITORE A 600, UTILE A 400.005, BILAP D 1100.005",
          "12 01/01/2027 1100: BANCA D 400, CLIENTE D 700, BILAP A 1100"}},
        {"perdita, senza riapertura",
         {{"COSTO", I("900"), I("0")}, {"RICAVO", I("0"), I("250")}},
         {{"BANCA", I("0"), I("650")}},
         false,
         {"9 31/12/2026 250: RICAVO D 250, PP A 250", "9 31/12/2026 900: COSTO A 900, PP D 900",
          "10 31/12/2026 650: PP A 650, PERDITA D 650", "11 31/12/2026 650: BANCA D 650, BILCH A 650",
          "11 31/12/2026 650: PERDITA A 650, BILCH D 650"}},
        // Revenues equal to costs: two rows of 0 in the third, a "D" row of 0
        // on the profit account in the fourth; no economic balance at all
        // leaves the first two without rows.
        {"pareggio",
         {{"COSTO", I("0"), I("0")}},
         {},
         false,
         {"9 31/12/2026 0: ", "9 31/12/2026 0: ", "10 31/12/2026 0: PP D 0, UTILE A 0", "11 31/12/2026 0: UTILE D 0",
          "11 31/12/2026 0: "}},
        // An asset in credit is closed like a liability; an account with
        // both columns above 0 counts on its Dare side only.
        {"PA in avere, doppio saldo",
         {{"COSTO", I("10"), I("3")}},
         {{"CASSA", I("0"), I("10")}},
         false,
         {"9 31/12/2026 0: ", "9 31/12/2026 10: COSTO A 10, PP D 10", "10 31/12/2026 10: PP A 10, PERDITA D 10",
          "11 31/12/2026 10: CASSA D 10, BILCH A 10", "11 31/12/2026 10: PERDITA A 10, BILCH D 10"}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        const auto regs = CostruisciRegistrazioni(imp(), c.economici, c.patrimoniali, ch, c.riapertura ? ap : QDate());
        ASSERT_EQ(regs.size(), c.attese.size());
        for (size_t i = 0; i < regs.size(); ++i) {
            EXPECT_EQ(testo(regs[i]), c.attese[i]) << "registrazione " << i + 1;
            EXPECT_EQ(regs[i].PNota.Esercizio, "C");
            EXPECT_EQ(regs[i].PNota.CodiceInterno, 0);
        }
    }
}

namespace {

class Chiusura : public qt::DataModuleTest {
protected:
    // A road that writes entries: the books hold after each test.
    Chiusura() { controllaInvarianti = true; }

protected:
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        svuotaGiornale();
        p = dm.get();
    }
    void reg(int codice, const QDate &d, std::vector<std::tuple<const char *, const char *, double>> righe,
             QVariant iva = {})
    {
        qt::Registrazione r(d);
        r.chiave(codice).numero(codice).causale("1");
        for (auto &[conto, lato, importo] : righe) {
            ledger::TPNotaMov m;
            m.Conto = QString::fromLatin1(conto);
            m.DareAvere = QString::fromLatin1(lato);
            m.ImportoTotale = platform::Importo::fromDouble(importo);
            if (r.record().Movimenti.empty() && !iva.isNull())
                m.CodiceIva = iva.toString();
            r.riga(m);
        }
        r.scrivi(dm->Archivio());
    }
    // The accounts whose rows up to `data` (yyyy-mm-dd) leave a balance,
    // listed: after a closing at that date, none.
    QString contiConSaldoAl(const char *data)
    {
        return scalar("SELECT LIST(CONTO) FROM (SELECT M.CONTO FROM PNOTAMOV M JOIN PNOTA P ON "
                      "P.CODICEINTERNO = M.CODICEREGISTRAZIONE WHERE P.DATAREGISTRAZIONE <= ? GROUP BY M.CONTO "
                      "HAVING SUM(IIF(M.DAREAVERE = 'D', M.IMPORTOTOTALE, -M.IMPORTOTOTALE)) <> 0)",
                      {QDate::fromString(QString::fromLatin1(data), Qt::ISODate)})
            .toString();
    }
    // A sale in 2025, closed and reopened by `c`, and one in 2026.
    void chiuso2025(ChiusuraConti &c, Richiesta &rq)
    {
        reg(101, {2025, 3, 1}, {{"05001000001", "D", 1000}, {"30001000001", "A", 1000}});
        ASSERT_EQ(c.Controlla("31/12/2025", "01/01/2026", rq), "");
        c.Esegui(rq);
        reg(102, {2026, 3, 1}, {{"05001000001", "D", 500}, {"30001000001", "A", 500}});
    }
    // A small year: sales 1000, purchases 600, a collection, capital.
    // Entry 101 of anno2026() stored again on the reason and date given.
    void giroDi101(const char *causale, const QDate &data)
    {
        qt::Registrazione r(data);
        r.chiave(101).numero(101).causale(causale).dare("05001000001", 1000).avere("30001000001", 1000);
        r.riscrivi(dm->Archivio());
    }
    void anno2026()
    {
        reg(101, {2026, 3, 1}, {{"05001000001", "D", 1000}, {"30001000001", "A", 1000}});
        reg(102, {2026, 4, 1}, {{"20001000001", "D", 600}, {"12001000001", "A", 600}});
        reg(103, {2026, 5, 1}, {{"06001000001", "D", 300}, {"05001000001", "A", 300}});
        reg(104, {2026, 6, 1}, {{"06001000001", "D", 100}, {"10001000001", "A", 100}});
    }
    QString righe(int causale)
    {
        QStringList out;
        db::Transaction t(dm->Archivio());
        t.start();
        db::Query q(dm->Archivio(), &t,
                    "SELECT P.DATAREGISTRAZIONE, P.IMPORTO, M.CONTO, M.DAREAVERE, M.IMPORTOTOTALE FROM PNOTA P "
                    "LEFT JOIN PNOTAMOV M ON M.CODICEREGISTRAZIONE = P.CODICEINTERNO WHERE P.CAUSALE = ? "
                    "ORDER BY P.CODICEINTERNO, M.NRIGA");
        q.bind(0, causale);
        for (q.open(); !q.eof(); q.next())
            out << q.asDate("DATAREGISTRAZIONE").toString("dd/MM") + ' ' + q.asString("CONTO") + ' ' +
                       q.asString("DAREAVERE") + ' ' + q.asImporto("IMPORTOTOTALE").toCanonical();
        return out.join(" | ");
    }
    qint64 conta(const QString &s) { return scalar(s).toLongLong(); }
    // `lavoro` (the closing or its undo, giving its message) run while
    // another user holds the account row 05001000001 in an open transaction:
    // it waits for that user, who then commits. Its message, and nothing
    // written by it.
    QString conContoTenuto(const std::function<QString()> &lavoro)
    {
        const qint64 registrazioni = conta("SELECT COUNT(*) FROM PNOTA");
        const qint64 log = conta("SELECT COUNT(*) FROM LOGCHIUAPECONT");
        const QString totali = scalar("SELECT LIST(CODICE || ':' || TOTALEAPDARE || '/' || TOTALEAPAVERE || '/' || "
                                      "PROGRDARE || '/' || PROGRAVERE, ' ') FROM PCONTI")
                                   .toString();
        ledger::TDataModuleQuadrel &a2 = altro();
        db::Transaction aperta(a2.Archivio(), db::TransactionParams::readCommitted());
        aperta.start();
        db::Query q(a2.Archivio(), &aperta, "UPDATE PCONTI SET DESCRIZIONE = DESCRIZIONE WHERE CODICE = '05001000001'");
        q.exec();
        std::future<QString> f = std::async(std::launch::async, lavoro);
        EXPECT_TRUE(qt::attendiStatementInAttesa(a2.Archivio(), "PCONTI", [&] {
            return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        aperta.commit();
        const QString messaggio = f.get();
        EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA"), registrazioni);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT"), log);
        EXPECT_EQ(scalar("SELECT LIST(CODICE || ':' || TOTALEAPDARE || '/' || TOTALEAPAVERE || '/' || "
                         "PROGRDARE || '/' || PROGRAVERE, ' ') FROM PCONTI")
                      .toString(),
                  totali);
        return messaggio;
    }
    // The closing and its undo meeting an account another user holds.
    void contoTenutoDaAltroUtente();
    ledger::TDataModuleQuadrel *p = nullptr;
};

class ChiusuraServer : public Chiusura {
protected:
    ChiusuraServer() { suServer = true; }
};

} // namespace

void Chiusura::contoTenutoDaAltroUtente()
{
    const QString atteso = "Il conto \"05001000001\" è in uso da un altro utente: non è stato memorizzato nulla. "
                           "Riprovare tra qualche istante.";
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_NO_FATAL_FAILURE(chiuso2025(c, rq));
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    const auto chiusura = [&]() -> QString {
        try {
            c.Esegui(rq);
            return "eseguita";
        } catch (const ErroreChiusura &e) {
            EXPECT_TRUE(e.regola);
            return e.messaggio;
        }
    };
    EXPECT_EQ(conContoTenuto(chiusura), atteso);

    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(a.chiusura, QDate(2025, 12, 31));
    EXPECT_EQ(conContoTenuto([&]() -> QString {
                  try {
                      return s.Annulla(a).isEmpty() ? "annullata" : "rifiutata";
                  } catch (const ErroreChiusura &e) {
                      return e.messaggio;
                  }
              }),
              atteso);

    // Once the other user is done, both go through.
    EXPECT_EQ(chiusura(), "eseguita");
    EXPECT_EQ(contiConSaldoAl("2026-12-31"), "");
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(a.chiusura, QDate(2026, 12, 31));
    EXPECT_EQ(s.Annulla(a), "");
}

TEST_F(Chiusura, AnAccountAnotherUserHoldsIsToldAsSuchAndWritesNothing) { contoTenutoDaAltroUtente(); }
TEST_F(ChiusuraServer, AnAccountAnotherUserHoldsIsToldAsSuchAndWritesNothing) { contoTenutoDaAltroUtente(); }

TEST_F(Chiusura, ClosesAndReopensInOneRun)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    EXPECT_EQ(rq.inizioPeriodo, QDate(2024, 1, 1)); // the demo firm closed 2023
    QStringList passi;
    c.Esegui(rq, [&](PassoChiusura, int i, const QString &t) { passi << QString::number(i) + ' ' + t; });
    EXPECT_EQ(passi.join(";"),
              "1 Inizializzazione;2 Calcolo saldi conti anno precedente;3 Giro conti economici a profitti e perdite;"
              "4 Giro conto profitti e perdite a utile/perdita;5 Giro conti patrimoniali a bilancio chiusura;"
              "6 Apertura conti patrimoniali;7 Storicizzazione chiusura;8 Calcolo progressivi conti");
    EXPECT_EQ(righe(9), "31/12 30001000001 D 1000 | 31/12 95001000001 A 1000 | "
                        "31/12 20001000001 A 600 | 31/12 95001000001 D 600");
    EXPECT_EQ(righe(10), "31/12 95001000001 D 400 | 31/12 10001000002 A 400");
    EXPECT_EQ(righe(11), "31/12 10001000001 D 100 | 31/12 12001000001 D 600 | 31/12 10001000002 D 400 | "
                         "31/12 95001000002 A 1100 | "
                         "31/12 05001000001 A 700 | 31/12 06001000001 A 400 | 31/12 95001000002 D 1100");
    EXPECT_EQ(righe(12), "01/01 10001000001 A 100 | 01/01 12001000001 A 600 | 01/01 10001000002 A 400 | "
                         "01/01 95001000003 D 1100 | "
                         "01/01 05001000001 D 700 | 01/01 06001000001 D 400 | 01/01 95001000003 A 1100");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31' AND DATAAPERTURA = "
                    "'2027-01-01' AND OPERATORE = 1 AND DATAOPERAZIONE = CURRENT_DATE"),
              1);
    // The new period's running totals hold the reopening only.
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '05001000001'").toString().toDouble(), 700);
    EXPECT_EQ(scalar("SELECT PROGRAVERE FROM PCONTI WHERE CODICE = '10001000002'").toString().toDouble(), 400);
    // A second run on the same day is refused.
    EXPECT_EQ(c.Controlla("31/12/2026", "", rq), "Attenzione: esiste già una chiusura in data 31/12/2026");
}

// The window shows its progress bar for the steps ConAvanzamento names: a
// percentage told in any other step would move a bar nobody sees.
TEST_F(Chiusura, ProgressIsToldOnlyInTheStepsWithABar)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    std::optional<PassoChiusura> corrente;
    std::set<int> conPercentuale;
    c.Esegui(rq, [&](PassoChiusura passo, int, const QString &) { corrente = passo; },
             [&](int) {
                 ASSERT_TRUE(corrente.has_value());
                 conPercentuale.insert(int(*corrente));
                 EXPECT_TRUE(ConAvanzamento(*corrente)) << "step " << NumeroPasso(*corrente, true);
             });
    EXPECT_EQ(conPercentuale, (std::set<int>{int(PassoChiusura::SaldiAnnoPrecedente), int(PassoChiusura::GiroEconomici),
                                             int(PassoChiusura::Progressivi)}));
}

TEST_F(Chiusura, WithoutReopeningLogsNullOpening)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "", rq), "");
    EXPECT_EQ(rq.passi(), 6);
    QStringList passi;
    c.Esegui(rq, [&](PassoChiusura, int i, const QString &t) { passi << QString::number(i) + ' ' + t; });
    // No reopening: its step is skipped and the log row is the last of 6.
    EXPECT_EQ(passi.join(";"),
              "1 Inizializzazione;2 Calcolo saldi conti anno precedente;3 Giro conti economici a profitti e perdite;"
              "4 Giro conto profitti e perdite a utile/perdita;5 Giro conti patrimoniali a bilancio chiusura;"
              "6 Storicizzazione chiusura");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE = 12"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11)"), 5);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31' AND DATAAPERTURA IS NULL"),
              1);
}

TEST_F(Chiusura, FailureAtTheFourthRegistrationLeavesNothing)
{
    anno2026();
    sql("CREATE EXCEPTION E_PROVA 'scrittura rifiutata'");
    sql("CREATE TRIGGER T_PROVA FOR PNOTA BEFORE INSERT AS BEGIN IF (NEW.CAUSALE = 11) THEN EXCEPTION E_PROVA; END");
    const QVariant prima = scalar("SELECT SUM(SALDOAPERTURADARE) + SUM(SALDOAPERTURAAVERE) FROM PCONTI");
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    try {
        c.Esegui(rq);
        FAIL() << "the run went through";
    } catch (const ErroreChiusura &e) {
        EXPECT_FALSE(e.scritto);
        // The archive's refusal is its sentence alone.
        EXPECT_EQ(e.messaggio, "scrittura rifiutata");
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT"), 1);
    EXPECT_EQ(scalar("SELECT SUM(SALDOAPERTURADARE) + SUM(SALDOAPERTURAAVERE) FROM PCONTI"), prima);
    // Once the cause is gone the next run is not blocked by a half closing.
    sql("DROP TRIGGER T_PROVA");
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 7);
}

// A run cut short at any of its steps (here the step's notice throws, as a
// killed process stops there) leaves the journal, the log and every total
// of the chart as they were; the next run then goes through whole.
TEST_F(Chiusura, CutShortAtEveryStepLeavesNothing)
{
    anno2026();
    const auto stato = [&] {
        return scalar("SELECT LIST(CODICE || ':' || COALESCE(SALDOAPERTURADARE, 0) || '/' || "
                      "COALESCE(SALDOAPERTURAAVERE, 0) || '/' || COALESCE(PROGRDARE, 0) || '/' || "
                      "COALESCE(PROGRAVERE, 0) || '/' || COALESCE(TOTALEAPDARE, 0) || '/' || COALESCE(TOTALEAPAVERE, 0), "
                      "' ') FROM (SELECT * FROM PCONTI ORDER BY CODICE)")
                   .toString()
               + " log " + QString::number(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT"))
               + " scritte " + QString::number(conta("SELECT COUNT(*) FROM LOGCHIUAPECONTREG"))
               + " reg " + QString::number(conta("SELECT COUNT(*) FROM PNOTA"));
    };
    const QString prima = stato();
    struct Interrotta {};
    for (int passo = 1; passo <= 8; ++passo) {
        SCOPED_TRACE(passo);
        ChiusuraConti c(*p);
        Richiesta rq;
        ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
        EXPECT_THROW(c.Esegui(rq,
                              [&](PassoChiusura, int i, const QString &) {
                                  if (i == passo)
                                      throw Interrotta{};
                              }),
                     Interrotta);
        EXPECT_EQ(stato(), prima);
    }
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 7);
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '05001000001'").toString().toDouble(), 700);
    // The conto and the mastro above it hold it too.
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '05'").toString().toDouble(),
              scalar("SELECT SUM(PROGRDARE) FROM PCONTI WHERE CODICE STARTING WITH '05' AND TIPO = 3")
                  .toString()
                  .toDouble());
}

// Two users start the closing at once: the second is told that another
// closing is running, and nothing of it is written; once the first is over,
// the second (confirmed meanwhile) is refused as a closing already done.
TEST_F(Chiusura, TwoClosingsAtOnce)
{
    anno2026();
    altro();
    ledger::TDataModuleQuadrel *p2 = dm2.get();
    ChiusuraConti primo(*p), secondoVero(*p2);
    Richiesta rq1, rq2;
    ASSERT_EQ(primo.Controlla("31/12/2026", "01/01/2027", rq1), "");
    ASSERT_EQ(secondoVero.Controlla("31/12/2026", "01/01/2027", rq2), "");
    QString durante;
    primo.Esegui(rq1, [&](PassoChiusura, int i, const QString &) {
        if (i != 5)
            return;
        try {
            secondoVero.Esegui(rq2);
            durante = "eseguita";
        } catch (const ErroreChiusura &e) {
            durante = e.messaggio;
        }
    });
    EXPECT_EQ(durante, ChiusuraConti::MessaggioAltraChiusura());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 7);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'"), 1);
    try {
        secondoVero.Esegui(rq2);
        ADD_FAILURE() << "the second closing ran";
    } catch (const ErroreChiusura &e) {
        EXPECT_EQ(e.messaggio, "Attenzione: esiste già una chiusura in data 31/12/2026");
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 7);
}

// While this user's closing question is on screen, another user undoes the
// latest closing: the run closes the period as the log has it by then, from
// the day after the closing before, and leaves no account with a balance at
// the closing date.
TEST_F(Chiusura, AClosingUndoneWhileTheRunIsConfirmedIsClosedWithIt)
{
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_NO_FATAL_FAILURE(chiuso2025(c, rq));
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    EXPECT_EQ(rq.inizioPeriodo, QDate(2026, 1, 1));

    altro();
    ledger::TDataModuleQuadrel *p2 = dm2.get();
    StoricoChiusure s2(*p2);
    StoricoChiusure::Annullamento a2;
    ASSERT_EQ(s2.PreparaAnnullamento(a2), "");
    ASSERT_EQ(s2.Annulla(a2), "");

    // The year given back to the period is checked for VAT codes as well
    // (a row on a code the archive lacks, as another program may leave it).
    sql("UPDATE PNOTAMOV SET CODICEIVA = 4242 WHERE CODICEREGISTRAZIONE = 101 AND NRIGA = 2");
    try {
        c.Esegui(rq);
        ADD_FAILURE() << "the run went through";
    } catch (const ErroreChiusura &e) {
        EXPECT_EQ(e.messaggio, "Attenzione: trovato codice IVA 4242 non codificato sulla registrazione con ID 101");
    }
    sql("UPDATE PNOTAMOV SET CODICEIVA = NULL WHERE CODICEREGISTRAZIONE = 101");
    c.Esegui(rq);
    EXPECT_EQ(contiConSaldoAl("2026-12-31"), "");
    EXPECT_EQ(righe(10), "31/12 95001000001 D 1500 | 31/12 10001000002 A 1500");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTAMOV M JOIN PNOTA P ON P.CODICEINTERNO = M.CODICEREGISTRAZIONE WHERE "
                    "P.CAUSALE = 12 AND M.CONTO = '05001000001' AND M.DAREAVERE = 'D' AND M.IMPORTOTOTALE = 1500"),
              1);
}

TEST_F(Chiusura, ChecksInOrder)
{
    struct Caso {
        const char *nome, *chiusura, *apertura;
        std::function<void()> prepara;
        QString atteso;
        QStringList estranee = {};
    };
    const std::vector<Caso> casi = {
        {"chiusura vuota", "", "", {}, "E' necessario impostare una data chiusura"},
        {"chiusura errata", "31/02/2026", "", {}, "E' necessario impostare una data chiusura valida"},
        {"apertura errata", "31/12/2026", "32/01/2027", {}, "E' necessario impostare una data apertura valida"},
        {"apertura lo stesso giorno", "31/12/2026", "31/12/2026", {},
         "La data apertura deve essere successiva alla data chiusura"},
        {"conto P&P vuoto", "31/12/2026", "", [&] { impostazione("ProfittiPerditeConto", ""); },
         "Il conto profitti e perdite non è parametrizzato"},
        {"conto utile ignoto", "31/12/2026", "", [&] { impostazione("UtileEsercizioConto", "99999999999"); },
         "Attenzione: il conto utile esercizio \"99999999999\" non è codificato"},
        {"conto utile a livello di mastro", "31/12/2026", "", [&] { impostazione("UtileEsercizioConto", "10"); },
         "Attenzione: il conto utile esercizio \"10\" non è codificato"},
        {"bilancio apertura solo con riapertura", "31/12/2026", "",
         [&] { impostazione("BilancioAperturaConto", ""); }, ""},
        {"bilancio apertura", "31/12/2026", "01/01/2027", [&] { impostazione("BilancioAperturaConto", ""); },
         "Il conto bilancio apertura non è parametrizzato"},
        {"causale ignota", "31/12/2026", "", [&] { impostazione("CauProfPerAUtPer", "777"); },
         "Attenzione: la causale giro profitti e perdite a utile/perdita \"777\" non è codificata"},
        {"causale apertura vuota", "31/12/2026", "01/01/2027", [&] { impostazione("CauApConPat", ""); },
         "Attenzione: la causale apertura conti patrimoniali non è parametrizzata"},
        {"chiusura successiva", "31/12/2022", "", {},
         "Attenzione: esiste una chiusura al 31/12/2023.\rNon è possibile effettuare nuove chiusure prima di questa data"},
        // An entry a closing wrote (its log row removed by hand) refuses the
        // run; the user's own on a closing's reason and date is named and
        // stays.
        {"registrazioni presenti", "31/12/2026", "",
         [&] {
             giroDi101("10", {2026, 12, 31});
             sql("INSERT INTO LOGCHIUAPECONTREG (IDCHIUSURA, CODICEREGISTRAZIONE) VALUES (999, 101)");
         },
         "Sono già presenti delle registrazioni di giro conti profitti e perdite a utile/perdita (causale \"10\") alla "
         "data 31/12/2026"},
        {"apertura presente", "31/12/2026", "01/01/2027",
         [&] {
             giroDi101("12", {2027, 1, 1});
             sql("INSERT INTO LOGCHIUAPECONTREG (IDCHIUSURA, CODICEREGISTRAZIONE) VALUES (999, 101)");
         },
         "Sono già presenti delle registrazioni di apertura conti patrimoniali (causale \"12\") alla data 01/01/2027"},
        {"registrazione dell'utente", "31/12/2026", "", [&] { giroDi101("10", {2026, 12, 31}); }, "",
         {"n° 1 del 31/12/2026 (cod. interno 101)"}},
        {"apertura dell'utente", "31/12/2026", "01/01/2027", [&] { giroDi101("12", {2027, 1, 1}); }, "",
         {"n° 1 del 01/01/2027 (cod. interno 101)"}},
        {"codice IVA ignoto", "31/12/2026", "",
         [&] { // another program's row, on a code the archive lacks
               sql("UPDATE PNOTAMOV SET CODICEIVA = 4242 WHERE CODICEREGISTRAZIONE = 103 AND NRIGA = 1"); },
         "Attenzione: trovato codice IVA 4242 non codificato sulla registrazione con ID 103"},
        {"codice IVA fuori periodo", "31/12/2026", "",
         [&] { // an unknown code on an entry of a closed year: another program's, past the writer's check
               sql("UPDATE PNOTAMOV SET CODICEIVA = 4242 WHERE CODICEREGISTRAZIONE = 104 AND NRIGA = 1");
               sql("UPDATE PNOTA SET DATAREGISTRAZIONE = '2023-06-01' WHERE CODICEINTERNO = 104"); },
         ""},
        {"apertura il giorno dopo", "31/12/2026", "01/01/2027", {}, ""},
    };
    std::vector<std::pair<QString, QString>> originali;
    for (const char *n :
         {"ProfittiPerditeConto", "UtileEsercizioConto", "BilancioAperturaConto", "CauProfPerAUtPer", "CauApConPat"})
        originali.emplace_back(n, scalar("SELECT FIRST 1 TESTO FROM TABX WHERE NOME = ?", {QString(n)}).toString());
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        svuotaGiornale();
        anno2026();
        for (const auto &[n, v] : originali)
            impostazione(n, v);
        if (c.prepara)
            c.prepara();
        dm->TransazionePrincipale().restart(); // the session reads settings in a snapshot
        ChiusuraConti ch(*p);
        Richiesta rq;
        EXPECT_EQ(ch.Controlla(c.chiusura, c.apertura, rq), c.atteso);
        EXPECT_EQ(rq.estranee, c.estranee);
        sql("DELETE FROM LOGCHIUAPECONTREG WHERE IDCHIUSURA=999");
    }
}

// An account setting stored as typed, with the separators the settings
// window accepts: the closing posts on the account it names, never on the
// text as typed, which the chart does not have.
TEST_F(Chiusura, AnAccountSettingTypedWithSeparatorsPostsOnTheAccountItNames)
{
    anno2026();
    impostazione("UtileEsercizioConto", "10 1 2");
    impostazione("BilancioChiusuraConto", "95.1.2");
    dm->TransazionePrincipale().restart();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "", rq), "");
    c.Esegui(rq);
    EXPECT_EQ(righe(10), "31/12 95001000001 D 400 | 31/12 10001000002 A 400");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTAMOV M WHERE NOT EXISTS (SELECT 1 FROM PCONTI C WHERE C.CODICE = "
                    "M.CONTO)"),
              0);
}

// --- history: undo, recalculation, manual rows ------------------------------------

TEST_F(Chiusura, UndoWithReopeningRestoresTheYear)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    // A second log row on the same date goes with the same undo.
    StoricoChiusure s(*p);
    s.InserisciManuale({2026, 12, 31}, {});
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(a.codici.size(), 7u);
    EXPECT_EQ(StoricoChiusure::Domanda(a), "Annullare la chiusura effettuata in data 31/12/2026?");
    QStringList passi;
    s.Annulla(a, [&](PassoAnnullamento, int i, const QString &t) { passi << QString::number(i) + ' ' + t; });
    EXPECT_EQ(passi.join(";"), "1 Eliminazione chiusura e registrazioni;2 Calcolo saldi conti anno precedente;"
                               "3 Calcolo progressivi conti");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE > 104"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT"), 1);
    // Running totals from 2024 on again: the year's postings.
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '05001000001'").toString().toDouble(), 1000);
    EXPECT_EQ(scalar("SELECT PROGRAVERE FROM PCONTI WHERE CODICE = '10001000002'").toString().toDouble(), 0);
    // The closing may be run again.
    ASSERT_EQ(c.Controlla("31/12/2026", "", rq), "");
}

// The undo is one unit: cut short after the deletions or after the previous
// year's totals (as a killed process stops there), or failing in the
// database at the log row, the previous year's totals or the running totals,
// it leaves the entries, the log and every total of the chart as the closing
// left them; once the cause is gone it goes through whole.
TEST_F(Chiusura, AnUndoFailingAtAnyStepLeavesTheClosingWhole)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    const auto stato = [&] {
        return scalar("SELECT LIST(CODICE || ':' || COALESCE(SALDOAPERTURADARE, 0) || '/' || "
                      "COALESCE(SALDOAPERTURAAVERE, 0) || '/' || COALESCE(PROGRDARE, 0) || '/' || "
                      "COALESCE(PROGRAVERE, 0) || '/' || COALESCE(TOTALEAPDARE, 0) || '/' || COALESCE(TOTALEAPAVERE, 0), "
                      "' ') FROM (SELECT * FROM PCONTI ORDER BY CODICE)")
                   .toString()
               + " log " + scalar("SELECT LIST(DATACHIUSURA, ',') FROM (SELECT DATACHIUSURA FROM LOGCHIUAPECONT "
                                  "ORDER BY DATACHIUSURA)").toString()
               + " scritte " + scalar("SELECT LIST(CODICEREGISTRAZIONE, ',') FROM (SELECT CODICEREGISTRAZIONE FROM "
                                      "LOGCHIUAPECONTREG ORDER BY CODICEREGISTRAZIONE)").toString()
               + " reg " + QString::number(conta("SELECT COUNT(*) FROM PNOTA"))
               + " righe " + QString::number(conta("SELECT COUNT(*) FROM PNOTAMOV"));
    };
    const QString chiusa = stato();
    sql("CREATE EXCEPTION E_PROVA 'scrittura rifiutata'");
    struct Interrotto {};
    struct Caso {
        const char *nome;
        int interrottoAlPasso;   // the step's notice throws (0: none)
        const char *innesco;     // a trigger that fails a statement of one step
        const char *messaggio;   // how the failure is told (an archive's refusal: its sentence alone)
    };
    const Caso casi[] = {
        {"cut short after the deletions", 2, nullptr, nullptr},
        {"cut short after the previous year's totals", 3, nullptr, nullptr},
        {"log row", 0, "CREATE TRIGGER T_PROVA FOR LOGCHIUAPECONT BEFORE DELETE AS BEGIN EXCEPTION E_PROVA; END",
         "scrittura rifiutata"},
        {"the closing's list of registrations", 0,
         "CREATE TRIGGER T_PROVA FOR LOGCHIUAPECONTREG BEFORE DELETE AS BEGIN EXCEPTION E_PROVA; END",
         "scrittura rifiutata"},
        {"previous year's totals", 0,
         "CREATE TRIGGER T_PROVA FOR PCONTI BEFORE UPDATE AS BEGIN IF (NEW.SALDOAPERTURADARE IS DISTINCT FROM "
         "OLD.SALDOAPERTURADARE OR NEW.SALDOAPERTURAAVERE IS DISTINCT FROM OLD.SALDOAPERTURAAVERE) THEN EXCEPTION "
         "E_PROVA; END",
         "scrittura rifiutata"},
        {"running totals", 0,
         "CREATE TRIGGER T_PROVA FOR PCONTI BEFORE UPDATE AS BEGIN IF (NEW.PROGRDARE IS DISTINCT FROM OLD.PROGRDARE OR "
         "NEW.PROGRAVERE IS DISTINCT FROM OLD.PROGRAVERE) THEN EXCEPTION E_PROVA; END",
         "scrittura rifiutata"},
    };
    for (const Caso &caso : casi) {
        SCOPED_TRACE(caso.nome);
        if (caso.innesco)
            sql(caso.innesco);
        StoricoChiusure s(*p);
        StoricoChiusure::Annullamento a;
        ASSERT_EQ(s.PreparaAnnullamento(a), "");
        try {
            s.Annulla(a, [&](PassoAnnullamento, int i, const QString &) {
                if (i == caso.interrottoAlPasso)
                    throw Interrotto{};
            });
            ADD_FAILURE() << "the undo went through";
        } catch (const Interrotto &) {
            EXPECT_NE(caso.interrottoAlPasso, 0) << "cut short where it was not meant to";
        } catch (const ErroreChiusura &e) {
            ASSERT_TRUE(caso.messaggio) << e.messaggio.toStdString();
            EXPECT_FALSE(e.scritto);
            EXPECT_EQ(e.messaggio, QString::fromUtf8(caso.messaggio));
        }
        EXPECT_EQ(stato(), chiusa);
        if (caso.innesco)
            sql("DROP TRIGGER T_PROVA");
    }
    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    ASSERT_EQ(s.Annulla(a), "");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'"), 0);
    // What the closing had changed is back: the running totals from 2024 on
    // hold the year's postings again, and the previous period's totals
    // those of the period the demo firm closed in 2023 (an empty journal).
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '05001000001'").toString().toDouble(), 1000);
    EXPECT_EQ(scalar("SELECT PROGRAVERE FROM PCONTI WHERE CODICE = '30001000001'").toString().toDouble(), 1000);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PCONTI WHERE COALESCE(SALDOAPERTURADARE, 0) <> 0 OR "
                    "COALESCE(SALDOAPERTURAAVERE, 0) <> 0"),
              0);
}

// The journal book printed definitively to the closing's date under the
// journal lock: the undo would remove entries the book carries, and is
// refused naming the print; nothing is removed. Without the lock the print
// binds nothing and the undo goes ahead.
TEST_F(Chiusura, UndoOfAClosingTheJournalBookPrintedIsRefused)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    impostazione("BloccaReg", "1");
    sql("DELETE FROM STGIORN");
    std::vector<std::pair<qint64, int>> stampate;
    {
        db::Transaction t(dm->Archivio(), db::TransactionParams::readCommitted());
        t.start();
        db::Query q(dm->Archivio(), &t,
                    "SELECT CODICEINTERNO FROM PNOTA WHERE DATAREGISTRAZIONE BETWEEN '2026-01-01' AND '2026-12-31' "
                    "ORDER BY DATAREGISTRAZIONE, NREGISTRAZIONE");
        for (q.open(); !q.eof(); q.next())
            stampate.emplace_back(q.value(0).toLongLong(), int(stampate.size()) + 1);
    }
    fiscal::StampaDefinitivaGiornale stampa;
    stampa.DataIniziale = {2026, 1, 1};
    stampa.DataFinale = {2026, 12, 31};
    stampa.DataStampa = {2027, 1, 10};
    stampa.PrimaPagina = 1;
    stampa.UltimaPagina = 2;
    stampa.UltimaRegistrazione = int(stampate.size());
    ASSERT_TRUE(fiscal::StoricoLibroGiornale(dm->Archivio()).Registra(stampa, stampate));
    const QString stampatiAl31 = "SELECT COUNT(*) FROM PNOTA WHERE DATAREGISTRAZIONE='2026-12-31' AND NRIGABOLLATO>0";
    ASSERT_EQ(conta(stampatiAl31), 5);

    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    const QString esito = s.Annulla(a);
    EXPECT_TRUE(esito.startsWith("Annullamento della chiusura impossibile:\rAttenzione: la registrazione risulta già "
                                 "stampata in definitava nel giornale (libro giornale stampato in definitiva dal "
                                 "01/01/2026 al 31/12/2026)\rRegistrazione n° 1 del 31/12/2026 (causale 9)"))
        << esito.toStdString();
    EXPECT_EQ(conta(stampatiAl31), 5);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 7);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA='2026-12-31'"), 1);

    impostazione("BloccaReg", "0");
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(s.Annulla(a), "");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 0);
}

// While this user's undo question is on screen, another user undoes the
// closing and runs it again on the same day. Confirmed, this undo finds its
// registrations gone: the other user's closing, registrations and log row,
// stays whole, and the user is told as the undo tells a missing one.
TEST_F(Chiusura, UndoOfAClosingAnotherUserUndidMeanwhileLeavesTheNewOneWhole)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");

    altro();
    ledger::TDataModuleQuadrel *p2 = dm2.get();
    StoricoChiusure s2(*p2);
    StoricoChiusure::Annullamento a2;
    ASSERT_EQ(s2.PreparaAnnullamento(a2), "");
    ASSERT_EQ(s2.Annulla(a2), "");
    ChiusuraConti c2(*p2);
    ASSERT_EQ(c2.Controlla("31/12/2026", "01/01/2027", rq), "");
    c2.Esegui(rq);
    const QString progressivi = scalar("SELECT LIST(PROGRDARE || '/' || PROGRAVERE) FROM PCONTI").toString();

    EXPECT_EQ(s.Annulla(a), "Nessuna registrazione di giro conti economici (causale \"9\") rilevata alla data di "
                            "ultima chiusura (31/12/2026)");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 7);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'"), 1);
    EXPECT_EQ(scalar("SELECT LIST(PROGRDARE || '/' || PROGRAVERE) FROM PCONTI").toString(), progressivi);
}

TEST_F(Chiusura, UndoStopsWhereRegistrationsAreMissing)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    sql("DELETE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE IN (SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE = 12)");
    sql("DELETE FROM PNOTA WHERE CAUSALE = 12");
    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    EXPECT_EQ(s.PreparaAnnullamento(a), "Nessuna registrazione di apertura conti patrimoniali (causale \"12\") rilevata "
                                        "alla data di ultima riapertura (01/01/2027)");
    EXPECT_TRUE(a.codici.empty());
    impostazione("CauChiuConPat", "");
    dm->TransazionePrincipale().restart();
    EXPECT_EQ(s.PreparaAnnullamento(a), "Attenzione: la causale chiusura conti patrimoniali non è parametrizzata");
    sql("DELETE FROM LOGCHIUAPECONTREG");
    sql("DELETE FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'");
    impostazione("CauChiuConPat", "11");
    dm->TransazionePrincipale().restart();
    // The demo firm's 2023 closing has no registrations in an empty journal:
    // a row no closing's registration goes with, taken back alone.
    EXPECT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_TRUE(a.manuale);
    EXPECT_TRUE(a.codici.empty());
    sql("DELETE FROM LOGCHIUAPECONT");
    EXPECT_EQ(s.PreparaAnnullamento(a), "Nessuna chiusura nel log");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11)"), 5);
}

namespace {
// An entry the user posts through the writer every road passes, with its
// period rules: its key, or the rule that refused it.
std::variant<qint64, QString> posta(ledger::TDataModuleQuadrel &dm, const QDate &data, const char *causale,
                                    const char *dare, const char *avere, double importo)
{
    ledger::TRegistrazione r;
    r.PNota.DataRegistrazione = data;
    r.PNota.Esercizio = "C";
    r.PNota.Causale = QString::fromLatin1(causale);
    r.PNota.Importo = platform::Importo::fromDouble(importo);
    for (const auto &[conto, lato] : {std::pair{dare, "D"}, std::pair{avere, "A"}}) {
        ledger::TPNotaMov m;
        m.Conto = QString::fromLatin1(conto);
        m.DareAvere = QString::fromLatin1(lato);
        m.ImportoTotale = platform::Importo::fromDouble(importo);
        r.Movimenti.push_back(m);
    }
    try {
        ledger::ScritturaRegistrazioni w(dm);
        w.Scrivi(r);
        w.Conferma();
    } catch (const ledger::ErroreRegola &e) {
        return e.message();
    }
    return qint64(r.PNota.CodiceInterno);
}
} // namespace

// An entry the user posts on the reopening's reason and day (the open
// period takes it) is not the closing's: the undo takes the seven
// registrations the closing wrote, names the user's in its question and
// leaves it, with the running totals counting it. The journal window does
// not take it for the reopening either. A closing logged before its
// registrations were recorded is still found by its reasons and dates.
// A closing is undone by what it recorded it wrote, whatever the reasons'
// settings say since (changed for the next year, or cleared).
TEST_F(Chiusura, UndoOfARecordedClosingDoesNotReadTodaysReasons)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    impostazione("CauGiroContiEc", "10");
    impostazione("CauApConPat", "");
    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(a.codici.size(), 7u);
    EXPECT_TRUE(a.estranee.isEmpty());
    ASSERT_EQ(s.Annulla(a), "");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 0);
}

TEST_F(Chiusura, UndoTakesOnlyTheRegistrationsTheClosingWrote)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    const auto utente = posta(*p, {2027, 1, 1}, "12", "06001000001", "05001000001", 50);
    ASSERT_TRUE(std::holds_alternative<qint64>(utente)) << std::get<QString>(utente).toStdString();
    const qint64 chiave = std::get<qint64>(utente);
    const QString numero = scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO = ?", {chiave}).toString();
    {
        db::Transaction t(dm->Archivio());
        t.start();
        EXPECT_FALSE(journal::partita::ChiusuraDellaRiapertura(dm->Archivio(), t, chiave, "12").isValid());
        const qint64 riapertura =
            scalar("SELECT MIN(CODICEINTERNO) FROM PNOTA WHERE CAUSALE = 12 AND CODICEINTERNO <> ?", {chiave}).toLongLong();
        EXPECT_EQ(journal::partita::ChiusuraDellaRiapertura(dm->Archivio(), t, riapertura, "12"), QDate(2026, 12, 31));
    }

    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(a.codici.size(), 7u);
    EXPECT_EQ(std::count(a.codici.begin(), a.codici.end(), int(chiave)), 0);
    EXPECT_EQ(StoricoChiusure::Domanda(a),
              "Annullare la chiusura effettuata in data 31/12/2026?\rLa registrazione n° " + numero +
                  " del 01/01/2027 (cod. interno " + QString::number(chiave) +
                  ") non è stata scritta dalla chiusura e resta in prima nota.");
    ASSERT_EQ(s.Annulla(a), "");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE = %1").arg(chiave)), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONTREG"), 0);
    // From 2024 on again: the year's cash (300 + 100) and the user's 50.
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '06001000001'").toString().toDouble(), 450);

    // Closed again, then logged as an older version did, without the list
    // of what it wrote: on the reopening's day the closing's two are the
    // ones mirroring its patrimonial closing, and the user's entry stays,
    // named. Where nothing tells them apart (an entry on a closing's reason
    // on the closing day), the undo takes nothing and says so.
    sql(QStringLiteral("UPDATE PNOTA SET CAUSALE = 1 WHERE CODICEINTERNO = %1").arg(chiave));
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    sql(QStringLiteral("UPDATE PNOTA SET CAUSALE = 12 WHERE CODICEINTERNO = %1").arg(chiave));
    sql("DELETE FROM LOGCHIUAPECONTREG");
    sql(QStringLiteral("UPDATE PNOTA SET CAUSALE = 9, DATAREGISTRAZIONE = '2026-12-31' WHERE CODICEINTERNO = %1")
            .arg(chiave));
    const QString avviso = s.PreparaAnnullamento(a);
    EXPECT_TRUE(avviso.startsWith("Attenzione: alla data 31/12/2026 con causale \"9\" ci sono 3 registrazioni, ma "
                                  "la chiusura ne scrive 2 ("))
        << avviso.toStdString();
    EXPECT_TRUE(avviso.contains("(cod. interno " + QString::number(chiave) + ")")) << avviso.toStdString();
    EXPECT_TRUE(a.codici.empty());
    sql(QStringLiteral("UPDATE PNOTA SET CAUSALE = 12, DATAREGISTRAZIONE = '2027-01-01' WHERE CODICEINTERNO = %1")
            .arg(chiave));
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(a.codici.size(), 7u);
    EXPECT_EQ(std::count(a.codici.begin(), a.codici.end(), int(chiave)), 0);
    ASSERT_EQ(a.estranee.size(), 1);
    EXPECT_TRUE(a.estranee[0].contains("(cod. interno " + QString::number(chiave) + ")"));
    ASSERT_EQ(s.Annulla(a), "");
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO = %1").arg(chiave)), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 1);
}

// A year undone with the user's entry of the reopening day kept, corrected
// on its last days and closed again: the user's entry is named and stays,
// the closing goes on and takes the correction in; undone again, it takes
// its own registrations alone.
TEST_F(Chiusura, AYearUndoneIsClosedAgainBesideTheUsersEntry)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    const auto utente = posta(*p, {2027, 1, 1}, "12", "06001000001", "05001000001", 50);
    ASSERT_TRUE(std::holds_alternative<qint64>(utente)) << std::get<QString>(utente).toStdString();
    const qint64 chiave = std::get<qint64>(utente);
    const QString numero = scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO = ?", {chiave}).toString();
    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    ASSERT_EQ(s.Annulla(a), "");
    ASSERT_TRUE(std::holds_alternative<qint64>(posta(*p, {2026, 12, 30}, "1", "06001000001", "05001000001", 20)));

    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    EXPECT_EQ(ChiusuraConti::AvvisoEstranee(rq), "La registrazione n° " + numero + " del 01/01/2027 (cod. interno " +
                                                     QString::number(chiave) +
                                                     ") non è stata scritta da una chiusura e resta in prima nota.");
    c.Esegui(rq);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONTREG"), 7);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM LOGCHIUAPECONTREG WHERE CODICEREGISTRAZIONE = %1").arg(chiave)),
              0);
    EXPECT_EQ(contiConSaldoAl("2026-12-31"), "");
    // The cash reopened as summed by hand: 300 + 100 + 20; the user's 50
    // beside it.
    EXPECT_EQ(scalar("SELECT SUM(IIF(M.DAREAVERE = 'D', M.IMPORTOTOTALE, -M.IMPORTOTOTALE)) FROM PNOTAMOV M "
                     "JOIN LOGCHIUAPECONTREG R ON R.CODICEREGISTRAZIONE = M.CODICEREGISTRAZIONE JOIN PNOTA P ON "
                     "P.CODICEINTERNO = M.CODICEREGISTRAZIONE WHERE P.DATAREGISTRAZIONE = '2027-01-01' AND "
                     "M.CONTO = '06001000001'")
                  .toString()
                  .toDouble(),
              420);
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '06001000001'").toString().toDouble(), 470);

    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(a.codici.size(), 7u);
    EXPECT_EQ(std::count(a.codici.begin(), a.codici.end(), int(chiave)), 0);
    ASSERT_EQ(s.Annulla(a), "");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 1);
}

// A closing logged by an earlier version, without the list of what it
// wrote: the journal's guard takes for its reopening what its undo takes,
// and the user's entry of that day and reason is the user's to delete.
TEST_F(Chiusura, TheGuardOfAnOlderClosingsReopeningFollowsItsUndo)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    const auto utente = posta(*p, {2027, 1, 1}, "12", "06001000001", "05001000001", 50);
    ASSERT_TRUE(std::holds_alternative<qint64>(utente)) << std::get<QString>(utente).toStdString();
    const qint64 chiave = std::get<qint64>(utente);
    sql("DELETE FROM LOGCHIUAPECONTREG");
    const auto valore = [&](const char *nome) {
        return scalar("SELECT FIRST 1 TESTO FROM TABX WHERE NOME = ?", {QString(nome)}).toString();
    };
    const journal::partita::ChiusuraPatrimoniale patrimoniale{valore("CauChiuConPat"), valore("BilancioChiusuraConto"),
                                                              valore("BilancioAperturaConto")};
    {
        db::Transaction t(dm->Archivio());
        t.start();
        EXPECT_FALSE(
            journal::partita::ChiusuraDellaRiapertura(dm->Archivio(), t, chiave, "12", patrimoniale).isValid());
        db::Query q(dm->Archivio(), &t, "SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE = 12 AND CODICEINTERNO <> ?");
        q.bind(0, chiave);
        int riaperture = 0;
        for (q.open(); !q.eof(); q.next(), ++riaperture)
            EXPECT_EQ(journal::partita::ChiusuraDellaRiapertura(dm->Archivio(), t, q.value(0).toLongLong(), "12",
                                                                patrimoniale),
                      QDate(2026, 12, 31));
        EXPECT_EQ(riaperture, 2);
        // Without the settings that tell them apart, the day's entries stay
        // held, as the undo would take none of them.
        EXPECT_EQ(journal::partita::ChiusuraDellaRiapertura(dm->Archivio(), t, chiave, "12"), QDate(2026, 12, 31));
    }
    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(std::count(a.codici.begin(), a.codici.end(), int(chiave)), 0);
}

// A year closed, undone and closed again three times, the user posting
// between the runs on the closing's reasons of both days (closing day
// before a run, reopening day after it): each run closes every account as
// summed by hand and names the user's entries, each undo takes the run's
// own registrations and leaves every entry of the user's.
TEST_F(Chiusura, AYearClosedUndoneAndClosedAgainKeepsEveryUsersEntry)
{
    anno2026();
    const auto cassaRiaperta = [&] {
        return scalar("SELECT SUM(IIF(M.DAREAVERE = 'D', M.IMPORTOTOTALE, -M.IMPORTOTOTALE)) FROM PNOTAMOV M "
                      "JOIN LOGCHIUAPECONTREG R ON R.CODICEREGISTRAZIONE = M.CODICEREGISTRAZIONE JOIN PNOTA P ON "
                      "P.CODICEINTERNO = M.CODICEREGISTRAZIONE WHERE P.DATAREGISTRAZIONE = '2027-01-01' AND "
                      "M.CONTO = '06001000001'")
            .toString()
            .toDouble();
    };
    // The user's entries, and those of them on a closing's reason.
    std::vector<qint64> utente, nominate;
    const auto posta1 = [&](const QDate &d, const char *causale, const char *dare, const char *avere, double v) {
        const auto k = posta(*p, d, causale, dare, avere, v);
        ASSERT_TRUE(std::holds_alternative<qint64>(k)) << std::get<QString>(k).toStdString();
        utente.push_back(std::get<qint64>(k));
        if (QByteArray(causale) != "1")
            nominate.push_back(std::get<qint64>(k));
    };
    // The year's cash by hand: 300 + 100, and what the user adds on the
    // closing day.
    double cassa = 400;
    for (int giro = 0; giro < 3; ++giro) {
        SCOPED_TRACE(giro);
        ChiusuraConti c(*p);
        Richiesta rq;
        ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
        // Every entry of the user's on the closing's reasons and days named.
        EXPECT_EQ(rq.estranee.size(), qsizetype(nominate.size()));
        for (const qint64 k : nominate)
            EXPECT_TRUE(ChiusuraConti::AvvisoEstranee(rq).contains("(cod. interno " + QString::number(k) + ")"))
                << k << " " << ChiusuraConti::AvvisoEstranee(rq).toStdString();
        c.Esegui(rq);
        EXPECT_EQ(contiConSaldoAl("2026-12-31"), "");
        EXPECT_EQ(cassaRiaperta(), cassa);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONTREG"), 7);
        ASSERT_NO_FATAL_FAILURE(posta1({2027, 1, 1}, "12", "06001000001", "05001000001", 5 + giro));
        ASSERT_NO_FATAL_FAILURE(posta1({2027, 1, 1}, "1", "06001000001", "05001000001", 1));

        StoricoChiusure s(*p);
        StoricoChiusure::Annullamento a;
        ASSERT_EQ(s.PreparaAnnullamento(a), "");
        EXPECT_EQ(a.codici.size(), 7u);
        for (const qint64 k : utente)
            EXPECT_EQ(std::count(a.codici.begin(), a.codici.end(), int(k)), 0) << k;
        ASSERT_EQ(s.Annulla(a), "");
        for (const qint64 k : utente)
            EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE = %1").arg(k)), 2)
                << k;
        EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'"), 0);
        // The user's entries on the closing day, on its reasons: a revenue
        // moved on the economic transfer's reason and cash on the
        // patrimonial closing's.
        ASSERT_NO_FATAL_FAILURE(posta1({2026, 12, 31}, "9", "05001000001", "30001000001", 40 + giro));
        ASSERT_NO_FATAL_FAILURE(posta1({2026, 12, 31}, "11", "06001000001", "05001000001", 10 + giro));
        cassa += 10 + giro;
    }
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    EXPECT_EQ(contiConSaldoAl("2026-12-31"), "");
    EXPECT_EQ(cassaRiaperta(), cassa);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 7 + 9);
    // The cash from the reopening on: reopened, and the user's of the
    // reopening day (5 + 6 + 7 and three of 1).
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '06001000001'").toString().toDouble(),
              cassa + 18 + 3);
    // Undone, from 2024 on: the year's, the user's of the closing day
    // (10 + 11 + 12) and of the reopening day.
    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    ASSERT_EQ(s.Annulla(a), "");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 9);
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '06001000001'").toString().toDouble(),
              400 + 33 + 18 + 3);
}

// The same with three entries of the user's on the reopening's day and
// reason, one posted before the closing ran: each is the user's to delete,
// the closing's two stay held, and the undo takes its seven alone.
TEST_F(Chiusura, TheGuardOfAnOlderClosingsReopeningLeavesEveryUsersEntry)
{
    anno2026();
    std::vector<qint64> utente;
    const auto posta1 = [&](double v) {
        const auto k = posta(*p, {2027, 1, 1}, "12", "06001000001", "05001000001", v);
        ASSERT_TRUE(std::holds_alternative<qint64>(k)) << std::get<QString>(k).toStdString();
        utente.push_back(std::get<qint64>(k));
    };
    ASSERT_NO_FATAL_FAILURE(posta1(50));
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    ASSERT_NO_FATAL_FAILURE(posta1(30));
    ASSERT_NO_FATAL_FAILURE(posta1(20));
    sql("DELETE FROM LOGCHIUAPECONTREG");
    const auto valore = [&](const char *nome) {
        return scalar("SELECT FIRST 1 TESTO FROM TABX WHERE NOME = ?", {QString(nome)}).toString();
    };
    const journal::partita::ChiusuraPatrimoniale patrimoniale{valore("CauChiuConPat"), valore("BilancioChiusuraConto"),
                                                              valore("BilancioAperturaConto")};
    {
        db::Transaction t(dm->Archivio());
        t.start();
        db::Query q(dm->Archivio(), &t, "SELECT CODICEINTERNO FROM PNOTA WHERE CAUSALE = 12 ORDER BY CODICEINTERNO");
        int riaperture = 0;
        for (q.open(); !q.eof(); q.next()) {
            const qint64 k = q.value(0).toLongLong();
            const bool sua = std::find(utente.begin(), utente.end(), k) == utente.end();
            riaperture += sua;
            EXPECT_EQ(journal::partita::ChiusuraDellaRiapertura(dm->Archivio(), t, k, "12", patrimoniale),
                      sua ? QDate(2026, 12, 31) : QDate())
                << k;
        }
        EXPECT_EQ(riaperture, 2);
    }
    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(a.codici.size(), 7u);
    EXPECT_EQ(a.estranee.size(), 3);
    ASSERT_EQ(s.Annulla(a), "");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 3);
    // From 2024 on again: the year's cash (300 + 100) and the user's 100.
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '06001000001'").toString().toDouble(), 500);
}

// Two years closed in turn, each undone in turn and the first closed again:
// each undo takes its own closing's registrations and its list alone.
TEST_F(Chiusura, TwoClosingsUndoneInTurnEachTakeTheirOwn)
{
    anno2026();
    const auto chiudi = [&](const char *chiusura, const char *apertura) {
        ChiusuraConti c(*p);
        Richiesta rq;
        ASSERT_EQ(c.Controlla(chiusura, apertura, rq), "");
        c.Esegui(rq);
    };
    const auto annulla = [&](const QDate &attesa) {
        StoricoChiusure s(*p);
        StoricoChiusure::Annullamento a;
        ASSERT_EQ(s.PreparaAnnullamento(a), "");
        EXPECT_EQ(a.chiusura, attesa);
        EXPECT_EQ(a.codici.size(), 7u);
        EXPECT_TRUE(a.estranee.isEmpty());
        ASSERT_EQ(s.Annulla(a), "");
    };
    ASSERT_NO_FATAL_FAILURE(chiudi("31/12/2026", "01/01/2027"));
    ASSERT_TRUE(std::holds_alternative<qint64>(posta(*p, {2027, 6, 1}, "1", "06001000001", "05001000001", 80)));
    ASSERT_NO_FATAL_FAILURE(chiudi("31/12/2027", "01/01/2028"));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONTREG"), 14);
    ASSERT_NO_FATAL_FAILURE(annulla({2027, 12, 31}));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONTREG R JOIN PNOTA P ON P.CODICEINTERNO = R.CODICEREGISTRAZIONE "
                    "WHERE P.DATAREGISTRAZIONE IN ('2026-12-31', '2027-01-01')"),
              7);
    ASSERT_NO_FATAL_FAILURE(annulla({2026, 12, 31}));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONTREG"), 0);
    ASSERT_NO_FATAL_FAILURE(chiudi("31/12/2026", "01/01/2027"));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONTREG R JOIN PNOTA P ON P.CODICEINTERNO = R.CODICEREGISTRAZIONE"),
              7);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE = 1 AND DATAREGISTRAZIONE = '2027-06-01'"), 1);
}

// On a server, another user posts on the reopening's reason and day while
// this user's undo is asked and before: neither entry is the closing's, and
// the undo leaves both.
TEST_F(ChiusuraServer, AnotherUsersEntriesOnTheReopeningDayStayThroughTheUndo)
{
    anno2026();
    altro();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    const auto prima = posta(*dm2, {2027, 1, 1}, "12", "06001000001", "05001000001", 50);
    ASSERT_TRUE(std::holds_alternative<qint64>(prima)) << std::get<QString>(prima).toStdString();
    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(a.codici.size(), 7u);
    EXPECT_EQ(a.estranee.size(), 1);
    const auto durante = posta(*dm2, {2027, 1, 1}, "12", "06001000001", "05001000001", 30);
    ASSERT_TRUE(std::holds_alternative<qint64>(durante)) << std::get<QString>(durante).toStdString();
    ASSERT_EQ(s.Annulla(a), "");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE = 12"), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11)"), 0);
    // From 2024 on again: the year's cash (300 + 100) and the user's 80.
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '06001000001'").toString().toDouble(), 480);
}

// A log row typed with the wrong year (31/12/2027 for 2026) closes the open
// year to every entry; no closing's registration goes with it, so the
// history takes it back, asked, and the year is open again, its running
// totals from the real closing's reopening. The real closing stays and can
// still be undone.
TEST_F(Chiusura, AManualRowNoClosingFollowsIsTakenBack)
{
    anno2026();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    StoricoChiusure s(*p);
    s.InserisciManuale({2027, 12, 31}, {2028, 1, 1});
    const auto rifiutata = posta(*p, {2027, 3, 1}, "1", "06001000001", "05001000001", 80);
    ASSERT_TRUE(std::holds_alternative<QString>(rifiutata));
    EXPECT_TRUE(std::get<QString>(rifiutata).contains("data precedente alla data dell'ultima chiusura 31/12/2027"));

    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_TRUE(a.manuale);
    EXPECT_TRUE(a.codici.empty());
    EXPECT_EQ(StoricoChiusure::Domanda(a),
              "Nessuna registrazione di chiusura accompagna il record dello storico con data chiusura 31/12/2027 e "
              "data apertura 01/01/2028 (inserito manualmente).\rEliminare il record dallo storico?");
    ASSERT_EQ(s.Annulla(a), "");
    EXPECT_EQ(scalar("SELECT MAX(DATACHIUSURA) FROM LOGCHIUAPECONT").toDate(), QDate(2026, 12, 31));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 7);
    // The running totals from the real closing's reopening: 400 of cash.
    EXPECT_EQ(scalar("SELECT PROGRDARE FROM PCONTI WHERE CODICE = '06001000001'").toString().toDouble(), 400);
    EXPECT_TRUE(std::holds_alternative<qint64>(posta(*p, {2027, 3, 1}, "1", "06001000001", "05001000001", 80)));

    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_FALSE(a.manuale);
    EXPECT_EQ(a.codici.size(), 7u);
}

// A year without revenues or costs: the closing's two economic registrations
// are headers without rows. The journal window, opened afterwards, clears
// the new-entry headers left without rows by a window that died: it must
// tell them from the closing's, which the undo needs to find.
TEST_F(Chiusura, AClosingWithoutEconomicBalancesKeepsItsEmptyRegistrations)
{
    ledger::TRegistrazione capitale;
    capitale.PNota.DataRegistrazione = QDate(2026, 2, 1);
    capitale.PNota.Esercizio = "C";
    capitale.PNota.Causale = "1";
    capitale.PNota.Importo = 5000;
    for (const auto &[conto, lato] : {std::pair{"06001000001", "D"}, std::pair{"10001000001", "A"}}) {
        ledger::TPNotaMov m;
        m.Conto = QString::fromLatin1(conto);
        m.DareAvere = QString::fromLatin1(lato);
        m.ImportoTotale = 5000;
        capitale.Movimenti.push_back(m);
    }
    {
        ledger::ScritturaRegistrazioni w(*p);
        w.Scrivi(capitale);
        w.Conferma();
    }
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    ASSERT_EQ(conta("SELECT COUNT(*) FROM PNOTA P WHERE P.CAUSALE = 9 AND NOT EXISTS "
                    "(SELECT 1 FROM PNOTAMOV M WHERE M.CODICEREGISTRAZIONE = P.CODICEINTERNO)"),
              2);
    // An abandoned new-entry header of the same days goes all the same: one
    // without a reason, ones with the reason a window keeps locked, ones with
    // a closing's reason on the day its registrations are not written on,
    // and ones on the closing's own reasons and days that it did not write
    // (it recorded those it wrote).
    qt::Registrazione(QDate(2026, 12, 31)).numero(99).esercizio("C").scrivi(dm->Archivio());
    int numero = 93;
    for (const auto &[data, causale] : {std::pair{QDate(2026, 12, 31), "1"}, std::pair{QDate(2027, 1, 1), "1"},
                                        std::pair{QDate(2027, 1, 1), "9"}, std::pair{QDate(2026, 12, 31), "12"},
                                        std::pair{QDate(2027, 1, 1), "12"}, std::pair{QDate(2026, 12, 31), "9"}})
        qt::Registrazione(data).numero(numero++).esercizio("C").causale(QString::fromLatin1(causale)).scrivi(dm->Archivio());

    EXPECT_EQ(journal::RimuoviSegnapostiAbbandonati(dm->Archivio()), 7);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 7);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IS NULL OR NREGISTRAZIONE >= 93"), 0);
    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    EXPECT_EQ(a.codici.size(), 7u);
    ASSERT_EQ(s.Annulla(a), "");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA = '2026-12-31'"), 0);
}

// Another user confirms the undo of the latest closing while this user's
// closing runs (its balances read from that closing's reopening): the undo
// is refused with the closing's message for a run under way and deletes
// nothing, so that the new closing is not left over movements gone from the
// journal.
TEST_F(Chiusura, AnUndoWhileAClosingRunsIsRefusedAndDeletesNothing)
{
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_NO_FATAL_FAILURE(chiuso2025(c, rq));
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");

    altro();
    ledger::TDataModuleQuadrel *p2 = dm2.get();
    StoricoChiusure s2(*p2);
    StoricoChiusure::Annullamento a2;
    ASSERT_EQ(s2.PreparaAnnullamento(a2), "");
    std::future<QString> annullamento;
    c.Esegui(rq, [&](PassoChiusura, int i, const QString &) {
        if (i != 3)
            return;
        annullamento = std::async(std::launch::async, [&]() -> QString {
            try {
                return s2.Annulla(a2);
            } catch (const ErroreChiusura &e) {
                return e.messaggio;
            }
        });
        // An undo let through deletes, then waits for the chart's rows the
        // run holds.
        EXPECT_FALSE(qt::attendiStatementInAttesa(dm->Archivio(), "PCONTI", [&] {
            return annullamento.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }, 5000));
    });
    EXPECT_EQ(annullamento.get(), ChiusuraConti::MessaggioAltraChiusura());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 14);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA IN ('2025-12-31', '2026-12-31')"), 2);
    EXPECT_EQ(contiConSaldoAl("2026-12-31"), "");
    // Once the closing is over the undo goes through.
    ASSERT_EQ(s2.PreparaAnnullamento(a2), "");
    EXPECT_EQ(s2.Annulla(a2), "");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 7);
}

// While another user's undo question is on screen, this user closes the
// next year: confirmed, the undo finds that its closing is no longer the
// latest one and deletes nothing (the new closing was computed from its
// reopening).
TEST_F(Chiusura, AnUndoConfirmedAfterALaterClosingDeletesNothing)
{
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_NO_FATAL_FAILURE(chiuso2025(c, rq));

    altro();
    ledger::TDataModuleQuadrel *p2 = dm2.get();
    StoricoChiusure s2(*p2);
    StoricoChiusure::Annullamento a2;
    ASSERT_EQ(s2.PreparaAnnullamento(a2), "");
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);

    EXPECT_EQ(s2.Annulla(a2), "Attenzione: esiste una chiusura al 31/12/2026, successiva a quella da annullare");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE IN (9, 10, 11, 12)"), 14);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE DATACHIUSURA IN ('2025-12-31', '2026-12-31')"), 2);
    EXPECT_EQ(contiConSaldoAl("2026-12-31"), "");
}

TEST_F(Chiusura, ManualRowsAndTheirChecks)
{
    struct Caso {
        const char *chiusura, *apertura, *atteso;
    };
    const Caso casi[] = {
        {"", "", "E' necessario indicare la data chiusura"},
        {"31/13/2026", "", "Data chiusura non valida"},
        {"31/12/2026", "30/02/2027", "Data apertura non valida"},
        {"31/12/2026", "", ""},
        {"31/12/2026", "01/01/2020", ""}, // the order of the dates is not checked
    };
    for (const Caso &c : casi) {
        QDate dc, da;
        EXPECT_EQ(StoricoChiusure::ControllaManuale(c.chiusura, c.apertura, dc, da), c.atteso) << c.chiusura;
    }
    StoricoChiusure s(*p);
    s.InserisciManuale({2025, 12, 31}, {});
    s.InserisciManuale({2024, 12, 31}, {2025, 1, 1}); // inserted later, still not the latest
    ledger::TChiusuraApertura u;
    dm->OttieniUltimaChiusuraApertura(u);
    EXPECT_EQ(u.DataChiusura, QDate(2025, 12, 31));
    EXPECT_FALSE(u.DataApertura.isValid());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGCHIUAPECONT WHERE OPERATORE = 1 AND DATAOPERAZIONE = CURRENT_DATE"), 2);
}

// The demo firm as a new user finds it: 2026 closes and reopens, and the
// undo takes it back.
class ChiusuraDemo : public qt::DataModuleTest {};

TEST_F(ChiusuraDemo, ClosesReopensAndUndoes)
{
    ledger::TDataModuleQuadrel *p = dm.get();
    const qint64 righe = scalar("SELECT COUNT(*) FROM PNOTA").toLongLong();
    ChiusuraConti c(*p);
    Richiesta rq;
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toLongLong(), righe + 7);
    StoricoChiusure s(*p);
    StoricoChiusure::Annullamento a;
    ASSERT_EQ(s.PreparaAnnullamento(a), "");
    s.Annulla(a);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toLongLong(), righe);
    EXPECT_EQ(scalar("SELECT MAX(DATACHIUSURA) FROM LOGCHIUAPECONT").toDate(), QDate(2023, 12, 31));
}
