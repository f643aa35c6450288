// The rows of the table windows whose table has its owner in a domain (the
// registers, the chart of accounts, customers and suppliers, the withholding
// archive), written through that owner as the windows write them: in the
// caller's transaction, on the row of the key alone, with the rows hit
// answered so that the window tells a row that is gone.

#include "ledger/Numerazione.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/TRitenuteAcconto.h"
#include "parties/ScritturaSoggetti.h"
#include "platform/db/WriteScope.h"
#include "tests/support/DataModuleTest.h"

#include <functional>

namespace {

using Valori = std::vector<TAssegnazione>;

struct Caso {
    const char *tabella;
    // The placeholder of the new row, and where it is read back.
    Valori segnaposto;
    QString dove;
    // A text column the store sets.
    QString colonna;
    std::function<qint64(db::Transaction &, const Valori &)> inserisci;
    // On the new row (`altra`: on a key no row has).
    std::function<qint64(db::Transaction &, const Valori &, bool altra)> scrivi;
    std::function<qint64(db::Transaction &, bool altra)> elimina;
};

std::vector<Caso> casi()
{
    using ledger::Numerazione;
    using ledger::PianoDeiConti;
    using ledger::TRitenuteAcconto;
    using parties::ScritturaSoggetti;
    return {
        // A register of a type the demo firm has, beside its register 1.
        {"REGIVA",
         {Assegna("CODICE", "V"), Assegna("NUMERO", 9)},
         "CODICE='V' AND NUMERO=9",
         "DESCRIZIONE",
         [](db::Transaction &tr, const Valori &v) { return Numerazione::InserisciRegistro(tr, v); },
         [](db::Transaction &tr, const Valori &v, bool altra) {
             return Numerazione::ScriviRegistro(tr, v, "V", altra ? "8" : "9");
         },
         [](db::Transaction &tr, bool altra) { return Numerazione::EliminaRegistro(tr, altra ? "A" : "V", "9"); }},
        {"PCONTI",
         {Assegna("CODICE", "99999999999"), Assegna("TIPO", 3),
          AssegnaEspressione("DATAULTIMOAGGIORNAMENTO", "CURRENT_DATE")},
         "CODICE='99999999999'",
         "DESCRIZIONE",
         [](db::Transaction &tr, const Valori &v) { return PianoDeiConti::InserisciConto(tr, v); },
         [](db::Transaction &tr, const Valori &v, bool altra) {
             return PianoDeiConti::ScriviConto(tr, v, altra ? "99999999998" : "99999999999");
         },
         [](db::Transaction &tr, bool altra) {
             return PianoDeiConti::EliminaConto(tr, altra ? "99999999998" : "99999999999");
         }},
        {"CLIENTI",
         {Assegna("CODICE", "ZZPROVA"), AssegnaEspressione("DATACREAZIONE", "CURRENT_DATE"), Assegna("OP1", 1)},
         "CODICE='ZZPROVA'",
         "RAGSOC",
         [](db::Transaction &tr, const Valori &v) { return ScritturaSoggetti::InserisciRigaSoggetto(tr, true, v); },
         [](db::Transaction &tr, const Valori &v, bool altra) {
             return ScritturaSoggetti::ScriviSoggetto(tr, true, v, altra ? "ZZALTRO" : "ZZPROVA");
         },
         [](db::Transaction &tr, bool altra) {
             return ScritturaSoggetti::EliminaRigaSoggetto(tr, true, altra ? "ZZALTRO" : "ZZPROVA");
         }},
        {"FORNITO",
         {Assegna("CODICE", "ZZPROVA"), AssegnaEspressione("DATACREAZIONE", "CURRENT_DATE"), Assegna("OP1", 1)},
         "CODICE='ZZPROVA'",
         "RAGSOC",
         [](db::Transaction &tr, const Valori &v) { return ScritturaSoggetti::InserisciRigaSoggetto(tr, false, v); },
         [](db::Transaction &tr, const Valori &v, bool altra) {
             return ScritturaSoggetti::ScriviSoggetto(tr, false, v, altra ? "ZZALTRO" : "ZZPROVA");
         },
         [](db::Transaction &tr, bool altra) {
             return ScritturaSoggetti::EliminaRigaSoggetto(tr, false, altra ? "ZZALTRO" : "ZZPROVA");
         }},
        {"FATTRA",
         {Assegna("ID", 990001), Assegna("NUMEROFATTURA", "1/Z"), Assegna("RATA", 1)},
         "ID=990001",
         "NUMEROFATTURA",
         [](db::Transaction &tr, const Valori &v) { return TRitenuteAcconto::InserisciRigaFattRa(tr, v); },
         [](db::Transaction &tr, const Valori &v, bool altra) {
             return TRitenuteAcconto::ScriviRigaFattRa(tr, v, altra ? 990002 : 990001);
         },
         [](db::Transaction &tr, bool altra) { return TRitenuteAcconto::EliminaRigaFattRa(tr, altra ? 990002 : 990001); }},
    };
}

class RigheProprietariTest : public qt::DataModuleTest {
protected:
    qint64 tutte(const Caso &c) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + c.tabella).toLongLong(); }
    QVariant valore(const Caso &c)
    {
        return scalar("SELECT " + c.colonna + " FROM " + c.tabella + " WHERE " + c.dove);
    }
};

TEST_F(RigheProprietariTest, TheOwnerWritesTheRowOfItsKeyInTheCallersTransaction)
{
    for (const Caso &c : casi()) {
        SCOPED_TRACE(c.tabella);
        const qint64 prima = tutte(c);
        {
            db::WriteScope w(dm->Archivio());
            EXPECT_EQ(c.inserisci(w.transaction(), c.segnaposto), 1);
            EXPECT_EQ(c.scrivi(w.transaction(), {AssegnaTestoLibero(c.colonna, "l'ultimo")}, false), 1);
            // A key no row has: nothing hit, the window says the row is gone.
            EXPECT_EQ(c.scrivi(w.transaction(), {AssegnaTesto(c.colonna, "altro")}, true), 0);
            EXPECT_EQ(c.elimina(w.transaction(), true), 0);
            w.commit();
        }
        EXPECT_EQ(tutte(c), prima + 1) << "the new row alone";
        EXPECT_EQ(valore(c).toString(), "l´ultimo");

        // The owner commits nothing of the caller's: undone with it.
        {
            db::WriteScope w(dm->Archivio());
            EXPECT_EQ(c.scrivi(w.transaction(), {AssegnaTesto(c.colonna, "mai")}, false), 1);
            EXPECT_EQ(c.elimina(w.transaction(), false), 1);
        }
        EXPECT_EQ(valore(c).toString(), "l´ultimo");

        {
            db::WriteScope w(dm->Archivio());
            EXPECT_EQ(c.elimina(w.transaction(), false), 1);
            w.commit();
        }
        EXPECT_EQ(tutte(c), prima);
    }
}

} // namespace
