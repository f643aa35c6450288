// The command line of the stand-in programs, in both forms their callers write.

#include "siblings/Comune/ProgrammaSuite.h"

#include <gtest/gtest.h>

using programma::FormaArgomenti;

// The first word is the program's own name and is skipped. Names come back in capitals and values
// as typed: "ditta=DEMO" gives DITTA with DEMO. Only the first "=" divides, so "Nota=a=b" has the
// value "a=b", while "=1" has no name and is refused. In the dash form, words are taken in pairs
// whose first must start with "-".
TEST(ArgomentiProgramma, EachFormGivesItsNamedValuesOrRefusesAStrayArgument)
{
    struct Caso {
        FormaArgomenti forma;
        QStringList argomenti;
        QMap<QString, QString> attesi;
        QString errore; // non-empty: refused with this message
    } casi[] = {
        {FormaArgomenti::NomeUgualeValore,
         {"prog", "Utente=1", "ditta=DEMO", "Nota=a=b"},
         {{"UTENTE", "1"}, {"DITTA", "DEMO"}, {"NOTA", "a=b"}},
         {}},
        {FormaArgomenti::NomeUgualeValore, {"prog", "Utente=1", "DEMO"}, {}, "Argomento non riconosciuto: DEMO"},
        {FormaArgomenti::NomeUgualeValore, {"prog", "=1"}, {}, "Argomento non riconosciuto: =1"},
        {FormaArgomenti::TrattinoNomeValore,
         {"prog", "-utente", "1", "-PIVA", "01234560157"},
         {{"UTENTE", "1"}, {"PIVA", "01234560157"}},
         {}},
        {FormaArgomenti::TrattinoNomeValore, {"prog", "UTENTE", "1"}, {}, "Argomento non riconosciuto: UTENTE"},
        {FormaArgomenti::TrattinoNomeValore, {"prog", "Utente=1"}, {}, {}},   // a lone trailing word is no pair
        {FormaArgomenti::NomeUgualeValore, {"prog"}, {}, {}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.argomenti.join(' ').toStdString());
        QString errore;
        const auto valori = programma::LeggiArgomenti(c.argomenti, c.forma, errore);
        // A refusal returns no map, so the case ends here, before the value is read.
        if (!c.errore.isEmpty()) {
            EXPECT_FALSE(valori.has_value());
            EXPECT_EQ(errore, c.errore);
            continue;
        }
        // Stops the test on an unexpected refusal, since reading an empty optional below would be
        // undefined.
        ASSERT_TRUE(valori.has_value()) << errore.toStdString();
        EXPECT_EQ(*valori, c.attesi);
    }
}
