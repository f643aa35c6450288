/*
 * Checks how an account's card is computed, held in memory and stored as numbered rows of
 * PARTITARI under a session code. The card cases write journal entries, call Mostra to compute the
 * card and take a new code, then ScriviRighe to put the rows in the table before a query looks for
 * them there. They compare the stored rows with the card in memory and follow rows and registered
 * codes through replacement, a failed read, a refused write and the end of the display. The last
 * case needs no card: it resets the saved sorting of a grid.
 */
#include "journal/partitario/TMostraPartitario.h"
#include "tests/journal_partitario/Fixture.h"
#include "tests/support/Registrazioni.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

using Mostra = jp::Archivio;

// Accounts of the demo firm's chart. The expected counterpart texts depend on them: Ricavi reads
// "Merci c/vendite" and Banca "Banca Popolare Emiliana c/c".
const QString Cliente = "05001000001";
const QString Ricavi = "30001000001";
const QString Banca = "06001000001";

TEST_F(Mostra, WritesTheCardAsASessionAndReplacesItOnTheNextDisplay)
{
    // Dated before the DataInizio set below, so it gets no row of its own and reaches the card
    // only as the opening total of 300.
    registrazione(1, QDate(2023, 12, 1), {{Cliente, "D", 300}, {Ricavi, "A", 300}});
    registrazione(2, QDate(2024, 1, 10), {{Cliente, "D", -50}, {Ricavi, "A", -50}});
    // Three decimals on purpose: 300 - 50 - 20.125 leaves 229.875, halfway between two cents,
    // which shows how the stored balance is rounded.
    registrazione(3, QDate(2024, 1, 11), {{Cliente, "A", 20.125}, {Banca, "D", 20.125}});

    // Held by pointer so that the display can be destroyed in the middle of the test and the
    // tables read afterwards.
    auto m = std::make_unique<journal::partitario::TMostraPartitario>(dm.get());
    EXPECT_EQ(m->CodiceSessione(), "");
    m->DataInizio = QDate(2024, 1, 1);
    m->RiportaTotaliIniziali = true;
    QStringList passi;
    std::vector<int> avanzamento;
    // Both callbacks are set before Mostra, which reports through them while it works; they write
    // to locals that must outlive the display.
    m->Passo = [&passi](const QString &t) { passi << t; };
    m->Avanzamento = [&avanzamento](int p) { avanzamento.push_back(p); };
    ASSERT_TRUE(m->Mostra(Cliente));
    const QString primo = m->CodiceSessione();
    ASSERT_FALSE(primo.isEmpty());
    // The opening row and entries 2 and 3.
    EXPECT_EQ(m->OttieniPartitario().Righe.size(), 3u);
    // The computation under way, then the session prepared from 0 to done.
    EXPECT_EQ(passi, QStringList{"Preparazione della visualizzazione"});
    ASSERT_GE(avanzamento.size(), 3u);
    // -1 stands for work of unknown length, reported while the card is computed; the preparation
    // then goes from 0 to 100. Hence at least three values.
    EXPECT_EQ(avanzamento.front(), -1);
    EXPECT_NE(std::find(avanzamento.begin(), avanzamento.end(), 0), avanzamento.end());
    EXPECT_EQ(avanzamento.back(), 100);
    // Emptied so that the values checked after ScriviRighe can only come from the writing.
    avanzamento.clear();
    // Shown from memory: the rows go to the table when something reads them
    // there, once.
    EXPECT_FALSE(m->RigheScritte());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {primo}).toInt(), 0);
    m->ScriviRighe();
    EXPECT_TRUE(m->RigheScritte());
    ASSERT_FALSE(avanzamento.empty());
    EXPECT_EQ(avanzamento.back(), 100);
    // A second call must add nothing; the read below proves it by ending after the third row.
    m->ScriviRighe();

    db::Transaction tr(dm->Archivio());
    tr.start();
    db::Query q(dm->Archivio(), &tr,
                "SELECT * FROM PARTITARI WHERE CODICESESSIONE=:C ORDER BY NRIGA");
    q.bind("C", primo);
    q.open();
    // The opening row: no date, number or key.
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asInt("NRIGA"), 1);
    EXPECT_TRUE(q.isNull("DATAREGISTRAZIONE"));
    EXPECT_TRUE(q.isNull("NREGISTRAZIONE"));
    EXPECT_TRUE(q.isNull("CODICEINTERNOREG"));
    EXPECT_TRUE(q.isNull("CAUSALE"));
    EXPECT_TRUE(q.isNull("CONTROPARTITA"));
    EXPECT_EQ(q.asString("DESCRIZIONEOPERAZIONE"), "Totali iniziali");
    EXPECT_DOUBLE_EQ(q.asDouble("DARE"), 300);
    q.next();
    // A negative amount is not written in its column; the balance shows it.
    EXPECT_EQ(q.asInt("NRIGA"), 2);
    EXPECT_TRUE(q.isNull("DARE"));
    EXPECT_TRUE(q.isNull("AVERE"));
    // The balance still counts the negative debit, 300 - 50, although both amount columns of the
    // row are null.
    EXPECT_DOUBLE_EQ(q.asDouble("SALDOPROG"), 250);
    EXPECT_EQ(q.asInt("CODICEINTERNOREG"), 2);
    EXPECT_EQ(q.asDate("DATAREGISTRAZIONE"), QDate(2024, 1, 10));
    q.next();
    EXPECT_DOUBLE_EQ(q.asDouble("AVERE"), 20.125);
    EXPECT_DOUBLE_EQ(q.asDouble("SALDOPROG"), 229.88); // 229.875 to the even cent
    EXPECT_EQ(q.asString("CONTROPARTITA"), "Banca Popolare Emiliana c/c");
    EXPECT_FALSE(q.next());
    q.close();
    // Ends the reading transaction before the next display removes the rows it has read.
    tr.commit();

    // A second card replaces the first under a new code.
    m->DataInizio = QDate();
    // Without a start date or opening totals the card holds just the account's entries: one for
    // the bank, and three for the customer further down.
    m->RiportaTotaliIniziali = false;
    ASSERT_TRUE(m->Mostra(Banca));
    const QString secondo = m->CodiceSessione();
    EXPECT_NE(secondo, primo);
    m->ScriviRighe();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {primo}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {secondo}).toInt(), 1);

    // A card without rows writes none; the code still changes.
    ASSERT_TRUE(m->Mostra("20001000001"));
    // Already true without a call to ScriviRighe, since an empty card has nothing left to write.
    // The rows of the card before it are gone at this point too.
    EXPECT_TRUE(m->RigheScritte());
    const QString terzo = m->CodiceSessione();
    EXPECT_NE(terzo, secondo);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {secondo}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {terzo}).toInt(), 0);

    // Freed: its rows go.
    ASSERT_TRUE(m->Mostra(Cliente));
    m->ScriviRighe();
    const QString quarto = m->CodiceSessione();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {quarto}).toInt(), 3);
    // Destroying the display removes both its rows and its registered code. The counts that follow
    // take the whole tables, so a leftover from any of the earlier cards would show as well.
    m.reset();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI_SESSIONI").toInt(), 0);
}

