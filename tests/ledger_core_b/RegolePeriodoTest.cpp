// The period rules of the registration writer: an entry is neither stored,
// rewritten nor removed on or before the block date, on or before the last
// closing, or over what the journal book printed definitively under the
// journal-print lock; the unit that meets one is undone whole; the rules are
// read again for each unit; the closing's own unit passes the last-closing
// rule; a VAT period that is no month or year is never stored.

#include "fiscal/StoricoLibroGiornale.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TScriviDBRegistrazione.h"
#include "tests/ledger_core_b/Fixture.h"
#include "tests/support/AttesaBlocco.h"
#include "tests/support/Registrazioni.h"

#include <chrono>
#include <future>
#include <optional>

#include <functional>

namespace {

class RegolePeriodo : public lcb::Archivio {
protected:
    ledger::TRegistrazione voce(const QDate &data, const QString &documento = "7")
    {
        qt::Registrazione r(data);
        r.esercizio("C").causale("1").documento(documento, data).dare("05001000001", 10).avere("30001000001", 10);
        return r.record();
    }
    // Stored by the writer with the rules as they stand.
    qint64 memorizza(const QDate &data)
    {
        return qt::Registrazione(data).causale("1").dare("05001000001", 5).avere("30001000001", 5).scrivi(
            dm->Archivio());
    }
    // The journal book printed definitively over [inizio, fine] (from
    // registration `nInizio` of the first day, up to `nFine` of the last;
    // none: the whole day), its entries marked as the print marks them.
    void stampaGiornale(const QDate &inizio, const QDate &fine, std::optional<int> nInizio = std::nullopt,
                        std::optional<int> nFine = std::nullopt)
    {
        std::vector<std::pair<qint64, int>> stampate;
        db::Transaction t(dm->Archivio(), db::TransactionParams::readCommitted());
        t.start();
        db::Query q(dm->Archivio(), &t,
                    "SELECT CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE FROM PNOTA WHERE DATAREGISTRAZIONE "
                    "BETWEEN ? AND ? ORDER BY DATAREGISTRAZIONE, NREGISTRAZIONE");
        q.bind(0, inizio);
        q.bind(1, fine);
        int n = 0;
        for (q.open(); !q.eof(); q.next()) {
            const QDate d = q.asDate(1);
            const int numero = int(q.asInt(2));
            if ((d == inizio && nInizio && numero < *nInizio) || (d == fine && nFine && numero > *nFine))
                continue;
            stampate.emplace_back(q.value(0).toLongLong(), ++n);
        }
        q.close();
        t.commit();
        fiscal::StampaDefinitivaGiornale s;
        s.DataIniziale = inizio;
        s.DataFinale = fine;
        s.DataStampa = fine;
        s.PrimaPagina = 1;
        s.UltimaPagina = 1;
        s.UltimaRegistrazione = n;
        s.NRegIniziale = nInizio;
        s.NRegFinale = nFine;
        ASSERT_TRUE(fiscal::StoricoLibroGiornale(dm->Archivio()).Registra(s, stampate));
    }
    void blocco(const QString &abilitato, const QString &data)
    {
        sessione->SettaValoreTabX("AbilitaBloccoData", abilitato, false);
        sessione->SettaValoreTabX("DataLimiteBlocco", data, false);
    }
    int voci() { return scalar("SELECT COUNT(*) FROM PNOTA").toInt(); }
    // The message a unit of one new entry gets (empty: stored).
    QString scrivi(ledger::TRegistrazione r)
    {
        try {
            ledger::ScritturaRegistrazioni s(*dm);
            s.Scrivi(r);
            s.Conferma();
        } catch (const db::Error &e) {
            return e.message();
        }
        return QString();
    }
};

TEST_F(RegolePeriodo, NewEntriesMeetEveryRule)
{
    memorizza({2026, 10, 5});
    stampaGiornale({2026, 10, 1}, {2026, 10, 31});
    struct Caso {
        const char *nome;
        std::function<void()> regola;
        QDate data;
        QString atteso;
    };
    const QString voce20 = "\rRegistrazione del 20/10/2026 (documento n° 7 del 20/10/2026): non è stata memorizzata";
    const std::vector<Caso> casi = {
        {"nessuna regola", [] {}, {2026, 10, 20}, ""},
        {"data blocco", [&] { blocco("1", "31/10/2026"); }, {2026, 10, 31},
         "Attenzione: la registrazione presenta una data precedente alla data blocco 31/10/2026\rRegistrazione del "
         "31/10/2026 (documento n° 7 del 31/10/2026): non è stata memorizzata"},
        {"il giorno dopo il blocco", [&] { blocco("1", "31/10/2026"); }, {2026, 11, 1}, ""},
        {"blocco non abilitato", [&] { blocco("0", "31/10/2026"); }, {2026, 10, 20}, ""},
        {"blocco non leggibile", [&] { blocco("1", "trentuno"); }, {2026, 10, 20}, ""},
        {"ultima chiusura",
         [&] { sql("INSERT INTO LOGCHIUAPECONT (ID, DATACHIUSURA, DATAAPERTURA) VALUES (1, '2026-12-31', NULL)"); },
         {2026, 10, 20},
         "Attenzione: la registrazione presenta una data precedente alla data dell'ultima chiusura 31/12/2026" + voce20},
        {"giornale stampato, solo giornale", [&] { sessione->SettaValoreTabX("BloccaReg", "1", false); }, {2026, 10, 20},
         "Attenzione: il libro giornale è già stato stampato in definitiva fino al 31/10/2026: la data di "
         "registrazione rientra nel periodo stampato" +
             voce20},
        {"giornale stampato, giornale e reg.iva", [&] { sessione->SettaValoreTabX("BloccaReg", "3", false); },
         {2026, 10, 20},
         "Attenzione: il libro giornale è già stato stampato in definitiva fino al 31/10/2026: la data di "
         "registrazione rientra nel periodo stampato" +
             voce20},
        {"fuori dal periodo stampato", [&] { sessione->SettaValoreTabX("BloccaReg", "1", false); }, {2026, 11, 2}, ""},
        {"solo reg.iva", [&] { sessione->SettaValoreTabX("BloccaReg", "2", false); }, {2026, 10, 20}, ""},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        blocco("0", "");
        sessione->SettaValoreTabX("BloccaReg", "0", false);
        sql("DELETE FROM LOGCHIUAPECONT");
        c.regola();
        const int prima = voci();
        EXPECT_EQ(scrivi(voce(c.data)), c.atteso);
        EXPECT_EQ(voci(), prima + (c.atteso.isEmpty() ? 1 : 0));
    }
    // A header without rows (the journal window's placeholder) is no entry
    // of the books: begun on a blocked date, the user may still move it.
    blocco("1", "31/10/2026");
    ledger::TRegistrazione segnaposto = voce({2026, 10, 20});
    segnaposto.Movimenti.clear();
    segnaposto.PNota.NDocumento.clear();
    segnaposto.PNota.DataDocumento = QDate();
    EXPECT_EQ(scrivi(segnaposto), "");
}

// A unit that meets a rule at its third entry keeps none of them.
TEST_F(RegolePeriodo, AUnitThatMeetsARuleIsUndoneWhole)
{
    blocco("1", "31/10/2026");
    const int prima = voci();
    ledger::ScritturaRegistrazioni s(*dm);
    ledger::TRegistrazione a = voce({2026, 11, 5}, "1"), b = voce({2026, 11, 6}, "2"), c = voce({2026, 10, 6}, "3");
    s.Scrivi(a);
    s.Scrivi(b);
    EXPECT_THROW(s.Scrivi(c), ledger::ErroreRegola);
    EXPECT_THROW(s.Conferma(), db::Error);
    EXPECT_EQ(voci(), prima);
}

// Read once per unit, in the unit's own transaction: a block date another
// user stores between two units of one run holds for the second.
TEST_F(RegolePeriodo, EachUnitReadsTheRulesAgain)
{
    ledger::ScritturaRegistrazioni s(*dm);
    ledger::TRegistrazione a = voce({2026, 10, 20}, "1"), b = voce({2026, 10, 21}, "2");
    s.Scrivi(a);
    s.Conferma();
    blocco("1", "31/10/2026");
    try {
        s.Scrivi(b);
        FAIL() << "stored on a blocked date";
    } catch (const ledger::ErroreRegola &e) {
        EXPECT_TRUE(e.message().startsWith("Attenzione: la registrazione presenta una data precedente alla data "
                                           "blocco 31/10/2026"));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE NDOCUMENTO='2'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE NDOCUMENTO='1'").toInt(), 1);
    // Refused, the entry is given back as it came, without a key.
    EXPECT_EQ(b.PNota.CodiceInterno, 0);
    EXPECT_EQ(b.PNota.NRegistrazione, 0);
}

// The writer that commits each registration: each is a unit of its own, and
// a journal print made definitive (under the journal lock) between two of
// them holds for the second.
TEST_F(RegolePeriodo, EachRegistrationOfTheCommittingWriterReadsTheRulesAgain)
{
    sessione->SettaValoreTabX("BloccaReg", "1", false);
    db::Transaction tr(dm->Archivio());
    ledger::TScriviDBRegistrazione w(nullptr, *dm, tr);
    ledger::TRegistrazione a = voce({2026, 10, 20}, "1"), b = voce({2026, 10, 21}, "2"), c = voce({2026, 11, 2}, "3");
    w.Scrivi(a);
    stampaGiornale({2026, 10, 1}, {2026, 10, 31});
    EXPECT_THROW(w.Scrivi(b), ledger::ErroreRegola);
    w.Scrivi(c);
    EXPECT_EQ(scalar("SELECT LIST(NDOCUMENTO) FROM (SELECT NDOCUMENTO FROM PNOTA ORDER BY 1)").toString(), "1,3");
}

// Two users: an entry waits for its date's turn, which another user's unit
// holds; meanwhile the block date is moved over its date. Once it has the
// turn the entry meets the block date as it stands then, and is refused;
// the unit that held the turn, whose rules were read before, is stored.
TEST_F(RegolePeriodo, ABlockDateStoredWhileAnEntryWaitsForItsTurnHoldsForIt)
{
    ledger::ScritturaRegistrazioni s(*dm);
    ledger::TRegistrazione a = voce({2026, 10, 20}, "1");
    s.Scrivi(a);
    std::future<QString> altro = std::async(std::launch::async, [&]() -> QString {
        db::Database d;
        db::ConnectParams cp;
        cp.database = inst->archivePath();
        d.connect(cp);
        QString esito;
        {
            db::Transaction tr(d, db::TransactionParams::readCommitted());
            ledger::TScriviDBRegistrazione w(nullptr, d, tr);
            ledger::TRegistrazione b = voce({2026, 10, 20}, "2");
            try {
                w.Scrivi(b);
            } catch (const db::Error &e) {
                esito = e.message();
            }
        }
        d.disconnect();
        return esito;
    });
    ASSERT_TRUE(qt::attendiStatementInAttesa(dm->Archivio(), "REGISTRAZIONEASSEGNAZIONE", [&] {
        return altro.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    })) << "the other entry did not wait for the date's turn";
    blocco("1", "31/10/2026");
    s.Conferma();
    EXPECT_EQ(altro.get(), "Attenzione: la registrazione presenta una data precedente alla data blocco 31/10/2026\r"
                           "Registrazione del 20/10/2026 (documento n° 2 del 20/10/2026): non è stata memorizzata");
    EXPECT_EQ(scalar("SELECT LIST(NDOCUMENTO) FROM PNOTA").toString(), "1");
}

// A stored entry is neither rewritten nor deleted where the rules hold
// (its stored date and print mark), and is not moved into them.
TEST_F(RegolePeriodo, StoredEntriesAreNeitherRewrittenNorRemoved)
{
    const qint64 ottobre = memorizza({2026, 10, 5});
    const qint64 novembre = memorizza({2026, 11, 5});
    const auto riscrivi = [&](qint64 chiave, const QDate &data) -> QString {
        ledger::TRegistrazione r = voce(data);
        r.PNota.CodiceInterno = int32_t(chiave);
        try {
            db::Transaction t(dm->Archivio());
            ledger::TScriviDBRegistrazione w(nullptr, *dm, t);
            w.Riscrivi(r);
        } catch (const db::Error &e) {
            return e.message();
        }
        return QString();
    };
    const auto elimina = [&](qint64 chiave) -> QString {
        try {
            db::Transaction t(dm->Archivio());
            ledger::TScriviDBRegistrazione w(nullptr, *dm, t);
            w.Elimina(chiave);
        } catch (const db::Error &e) {
            return e.message();
        }
        return QString();
    };
    const QString bloccata = "Attenzione: la registrazione presenta una data precedente alla data blocco 31/10/2026";

    blocco("1", "31/10/2026");
    EXPECT_EQ(riscrivi(ottobre, {2026, 11, 20}),
              bloccata + "\rRegistrazione n° 1 del 05/10/2026 (causale 1): non è stata memorizzata");
    EXPECT_EQ(riscrivi(novembre, {2026, 10, 20}),
              bloccata + "\rRegistrazione del 20/10/2026 (documento n° 7 del 20/10/2026): non è stata memorizzata");
    EXPECT_EQ(elimina(ottobre), bloccata + "\rRegistrazione n° 1 del 05/10/2026 (causale 1): non è stata eliminata");
    EXPECT_EQ(riscrivi(novembre, {2026, 11, 20}), "");

    blocco("0", "");
    sql("INSERT INTO LOGCHIUAPECONT (ID, DATACHIUSURA, DATAAPERTURA) VALUES (1, '2026-10-31', NULL)");
    EXPECT_EQ(elimina(ottobre), "Attenzione: la registrazione rientra nella chiusura effettuata il 31/10/2026\r"
                                "Registrazione n° 1 del 05/10/2026 (causale 1): non è stata eliminata");
    sql("DELETE FROM LOGCHIUAPECONT");

    // Printed in October: the mark refuses the entry, naming the print; an
    // entry of November is not moved into October, and keeps its place
    // when it keeps its date.
    stampaGiornale({2026, 10, 1}, {2026, 10, 31});
    sessione->SettaValoreTabX("BloccaReg", "1", false);
    EXPECT_EQ(elimina(ottobre), "Attenzione: la registrazione risulta già stampata in definitava nel giornale (libro "
                                "giornale stampato in definitiva dal 01/10/2026 al 31/10/2026)\rRegistrazione n° 1 "
                                "del 05/10/2026 (causale 1): non è stata eliminata");
    EXPECT_TRUE(riscrivi(novembre, {2026, 10, 20}).startsWith("Attenzione: il libro giornale è già stato stampato"));
    EXPECT_EQ(riscrivi(novembre, {2026, 11, 21}), "");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {ottobre}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {novembre}).toDate(),
              QDate(2026, 11, 21));
    // No lock: the print binds nothing.
    sessione->SettaValoreTabX("BloccaReg", "0", false);
    EXPECT_EQ(elimina(ottobre), "");
}

