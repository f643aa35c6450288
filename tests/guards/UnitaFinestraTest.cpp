// A documents window keeps its work unsaved in the session's main
// transaction. Every operation the documents program calls over a document
// either works in that unit (a carry, the party, the goods date) or, where
// it commits on its own and could not see the window's work, refuses while
// the window holds unsaved work on the documents it touches: nothing lost,
// left without its header or done twice once the window saves.

#include "tests/guards/Fixture.h"
#include "documents/UnitaFinestra.h"
#include "tests/support/Riesce.h"

#include <functional>

namespace {

using namespace guardie;
using Bruvo = documents::TDataModuleBruvoElab;

const char *const kSalvarePrima = "Salvare prima il documento";

// What the window holds when the operation is called.
enum class Finestra {
    Nulla,            // open, nothing unsaved
    Riporto,          // a row of an order carried, not saved
    RigaDigitata,     // a row typed, not saved
    RiportoSalvato,   // a row carried and saved (a commit that keeps the transaction)
};

struct Operazione {
    const char *nome;
    // Whether it runs in the window's unit (never refused for its work).
    bool nellUnita;
    std::function<bool(Bruvo &)> chiama;
};

class UnitaFinestra : public GuardieTest, public ::testing::WithParamInterface<Finestra> {
protected:
    void SetUp() override
    {
        GuardieTest::SetUp();
        // Order 900 to carry into the note, 903 into the invoice, 901 whose
        // destination, transport and agent the operations copy, 902 that a
        // whole-order carry takes in the window's unit.
        ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
        ordine(901, true, "C001", {{"TAV-NOCE", "1"}}, QString(), "13");
        ordine(902, true, "C001", {{"SGAB-BAR", "2"}}, QString(), "14");
        ordine(903, true, "C001", {{"TAV-NOCE", "5"}}, QString(), "15");
        sql("UPDATE ORDC SET RAGSOCDEST='Cantiere Nord', CITTADEST='Bergamo' WHERE ID=901");
        // Note 501 and invoice 502, saved, for the transfers whose other side
        // is the window's.
        sql("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
            "VALUES (501, 'V', 'DDT', '2026-12-14', '51', 'C001')");
        sql("INSERT INTO FATTURE (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
            "VALUES (502, 'V', 'FT', '2026-12-14', '0052', 'C001')");
        sql("UPDATE LINEE SET LINEADESTINAZIONE='V' WHERE NOME='V'");
    }
    // What the operation said, the log emptied.
    QString detto()
    {
        const QString t = script.log().join(" | ");
        script.reset();
        return t;
    }
    int righeFinestra(const char *tabella, const char *chiave, int id)
    {
        db::Query q(dm->Archivio(), &sessione->IBTransaction1,
                    db::Sql::Composta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(tabella, chiave)));
        q.bind(0, id);
        return int(q.scalar().toLongLong());
    }
    // A row deleted by the window, not saved, under the operations that
    // commit on their own.
    void rigaCancellata();
    // Another user's unsaved change of rows saved after the window began.
    void righeAltroUtente(bool salvata);
    static std::vector<Operazione> operazioni()
    {
        const platform::Interlocutore io = ui::interlocutore();
        auto si = [](int n) { return n > 0; };
        return {
            // The delivery note's.
            {"EliminaRigheDDT", false, [](Bruvo &b) { return b.EliminaRigheDDT("500", "DDT", false); }},
            {"EliminaRigheDDT impegni", false, [](Bruvo &b) { return b.EliminaRigheDDT("500", "DDT", true); }},
            {"SistemaNumerazioneRighe", false, [](Bruvo &b) { return b.SistemaNumerazioneRighe("500", "RIGHEDDT"); }},
            {"VerificaDestinazione", false, [io](Bruvo &b) { return b.VerificaDestinazione("500", "901", "ORDC", io); }},
            {"SettaDestinazione", false,
             [io](Bruvo &b) { return b.SettaDestinazione("500", "901", "ORDC", false, io); }},
            {"PopolaTraspDDT", false, [](Bruvo &b) { return b.PopolaTraspDDT("500", "901", "ORDC"); }},
            {"SettaAgeDdtDaOrdC", false, [io](Bruvo &b) { return b.SettaAgeDdtDaOrdC("901", "500", io); }},
            {"GeneraTestataFTDaDDTI", false,
             [si](Bruvo &b) { return si(b.GeneraTestataFTDaDDTI("500", "14/12/2026", "FT")); }},
            {"FatturaDaDDTI", false,
             [si](Bruvo &b) { return si(b.FatturaDaDDTI(QStringList{"501", "500"}, "14/12/2026", "FT", 0)); }},
            {"GiraDDTSuFTI nota", false, [si](Bruvo &b) { return si(b.GiraDDTSuFTI("500", "502", 0)); }},
            {"ScaricaArticoliDDTC", false, [](Bruvo &b) { return b.ScaricaArticoliDDTC("500"); }},
            {"AnnullaScaricaArticoliDDTC", false, [](Bruvo &b) { return b.AnnullaScaricaArticoliDDTC("500"); }},
            {"CreaPreMovElab", false, [](Bruvo &b) { return b.CreaPreMovElab("DDT", "500"); }},
            {"AzzeraPreMovElab", false, [](Bruvo &b) { return b.AzzeraPreMovElab("DDT", "500"); }},
            {"PopolaRifMovMagFattura", false,
             [io](Bruvo &b) { return b.PopolaRifMovMagFattura("DDT", "500", io); }},
            {"AzzeraRifMovMagFattura", false,
             [io](Bruvo &b) { return b.AzzeraRifMovMagFattura("DDT", "500", io); }},
            {"ScaricaSerialeAnaSerMag", false, [](Bruvo &b) { return b.ScaricaSerialeAnaSerMag("500", "DDT"); }},
            // The sales invoice's.
            {"EliminaRigheOrdFT", false, [](Bruvo &b) { return b.EliminaRigheOrdFT("500", "FATTURE", false); }},
            {"EliminaRigheFattura", false, [](Bruvo &b) { return b.EliminaRigheFattura("500", "FATTURE", 1); }},
            {"VerificaDestinazioneFt", false, [](Bruvo &b) { return b.VerificaDestinazioneFt("500", "901"); }},
            {"SettaDestinazioneFT", false,
             [io](Bruvo &b) { return b.SettaDestinazioneFT("500", "901", "FT", false, io); }},
            {"PopolaTraspFT", false, [](Bruvo &b) { return b.PopolaTraspFT("500", "901", "ORDC"); }},
            {"GiraDDTSuFTI fattura", false, [si](Bruvo &b) { return si(b.GiraDDTSuFTI("501", "500", 0)); }},
            {"ScaricaArticoliFATTC", false, [](Bruvo &b) { return b.ScaricaArticoliFATTC("500"); }},
            {"AnnullaScaricaArticoliFATTC", false, [](Bruvo &b) { return b.AnnullaScaricaArticoliFATTC("500"); }},
            // In the window's unit, over its work.
            {"ImpostaCliConDDTC", true, [](Bruvo &b) { return b.ImpostaCliConDDTC("500", "C001"); }},
            {"CheckDataPartenzaDDT", true, [](Bruvo &b) { return b.CheckDataPartenzaDDT("500"); }},
            {"RiportaTuttoDDTC", true, [](Bruvo &b) { return b.RiportaTuttoDDTC("500", "902", false, false); }},
        };
    }
};

