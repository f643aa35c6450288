// The sub-accounts a run of several ledger cards covers, with the range's
// ends as the account lookup gives them back: a mastro or a conto stands
// for every sub-account under it.

#include "journal/LetturePartitari.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/ReadScope.h"
#include "tests/journal_partitario/Fixture.h"

#include <gtest/gtest.h>

namespace {

class SelezioneSottocontiTest : public jp::Archivio {
protected:
    // The chart's sub-accounts whose code starts with one of `prefissi`,
    // read apart from the selection under test.
    QStringList sottoconti(const QStringList &prefissi)
    {
        QStringList out;
        db::ReadScope l(dm->Archivio());
        db::Query q(dm->Archivio(), &l.transaction(), "SELECT CODICE FROM PCONTI WHERE TIPO=3 ORDER BY CODICE");
        for (q.open(); !q.eof(); q.next()) {
            const QString c = q.asString("CODICE");
            for (const QString &p : prefissi)
                if (c.startsWith(p))
                    out << c;
        }
        return out;
    }
    QStringList selezione(const QString &inizio, const QString &fine)
    {
        // As the window hands them: normalised by the account lookup.
        journal::partitari::CriteriConti criteri;
        QString d;
        criteri.inizio = inizio;
        criteri.fine = fine;
        EXPECT_TRUE(dm->DecodificaConto(criteri.inizio, d)) << inizio.toStdString();
        EXPECT_TRUE(dm->DecodificaConto(criteri.fine, d)) << fine.toStdString();
        QStringList out;
        for (const auto &c : journal::partitari::SottocontiDaStampare(dm->Archivio(), dm->TransazionePrincipale(), criteri))
            out << c.codice;
        return out;
    }
};

TEST_F(SelezioneSottocontiTest, AMastroOrContoAtEitherEndTakesInItsSubAccounts)
{
    const struct {
        const char *inizio, *fine;
        QStringList attesi;
    } casi[] = {
        {"5", "6", sottoconti({"05", "06"})},                 // two mastri: all of both
        {"5.1", "5.1", sottoconti({"05001"})},                // one conto as both ends
        {"5.2.2", "5.3", QStringList{"05002000002", "05002000003"} + sottoconti({"05003"})},
        {"5.1", "05001000002", {"05001000001", "05001000002"}}, // a conto up to one of its sub-accounts
        {"05001000002", "05001000003", {"05001000002", "05001000003"}},
    };
    ASSERT_EQ(casi[0].attesi.size(), 12);
    for (const auto &c : casi) {
        SCOPED_TRACE(std::string(c.inizio) + " - " + c.fine);
        EXPECT_EQ(selezione(c.inizio, c.fine), c.attesi);
    }
}

} // namespace
