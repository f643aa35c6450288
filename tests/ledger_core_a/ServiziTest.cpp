/*
 * Checks the data module's small services: decoding accounts and posting causes, conversions
 * between codes and texts, print headings, closing dates and the proposed registration date. Tests
 * on the fixture change the demo rows through sql(), call dm and check the returned values or read
 * the tables with scalar(). The conversions are static and need no fixture. Some outputs hold old
 * values before a call, so a service that leaves them untouched is caught.
 */
#include "Fixture.h"
#include "tests/support/Registrazioni.h"

namespace {

using ledgertest::ContabilitaTest;
using ServiziTest = ContabilitaTest;

// Code and description are overwritten in place. The typed text is split into groups of 2, 3 and 6
// digits, padded with zeros, and cut back to the deepest level that exists: 1.1.1 becomes 01 001
// 000001. Stars stand for the next level's digits: three after a mastro, six after a conto, two
// when nothing is found.
TEST_F(ServiziTest, DecodificaContoNormalisesTypedCodesByLevel)
{
    // Each level is looked up by its own row: with this one gone, 20 alone fails, yet 20 001 still
    // finds its conto.
    sql("DELETE FROM PCONTI WHERE CODICE = '20'"); // a conto whose mastro row is gone
    struct {
        const char *digitato;
        bool esito;
        const char *codice;
        const char *descrizione;
    } casi[] = {
        {"01", true, "01***", ""},
        {"1", true, "01***", ""},
        {"01 001", true, "01001******", ""},
        {"01 001 999999", true, "01001******", ""}, // only the conto exists
        {"01 777 000001", true, "01***", ""},        // only the mastro exists
        {"1.1.1", true, "01001000001", "Impianti e macchinari"},
        {"01001000003", true, "01001000003", "Macchine d´ufficio"},
        {"  06.2.1", true, "06002000001", "Cassa contanti"},
        {"060020000019", true, "06002000001", "Cassa contanti"}, // the walk stops at 6 digits
        {"20 001", true, "20001******", ""},
        {"20", false, "**", ""},
        {"77 001 000001", false, "**", ""},
        {"", false, "**", ""},
        {"01' OR '1'='1", true, "01***", ""}, // walked as 01 / ' O / R: the mastro
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.digitato);
        QString codice = QString::fromUtf8(c.digitato), descrizione = "vecchia";
        EXPECT_EQ(dm->DecodificaConto(codice, descrizione), c.esito);
        EXPECT_EQ(codice, QString::fromUtf8(c.codice));
        EXPECT_EQ(descrizione, QString::fromUtf8(c.descrizione));
    }
}

TEST_F(ServiziTest, DecodificaContoRejectsAnUnknownLevel)
{
    // A row that exists but has an unknown level fails with an empty code, not with the ** of a
    // code not found.
    sql("UPDATE PCONTI SET TIPO = 9 WHERE CODICE = '90'");
    QString codice = "90", descrizione;
    EXPECT_FALSE(dm->DecodificaConto(codice, descrizione));
    EXPECT_TRUE(codice.isEmpty());
}

TEST_F(ServiziTest, DecodificaCausaleFillsTheRecordAndClearsItWhenMissing)
{
    ledger::TCausale c;
    ASSERT_TRUE(dm->DecodificaCausale("2", c));
    EXPECT_EQ(c.Codice, "2");
    EXPECT_EQ(c.Descrizione, "Fattura di acquisto");
    EXPECT_EQ(c.Soggetto, 1);
    EXPECT_EQ(c.TipoRegistroIva, "A");
    EXPECT_EQ(c.NRegistroIva, 1);
    EXPECT_TRUE(c.NumeroProtocollo);
    EXPECT_FALSE(c.NumeroFattura);
    EXPECT_EQ(c.IvaAutomazioni, "22");
    EXPECT_EQ(c.DaCliFor, "A");
    EXPECT_EQ(c.Conto[1], "05002000001");
    EXPECT_EQ(c.Da[1], "D");
    EXPECT_EQ(c.TipoImporto[1], 5);
    EXPECT_EQ(c.Conto[2], "");
    EXPECT_EQ(c.AutoCompSepNumData, " del ");

    sql("UPDATE CAUSALI SET CLIENTE = 1, FORNITORE = 1, NUMEROFATTURA = 2 WHERE CODICE = 2");
    ASSERT_TRUE(dm->DecodificaCausale("2", c));
    EXPECT_EQ(c.Soggetto, 0);         // a set CLIENTE wins
    EXPECT_FALSE(c.NumeroFattura);    // only 1 counts as set
    ASSERT_TRUE(dm->DecodificaCausale("7", c));
    EXPECT_EQ(c.Soggetto, 2);

    // The whole text must be a code: 1 OR 1=1 is not cut down to its leading 1. A failed lookup
    // also empties the old description and leaves Soggetto at 2, as for cause 7.
    for (const char *codice : {"", "99", "1 OR 1=1", "abc"}) {
        SCOPED_TRACE(codice);
        c.Descrizione = "vecchia";
        EXPECT_FALSE(dm->DecodificaCausale(codice, c));
        EXPECT_TRUE(c.Descrizione.isEmpty());
        EXPECT_EQ(c.Soggetto, 2);
    }
}