// Every operation × what the window holds: refused in Italian while the
// window's work is unsaved, or run in its unit; the window's save then keeps
// its work whole, once, with its header, and no operation did anything of
// its own beside it.
TEST_P(UnitaFinestra, EveryOperationWorksInTheWindowsUnitOrRefusesItsUnsavedWork)
{
    impostazione("CriteriDataPartenza", "1");
    const Finestra stato = GetParam();
    const qint64 m900 = movimento(900, 1), m903 = movimento(903, 1);
    db::Transaction &finestra = sessione->IBTransaction1;
    finestra.start();
    switch (stato) {
    case Finestra::Nulla:
        break;
    case Finestra::Riporto:
    case Finestra::RiportoSalvato:
        ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m900, "SED-NOCE", "4", "0", "10", "0", "0"), "S"));
        ASSERT_TRUE(bruvo->RiportaRigaFTC("500", selezione(m903, "TAV-NOCE", "2", "0", "5", "0", "0"), "S"));
        if (stato == Finestra::RiportoSalvato)
            finestra.commitRetaining();
        break;
    case Finestra::RigaDigitata:
        dm->Archivio().execute("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (500, 1, 'Digitata')",
                               &finestra);
        dm->Archivio().execute("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, DESCRIZIONE) VALUES (500, 1, 'Digitata')",
                               &finestra);
        break;
    }
    ASSERT_EQ(detto(), QString());
    const bool nonSalvato = stato == Finestra::Riporto || stato == Finestra::RigaDigitata;
    const int righeNota = righeFinestra("RIGHEDDT", "CODICEDOCUMENTO", 500);
    const int righeFattura = righeFinestra("RIGHE", "CODICEFATTURA", 500);
    const int fatture = scalar("SELECT COUNT(*) FROM FATTURE").toInt();

    for (const Operazione &op : operazioni()) {
        SCOPED_TRACE(op.nome);
        const bool ok = qt::riesce([&] { return op.chiama(*bruvo); });
        const QString t = detto();
        if (nonSalvato && !op.nellUnita) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(t.contains(kSalvarePrima)) << t.toStdString();
            EXPECT_FALSE(t.contains("Errore interno")) << t.toStdString();
            // The window's work stays as it was.
            EXPECT_EQ(righeFinestra("RIGHEDDT", "CODICEDOCUMENTO", 500), righeNota);
            EXPECT_EQ(righeFinestra("RIGHE", "CODICEFATTURA", 500), righeFattura);
        } else {
            EXPECT_FALSE(t.contains(kSalvarePrima)) << t.toStdString();
        }
        // Over the window's unsaved work it goes through. (With nothing
        // unsaved, what the operations before it committed on the note
        // since the window began may stop it: not for the window's work.)
        if (op.nellUnita && nonSalvato)
            EXPECT_TRUE(ok) << t.toStdString();
    }

    finestra.commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM DDT WHERE ID=500").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTURE WHERE ID=500").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RIGHEDDT R WHERE NOT EXISTS (SELECT 1 FROM DDT D WHERE D.ID=R.CODICEDOCUMENTO)")
                  .toInt(),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RIGHE R WHERE NOT EXISTS (SELECT 1 FROM FATTURE F WHERE F.ID=R.CODICEFATTURA)")
                  .toInt(),
              0);
    if (nonSalvato) {
        // Saved whole and once: the carried rows with their movements, the
        // typed rows under their numbers, the note's order-linked rows
        // still the movement's.
        if (stato == Finestra::Riporto) {
            EXPECT_EQ(mov(m900), "10 4 0 1");
            EXPECT_EQ(mov(m903), "5 2 0 1");
            EXPECT_EQ(righe("RIGHEDDT").filter("SED-NOCE").size(), 1);
            EXPECT_EQ(righe("RIGHE").filter("TAV-NOCE").size(), 1);
            EXPECT_EQ(scalar("SELECT SUM(QUANTITAINCIFRE) FROM RIGHEDDT WHERE RIFMOVORD=?", {m900}).toString(), "4");
        } else {
            EXPECT_EQ(righe("RIGHEDDT").filter("Digitata").size(), 1);
            EXPECT_EQ(righe("RIGHE").filter("Digitata").size(), 1);
            EXPECT_EQ(mov(m900), "10 0 0 -");
        }
        // Nothing posted, invoiced or moved beside the window's work.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG").toInt(), 0);
        EXPECT_EQ(scalar("SELECT COALESCE(FATTURATO,0) FROM DDT WHERE ID=500").toInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTURE").toInt(), fatture);
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Finestra, UnitaFinestra,
                         ::testing::Values(Finestra::Nulla, Finestra::Riporto, Finestra::RigaDigitata,
                                           Finestra::RiportoSalvato),
                         [](const ::testing::TestParamInfo<Finestra> &i) {
                             switch (i.param) {
                             case Finestra::Nulla: return std::string("NothingUnsaved");
                             case Finestra::Riporto: return std::string("AnUnsavedCarry");
                             case Finestra::RigaDigitata: return std::string("AnUnsavedTypedRow");
                             case Finestra::RiportoSalvato: return std::string("ACarrySaved");
                             }
                             return std::string();
                         });

} // namespace