// Three entries on 05/10, the book printed definitively up to registration
// 2 of that day, the journal lock on: the next print goes on from
// registration 3, so a new entry of 05/10 (numbered 4) and an entry moved
// to it are taken; a number the print holds, or a day before, is not. A
// second print, of registrations 3 to 5 of the same day, ends on the same
// day: a printed registration is refused naming the print that holds it.
TEST_F(RegolePeriodo, ADayPrintedUpToARegistrationTakesNewEntries)
{
    for (int i = 0; i < 3; ++i)
        memorizza({2026, 10, 5});
    const qint64 ottobre6 = memorizza({2026, 10, 6});
    stampaGiornale({2026, 10, 1}, {2026, 10, 5}, std::nullopt, 2);
    sessione->SettaValoreTabX("BloccaReg", "1", false);
    const QString stampato = "Attenzione: il libro giornale è già stato stampato in definitiva fino al 05/10/2026 "
                             "(registrazione n° 2): la data di registrazione rientra nel periodo stampato\r";

    EXPECT_EQ(scrivi(voce({2026, 10, 5})), "");
    EXPECT_EQ(scalar("SELECT MAX(NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE = '2026-10-05'").toInt(), 4);
    ledger::TRegistrazione numerata = voce({2026, 10, 5});
    numerata.PNota.NRegistrazione = 2;
    EXPECT_EQ(scrivi(numerata), stampato + "Registrazione n° 2 del 05/10/2026 (documento n° 7 del 05/10/2026): non è "
                                           "stata memorizzata");
    EXPECT_EQ(scrivi(voce({2026, 10, 4})), stampato + "Registrazione del 04/10/2026 (documento n° 7 del 04/10/2026): "
                                                      "non è stata memorizzata");
    {
        ledger::TRegistrazione r = voce({2026, 10, 5});
        r.PNota.CodiceInterno = int32_t(ottobre6);
        db::Transaction t(dm->Archivio());
        ledger::TScriviDBRegistrazione w(nullptr, *dm, t);
        EXPECT_NO_THROW(w.Riscrivi(r));
    }
    EXPECT_EQ(scalar("SELECT NREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO = ?", {ottobre6}).toInt(), 5);

    stampaGiornale({2026, 10, 5}, {2026, 10, 5}, 3, 5);
    const auto elimina = [&](int numero) -> QString {
        const qint64 chiave =
            scalar("SELECT CODICEINTERNO FROM PNOTA WHERE DATAREGISTRAZIONE = '2026-10-05' AND NREGISTRAZIONE = ?",
                   {numero})
                .toLongLong();
        try {
            db::Transaction t(dm->Archivio());
            ledger::TScriviDBRegistrazione w(nullptr, *dm, t);
            w.Elimina(chiave);
        } catch (const db::Error &e) {
            return e.message();
        }
        return QString();
    };
    const QString giaStampata = "Attenzione: la registrazione risulta già stampata in definitava nel giornale (libro "
                                "giornale stampato in definitiva dal ";
    EXPECT_TRUE(elimina(1).startsWith(giaStampata + "01/10/2026 al 05/10/2026 n° 2)"));
    EXPECT_TRUE(elimina(4).startsWith(giaStampata + "05/10/2026 n° 3 al 05/10/2026 n° 5)"));
    EXPECT_EQ(scrivi(voce({2026, 10, 5})), "");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE DATAREGISTRAZIONE = '2026-10-05'").toInt(), 6);
}