TEST(ServiziContabili, Conversions)
{
    EXPECT_EQ(ledger::TDataModuleQuadrel::DecodificaNatConto("ER"), "ER - Economico Ricavo");
    EXPECT_EQ(ledger::TDataModuleQuadrel::DecodificaNatConto("CO"), "CO - Conto d'ordine");
    EXPECT_EQ(ledger::TDataModuleQuadrel::DecodificaNatConto("XX"), "");
    // Coding takes the full caption back to its two letters, which is why the bare PA below gives
    // an empty string.
    for (const char *n : {"CO", "EC", "ER", "PA", "PP"})
        EXPECT_EQ(ledger::TDataModuleQuadrel::CodificaNatConto(ledger::TDataModuleQuadrel::DecodificaNatConto(n)), n);
    EXPECT_EQ(ledger::TDataModuleQuadrel::CodificaNatConto("PA"), "");

    // Types count from 0, levels from 1. Out of range the two directions differ: a bad type gives
    // -1, a bad level gives 3, which itself converts to -1.
    const int tipi[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, -1}, {-1, -1}};
    for (const auto &t : tipi)
        EXPECT_EQ(ledger::TDataModuleQuadrel::TipoContoToInt(t[0]), t[1]) << t[0];
    const int livelli[][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}, {4, 3}};
    for (const auto &t : livelli)
        EXPECT_EQ(ledger::TDataModuleQuadrel::IntToTipoConto(t[0]), t[1]) << t[0];

    EXPECT_EQ(ledger::TDataModuleQuadrel::TipoLiqIvaToStr(1), "M");
    EXPECT_EQ(ledger::TDataModuleQuadrel::TipoLiqIvaToStr(2), "T");
    EXPECT_EQ(ledger::TDataModuleQuadrel::TipoLiqIvaToStr(3), "");
    EXPECT_EQ(ledger::TDataModuleQuadrel::StrToTipoLiqIva("T"), 2);
    EXPECT_EQ(ledger::TDataModuleQuadrel::StrToTipoLiqIva("m"), 0);

    // Only digits at the very start count: 123/A gives 123, a leading letter or blank gives 0. So
    // does 99999999999, which is more than a 32-bit int can hold.
    const std::pair<const char *, int> protocolli[] = {
        {"123/A", 123}, {"A123", 0}, {"", 0}, {"0042", 42}, {"7", 7}, {"99999999999/X", 0}, {" 12", 0}};
    for (const auto &p : protocolli)
        EXPECT_EQ(ledger::TDataModuleQuadrel::EstraiNProtocolloDaNDocumento(p.first), p.second) << p.first;

    for (uint8_t t = 1; t <= 6; ++t)
        EXPECT_EQ(ledger::TDataModuleQuadrel::StrToTipoIntestazioneStampa(ledger::TDataModuleQuadrel::TipoIntestazioneStampaToStr(t)), t);
    EXPECT_EQ(ledger::TDataModuleQuadrel::TipoIntestazioneStampaToStr(5), "PARTITARI");
    EXPECT_EQ(ledger::TDataModuleQuadrel::TipoIntestazioneStampaToStr(7), "");
    EXPECT_EQ(ledger::TDataModuleQuadrel::StrToTipoIntestazioneStampa("partitari"), 0);
}

