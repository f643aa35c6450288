// The tests' check of titles: what a program calls a thing inside is caught,
// what a user reads is let through.

#include "tests/support/TitoliInterni.h"

#include <gtest/gtest.h>

namespace {

TEST(TitoliInterni, InternalNamesAreCaughtAndWordsAreNot)
{
    const struct {
        const char *titolo;
        bool interno;
    } casi[] = {
        {"CONSCONTCLI", true},
        {"CONSCONTFOR", true},
        {"CLIENTI", true},
        {"QRaggruppamentiForm", true},
        {"CLASS1", true},
        {"Ricerca - CLASS1", true},
        {"STO_POS", true},
        {"IBAN", false},
        {"IVA", false},
        {"Consolidamenti mensili fatture clienti", false},
        {"Errori ABI - CAB", false},
        {"EDITAZIONE CONDIZIONE QUERY", false},
        {"Opzioni di stampa - Ditta: DEMO", false},
        {"", false},
    };
    for (const auto &c : casi)
        EXPECT_EQ(qt::titoloInterno(QString::fromUtf8(c.titolo)), c.interno) << c.titolo;
}

} // namespace
