// The session's lock on its live instalments around a write of their
// marks: let go before, taken again after (also when the write fails), and
// none held when it cannot be taken again.

#include "schedule/RilascioBloccoSessione.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using schedule::ScriviRilasciandoBlocco;

namespace {

struct Caso {
    const char *nome;
    bool ripresa;                // what taking the lock again answers
    bool fallisce;               // the write throws
    std::vector<bool> chiamate;  // the lock's calls, in order
    bool ripreso;
};

TEST(RilascioBlocco, LetGoForTheWriteAndTakenAgain)
{
    const Caso casi[] = {
        {"taken again", true, false, {false, true}, true},
        {"refused: none held", false, false, {false, true, false}, false},
        {"write fails, taken again", true, true, {false, true}, true},
        {"write fails, refused", false, true, {false, true, false}, false},
    };
    for (const Caso &c : casi) {
        std::vector<bool> chiamate;
        bool scritto = false, durante = true;
        auto blocco = [&](bool on) {
            chiamate.push_back(on);
            return on ? c.ripresa : true;
        };
        auto scrivi = [&] {
            // The write runs with the lock let go.
            durante = chiamate == std::vector<bool>{false};
            scritto = true;
            if (c.fallisce)
                throw std::runtime_error("scrittura");
        };
        bool ripreso = !c.ripreso;
        if (c.fallisce)
            EXPECT_THROW(ScriviRilasciandoBlocco(blocco, scrivi, &ripreso), std::runtime_error) << c.nome;
        else
            ScriviRilasciandoBlocco(blocco, scrivi, &ripreso);
        EXPECT_TRUE(scritto) << c.nome;
        EXPECT_TRUE(durante) << c.nome;
        EXPECT_EQ(chiamate, c.chiamate) << c.nome;
        EXPECT_EQ(ripreso, c.ripreso) << c.nome;
    }
}

TEST(RilascioBlocco, WithoutALockTheWriteRunsAlone)
{
    bool scritto = false, ripreso = false;
    ScriviRilasciandoBlocco({}, [&] { scritto = true; }, &ripreso);
    EXPECT_TRUE(scritto);
    EXPECT_TRUE(ripreso);
    ScriviRilasciandoBlocco({}, [&] { scritto = false; }, nullptr);
    EXPECT_FALSE(scritto);
}

} // namespace