namespace {

// A row the window deleted and has not saved is not seen by the window's
// unit at all: what commits on its own still reads it as saved, and would
// post, invoice or give back goods the user removed.
class UnitaFinestraServer : public UnitaFinestra {
protected:
    UnitaFinestraServer() { suServer = true; }
};

TEST_F(UnitaFinestra, ARowDeletedUnsavedIsUnsavedWork)
{
    rigaCancellata();
}

TEST_F(UnitaFinestraServer, ARowDeletedUnsavedIsUnsavedWork)
{
    rigaCancellata();
}

void UnitaFinestra::rigaCancellata()
{
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, IMPORTO, "
        "CODIVA) VALUES (500, 1, 'SED-NOCE', 'Sedia', 2, 10, '22')");
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, IMPORTO, "
        "CODIVA) VALUES (500, 2, 'TAV-NOCE', 'Tavolo', 1, 10, '22')");
    db::Transaction &finestra = sessione->IBTransaction1;
    finestra.start();
    // A row another user saved after the window began is not the window's
    // work, though the window does not see it either.
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (500, 3, 'Altro utente')");
    EXPECT_FALSE(documents::UnitaFinestra::nonSalvato(dm->Archivio(), finestra, stock::Documento::Ddt, 500));
    sql("DELETE FROM RIGHEDDT WHERE CODICEDOCUMENTO=500 AND NRIGA=3");
    dm->Archivio().execute("DELETE FROM RIGHEDDT WHERE CODICEDOCUMENTO=500 AND NRIGA=1", &finestra);
    EXPECT_TRUE(documents::UnitaFinestra::nonSalvato(dm->Archivio(), finestra, stock::Documento::Ddt, 500));
    const int fatture = scalar("SELECT COUNT(*) FROM FATTURE").toInt();
    const std::vector<std::pair<const char *, std::function<bool(Bruvo &)>>> operazioni = {
        {"ScaricaArticoliDDTC", [](Bruvo &b) { return b.ScaricaArticoliDDTC("500"); }},
        {"GeneraTestataFTDaDDTI", [](Bruvo &b) { return b.GeneraTestataFTDaDDTI("500", "14/12/2026", "FT") > 0; }},
        {"GiraDDTSuFTI", [](Bruvo &b) { return b.GiraDDTSuFTI("500", "502", 0) > 0; }},
        {"SistemaNumerazioneRighe", [](Bruvo &b) { return b.SistemaNumerazioneRighe("500", "RIGHEDDT"); }},
    };
    for (const auto &[nome, chiama] : operazioni) {
        SCOPED_TRACE(nome);
        const bool ok = qt::riesce([&] { return chiama(*bruvo); });
        const QString t = detto();
        EXPECT_FALSE(ok);
        EXPECT_TRUE(t.contains(kSalvarePrima)) << t.toStdString();
    }
    finestra.commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVMAG").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTURE").toInt(), fatture);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RIGHE WHERE CODICEARTICOLO='SED-NOCE'").toInt(), 0);
    EXPECT_EQ(righe("RIGHEDDT").size(), 1);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

} // namespace

