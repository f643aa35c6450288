// Invoice numbers under several users at once through a real Firebird
// server: every user a session of its own numbering headers of one series
// whose turn row is not there yet; each header gets its own number, the
// numbers run from the first without a gap, and nobody fails.

#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "stock/TDataModuleVusk.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Sets up six users on the main thread, each with a session and its two data modules, then lets
// one thread per user insert ten headers. An atomic counter holds the threads back until all have
// started, and each thread counts failures in its own slot. Only after the joins does the main
// thread query the table, through the first user's connection. Members are destroyed in reverse
// order, so both modules go before the session whose pointer they were given.
struct Utente {
    std::unique_ptr<TTabXForm> sessione;
    std::unique_ptr<ledger::TDataModuleQuadrel> dm;
    std::unique_ptr<stock::TDataModuleVusk> vusk;
};

TEST(NumeriDocumentiServer, UsersNumberingANewSeriesAtOnceGetEveryNumberOnce)
{
    qt::TestInstallation inst{"demo"};
    qt::ArchivioServito servito(inst.archivePath());
    ASSERT_TRUE(servito.errore().isEmpty()) << servito.errore().toStdString();
    ui::ScriptedInteraction script;
    constexpr int Utenti = 6, PerUtente = 10;
    std::vector<Utente> utenti(Utenti);
    for (Utente &u : utenti) {
        u.sessione = std::make_unique<TTabXForm>();
        ASSERT_TRUE(u.sessione->SetUserPerNum(1));
        u.dm = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, u.sessione.get());
        ASSERT_TRUE(u.dm->Connesso());
        // Proves the connection goes through the server, since the database name must begin with
        // its host.
        ASSERT_TRUE(u.dm->Archivio().name().startsWith(servito.server().host()));
        u.vusk = std::make_unique<stock::TDataModuleVusk>(nullptr, u.sessione.get());
        u.vusk->SettaInterlocutore(ui::interlocutore());
    }
    db::Database &d = utenti[0].dm->Archivio();
    auto scalar = [&](const QString &sql) {
        // A new read-committed transaction for each call sees what the other sessions have
        // committed by then.
        db::Transaction t(d, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(d, &t, db::Sql::Composta(sql));
        return q.scalar();
    };
    d.execute("INSERT INTO LINEE (NOME, NCIFRENUMDOC, ESTENSIONENUMERAZIONE, INCREMENTONUMDOCDATAPIUREC) "
              "VALUES ('QS', 4, NULL, 0)");
    // With a turn row already present, the threads would not compete over the series' first
    // number.
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM NUMERAZIONEASSEGNAZIONE WHERE LINEA='QS'").toInt(), 0);

    std::atomic<int> pronti{0};
    // Threads write to distinct elements, so no lock is needed; the joins make the counts
    // readable.
    std::vector<int> falliti(Utenti, 0);
    std::vector<std::thread> fili;
    for (int i = 0; i < Utenti; ++i)
        fili.emplace_back([&, i] {
            ++pronti;
            while (pronti < Utenti)
                std::this_thread::yield();
            for (int k = 0; k < PerUtente; ++k) {
                QString chiave;
                if (!utenti[size_t(i)].vusk->InserisciTestataFattura(chiave, "QS", QDate(2026, 5, 4), "FT"))
                    ++falliti[size_t(i)];
            }
        });
    for (auto &f : fili)
        f.join();
    for (int i = 0; i < Utenti; ++i)
        EXPECT_EQ(falliti[size_t(i)], 0) << "utente " << i;
    EXPECT_UI_CLEAN(script);
    const int totale = Utenti * PerUtente;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTURE WHERE LINEA='QS'").toInt(), totale);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT NDOCUMENTO) FROM FATTURE WHERE LINEA='QS'").toInt(), totale);
    EXPECT_EQ(scalar("SELECT MIN(NDOCUMENTO) FROM FATTURE WHERE LINEA='QS'").toString(), "0001");
    // Zero padding makes text order match numeric order: 6 * 10 = 60 gives "0060". Sixty distinct
    // numbers from "0001" to "0060" leave no gap.
    EXPECT_EQ(scalar("SELECT MAX(NDOCUMENTO) FROM FATTURE WHERE LINEA='QS'").toString(),
              QString::number(totale).rightJustified(4, '0'));
}

} // namespace