// A card longer than the blocks the rows are written in: every row lands
// under its own number with its own values; a refused row leaves none.
TEST_F(Mostra, ALongCardIsWrittenWholeInItsOrder)
{
    // Entry i falls i days after 1 January. With the card starting on 3 January, entry 1 goes into
    // the opening row and entries 2 to 75 give the other 74.
    for (int i = 1; i <= 75; ++i) {
        jp::Testata t;
        t.codice = i;
        t.data = QDate(2024, 1, 1).addDays(i);
        t.numero = i;
        t.causale = 1;
        t.descrizione = QStringLiteral("Movimento %1").arg(i);
        t.numeroDocumento = QString::number(1000 + i);
        t.dataDocumento = t.data;
        // Every third entry has no protocol number, so rows with and without one alternate and a
        // value carried over from a neighbouring row would be noticed.
        t.protocollo = i % 3 ? i : 0;
        // The fractions are multiples of 0.125, which a double holds exactly, so the amounts can
        // be compared for equality later.
        const double importo = 10 + i + (i % 4) * 0.125;
        // Odd entries debit the customer against sales, even ones credit it against the bank. Side
        // and counterpart thus change from row to row.
        if (i % 2)
            registrazione(t, {{Cliente, "D", importo}, {Ricavi, "A", importo}});
        else
            registrazione(t, {{Banca, "D", importo}, {Cliente, "A", importo}});
    }
    journal::partitario::TMostraPartitario m(dm.get());
    m.DataInizio = QDate(2024, 1, 3);
    m.RiportaTotaliIniziali = true;
    ASSERT_TRUE(m.Mostra(Cliente));
    m.ScriviRighe();
    const ledger::TPartitario card = m.OttieniPartitario();
    ASSERT_EQ(card.Righe.size(), 75u); // the opening row and 74 entries

    db::Transaction tr(dm->Archivio());
    tr.start();
    db::Query q(dm->Archivio(), &tr, "SELECT * FROM PARTITARI WHERE CODICESESSIONE=:C ORDER BY NRIGA");
    q.bind("C", m.CodiceSessione());
    size_t i = 0;
    // Builds the value expected in an amount column: zero and negative amounts are stored as null,
    // so only a positive one gives a number. The next lambda reads the column in the same form.
    auto importo = [](const platform::Importo &v) { return v.sign() > 0 ? QVariant(v.toDouble()) : QVariant(); };
    auto letto = [&q](const char *c) { return q.isNull(c) ? QVariant() : QVariant(q.asDouble(c)); };
    for (q.open(); !q.eof(); q.next(), ++i) {
        ASSERT_LT(i, card.Righe.size());
        const ledger::TPartitario_Riga &r = card.Righe[i];
        EXPECT_EQ(q.asInt("NRIGA"), qint64(i + 1));
        EXPECT_EQ(q.isNull("DATAREGISTRAZIONE") ? QDate() : q.asDate("DATAREGISTRAZIONE"), r.DataRegistrazione) << i;
        EXPECT_EQ(q.asInt("CODICEINTERNOREG"), r.CodiceInternoReg) << i;
        EXPECT_EQ(q.asInt("NPROTOCOLLO"), r.NProtocollo) << i;
        EXPECT_EQ(letto("DARE"), importo(r.Dare)) << i;
        EXPECT_EQ(letto("AVERE"), importo(r.Avere)) << i;
        EXPECT_EQ(q.asDouble("SALDOPROG"), r.SaldoProg.toDouble()) << i;
        EXPECT_EQ(q.asString("CONTROPARTITA"), r.ControPartita) << i;
        EXPECT_EQ(q.asString("DESCRIZIONEOPERAZIONE"), r.DescrizioneOperazione) << i;
        EXPECT_EQ(q.asString("NUMERODOCUMENTO"), r.NumeroDocumento) << i;
    }
    // Catches a table with fewer rows than the card; the assertion inside the loop catches one
    // with more.
    EXPECT_EQ(i, card.Righe.size());
    q.close();
    tr.commit();
    // Index 0 is the opening row, so index 74 is entry 75, an odd one against sales, and index 73
    // is entry 74, against the bank.
    EXPECT_EQ(card.Righe[74].CodiceInternoReg, 75);
    EXPECT_EQ(card.Righe[74].ControPartita, QStringLiteral("Merci c/vendite"));
    EXPECT_EQ(card.Righe[73].ControPartita, QStringLiteral("Banca Popolare Emiliana c/c"));

    sql("CREATE EXCEPTION PROVA_PARTITARI 'scrittura rifiutata'");
    // Refuses row 40 only, so the 39 rows before it are acceptable in themselves and must vanish
    // because the whole write fails.
    sql("CREATE TRIGGER PROVA_PARTITARI_BI FOR PARTITARI BEFORE INSERT AS BEGIN "
        "IF (NEW.NRIGA = 40) THEN EXCEPTION PROVA_PARTITARI; END");
    // A new display is needed, because the rows of the current one are already written and
    // ScriviRighe would do nothing. It also removes those 75 rows, which lets the count below
    // cover the whole table.
    ASSERT_TRUE(m.Mostra(Cliente));
    EXPECT_THROW(m.ScriviRighe(), db::Error);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI").toInt(), 0);
    // The flag stays false after a failure, so the card does not pass for one stored in the table.
    EXPECT_FALSE(m.RigheScritte());
}

