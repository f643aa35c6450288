#include "ledger/AssegnazioneProtocollo.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "platform/core/Formats.h"
#include "tests/ledger_core_b/Fixture.h"
#include "tests/support/AttesaBlocco.h"

#include <QElapsedTimer>

#include <chrono>
#include <future>
#include <thread>

namespace {

class ScritturaUnica : public lcb::Archivio {
protected:
    void SetUp() override
    {
        lcb::Archivio::SetUp();
        // One sales entry of this year already holds protocol 4.
        registrazione(1001, QDate(2024, 6, 1), {}, "V", 1, 4);
        sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=4 WHERE CODICE='V'");
    }
    ledger::TRegistrazione nuova(const QString &tipoReg, int nReg)
    {
        ledger::TRegistrazione r;
        dm->ResetPNota(r.PNota);
        r.PNota.DataRegistrazione = QDate(2024, 6, 10);
        r.PNota.Esercizio = "C";
        r.PNota.Causale = "1";
        r.PNota.TipoRegistroIva = tipoReg;
        r.PNota.NRegistroIva = nReg;
        for (int i = 0; i < 2; ++i) {
            dm->AggiungiMovimento(r.Movimenti);
            r.Movimenti.back().Conto = i ? "30001000001" : "05001000001";
            r.Movimenti.back().DareAvere = i ? "A" : "D";
            r.Movimenti.back().ImportoTotale = 10;
        }
        return r;
    }
    static QString chiave(const ledger::TRegistrazione &r) { return QString::number(r.PNota.CodiceInterno); }
    void marca(ledger::ScritturaRegistrazioni &s)
    {
        db::Query q(dm->Archivio(), &s.transazione(), "UPDATE FORNITO SET RAGSOC='Marcato' WHERE CODICE='F1'");
        q.exec();
    }
    int righe() { return scalar("SELECT COUNT(*) FROM PNOTA").toInt(); }
};

TEST_F(ScritturaUnica, EverythingEndsTogetherAtTheCommit)
{
    ledger::ScritturaRegistrazioni s(*dm);
    ledger::TRegistrazione a = nuova("V", 1), b = nuova("V", 1);
    s.Scrivi(a);
    EXPECT_EQ(s.AssegnaNProtocolloPNota(chiave(a), true), 5);
    s.Scrivi(b);
    EXPECT_EQ(s.AssegnaNProtocolloPNota(chiave(b), true), 6);
    marca(s);
    // The data module sees committed entries only: the second of the same
    // day still takes the next registration number.
    EXPECT_EQ(a.PNota.NRegistrazione, 1);
    EXPECT_EQ(b.PNota.NRegistrazione, 2);
    EXPECT_EQ(righe(), 1) << "nothing is visible before the commit";
    s.Conferma();
    EXPECT_EQ(righe(), 3);
    EXPECT_EQ(scalar("SELECT LIST(NPROTOCOLLO) FROM (SELECT NPROTOCOLLO FROM PNOTA ORDER BY 1)").toString(), "4,5,6");
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), 6);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV").toInt(), 4);
    EXPECT_EQ(scalar("SELECT RAGSOC FROM FORNITO WHERE CODICE='F1'").toString(), "Marcato");
}