namespace {

// What counts as the window's unsaved work across its saves: a header
// changed alone, a row typed after a save that keeps the transaction; a
// save, or the window's work dropped, leaves none.
TEST_F(UnitaFinestra, UnsavedWorkAcrossTheWindowsSaves)
{
    db::Transaction &finestra = sessione->IBTransaction1;
    auto nonSalvato = [&] {
        return documents::UnitaFinestra::nonSalvato(dm->Archivio(), finestra, stock::Documento::Ddt, 500);
    };
    finestra.start();
    EXPECT_FALSE(nonSalvato());
    dm->Archivio().execute("UPDATE DDT SET NOTE='Solo testata' WHERE ID=500", &finestra);
    EXPECT_TRUE(nonSalvato());
    finestra.commitRetaining();
    EXPECT_FALSE(nonSalvato());
    dm->Archivio().execute("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (500, 1, 'Dopo')",
                           &finestra);
    EXPECT_TRUE(nonSalvato());
    finestra.rollback();
    finestra.start();
    EXPECT_FALSE(nonSalvato());
    EXPECT_EQ(scalar("SELECT NOTE FROM DDT WHERE ID=500").toString(), "Solo testata");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RIGHEDDT WHERE CODICEDOCUMENTO=500").toInt(), 0);
}

} // namespace