// A card of more rows than are handed to the writer at once: its rows are
// inserted while the rest is composed and replace the previous session's
// in one commit, every row under its number in card order.
TEST_F(Mostra, ACardOfManyRowsReplacesThePreviousSessionWholeAndInOrder)
{
    // 700 entries on scattered days: 350 on the bank, 350 on the customer.
    std::vector<qt::Registrazione> giornale;
    // Keys and dates run in different orders: entry 52 falls on day 364, entry 53 on day 6. A day
    // comes back only after 365 entries, which changes odd to even and so the account; no card has
    // two entries on one day, and date order alone settles its rows.
    for (int i = 1; i <= 700; ++i)
        giornale.push_back(qt::Registrazione(QDate(2024, 1, 1).addDays(i * 7 % 365))
                               .chiave(i)
                               .numero(i)
                               .causale("1")
                               .dare(i % 2 == 0 ? Cliente : Banca, i + 0.125)
                               .avere(Ricavi, i + 0.125));
    qt::Registrazione::scrivi(dm->Archivio(), giornale);
    journal::partitario::TMostraPartitario m(dm.get());
    ASSERT_TRUE(m.Mostra(Banca));
    m.ScriviRighe();
    const QString primo = m.CodiceSessione();
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {primo}).toInt(), 350);
    ASSERT_TRUE(m.Mostra(Cliente));
    const ledger::TPartitario card = m.OttieniPartitario();
    ASSERT_EQ(card.Righe.size(), 350u);
    // The old rows are gone as soon as Mostra returns, before ScriviRighe is called for the new
    // card.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {primo}).toInt(), 0);
    // LIST joins all the registered codes into one text, so equality with the current code also
    // proves that no other is registered.
    EXPECT_EQ(scalar("SELECT LIST(CODICESESSIONE) FROM PARTITARI_SESSIONI").toString(), m.CodiceSessione());
    m.ScriviRighe();

    db::Transaction tr(dm->Archivio());
    tr.start();
    db::Query q(dm->Archivio(), &tr, "SELECT * FROM PARTITARI WHERE CODICESESSIONE=:C ORDER BY NRIGA");
    q.bind("C", m.CodiceSessione());
    size_t i = 0;
    for (q.open(); !q.eof(); q.next(), ++i) {
        ASSERT_LT(i, card.Righe.size());
        const ledger::TPartitario_Riga &r = card.Righe[i];
        ASSERT_EQ(q.asInt("NRIGA"), qint64(i + 1));
        EXPECT_EQ(q.asInt("CODICEINTERNOREG"), r.CodiceInternoReg) << i;
        EXPECT_EQ(q.asDate("DATAREGISTRAZIONE"), r.DataRegistrazione) << i;
        EXPECT_EQ(q.asImporto("SALDOPROG"), r.SaldoProg) << i;
        EXPECT_EQ(q.asString("DESCRIZIONEOPERAZIONE"), r.DescrizioneOperazione) << i;
        // The first row has no predecessor. The others may not be dated before the row above them,
        // which ties the row numbers to date order and not to the keys.
        if (i > 0) {
            EXPECT_LE(card.Righe[i - 1].DataRegistrazione, r.DataRegistrazione) << i;
        }
    }
    EXPECT_EQ(i, card.Righe.size());
    q.close();
    tr.commit();
}