// The closing's unit writes its entries on its date and its reopening's,
// both past the closing it logs; its undo removes them. Any other date
// stays closed.
TEST_F(RegolePeriodo, TheClosingsOwnUnitPassesTheLastClosing)
{
    sql("INSERT INTO LOGCHIUAPECONT (ID, DATACHIUSURA, DATAAPERTURA) VALUES (1, '2026-12-31', '2027-01-01')");
    ledger::ScritturaRegistrazioni s(*dm);
    s.EccezioneChiusura({2026, 12, 31}, {2027, 1, 1});
    ledger::TRegistrazione chiusura = voce({2026, 12, 31}, "C"), altra = voce({2026, 12, 30}, "X");
    s.Scrivi(chiusura);
    s.Conferma();
    EXPECT_THROW(s.Scrivi(altra), ledger::ErroreRegola);
    db::Transaction t(dm->Archivio());
    {
        ledger::TScriviDBRegistrazione w(nullptr, *dm, t, ledger::TScriviDBRegistrazione::Conferma::DalChiamante);
        EXPECT_THROW(w.Elimina(chiusura.PNota.CodiceInterno), ledger::ErroreRegola);
        w.EccezioneChiusura({2026, 12, 31}, {2027, 1, 1});
        EXPECT_TRUE(w.Elimina(chiusura.PNota.CodiceInterno));
    }
    t.commit();
    EXPECT_EQ(voci(), 0);
}