namespace {

// An order's commitment and its undo, of its stock and of its serials,
// commit on their own: an order row the window typed and has not saved
// would be left out of the commitment, the order marked committed all the
// same.
TEST_F(UnitaFinestra, AnOrdersCommitmentRefusesItsUnsavedRows)
{
    ordine(910, true, "C001", {{"SED-NOCE", "3", "10", "30", QString(), true}});
    db::Transaction &finestra = sessione->IBTransaction1;
    finestra.start();
    dm->Archivio().execute("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM, "
                           "QUANTITAINCIFRE, PREZZOUNITARIO, IMPORTO, CODIVA) VALUES (910, 2, 'TAV-NOCE', 'Tavolo', "
                           "'PZ', 5, 10, 50, 22)",
                           &finestra);
    for (const auto &[nome, chiama] : std::vector<std::pair<const char *, std::function<bool()>>>{
             {"ImpegnoArticoliOrdC", [&] { return bruvo->ImpegnoArticoliOrdC("910"); }},
             {"AnnullaImpegnoArticoliOrdC", [&] { return bruvo->AnnullaImpegnoArticoliOrdC("910"); }},
             {"ImpegnoArticoliAnaSerMag", [&] { return bruvo->ImpegnoArticoliAnaSerMag("910"); }},
             {"AnnullaImpegnoArticoliAnaSerMag", [&] { return bruvo->AnnullaImpegnoArticoliAnaSerMag("910"); }}}) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(qt::riesce(chiama));
        const QString t = detto();
        EXPECT_TRUE(t.contains(kSalvarePrima)) << t.toStdString();
        EXPECT_TRUE(t.contains("l'ordine ID 910")) << t.toStdString();
    }
    finestra.commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVORD WHERE RIFIDDOC=910").toInt(), 0);
    // Saved: the commitment takes both rows.
    EXPECT_TRUE(bruvo->ImpegnoArticoliOrdC("910")) << detto().toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVORD WHERE RIFIDDOC=910").toInt(), 2);
}

} // namespace

namespace {

// A carry the window has not saved holds the order's movements it
// fulfilled: the commitment's undo and the production's undo, which commit
// on their own, are told to save first, not that another user holds them.
TEST_F(UnitaFinestra, AnOrdersMovementsTheWindowCarriedAreItsUnsavedWork)
{
    ordine(910, true, "C001", {{"SED-NOCE", "3", "10", "30"}});
    const qint64 m = movimento(910, 1);
    db::Transaction &finestra = sessione->IBTransaction1;
    finestra.commit();
    finestra.start();
    ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", dallOrdine(m, "SED-NOCE", "3", "10", "30"), "T")) << detto().toStdString();
    for (const auto &[nome, chiama] : std::vector<std::pair<const char *, std::function<bool()>>>{
             {"AnnullaImpegnoArticoliOrdC", [&] { return bruvo->AnnullaImpegnoArticoliOrdC("910"); }},
             {"AnnullaProduzioneOrdine",
              [&] { return bruvo->AnnullaProduzioneOrdine("910", "OC", "12", "01/12/2026", "PRODUZIONE"); }}}) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(qt::riesce(chiama));
        const QString t = detto();
        EXPECT_TRUE(t.contains(kSalvarePrima)) << t.toStdString();
        EXPECT_TRUE(t.contains("l'ordine ID 910")) << t.toStdString();
    }
    // The window's carry is still there to save.
    finestra.commit();
    EXPECT_EQ(mov(m), "3 3 0 -");
}

} // namespace

namespace {

// The order's rows take the exemption code in a unit of their own: a row
// the order window typed and has not saved would be left without it, so
// the order is saved first, on both roads that write the code.
TEST_F(UnitaFinestra, TheExemptionCodeOfAnOrderWaitsForItsUnsavedRows)
{
    impostazione("CodiceIVAEsenzione", "310");
    ordine(910, true, "C001", {{"SED-NOCE", "3", "10", "30", QString(), true}});
    db::Transaction &finestra = sessione->IBTransaction1;
    finestra.start();
    dm->Archivio().execute("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM, "
                           "QUANTITAINCIFRE, PREZZOUNITARIO, IMPORTO, CODIVA) VALUES (910, 2, 'TAV-NOCE', 'Tavolo', "
                           "'PZ', 5, 10, 50, NULL)",
                           &finestra);
    for (const auto &[nome, chiama] : std::vector<std::pair<const char *, std::function<bool()>>>{
             {"EsDocPiuRecente_CheckCodIVA",
              [&] {
                  bruvo->EsDocPiuRecente_CheckCodIVA("910");
                  return true;
              }},
             {"SettaDestinazione",
              [&] { return bruvo->SettaDestinazione("501", "910", "ORDC", false, ui::interlocutore()); }}}) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(qt::riesce(chiama));
        const QString t = detto();
        EXPECT_TRUE(t.contains(kSalvarePrima)) << t.toStdString();
        EXPECT_TRUE(t.contains("l'ordine ID 910")) << t.toStdString();
    }
    finestra.commit();
    EXPECT_TRUE(scalar("SELECT CODIVA FROM RIGHEORDC WHERE CODICEDOCUMENTO=910 AND NRIGA=2").isNull());
    // Saved: the row takes the code.
    bruvo->EsDocPiuRecente_CheckCodIVA("910");
    EXPECT_EQ(scalar("SELECT CODIVA FROM RIGHEORDC WHERE CODICEDOCUMENTO=910 AND NRIGA=2").toString(), "310");
}

} // namespace