// Rows go to the writer while the card is still read: a card that fails
// after some were handed leaves the previous one shown, whole.
TEST_F(Mostra, ACardThatFailsWhileReadKeepsThePreviousCardWhole)
{
    // 300 entries on the bank; only the last 20 have a reason, so that the
    // reasons are first looked up after the first group of rows went on.
    std::vector<qt::Registrazione> giornale;
    // Each entry is a single debit row without a counterpart; the writer takes it, and one row per
    // entry keeps the card at exactly 300.
    for (int i = 1; i <= 300; ++i)
        giornale.push_back(qt::Registrazione(QDate(2024, 1, 1).addDays(i))
                               .chiave(i)
                               .numero(i)
                               .causale(i > 280 ? "1" : "")
                               .dare(Banca, i));
    qt::Registrazione::scrivi(dm->Archivio(), giornale);
    journal::partitario::TMostraPartitario m(dm.get());
    ASSERT_TRUE(m.Mostra(Banca));
    // Stores the first card, so that there are rows in the table which the failing display could
    // damage.
    m.ScriviRighe();
    const QString mostrata = m.CodiceSessione();
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {mostrata}).toInt(), 300);

    // The reasons can no longer be read.
    sql("ALTER TABLE CAUSALI DROP AUTOCOMPDATADOC");
    // The failure must come out of Mostra itself, while the card is being read, and not from a
    // later ScriviRighe.
    EXPECT_THROW(m.Mostra(Banca), db::Error);
    // Code, card in memory and stored rows must all still belong to the first display; a mix of
    // the two would show one card under the code of another.
    EXPECT_EQ(m.CodiceSessione(), mostrata);
    EXPECT_EQ(m.OttieniPartitario().Righe.size(), 300u);
    EXPECT_EQ(m.OttieniPartitario().Righe.back().CodiceInternoReg, 300);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {mostrata}).toInt(), 300);
    // Counts without a code, so rows of the failed card left under its own new code would be found
    // too.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI").toInt(), 300);
    EXPECT_EQ(scalar("SELECT LIST(CODICESESSIONE) FROM PARTITARI_SESSIONI").toString(), mostrata);
}