TEST_F(ServiziTest, PrintHeadingsAreStoredWithTheAcuteAccentAndNulls)
{
    ledger::TIntestazioneStampa i;
    dm->LeggiIntestazioneStampa(ledger::tipostampa::RegistriIva, i);
    EXPECT_EQ(i.Intestazione1, "Bottega Adriatica S.r.l.");

    // Apostrophes are stored as acute accents, inside a word or after it, and are not turned back
    // on reading.
    dm->ScriviIntestazioneStampa({"Bottega dell'Adriatico", "Via dell'Porto', 1"}, ledger::tipostampa::Bilanci);
    dm->LeggiIntestazioneStampa(ledger::tipostampa::Bilanci, i);
    EXPECT_EQ(i.Intestazione1, QString::fromUtf8("Bottega dell´Adriatico"));
    EXPECT_EQ(i.Intestazione2, QString::fromUtf8("Via dell´Porto´, 1"));

    dm->ScriviIntestazioneStampa({"", ""}, ledger::tipostampa::Bilanci); // overwrites, two NULLs
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INTSTMP WHERE TIPOSTAMPA = 'BILANCI' AND INTESTAZIONE1 IS NULL "
                     "AND INTESTAZIONE2 IS NULL").toInt(), 1);
    // A second BILANCI row beside the first would still leave one row with two NULLs above, so the
    // total is checked as well.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INTSTMP").toInt(), 3);

    dm->ScriviIntestazioneStampa({"x", "y"}, 9); // no such kind: nothing written
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INTSTMP").toInt(), 3);
    // Filled first, because reading a kind with no stored row must empty both lines.
    i = {"a", "b"};
    dm->LeggiIntestazioneStampa(ledger::tipostampa::IvaAnnuale, i);
    EXPECT_TRUE(i.Intestazione1.isEmpty() && i.Intestazione2.isEmpty());
    EXPECT_UI_CLEAN(script);
}

TEST_F(ServiziTest, ClosingDatesTakeTheLatestClosingBeforeADate)
{
    // Demo: closed 31/12/2023, reopened 01/01/2024.
    sql("INSERT INTO LOGCHIUAPECONT (ID, DATACHIUSURA, DATAAPERTURA) VALUES (2, '2024-12-31', NULL)");
    // The highest ID has no closing date, so it must not be taken for the latest closing.
    sql("INSERT INTO LOGCHIUAPECONT (ID, DATACHIUSURA, DATAAPERTURA) VALUES (3, NULL, '2025-01-01')");
    ledger::TChiusuraApertura c;
    dm->OttieniUltimaChiusuraApertura(c);
    EXPECT_EQ(c.DataChiusura, QDate(2024, 12, 31));
    EXPECT_FALSE(c.DataApertura.isValid());
    // The search is strictly before the given date: 31/12/2024 skips its own closing and finds
    // 31/12/2023. Before that one there is none, and the date is invalid.
    dm->OttieniChiusuraAperturaPrecedente(c, QDate(2024, 12, 31));
    EXPECT_EQ(c.DataChiusura, QDate(2023, 12, 31));
    EXPECT_EQ(c.DataApertura, QDate(2024, 1, 1));
    EXPECT_EQ(dm->DataUltimaChiusura(), QDate(2024, 12, 31));
    EXPECT_FALSE(dm->DataChiusuraPrecedente(QDate(2023, 12, 31)).isValid());

    sql("DELETE FROM LOGCHIUAPECONT");
    EXPECT_FALSE(dm->DataUltimaChiusura().isValid());
}

TEST_F(ServiziTest, ProposedRegistrationDateFollowsTheCompanySetting)
{
    svuotaGiornale();
    sql("DELETE FROM TABX WHERE NOME='DataRegistrazione'");
    const QDateTime schermo(QDate(2024, 5, 20), QTime(0, 0));
    EXPECT_FALSE(dm->ProponiDataRegistrazione(schermo).isValid()); // empty journal, setting absent

    // Key 1 has the later date and key 2 the earlier, so a choice by date (30/06) can be told from
    // one by creation (15/04).
    qt::Registrazione(QDate(2024, 6, 30)).chiave(1).scrivi(dm->Archivio());
    qt::Registrazione(QDate(2024, 4, 15)).chiave(2).scrivi(dm->Archivio());
    EXPECT_EQ(dm->ProponiDataRegistrazione(schermo).date(), QDate(2024, 4, 15)); // latest created

    // The setting picks the source of the date. An unknown value such as qualcosa gives the same
    // date as an absent setting, and the caller's screen date counts only under its own value.
    const struct {
        const char *valore;
        QDate attesa;
    } casi[] = {
        {"UltimaRegistrazione", QDate(2024, 6, 30)},
        {"UltimaRegistrazioneUtente", QDate(2024, 4, 15)},
        {"UltimaRegistrazioneScherm", QDate(2024, 5, 20)},
        {"GiornoCorrente", QDate::currentDate()},
        {"qualcosa", QDate(2024, 4, 15)},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.valore);
        ASSERT_TRUE(sessione->SettaValoreTabX("DataRegistrazione", c.valore, false));
        EXPECT_EQ(dm->ProponiDataRegistrazione(schermo).date(), c.attesa);
    }
    EXPECT_UI_CLEAN(script);
}

} // namespace