namespace {

// Rows another user saved after the window began, and then changed without
// saving: the window does not see them, an operation that commits on its
// own meets them held. They are no unsaved work of the window's, which
// wrote nothing or wrote and saved: the operation goes its own way, and
// where it meets the held rows it says so in Italian and writes nothing.
TEST_F(UnitaFinestra, AnotherUsersUnsavedRowsTheWindowDoesNotSee)
{
    righeAltroUtente(false);
    righeAltroUtente(true);
}

TEST_F(UnitaFinestraServer, AnotherUsersUnsavedRowsTheWindowDoesNotSee)
{
    righeAltroUtente(false);
    righeAltroUtente(true);
}

void UnitaFinestra::righeAltroUtente(bool salvata)
{
    SCOPED_TRACE(salvata ? "the window saved" : "the window wrote nothing");
    sql("DELETE FROM RIGHEDDT WHERE CODICEDOCUMENTO=500");
    sql("DELETE FROM RIGHE WHERE CODICEFATTURA=500");
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, IMPORTO, "
        "CODIVA) VALUES (500, 1, 'SED-NOCE', 'Sedia', 2, 10, '22')");
    sql("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITA, IMPORTO, CODIVA) "
        "VALUES (500, 1, 'SED-NOCE', 'Sedia', 2, 10, '22')");
    db::Transaction &finestra = sessione->IBTransaction1;
    finestra.start();
    if (salvata) {
        dm->Archivio().execute("UPDATE DDT SET NOTE='Salvata' WHERE ID=500", &finestra);
        dm->Archivio().execute("DELETE FROM RIGHE WHERE CODICEFATTURA=500 AND NRIGA=1", &finestra);
        finestra.commitRetaining();
    }
    DataModuleTest::sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, "
                        "IMPORTO, CODIVA) VALUES (500, 3, 'TAV-NOCE', 'Tavolo', 1, 10, '22')");
    DataModuleTest::sql("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITA, "
                        "IMPORTO, CODIVA) VALUES (500, 3, 'TAV-NOCE', 'Tavolo', 1, 10, '22')");
    db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
    altra.start();
    altro().Archivio().execute("UPDATE RIGHEDDT SET DESCRIZIONE='Altro utente' WHERE CODICEDOCUMENTO=500 AND NRIGA=3",
                               &altra);
    altro().Archivio().execute("UPDATE RIGHE SET DESCRIZIONE='Altro utente' WHERE CODICEFATTURA=500 AND NRIGA=3",
                               &altra);
    auto stato = [&] {
        return scalar("SELECT (SELECT COUNT(*) FROM MOVMAG) || ' ' || (SELECT COUNT(*) FROM FATTURE) || ' ' || "
                      "(SELECT COUNT(*) FROM RIGHE) || ' ' || (SELECT COUNT(*) FROM RIGHEDDT) || ' ' || "
                      "(SELECT COALESCE(FATTURATO, 0) || "
                      "COALESCE(SCARICATO, 0) FROM DDT WHERE ID=500) || ' ' || (SELECT COALESCE(SCARICATO, 0) "
                      "FROM FATTURE WHERE ID=500) FROM RDB$DATABASE")
            .toString();
    };
    for (const Operazione &op : operazioni()) {
        if (op.nellUnita)
            continue;
        SCOPED_TRACE(op.nome);
        const QString prima = stato();
        const bool ok = qt::riesce([&] { return op.chiama(*bruvo); });
        const QString t = detto();
        EXPECT_FALSE(t.contains("Errore interno")) << t.toStdString();
        EXPECT_FALSE(t.contains("conflict", Qt::CaseInsensitive) || t.contains("deadlock", Qt::CaseInsensitive))
            << t.toStdString();
        // Refused for the held rows or for a reason of its own: nothing
        // written.
        if (!ok)
            EXPECT_EQ(stato(), prima) << t.toStdString();
    }
    altra.rollback();
    finestra.rollback();
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

} // namespace