// Old sessions (500 codes or more below the new one) go only when no open
// window shows them.
TEST_F(Mostra, ClearingOldSessionsKeepsTheCardsOtherWindowsShow)
{
    registrazione(1, QDate(2024, 1, 10), {{Cliente, "D", 10}, {Ricavi, "A", 10}});
    // The next code is one above the generator's value, hence 700 here and 1200 after the second
    // setting below.
    sql("SET GENERATOR SESSIONE_PARTITARI_COUNTER TO 699");
    // Another user's window shows a card (code 700) and stays open.
    journal::partitario::TMostraPartitario altraFinestra(&altro());
    ASSERT_TRUE(altraFinestra.Mostra(Cliente));
    altraFinestra.ScriviRighe();
    ASSERT_EQ(altraFinestra.CodiceSessione(), "700");

    // Left behind by windows that ended without freeing their display:
    // 690 registered, 600 written before sessions were registered; 701 and
    // 1199 registered but less than 500 codes below the clearing one.
    auto lasciata = [&](int codice, bool registrata) {
        // Inserts straight into the tables, so no display object owns the session. Without the
        // registration only a row in PARTITARI tells that the session existed.
        if (registrata)
            sql("INSERT INTO PARTITARI_SESSIONI (CODICESESSIONE) VALUES (?)", {codice});
        sql("INSERT INTO PARTITARI (CODICESESSIONE, NRIGA, SALDOPROG) VALUES (?, 1, 0)", {codice});
    };
    lasciata(690, true);
    lasciata(600, false);
    lasciata(701, true);
    lasciata(1199, true);

    sql("SET GENERATOR SESSIONE_PARTITARI_COUNTER TO 1199");
    journal::partitario::TMostraPartitario finestra(dm.get());
    ASSERT_TRUE(finestra.Mostra(Cliente));
    finestra.ScriviRighe();
    ASSERT_EQ(finestra.CodiceSessione(), "1200");
    ASSERT_TRUE(finestra.Mostra(Cliente));     // clears 1200 and 700 and below
    finestra.ScriviRighe();
    ASSERT_EQ(finestra.CodiceSessione(), "1201");

    // Counts the stored rows of a session: 1 if it was kept, 0 if it was cleared.
    auto righe = [&](int codice) {
        return scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {codice}).toInt();
    };
    EXPECT_EQ(righe(700), 1) << "the other window's card was removed";
    EXPECT_EQ(righe(690), 0);
    EXPECT_EQ(righe(600), 0);
    // Kept although it lies exactly 500 below the new code 1201: the bound is counted from the
    // replaced code, 1200 - 500 = 700. Code 700 itself falls within it and survives only because
    // its window is open.
    EXPECT_EQ(righe(701), 1);
    EXPECT_EQ(righe(1199), 1);
    EXPECT_EQ(righe(1200), 0);
    EXPECT_EQ(righe(1201), 1);
    // The registration follows the rows: that of 690 is gone, that of 701 remains.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI_SESSIONI WHERE CODICESESSIONE IN (690, 701)").toInt(), 1);
}