TEST_F(RegolePeriodo, AVatPeriodIsAMonthAndAYear)
{
    struct Caso {
        int anno, mese;
        QString atteso;
    };
    const QString mese = "Attenzione: specificare un mese di competenza valido per la liquidazione IVA";
    const QString anno = "Attenzione: specificare un anno di competenza valido per la liquidazione IVA";
    const QString nome = "\rRegistrazione del 20/10/2026 (documento n° 7 del 20/10/2026): non è stata memorizzata";
    const std::vector<Caso> casi = {
        {2026, 12, ""},
        {2026, 1, ""},
        {0, 0, ""},
        {2026, 20, mese + " (mese 20)" + nome},
        {2026, 13, mese + " (mese 13)" + nome},
        {2026, -1, mese + " (mese -1)" + nome},
        {20, 10, anno + " (anno 20)" + nome},
        {9999, 10, anno + " (anno 9999)" + nome},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(QString("%1/%2").arg(c.mese).arg(c.anno).toStdString());
        ledger::TRegistrazione r = voce({2026, 10, 20});
        r.PNota.AnnoCompLiqIva = c.anno;
        r.PNota.MeseCompLiqIva = c.mese;
        const int prima = voci();
        EXPECT_EQ(scrivi(r), c.atteso);
        EXPECT_EQ(voci(), prima + (c.atteso.isEmpty() ? 1 : 0));
    }
    // Nor does a rewrite put one there.
    const qint64 k = memorizza({2026, 10, 20});
    ledger::TRegistrazione r = voce({2026, 10, 20});
    r.PNota.CodiceInterno = int32_t(k);
    r.PNota.AnnoCompLiqIva = 2026;
    r.PNota.MeseCompLiqIva = 20;
    db::Transaction t(dm->Archivio());
    ledger::TScriviDBRegistrazione w(nullptr, *dm, t);
    EXPECT_THROW(w.Riscrivi(r), ledger::ErroreRegola);
    EXPECT_TRUE(scalar("SELECT MESECOMPLIQIVA FROM PNOTA WHERE CODICEINTERNO=?", {k}).isNull());
}

} // namespace
