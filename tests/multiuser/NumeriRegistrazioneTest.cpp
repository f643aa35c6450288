// Registration numbers (the day's next number) under several writers at once,
// through the embedded engine and through a real Firebird server: eight
// writers, each a user's session with its own data module, write entries of
// one date at the same moment through the registration writer, some
// committing each entry, some a batch in their own transaction; every entry
// of the date gets its own number, 1 to the total, and a writer whose batch
// fails (in a row, or after its entries are numbered) leaves no gap.

#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TScriviDBRegistrazione.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestSupport.h"

#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"


#include <atomic>
#include <memory>
#include <thread>

namespace {

const QDate Data(2026, 10, 15);

class NumeriRegistrazione : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            m_servito = std::make_unique<qt::ArchivioServito>(inst.archivePath());
            ASSERT_TRUE(m_servito->errore().isEmpty()) << m_servito->errore().toStdString();
        }
    }
    void TearDown() override
    {
        moduli.clear();
        sessioni.clear();
        m_servito.reset();
    }
    ledger::TDataModuleQuadrel *modulo()
    {
        sessioni.push_back(std::make_unique<TTabXForm>());
        sessioni.back()->SetUserPerNum(1);
        moduli.push_back(std::make_unique<ledger::TDataModuleQuadrel>(nullptr, sessioni.back().get()));
        EXPECT_TRUE(moduli.back()->Connesso());
        if (m_servito) {
            EXPECT_TRUE(moduli.back()->Archivio().name().startsWith(m_servito->server().host()));
        }
        return moduli.back().get();
    }
    QVariant scalar(ledger::TDataModuleQuadrel *dm, const QString &sql)
    {
        db::Transaction t(dm->Archivio(), db::TransactionParams::readCommitted());
        t.start();
        db::Query q(dm->Archivio(), &t, db::Sql::Composta(sql));
        q.bind(0, Data);
        return q.scalar();
    }

    qt::TestInstallation inst{"demo"};
    std::vector<std::unique_ptr<TTabXForm>> sessioni;
    std::vector<std::unique_ptr<ledger::TDataModuleQuadrel>> moduli;

private:
    std::unique_ptr<qt::ArchivioServito> m_servito;
};

ledger::TRegistrazione registrazione(ledger::TDataModuleQuadrel *dm, const QString &conto = QStringLiteral("30001000001"))
{
    ledger::TRegistrazione r;
    dm->ResetPNota(r.PNota);
    r.PNota.DataRegistrazione = Data;
    r.PNota.Esercizio = "C";
    for (int i = 0; i < 2; ++i) {
        dm->AggiungiMovimento(r.Movimenti);
        r.Movimenti.back().Conto = i ? conto : QStringLiteral("05001000001");
        r.Movimenti.back().DareAvere = i ? "A" : "D";
        r.Movimenti.back().ImportoTotale = platform::Importo::fromInt(10);
    }
    return r;
}

TEST_P(NumeriRegistrazione, EightWritersOnOneDateGiveEveryEntryItsOwnNumber)
{
    constexpr int Scrittori = 8, PerScrittore = 15;
    std::vector<ledger::TDataModuleQuadrel *> dm;
    for (int i = 0; i < Scrittori; ++i)
        dm.push_back(modulo());
    ASSERT_EQ(scalar(dm[0], "SELECT COUNT(*) FROM PNOTA WHERE DATAREGISTRAZIONE=?").toInt(), 0);
    std::atomic<int> pronti{0};
    std::vector<QStringList> errori(Scrittori);
    std::vector<std::thread> fili;
    for (int i = 0; i < Scrittori; ++i)
        fili.emplace_back([&, i] {
            ++pronti;
            while (pronti < Scrittori)
                std::this_thread::yield();
            ledger::TDataModuleQuadrel *modulo = dm[size_t(i)];
            try {
                if (i % 4 == 3) {
                    // A batch in the writer's own transaction, three times:
                    // the first undone by a failing entry (an account too
                    // long for its column), the second by a failure after
                    // every entry is written and numbered (the caller's
                    // own write), the third committed.
                    enum Esito { RigaFallita, FallitaDopo, Confermata };
                    for (const Esito esito : {RigaFallita, FallitaDopo, Confermata}) {
                        ledger::ScritturaRegistrazioni s(*modulo);
                        try {
                            qint64 ultima = 0;
                            for (int k = 0; k < PerScrittore; ++k) {
                                ledger::TRegistrazione r = registrazione(
                                    modulo, esito == RigaFallita && k == PerScrittore / 2
                                                ? QStringLiteral("300010000019999")
                                                : QStringLiteral("30001000001"));
                                s.Scrivi(r);
                                ultima = r.PNota.CodiceInterno;
                                if (r.PNota.NRegistrazione <= 0)
                                    throw db::Error(QStringLiteral("registrazione senza numero"));
                            }
                            if (esito == FallitaDopo) {
                                db::Query marchio(modulo->Archivio(), &s.transazione(),
                                                  "UPDATE PNOTA SET NREGISTRAZIONE=NREGISTRAZIONE/0 WHERE "
                                                  "CODICEINTERNO=?");
                                marchio.bind(0, ultima);
                                marchio.exec();
                            }
                            s.Conferma();
                        } catch (const db::Error &e) {
                            if (esito == Confermata)
                                throw;
                        }
                    }
                } else {
                    db::Transaction tr(modulo->Archivio());
                    ledger::TScriviDBRegistrazione scrittore(nullptr, *modulo, tr);
                    for (int k = 0; k < PerScrittore; ++k) {
                        ledger::TRegistrazione r = registrazione(modulo);
                        scrittore.Scrivi(r);
                    }
                    tr.commit();
                }
            } catch (const db::Error &e) {
                errori[size_t(i)] << e.message();
            }
        });
    for (auto &f : fili)
        f.join();
    for (const QStringList &e : errori)
        EXPECT_TRUE(e.isEmpty()) << e.join("\n").toStdString();
    const int totale = Scrittori * PerScrittore;
    EXPECT_EQ(scalar(dm[0], "SELECT COUNT(*) FROM PNOTA WHERE DATAREGISTRAZIONE=?").toInt(), totale);
    EXPECT_EQ(scalar(dm[0], "SELECT COUNT(DISTINCT NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE=?").toInt(), totale);
    EXPECT_EQ(scalar(dm[0], "SELECT MIN(NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE=?").toInt(), 1);
    EXPECT_EQ(scalar(dm[0], "SELECT MAX(NREGISTRAZIONE) FROM PNOTA WHERE DATAREGISTRAZIONE=?").toInt(), totale);
}

INSTANTIATE_TEST_SUITE_P(MotoreEServer, NumeriRegistrazione, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "Server" : "Embedded");
                         });

} // namespace