// Two entries give two rows and the trigger refuses the second, so finding none afterwards shows
// that the accepted first row was undone as well.
TEST_F(Mostra, AFailedWriteLeavesNoRowsOfTheNewSession)
{
    registrazione(1, QDate(2024, 1, 10), {{Cliente, "D", 10}, {Ricavi, "A", 10}});
    registrazione(2, QDate(2024, 1, 11), {{Cliente, "D", 10}, {Ricavi, "A", 10}});
    sql("CREATE EXCEPTION PROVA_PARTITARI 'scrittura rifiutata'");
    sql("CREATE TRIGGER PROVA_PARTITARI_BI FOR PARTITARI BEFORE INSERT AS BEGIN "
        "IF (NEW.NRIGA = 2) THEN EXCEPTION PROVA_PARTITARI; END");
    journal::partitario::TMostraPartitario m(dm.get());
    ASSERT_TRUE(m.Mostra(Cliente));
    try {
        m.ScriviRighe();
        FAIL() << "no error";
    } catch (const db::Error &e) {
        // The error is passed on with a heading of its own, a carriage return and then the
        // database's text, so the cause stays readable.
        EXPECT_TRUE(e.message().startsWith("Errore durante la composizione del partitario\r")) << e.what();
        EXPECT_TRUE(e.message().contains("scrittura rifiutata"));
    }
    // The card keeps its code after the failed write. Were the code empty, the count below would
    // find nothing for the wrong reason.
    ASSERT_FALSE(m.CodiceSessione().isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARTITARI WHERE CODICESESSIONE=?", {m.CodiceSessione()}).toInt(), 0);
}

TEST_F(Mostra, GridSortReset)
{
    const int progetto = dm->CodiceProgetto;
    // Saves one column's sorting for a user, in the situation number that is later passed to
    // ImpostaOrdinamentoGriglia.
    auto colonna = [&](int utente, const char *campo, int ordinamento) {
        sql("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, POSIZIONE, ORDINAMENTO) "
            "VALUES (?, 20, ?, ?, 1, ?)",
            {progetto, utente, campo, ordinamento});
    };
    colonna(1, "DARE", 1);
    colonna(1, "NRIGA", 2);
    // The same column for another user, whose settings must come through unchanged.
    colonna(2, "DARE", 1);
    journal::partitario::TMostraPartitario m(dm.get());
    // Not started here: the method starts it and leaves it open, so the commit is up to the
    // caller.
    db::Transaction tr(dm->Archivio());
    m.ImpostaOrdinamentoGriglia(20, tr);
    EXPECT_TRUE(tr.active());
    tr.commit();
    auto ordinamento = [&](int utente, const char *campo) {
        return scalar("SELECT ORDINAMENTO FROM STOASP1 WHERE CODICEPROGETTO=? AND CODICESITUAZIONE=20 AND "
                      "CODICEUTENTE=? AND NOMECAMPO=?",
                      {progetto, utente, campo});
    };
    // For user 1 the sorting on DARE is cleared and NRIGA goes from 2 to 10, leaving the row
    // number as the one sorted column of the two; user 2 keeps 1 on DARE.
    EXPECT_TRUE(ordinamento(1, "DARE").isNull());
    EXPECT_EQ(ordinamento(1, "NRIGA").toInt(), 10);
    EXPECT_EQ(ordinamento(2, "DARE").toInt(), 1);
}

} // namespace