// A failure anywhere after the first registration leaves no registration,
// no protocol number consumed, no register change and no mark; a commit
// after it is refused.
TEST_F(ScritturaUnica, AFailureLeavesNothing)
{
    struct Caso {
        const char *nome;
        std::function<void(ledger::ScritturaRegistrazioni &, ledger::TRegistrazione &)> secondo;
        bool fallisce = true;
    };
    const Caso casi[] = {
        {"second registration refused by the archive",
         [](ledger::ScritturaRegistrazioni &s, ledger::TRegistrazione &b) {
             b.Movimenti.back().DareAvere = "AVERE"; // longer than its column
             s.Scrivi(b);
         }},
        {"second registration out of balance",
         [](ledger::ScritturaRegistrazioni &s, ledger::TRegistrazione &b) {
             b.Movimenti.back().ImportoTotale = 9;
             s.Scrivi(b);
         }},
        {"second protocol without a register",
         [](ledger::ScritturaRegistrazioni &s, ledger::TRegistrazione &b) {
             b.PNota.TipoRegistroIva.clear();
             s.Scrivi(b);
             s.AssegnaNProtocolloPNota(chiave(b), true);
         }},
        {"left without a commit", [](ledger::ScritturaRegistrazioni &s, ledger::TRegistrazione &b) { s.Scrivi(b); },
         false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        {
            ledger::ScritturaRegistrazioni s(*dm);
            ledger::TRegistrazione a = nuova("V", 1), b = nuova("V", 1);
            s.Scrivi(a);
            ASSERT_EQ(s.AssegnaNProtocolloPNota(chiave(a), true), 5);
            marca(s);
            if (!c.fallisce) {
                c.secondo(s, b);
            } else {
                EXPECT_THROW(c.secondo(s, b), db::Error);
                EXPECT_THROW(s.Conferma(), db::Error) << "a commit after a failure would keep half the work";
            }
        }
        EXPECT_EQ(righe(), 1);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV").toInt(), 0);
        EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), 4);
        EXPECT_EQ(dm->CalcolaNProtocolloDaPNota("V", "1", "10/06/2024"), 5);
        EXPECT_EQ(scalar("SELECT RAGSOC FROM FORNITO WHERE CODICE='F1'").toString(), "Carta");
    }
}

// Another user holds the register's row (the register window): the
// transaction stops after a short wait with the message naming the register
// and leaves nothing. An assignment that does not update the register is
// not stopped by it.
TEST_F(ScritturaUnica, ARegisterHeldByAnotherUserLeavesNothing)
{
    RegistroTenuto tenuto(inst->archivePath(), "V", 1);
    QElapsedTimer t;
    t.start();
    {
        ledger::ScritturaRegistrazioni s(*dm);
        ledger::TRegistrazione a = nuova("V", 1);
        s.Scrivi(a);
        try {
            s.AssegnaNProtocolloPNota(chiave(a), true);
            ADD_FAILURE() << "no error";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.message(), "Attenzione: il registro IVA V 1 è in uso da parte di un altro utente: "
                                   "il numero protocollo non è stato assegnato");
        }
        EXPECT_THROW(s.Conferma(), db::Error);
    }
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(righe(), 1);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), 4);
    {
        ledger::ScritturaRegistrazioni s(*dm);
        ledger::TRegistrazione a = nuova("V", 1);
        s.Scrivi(a);
        EXPECT_EQ(s.AssegnaNProtocolloPNota(chiave(a), false), 5);
        s.Conferma();
    }
    EXPECT_EQ(righe(), 2);
}

// Another user numbering the same register waits for the whole transaction
// and then takes the number after the last one committed by it.
TEST_F(ScritturaUnica, AnotherAssignmentOnTheRegisterWaitsForTheCommit)
{
    registrazione(1002, QDate(2024, 6, 11), {}, "V", 1, 0);
    ledger::ScritturaRegistrazioni s(*dm);
    ledger::TRegistrazione a = nuova("V", 1);
    s.Scrivi(a);
    ASSERT_EQ(s.AssegnaNProtocolloPNota(chiave(a), true), 5);

    std::future<int> altro = std::async(std::launch::async, [&]() {
        db::Database b;
        db::ConnectParams cp;
        cp.database = inst->archivePath();
        b.connect(cp);
        int n = 0;
        {
            db::Transaction principale(b), tr(b);
            ledger::AssegnazioneProtocollo ass(b, principale, tr);
            n = ass.Assegna("1002", true);
            tr.commit();
        }
        b.disconnect();
        return n;
    });
    EXPECT_TRUE(qt::attendiStatementInAttesa(dm->Archivio(), "PROTOCOLLOASSEGNAZIONE", [&] {
        return altro.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    })) << "the other assignment did not wait for the register's turn";
    s.Conferma();
    EXPECT_EQ(altro.get(), 6);
    EXPECT_EQ(scalar("SELECT LIST(NPROTOCOLLO) FROM (SELECT NPROTOCOLLO FROM PNOTA ORDER BY 1)").toString(), "4,5,6");
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V'").toInt(), 6);
}

// No automatic road writes an entry that does not balance: the writer
// refuses it before anything of it is written, naming its document (or its
// date and reason) and the difference; VAT rows count by their tax when
// they carry an account, and a tenth of a cent is no difference.
TEST_F(ScritturaUnica, AnEntryThatDoesNotBalanceIsRefusedNamingItsDocument)
{
    fmt::setEntryFormats(true);
    struct Caso {
        const char *nome;
        std::function<void(ledger::TRegistrazione &)> cambia;
        QString messaggio; // empty: written
    };
    const auto rigaIva = [](ledger::TRegistrazione &r, const char *conto, const char *imposta) {
        ledger::TPNotaMov m;
        m.Conto = QString::fromLatin1(conto);
        m.DareAvere = "A";
        m.CodiceIva = "22";
        m.Imponibile = *platform::Importo::fromCanonical("100");
        m.Imposta = *platform::Importo::fromCanonical(QString::fromLatin1(imposta));
        r.Movimenti.push_back(m);
    };
    const Caso casi[] = {
        {"balanced", [](ledger::TRegistrazione &) {}, {}},
        {"a document's entry off by 20",
         [](ledger::TRegistrazione &r) {
             r.PNota.NDocumento = "105";
             r.PNota.DataDocumento = QDate(2024, 6, 3);
             r.Movimenti.front().ImportoTotale = *platform::Importo::fromCanonical("30");
         },
         "La registrazione del documento n° 105 del 03/06/2024 presenta una squadratura di 20,00: non è stata "
         "memorizzata"},
        {"no document: its date and reason",
         [](ledger::TRegistrazione &r) { r.Movimenti.back().ImportoTotale = *platform::Importo::fromCanonical("1234.5"); },
         "La registrazione del 10/06/2024 (causale 1) presenta una squadratura di 1.224,50: non è stata memorizzata"},
        {"a VAT row with an account counts its tax",
         [&](ledger::TRegistrazione &r) { rigaIva(r, "12002000001", "22"); },
         "La registrazione del 10/06/2024 (causale 1) presenta una squadratura di 22,00: non è stata memorizzata"},
        {"a VAT row without an account does not count", [&](ledger::TRegistrazione &r) { rigaIva(r, "", "22"); }, {}},
        // A side is "D" or "A": a row without one passed as Avere, and was
        // stored standing on neither side.
        {"a row of 10 with no side against one in Dare",
         [](ledger::TRegistrazione &r) { r.Movimenti.back().DareAvere.clear(); },
         "La registrazione del 10/06/2024 (causale 1) ha la riga n° 2 (conto 30001000001) senza segno Dare/Avere: non "
         "è stata memorizzata"},
        {"a row with a side of another letter",
         [](ledger::TRegistrazione &r) { r.Movimenti.front().DareAvere = "X"; },
         "La registrazione del 10/06/2024 (causale 1) ha la riga n° 1 (conto 05001000001) senza segno Dare/Avere: non "
         "è stata memorizzata"},
        {"a row of nothing with no side",
         [](ledger::TRegistrazione &r) {
             r.Movimenti.emplace_back();
             r.Movimenti.back().Conto = "12002000002";
         },
         "La registrazione del 10/06/2024 (causale 1) ha la riga n° 3 (conto 12002000002) senza segno Dare/Avere: non "
         "è stata memorizzata"},
        {"a tenth of a cent is no difference",
         [](ledger::TRegistrazione &r) { r.Movimenti.back().ImportoTotale = *platform::Importo::fromCanonical("10.0009"); },
         {}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        const int prima = righe();
        ledger::TRegistrazione r = nuova("", 0);
        c.cambia(r);
        EXPECT_EQ(ledger::Squadratura(r), c.messaggio);
        ledger::ScritturaRegistrazioni s(*dm);
        if (c.messaggio.isEmpty()) {
            s.Scrivi(r);
            s.Conferma();
            EXPECT_EQ(righe(), prima + 1);
            continue;
        }
        try {
            s.Scrivi(r);
            ADD_FAILURE() << "written";
        } catch (const ledger::ErroreSquadratura &e) {
            EXPECT_EQ(e.message(), c.messaggio);
        }
        EXPECT_EQ(r.PNota.CodiceInterno, 0) << "nothing assigned to a refused entry";
        EXPECT_THROW(s.Conferma(), db::Error);
        EXPECT_EQ(righe(), prima);
        // The door over a caller's transaction (the journal window's) keeps
        // the balance too, new or rewritten.
        db::Transaction tr(dm->Archivio());
        tr.start();
        ledger::ScritturaRegistrazioni d(dm->Archivio(), tr);
        try {
            d.Scrivi(r);
            ADD_FAILURE() << "written over the caller's transaction";
        } catch (const ledger::ErroreSquadratura &e) {
            EXPECT_EQ(e.message(), c.messaggio);
        }
        EXPECT_THROW(d.Riscrivi(r), ledger::ErroreSquadratura);
        tr.rollback();
        EXPECT_EQ(righe(), prima);
    }
}

// A store refused for what was typed says what to correct, not an internal
// error: a text longer than its column (through the writer, with the
// column and its limit), an entry that does not balance. Any other failure
// is left to the caller.
TEST_F(ScritturaUnica, ARefusalForWhatWasTypedSaysWhatToCorrect)
{
    fmt::setEntryFormats(true);
    const auto rifiuto = [&](const std::function<void(ledger::TRegistrazione &)> &cambia) {
        ledger::TRegistrazione r = nuova("", 0);
        cambia(r);
        ledger::ScritturaRegistrazioni s(*dm);
        try {
            s.Scrivi(r);
            s.Conferma();
        } catch (const db::Error &e) {
            const QString c = ledger::CorrezioneRichiesta(e);
            return c.isEmpty() ? QStringLiteral("<altro> ") + e.message() : c;
        }
        return QStringLiteral("<scritta>");
    };
    const QString lungo = rifiuto([](ledger::TRegistrazione &r) { r.PNota.NDocumento = QString(40, '7'); });
    EXPECT_EQ(lungo, "Il campo \"Numero documento\" è lungo 40 caratteri: al massimo 30\rAccorciarlo e memorizzare "
                     "di nuovo: la registrazione non è stata memorizzata.");
    const QString squadrata =
        rifiuto([](ledger::TRegistrazione &r) { r.Movimenti.front().ImportoTotale = *platform::Importo::fromCanonical("90"); });
    EXPECT_TRUE(squadrata.contains("presenta una squadratura di 80,00")) << squadrata.toStdString();
    EXPECT_TRUE(squadrata.contains("Controllare gli importi")) << squadrata.toStdString();
    for (const QString &m : {lungo, squadrata})
        EXPECT_FALSE(m.contains("Errore interno"));
    EXPECT_EQ(ledger::CorrezioneRichiesta(db::Error("lock conflict on no wait transaction", {db::code::lockConflict})),
              QString());
}

// A new entry carries its year ("C" or "P"): one without it is refused
// before anything of it is written, as an entry that does not balance.
TEST_F(ScritturaUnica, ANewEntryWithoutItsYearIsRefused)
{
    for (const char *esercizio : {"", "X", "C", "P"}) {
        SCOPED_TRACE(esercizio);
        const int prima = righe();
        ledger::TRegistrazione r = nuova("", 0);
        r.PNota.Esercizio = QString::fromLatin1(esercizio);
        ledger::ScritturaRegistrazioni s(*dm);
        const bool valido = r.PNota.Esercizio == "C" || r.PNota.Esercizio == "P";
        if (valido) {
            s.Scrivi(r);
            s.Conferma();
            EXPECT_EQ(scalar("SELECT ESERCIZIO FROM PNOTA WHERE CODICEINTERNO=?", {r.PNota.CodiceInterno}).toString(),
                      r.PNota.Esercizio);
            continue;
        }
        try {
            s.Scrivi(r);
            ADD_FAILURE() << "written";
        } catch (const ledger::ErroreSquadratura &e) {
            EXPECT_EQ(e.message(), "La registrazione del 10/06/2024 (causale 1) non ha l'esercizio (corrente o "
                                   "precedente): non è stata memorizzata");
        }
        EXPECT_THROW(s.Conferma(), db::Error);
        EXPECT_EQ(righe(), prima);
    }
}

} // namespace
