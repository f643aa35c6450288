// The analysis of an invoice, one step at a time: each step's table of
// cases starts from the working state the steps before it leave, on the
// demo firm's archive.

#include "platform/core/Formats.h"
#include "tests/posting/Fixture.h"
#include "tests/support/Registrazioni.h"

#include <functional>

using namespace posting_test;
using platform::Importo;

namespace {

// The engine with its steps in reach.
class Motore : public posting::TContabilizzazioneDoc {
public:
    using posting::TContabilizzazioneDoc::TContabilizzazioneDoc;
    using posting::TContabilizzazioneDoc::Analisi;
    using posting::TContabilizzazioneDoc::Effetto;
    using posting::TContabilizzazioneDoc::azzeraRisultati;
    using posting::TContabilizzazioneDoc::leggiFattura;
    using posting::TContabilizzazioneDoc::castellettiIva;
    using posting::TContabilizzazioneDoc::importoDocumento;
    using posting::TContabilizzazioneDoc::leggiConfigurazione;
    using posting::TContabilizzazioneDoc::classificazione;
    using posting::TContabilizzazioneDoc::causaleContabilizzazione;
    using posting::TContabilizzazioneDoc::causaleEffetti;
    using posting::TContabilizzazioneDoc::soggetto;
    using posting::TContabilizzazioneDoc::rateMemorizzate;
    using posting::TContabilizzazioneDoc::eccezioniGiroEffetti;
    using posting::TContabilizzazioneDoc::totaleNullo;
    using posting::TContabilizzazioneDoc::codiciIvaMancanti;
    using posting::TContabilizzazioneDoc::numeroProtocollo;
    using posting::TContabilizzazioneDoc::contiDelleRighe;
    using posting::TContabilizzazioneDoc::testataDocumento;
    using posting::TContabilizzazioneDoc::righeSoggettoEContropartite;
    using posting::TContabilizzazioneDoc::righeSpese;
    using posting::TContabilizzazioneDoc::righeArt15A;
    using posting::TContabilizzazioneDoc::rigaArt15B;
    using posting::TContabilizzazioneDoc::righeRitenuta;
    using posting::TContabilizzazioneDoc::righeScissione;
    using posting::TContabilizzazioneDoc::righeIva;
    using posting::TContabilizzazioneDoc::rigaBollo;
    using posting::TContabilizzazioneDoc::quadraturaDocumento;
    using posting::TContabilizzazioneDoc::effettiDaContabilizzare;
    using posting::TContabilizzazioneDoc::testataEffetti;
    using posting::TContabilizzazioneDoc::righeEffetti;
    using posting::TContabilizzazioneDoc::differenzaTotaleDaPagare;

    // The rows of the document's registration, in its order.
    void righeDocumento(Analisi &a)
    {
        // Expected lists compare rows by position, so this sequence is part of what is tested: the
        // withholding rows stand before the split-payment and VAT rows, and the VAT row of art. 15
        // A closes the list. Swapping two calls can break a case whose amounts are all right.
        righeSoggettoEContropartite(a);
        righeSpese(a);
        righeArt15A(a);
        rigaArt15B(a);
        righeRitenuta(a);
        righeScissione(a);
        righeIva(a);
        rigaBollo(a);
    }
};

// One analysis' lists and state.
struct Stato {
    // The preview is declared before the analysis because members are built in declaration order
    // and the analysis is constructed on it. The references name this object's own lists; those of
    // a copy would still name the lists of its source, so make a new object for each case. The
    // default id serves tests that fill the state by hand.
    explicit Stato(const QString &id = QStringLiteral("0")) : a(id, anteprima) {}
    posting::AnteprimaDocumento anteprima;
    QStringList &errori = anteprima.Errori, &avvisi = anteprima.Avvisi;
    posting::TInfoAnteprima &info = anteprima.Info;
    Motore::Analisi a;
};

// The demo's sales reason for invoices: customer's row in Dare, revenue and
// VAT in Avere.
ledger::TCausale causaleVendite(uint8_t soggetto = 0, int16_t movimentaCPartita = 0)
{
    // Fills just enough of a reason for the row steps: one account in Avere that takes the taxable
    // amount, or what the invoice's rows leave of it. With rows for 600 out of 1000 it receives
    // 400. The VAT side and account are not set here; tests put them in the analysis state.
    ledger::TCausale c;
    c.Codice = "1";
    c.Soggetto = soggetto;
    c.DaCliFor = "D";
    c.MovimentaCPartita = movimentaCPartita;
    c.Conto[0] = "30001000001";
    c.Da[0] = "A";
    c.TipoImporto[0] = tipoimporto::Imponibile;
    return c;
}

} // namespace

// Runs single steps on stored or hand-made input. A test opens an engine, makes a Stato, sets the
// fields that the earlier steps would have produced, calls the step, and compares errors, warnings
// and the state left behind.
class PassiTest : public PostingTest {
protected:
    // The steps write no entries; some cases hold broken data on purpose.
    PassiTest() { controllaInvarianti = false; }
    // Does the same as the fixture's motore, but returns the derived type: through the base type
    // the steps brought into reach above could not be called.
    std::unique_ptr<Motore> aperto(int tipo = 0, posting::Modalita modalita = posting::Modalita::DocumentiEdEffetti)
    {
        auto m = std::make_unique<Motore>(nullptr, dm.get());
        m->SettaTipoDocumenti(tipo);
        m->SettaModalita(modalita);
        return m;
    }
    void SetUp() override
    {
        PostingTest::SetUp();
        fmt::setEntryFormats(true);
    }
    // A stored invoice read by the engine, its VAT slots and amounts made.
    // The engine reads one snapshot: what it is to see is stored first.
    void letta(Motore &m, Stato &s, int id)
    {
        s.a.id = QString::number(id);
        // The steps run in the order of their numbers: the reading, the VAT slots, then the
        // amounts. Clearing comes first, as it does in the other tests that call azzeraRisultati,
        // which set their inputs after it.
        m.azzeraRisultati(s.a);
        ASSERT_TRUE(m.leggiFattura(s.a));
        m.castellettiIva(s.a);
        m.importoDocumento(s.a);
    }
};

// Steps 2 and 4: what the invoice's columns make of the document amount
// and of the total to pay.
TEST_F(PassiTest, ImportoDocumentoETotaleDaPagare)
{
    // The VAT slots come last and have a default, so a case names them when it needs something
    // other than 1000 at 22%.
    struct Caso {
        const char *nome;
        std::map<QString, QString> campi;
        const char *importoDocumento, *totaleDaPagare, *imponibileNetto;
        std::vector<std::tuple<QString, QString, QString>> iva = {{"1000", "22", "220"}};
    };
    // Expenses are part of the slot's taxable amount: 1055 + 231.1 = 1286.1, while 1055 - 20 - 30
    // - 5 leaves 1000 net. With rounding and art. 15, the document amount is 1220 - 0.4 + 2 - 5 =
    // 1216.6, whereas the total to pay is the 1222 stored by the fixture. A withholding of 100 or
    // a discount of 10 lowers the total to pay and leaves the document amount at 1220.
    const Caso casi[] = {
        {"semplice", {}, "1220", "1220", "1000"},
        {"spese fuori dall'imponibile netto",
         {{"SPESEBANCARIE", "20"}, {"SPESETRASPORTO", "30"}, {"SPESEIMBALLO", "5"}},
         "1286.1",
         "1286.1",
         "1000",
         {{"1055", "22", "231.1"}}},
        {"arrotondamento, art. 15 A e B", {{"ARROTONDAMENTO", "-0.4"}, {"ARTICOLO15A", "2"}, {"ARTICOLO15B", "5"}},
         "1216.6", "1222", "1000"},
        {"ritenuta: si paga il netto", {{"RITACC", "100"}}, "1220", "1120", "1000"},
        {"sconto sul totale di 0,009: non conta", {{"SCONTOMAGGIORAZIONE", "0.009"}}, "1220", "1220", "1000"},
        {"sconto sul totale di 10", {{"SCONTOMAGGIORAZIONE", "-10"}}, "1220", "1210", "1000"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Fattura f;
        f.campi = c.campi;
        f.iva = c.iva;
        const int id = fattura(f);
        auto m = aperto();
        Stato s;
        letta(*m, s, id);
        EXPECT_EQ(s.a.importoDocumento, I(c.importoDocumento));
        EXPECT_EQ(s.info.TotaleDaPagare, I(c.totaleDaPagare));
        EXPECT_EQ(s.a.imponibileNetto, I(c.imponibileNetto));
        EXPECT_EQ(s.info.DataRegistrazione, f.data);
        EXPECT_EQ(s.info.Pagamento, 3);
        EXPECT_TRUE(s.errori.isEmpty());
    }
    // The fixture's ids start at 101, so 4242 is not stored. The step is called directly because
    // letta asserts that the read succeeds; here it must return false and leave exactly one error.
    auto m = aperto();
    Stato s("4242");
    m->azzeraRisultati(s.a);
    EXPECT_FALSE(m->leggiFattura(s.a));
    EXPECT_EQ(s.errori, QStringList{"Documento non trovato"});
}

// Step 3: the VAT slots of a sale and of a purchase.
TEST_F(PassiTest, CastellettiIva)
{
    // A code linked to a code that does not exist.
    sql("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA, CODICECOLLEGATOREVERSE) VALUES (618, 0, 'x', 999)");
    // codice, imponibile and imposta are what the invoice's columns hold; codiceSlot and
    // impostaSlot are what the step makes of them. They differ when a code is replaced by its
    // linked code or is not recognised.
    struct Caso {
        int tipo;
        const char *codice, *imponibile, *imposta;
        int codiceSlot;
        const char *impostaSlot;
        bool scissione;
        const char *ivaScissione;
        QStringList errori = {};
    };
    // On a purchase, code 617 is replaced by the linked 22 and the tax is worked out anew: 800.5
    // at 22% is 176.11. The broken link of 618 gives code 0 and an error. Split payment marks a
    // negative slot too, but its -22 stays out of ivaScissione. An unknown code becomes 0 without
    // an error and keeps its tax; codiciIvaMancanti reports a positive taxable amount left without
    // a code.
    const Caso casi[] = {
        {0, "22", "1000", "220", 22, "220", false, "0"},
        // The reverse-charge link is for purchases.
        {0, "617", "800.5", "0", 617, "0", false, "0"},
        {1, "617", "800.5", "0", 22, "176.11", false, "0"},
        {1, "618", "100", "0", 0, "0", false, "0", {"Codice IVA collegato reverse (2°) non valido"}},
        // Split payment: the customer does not pay a positive slot's VAT.
        {0, "822", "1000", "220", 822, "220", true, "220"},
        {0, "822", "-100", "-22", 822, "-22", true, "0"},
        {1, "822", "1000", "220", 822, "220", false, "0"},
        // A code that is not in the table is no code.
        {0, "77", "1000", "220", 0, "220", false, "0"},
        {1, "77", "1000", "220", 0, "220", false, "0"},
        {0, "", "10", "0", 0, "0", false, "0"},
        {0, "abc", "10", "1", 0, "1", false, "0"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::to_string(c.tipo) + " " + c.codice + " " + c.imponibile);
        auto m = aperto(c.tipo);
        Stato s;
        // Indexes start at 0 and messages count from 1, so index 1 is the slot that the error text
        // calls 2°.
        s.a.codiciIva[1] = c.codice;
        s.a.imponibili[1] = I(c.imponibile);
        s.a.imposte[1] = I(c.imposta);
        // A second, ordinary slot is filled in each case to show that the slots do not disturb
        // each other and that the total adds them up.
        s.a.codiciIva[3] = "10";
        s.a.imponibili[3] = I("50");
        s.a.imposte[3] = I("5");
        m->castellettiIva(s.a);
        EXPECT_EQ(s.errori, c.errori);
        EXPECT_EQ(s.a.slot[1].codice, c.codiceSlot);
        EXPECT_EQ(s.a.slot[1].imposta, I(c.impostaSlot));
        EXPECT_EQ(s.a.slot[1].imponibile, I(c.imponibile));
        EXPECT_EQ(s.a.slot[1].scissione, c.scissione);
        EXPECT_EQ(s.a.ivaScissione, I(c.ivaScissione));
        // The total adds the tax of the slots as worked out, not the invoice's columns. For the
        // purchase with code 617 the column holds 0, yet the total is 176.11 + 5 = 181.11.
        EXPECT_EQ(s.a.totaleIva, I(c.impostaSlot) + I("5"));
        EXPECT_EQ(s.a.slot[3].codice, 10);
        // A slot left without input must not pick up a code from its neighbours.
        EXPECT_EQ(s.a.slot[0].codice, 0);
    }
}

// Steps 5 to 7: the document type's configuration, its classification and
// its posting reason.
TEST_F(PassiTest, ConfigurazioneClassificazioneECausale)
{
    {
        // An unknown type leaves configurato false, and causaleEffetti relies on that flag to
        // choose nothing.
        auto m = aperto();
        Stato s;
        s.a.linea = "FT";
        s.a.tipoDocumento = "ZZ";
        m->leggiConfigurazione(s.a);
        EXPECT_FALSE(s.a.configurato);
        EXPECT_EQ(s.errori, QStringList{"Tipo documento non riconosciuto"});
        Stato t;
        t.a.linea = "FT";
        // The two columns given here override the clone; the reason 45 checked below is carried
        // over from the FT row.
        t.a.tipoDocumento = tipoDocumento({{"SPESEBANCARIEDA", "a"}, {"TIPOCONTABILIZZAINCASSO", 2}});
        m->leggiConfigurazione(t.a);
        EXPECT_TRUE(t.a.configurato);
        EXPECT_TRUE(t.errori.isEmpty());
        // The side is kept in the case it was stored in. The row steps later write it the same
        // way, so "a" is not turned into "A".
        EXPECT_EQ(t.a.bancarie.da, "a");
        EXPECT_EQ(t.a.tipoIncasso, 2);
        EXPECT_EQ(t.a.causaleContabile, "45");
        EXPECT_EQ(t.a.codiceIvaArt15, "915");
    }

    struct Classe {
        const char *classificazione;
        QStringList errori, avvisi;
    };
    // The texts are compared character by character, spelling included, so they must change
    // together with the engine's own.
    const QStringList td09 = {"Attenzione: stiamo contabilizzando una nota di debito semplificata TD09.",
                              "Al momento per i casi di nota di sola iva, il programma si apetta due righe nel "
                              "documento: una con IMPOBIBILE e IVA, una con -IMPONIBILE e SENZA IVA"};
    const QString ignota = "Classificazione tipo documento non riconosciuta (fattura o nota credito)";
    // The match is exact and case-sensitive: "td02" and "TD01" are refused like an empty value.
    // TD08 is an error, while TD09 goes through with two warnings.
    const Classe classi[] = {
        {"N", {}, {}},
        {"F", {}, {}},
        {"TD02", {}, {}},
        {"TD27", {}, {}},
        {"TD08", {"Non è al momento implementata la contabilizzazione per le note credito semplificate TD08"}, {}},
        {"TD09", {}, td09},
        {"", {ignota}, {}},
        {"td02", {ignota}, {}},
        {"TD01", {ignota}, {}},
    };
    for (const Classe &c : classi) {
        SCOPED_TRACE(c.classificazione);
        auto m = aperto();
        Stato s;
        s.a.classificazione = c.classificazione;
        m->classificazione(s.a);
        EXPECT_EQ(s.errori, c.errori);
        EXPECT_EQ(s.avvisi, c.avvisi);
    }

    // A reason without a register whose VAT row has a side and no account.
    sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, NREGISTROIVA, CLIENTE, DACLIFOR, CONTO1, DA1, TIPOIMPORTO1) "
        "VALUES (90, 'IVA senza conto', 0, 1, 'D', NULL, 'A', 4)");
    struct Causale {
        const char *codice, *totaleIva;
        QStringList errori;
        bool decodificata;
        const char *segno, *conto;
    };
    // An empty code and an unknown one leave the reason undecoded. Reason 15 has no VAT row and is
    // incomplete even with a VAT total of 0. Reason 90 has a side but no account, which matters
    // just when there is VAT to post: 0 passes and 220 gives the error. An incomplete reason still
    // counts as decoded.
    const Causale causali[] = {
        {"", "220", {"Causale contabilizzazione non settata"}, false, "", ""},
        {"77", "220", {"Causale contabilizzazione non riconosciuta"}, false, "", ""},
        {"1", "220", {}, true, "A", "12002000001"},
        // No VAT row at all.
        {"15", "0", {"Causale contabilizzazione con sezione IVA incompleta"}, true, "", ""},
        {"90", "0", {}, true, "A", ""},
        {"90", "220", {"Causale contabilizzazione con sezione IVA incompleta"}, true, "A", ""},
    };
    for (const Causale &c : causali) {
        SCOPED_TRACE(std::string(c.codice) + " " + c.totaleIva);
        auto m = aperto();
        Stato s;
        m->azzeraRisultati(s.a);
        s.a.causaleContabile = c.codice;
        s.a.totaleIva = I(c.totaleIva);
        m->causaleContabilizzazione(s.a);
        EXPECT_EQ(s.errori, c.errori);
        EXPECT_EQ(s.a.causaleDecodificata, c.decodificata);
        // The number is reported even when the reason is unknown, as for 77. An empty code
        // converts to 0.
        EXPECT_EQ(s.info.CausaleContabile, QString(c.codice).toInt());
        EXPECT_EQ(s.a.segnoIva, c.segno);
        EXPECT_EQ(s.a.contoIva, c.conto);
        EXPECT_EQ(s.a.causale.Codice, c.decodificata ? c.codice : "");
    }
}

// Step 8: the instalments' reason, from the configuration.
TEST_F(PassiTest, CausaleDegliEffetti)
{
    // modalita is cast to the engine's mode: 1 stands for documents alone, 2 for instalments
    // alone. incasso and giro are the two reasons that the configuration offers, and tipo says
    // which of them was taken.
    struct Caso {
        const char *nome;
        bool configurato;
        int modalita, tipoIncasso;
        const char *incasso, *giro;
        int causale, tipo;
        bool scelta;
        QStringList errori = {};
    };
    // tipoIncasso 2 takes the collection reason and gives type 2; 0 and 1 take the transfer reason
    // and give type 1. An empty reason is no error and leaves both results at 0. An unknown one,
    // such as 77, is still reported with its type, but causaleEffettiScelta stays false.
    const Caso casi[] = {
        {"giro effetti", true, 0, 0, "6", "15", 15, 1, true},
        {"solo effetti", true, 2, 1, "6", "15", 15, 1, true},
        {"incasso con la causale dei termini", true, 0, 2, "6", "15", 6, 2, true},
        {"incasso senza causale dei termini: nulla", true, 0, 2, "", "15", 0, 0, false},
        {"giro senza causale: nulla", true, 0, 0, "6", "", 0, 0, false},
        {"incasso con causale ignota", true, 0, 2, "77", "15", 77, 2, false, {"Causale incasso non riconosciuta"}},
        {"giro con causale ignota", true, 0, 0, "", "77", 77, 1, false, {"Causale giro cassa effetti non riconosciuta"}},
        {"solo documenti: nulla", true, 1, 0, "6", "15", 0, 0, false},
        {"tipo documento non trovato: nulla", false, 0, 0, "6", "15", 0, 0, false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        auto m = aperto(0, posting::Modalita(c.modalita));
        Stato s;
        m->azzeraRisultati(s.a);
        s.a.configurato = c.configurato;
        s.a.tipoIncasso = c.tipoIncasso;
        s.a.causaleIncasso = c.incasso;
        s.a.causaleGiro = c.giro;
        m->causaleEffetti(s.a);
        EXPECT_EQ(s.errori, c.errori);
        EXPECT_EQ(s.info.CausaleEffetti, c.causale);
        EXPECT_EQ(s.info.TipoEffetti, c.tipo);
        EXPECT_EQ(s.a.causaleEffettiScelta, c.scelta);
        // The decoded reason must be empty unless it was chosen, even when its number has been
        // reported.
        EXPECT_EQ(s.a.causaleEffetti.Codice, c.scelta ? QString::number(c.causale) : QString());
    }
}

// Step 9: the subject and its accounts.
TEST_F(PassiTest, Soggetto)
{
    // The three customers cover the states an account can be in: missing, named but not in the
    // chart of accounts, and present.
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO, CONTROPARTITAABITUALE) VALUES ('S1', 'Senza conto', NULL, NULL)");
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO, CONTROPARTITAABITUALE) VALUES ('S2', 'Conto ignoto', "
        "'99999999999', '99999999998')");
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO, CONTROPARTITAABITUALE) VALUES ('S3', 'In ordine', "
        "'05001000001', '30001000002')");
    struct Caso {
        const char *soggetto;
        int16_t movimentaCPartita;
        QStringList errori;
        const char *ragSoc;
    };
    // The flag decides how the habitual counterpart is treated. With 0 it is not looked at, so S2
    // gets one error. With 1 it is required, so S1 gets a second error. With 2 it may be missing,
    // but one that is given must exist: S1 passes that check and S2 does not.
    const Caso casi[] = {
        {"", 1, {"Documento non intestato"}, ""},
        {"S9", 1, {"Soggetto sconosciuto"}, ""},
        {"S1", 0, {"Soggetto senza conto"}, "Senza conto"},
        {"S1", 1, {"Soggetto senza conto", "Soggetto senza contropartita"}, "Senza conto"},
        {"S2", 0, {"Conto associato al soggetto non trovato"}, "Conto ignoto"},
        {"S2", 1,
         {"Conto associato al soggetto non trovato", "Contropartita associata al soggetto non trovata"},
         "Conto ignoto"},
        {"S3", 1, {}, "In ordine"},
        // With the total: the counterpart, when there is one, must exist too.
        {"S1", 2, {"Soggetto senza conto"}, "Senza conto"},
        {"S2", 2,
         {"Conto associato al soggetto non trovato", "Contropartita associata al soggetto non trovata"},
         "Conto ignoto"},
        {"S3", 2, {}, "In ordine"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.soggetto) + " " + std::to_string(c.movimentaCPartita));
        auto m = aperto();
        Stato s;
        m->azzeraRisultati(s.a);
        s.a.soggetto = c.soggetto;
        s.a.causale.MovimentaCPartita = c.movimentaCPartita;
        m->soggetto(s.a);
        EXPECT_EQ(s.errori, c.errori);
        // The name is filled in even when the accounts are wrong; it stays empty when there is no
        // subject or the subject is unknown.
        EXPECT_EQ(s.info.RagSoc, c.ragSoc);
        EXPECT_EQ(s.info.CodiceSoggetto, c.soggetto);
    }
}

// Step 10: the stored instalments against the total to pay.
TEST_F(PassiTest, RateMemorizzate)
{
    struct Caso {
        const char *nome;
        std::vector<std::pair<QDate, QString>> rate;
        bool controllo;
        const char *totaleRate;
        QStringList errori;
        std::vector<std::tuple<QString, QString, QString>> iva = {{"1000", "22", "220"}};
    };
    const QDate d(2026, 12, 31);
    // The amount to match is 1220 unless a case gives its own slots. The fourth case ends with an
    // empty slot list, so the invoice is worth 0 and having no instalments is right. With 1200
    // stored against 1220 the error depends on the control, but the total is reported as 1200
    // either way.
    const Caso casi[] = {
        {"una rata", {{d, "1220"}}, true, "1220", {}},
        {"due rate", {{d, "600"}, {d.addMonths(1), "620"}}, true, "1220", {}},
        {"senza rate", {}, true, "0", {"Totale rate"}},
        {"senza rate, nulla da pagare", {}, true, "0", {}, {}},
        {"rate diverse", {{d, "1200"}}, true, "1200", {"Totale rate"}},
        {"rate diverse, controllo escluso", {{d, "1200"}}, false, "1200", {}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Fattura f;
        f.rate = c.rate;
        f.iva = c.iva;
        const int id = fattura(f);
        auto m = aperto();
        // The control is a setting of the engine, not of the analysis, so it is set on the new
        // engine before the step runs.
        m->ControlloTotaleRate = c.controllo;
        Stato s;
        letta(*m, s, id);
        m->rateMemorizzate(s.a);
        EXPECT_EQ(s.errori, c.errori);
        EXPECT_EQ(s.info.TotaleRate, I(c.totaleRate));
        EXPECT_EQ(s.a.memorizzate.size(), c.rate.size());
    }
}

// Step 11: the exceptions of the bills' transfer reason, each case on a
// document type of its own.
TEST_F(PassiTest, EccezioniGiroEffetti)
{
    // The fields after eccezioni describe the two instalments, then the state that step 8 would
    // have left, then the expected reason. An expected 0 means that no reason was found.
    struct Caso {
        const char *nome;
        // Exceptions as payment type, own bank (0 none), reason (0 none).
        std::vector<std::tuple<int, int, int>> eccezioni;
        // Own bank of the first instalment; payment type of the second.
        int nsBanca = 0, tipoSeconda = 3;
        int tipoEffetti = 0, causaleIndicata = 0, modalita = 0;
        int causale = 0;
        QStringList errori = {};
    };
    const QString diverse = "Le eccezioni relative alle scadenze richiamano più di una causale per gli effetti";
    // The exceptions must cover both instalments and agree. With rules (3, no bank, 15) and (3,
    // bank 2, 7), the first instalment at bank 2 gives 7 and the second gives 15, which is an
    // error. A second instalment of payment type 1 matches no rule, and neither does bank 5 when
    // the rule is for bank 2. Nothing is looked up for a collection, for a reason already given,
    // or for documents alone.
    const Caso casi[] = {
        {"nessuna eccezione", {}, 0, 3, 0, 0, 0, 0},
        {"una causale per tutte", {{3, 0, 15}}, 0, 3, 0, 0, 0, 15},
        {"la banca sceglie la sua", {{3, 0, 15}, {3, 2, 15}}, 2, 3, 0, 0, 0, 15},
        {"due causali", {{3, 0, 15}, {3, 2, 7}}, 2, 3, 0, 0, 0, 0, {diverse}},
        {"non per tutte le scadenze", {{3, 0, 15}}, 0, 1, 0, 0, 0, 0,
         {"Sono state rilevate delle eccezioni causale giro effetti ma non per tutte le scadenze"}},
        {"senza causale, con una banca che ne avrebbe", {{3, 2, 15}}, 5, 3, 0, 0, 0, 0,
         {"possibilità di agganciare eccezioni causale giro effetti se si specifica il codice ns. banca"}},
        {"causale ignota", {{3, 0, 77}}, 0, 3, 0, 0, 0, 0, {"Causale eccezione giro cassa effetti non riconosciuta"}},
        {"incasso: non si cercano", {{3, 0, 15}}, 0, 3, 2, 0, 0, 0},
        {"causale già indicata: non si cercano", {{3, 0, 15}}, 0, 3, 1, 77, 0, 77},
        {"solo documenti: non si cercano", {{3, 0, 15}}, 0, 3, 0, 0, 1, 0},
    };
    // The counter runs on over the cases because the exceptions already stored stay in the table.
    int id = 0;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Fattura f;
        // Without a transfer reason on the type, a reason found can come from the exceptions
        // alone. The new code of each case also keeps the exceptions of earlier cases from
        // matching.
        f.tipo = tipoDocumento({{"CAUSALEGIROCASSAEFFETTI", QVariant()}});
        f.rate = {{QDate(2026, 12, 31), "610"}, {QDate(2027, 1, 31), "610"}};
        for (const auto &e : c.eccezioni)
            sql("INSERT INTO ECCCAUEFFETTI (ID, TIPODOCUMENTO, TIPOPAGAMENTO, CODICENSBANCA, CAUSALEGIROEFFETTI) "
                "VALUES (?, ?, ?, ?, ?)",
                {++id, f.tipo, std::get<0>(e), std::get<1>(e) ? QVariant(std::get<1>(e)) : QVariant(),
                 std::get<2>(e) ? QVariant(std::get<2>(e)) : QVariant()});
        const int fatturaId = fattura(f);
        // fattura has just stored two instalments, so m_scad - 1 is the first and m_scad the
        // second. In the first case they are 1001 and 1002.
        if (c.nsBanca)
            sql("UPDATE SCADCLI SET CODICENSBANCA=? WHERE CODICEINTERNO=?", {c.nsBanca, m_scad - 1});
        sql("UPDATE SCADCLI SET TIPOPAGAMENTO=? WHERE CODICEINTERNO=?", {c.tipoSeconda, m_scad});
        auto m = aperto(0, posting::Modalita(c.modalita));
        Stato s;
        letta(*m, s, fatturaId);
        m->rateMemorizzate(s.a);
        // These two values stand in for the result of causaleEffetti, which this test does not
        // call.
        s.info.TipoEffetti = uint8_t(c.tipoEffetti);
        s.info.CausaleEffetti = c.causaleIndicata;
        m->eccezioniGiroEffetti(s.a);
        EXPECT_EQ(s.errori, c.errori);
        EXPECT_EQ(s.info.CausaleEffetti, c.causale);
        EXPECT_EQ(s.info.TipoEffetti, c.tipoEffetti);
        // The flag tells that this step chose the reason. A reason given beforehand, as 77 is,
        // keeps its number and leaves the flag false.
        EXPECT_EQ(s.a.causaleEffettiScelta, c.causale != 0 && c.causaleIndicata == 0);
    }
}

// Steps 12 and 13: a document of no amount; taxable slots without a code.
TEST_F(PassiTest, TotaleNulloECodiciIvaMancanti)
{
    struct Caso {
        const char *importoDocumento;
        // Taxable amount and code of slots 1 and 4.
        const char *imponibile1;
        int codice1;
        const char *imponibile4;
        int codice4;
        QStringList errori, avvisi;
    };
    // A document amount of exactly 0 gives a warning, not an error, and 0.0001 already counts as
    // an amount. A code is required for a positive taxable amount: 10 without a code is an error,
    // -50 without one is not.
    const Caso casi[] = {
        {"1220", "1000", 22, "0", 0, {}, {}},
        {"0", "0", 0, "0", 0, {}, {"Totale nullo"}},
        {"0.0001", "0", 0, "0", 0, {}, {}},
        {"1220", "1000", 0, "10", 0, {"Codice IVA (1°) non valido o mancante", "Codice IVA (4°) non valido o mancante"}, {}},
        {"1220", "-50", 0, "0.01", 22, {}, {}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.importoDocumento) + " " + c.imponibile1 + " " + c.imponibile4);
        auto m = aperto();
        Stato s;
        s.a.importoDocumento = I(c.importoDocumento);
        s.a.slot[0].imponibile = I(c.imponibile1);
        s.a.slot[0].codice = c.codice1;
        s.a.slot[3].imponibile = I(c.imponibile4);
        s.a.slot[3].codice = c.codice4;
        // Both steps run on the same state because each writes to a different list: the null total
        // to the warnings, the missing codes to the errors.
        m->totaleNullo(s.a);
        m->codiciIvaMancanti(s.a);
        EXPECT_EQ(s.errori, c.errori);
        EXPECT_EQ(s.avvisi, c.avvisi);
    }
}

// Step 14: the protocol number and its check in the register's year.
TEST_F(PassiTest, NumeroProtocollo)
{
    // Protocol 950 of register V 1 is taken in 2026.
    qt::Registrazione(QDate(2026, 2, 1)).numero(99).esercizio("C").registroIva("V", 1, 950).scrivi(dm->Archivio());
    // protocollo, errori and daTenere are the expected results; the fields before them are input.
    // daTenere defaults to true, so the cases that leave it out expect the protocol to be kept.
    struct Caso {
        const char *nome;
        int tipo = 0, modalita = 0;
        bool decodificata = true;
        const char *registro = "V";
        const char *nDocumento = "";
        bool protocolloVuoto = false;
        int protocolloFattura = 0;
        QDate dataDocumento{2026, 11, 5}, dataRegistrazione{};
        int protocollo = 0;
        QStringList errori = {};
        bool daTenere = true;
    };
    const QString impegnato = "N° protocollo 950 già impegnato";
    // A sale takes the digits that open its document number: 123/B gives 123 and B123 gives 0. A
    // purchase uses its own protocol column, and an empty one is an error. Number 950 clashes in
    // register V 1 in 2026; it is free in 2025 or in register A. A purchase of 30/12/2025
    // registered on 5/1/2026 is checked in 2026. A clash still leaves 950 as the protocol and as
    // one to keep.
    const Caso casi[] = {
        {"vendita 123/B", 0, 0, true, "V", "123/B", false, 0, {2026, 11, 5}, {}, 123},
        {"vendita B123: protocollo 0, nulla da tenere", 0, 0, true, "V", "B123", false, 0, {2026, 11, 5}, {}, 0, {},
         false},
        {"vendita con un protocollo preso", 0, 0, true, "V", "950", false, 0, {2026, 11, 5}, {}, 950, {impegnato}},
        {"lo stesso protocollo un altro anno", 0, 0, true, "V", "950", false, 0, {2025, 11, 5}, {}, 950},
        {"un altro registro", 0, 0, true, "A", "950", false, 0, {2026, 11, 5}, {}, 950},
        {"solo effetti: nessun controllo", 0, 2, true, "V", "950", false, 0, {2026, 11, 5}, {}, 950, {}, false},
        {"causale non decodificata: nulla", 0, 0, false, "V", "950", false, 0, {2026, 11, 5}, {}, 0, {}, false},
        {"causale senza registro: nulla da tenere", 0, 0, true, "", "12", false, 0, {2026, 11, 5}, {}, 12, {}, false},
        {"acquisto senza protocollo", 1, 0, true, "V", "", true, 0, {2026, 11, 5}, {}, 0,
         {"N° protocollo non settato"}, false},
        {"acquisto: l'anno della registrazione", 1, 0, true, "V", "X", false, 950, {2025, 12, 30}, {2026, 1, 5}, 950,
         {impegnato}},
        {"acquisto senza data di registrazione: l'anno del documento", 1, 0, true, "V", "X", false, 950,
         {2026, 12, 30}, {}, 950, {impegnato}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        auto m = aperto(c.tipo, posting::Modalita(c.modalita));
        Stato s;
        m->azzeraRisultati(s.a);
        s.a.causaleDecodificata = c.decodificata;
        s.a.causale.TipoRegistroIva = c.registro;
        // The register number is fixed at 1 to meet the entry stored above, so the register's
        // letter alone tells the two registers apart.
        s.a.causale.NRegistroIva = 1;
        s.a.nDocumento = c.nDocumento;
        s.a.protocolloVuoto = c.protocolloVuoto;
        s.a.protocolloFattura = c.protocolloFattura;
        s.a.dataDocumento = c.dataDocumento;
        s.a.dataRegistrazioneFattura = c.dataRegistrazione;
        m->numeroProtocollo(s.a);
        EXPECT_EQ(s.errori, c.errori);
        EXPECT_EQ(s.a.protocollo, c.protocollo);
        EXPECT_EQ(s.a.protocolloDaTenere, c.daTenere);
    }
}

// Step 15: the accounts of the invoice's rows.
TEST_F(PassiTest, ContiDelleRighe)
{
    struct Caso {
        const char *nome;
        std::vector<std::pair<QString, QString>> righe;
        QStringList contropartite, errori;
    };
    // Rows on the same account are added up and amounts end at two decimals: 600.004 + 100 gives
    // 700, and 5.555 gives 5.56. The result is ordered by account, not by row. An unknown account
    // is left out with an error that names it, and the other rows still count.
    const Caso casi[] = {
        {"nessuna riga", {}, {}, {}},
        {"un conto su due righe, arrotondato", {{"30001000001", "600.004"}, {"30001000001", "100"}},
         {"30001000001 700"}, {}},
        {"in ordine di conto", {{"30001000002", "5.555"}, {"30001000001", "1"}},
         {"30001000001 1", "30001000002 5.56"}, {}},
        {"un conto non codificato", {{"99999999999", "10"}, {"30001000002", "5"}}, {"30001000002 5"},
         {"Nelle righe del documento viene coinvolto il conto \"99999999999\" che non è codificato"}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Fattura f;
        f.righe = c.righe;
        const int id = fattura(f);
        auto m = aperto();
        Stato s;
        letta(*m, s, id);
        m->contiDelleRighe(s.a);
        QStringList contropartite;
        for (const posting::TControPartita &cp : s.a.contropartite)
            contropartite << cp.Conto + " " + cp.Importo.toCanonical();
        EXPECT_EQ(contropartite, c.contropartite);
        EXPECT_EQ(s.errori, c.errori);
        // This flag follows the presence of rows, not their validity: it is true even when one of
        // the accounts is unknown.
        EXPECT_EQ(s.info.ContiNelleRighe, !c.righe.empty());
    }
}

// Step 17: the header of the document's registration.
TEST_F(PassiTest, TestataDocumento)
{
    struct Caso {
        int tipo;
        uint8_t soggetto;
        QDate dataRegistrazione;
        QDate attesa;
        const char *cliente, *fornitore;
    };
    const QDate doc(2026, 11, 5), reg(2026, 11, 9);
    // The subject reaches the header when the reason's flag agrees with the kind of document: 0 on
    // a sale fills the customer, 1 on a purchase fills the supplier. The other pairs leave both
    // codes empty, though FlagCliFor still takes the flag. A purchase is dated by its registration
    // date when it has one, otherwise by the document's date.
    const Caso casi[] = {
        {0, 0, {}, doc, "S1", ""},
        {0, 2, {}, doc, "", ""},
        {0, 1, {}, doc, "", ""},
        {1, 1, reg, reg, "", "S1"},
        {1, 1, {}, doc, "", "S1"},
        {1, 0, reg, reg, "", ""},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::to_string(c.tipo) + " " + std::to_string(c.soggetto));
        auto m = aperto(c.tipo);
        // The analysis holds the id as text and the header holds it as a number, so the id given
        // here must be numeric.
        Stato s("321");
        m->azzeraRisultati(s.a);
        s.a.causale = causaleVendite(c.soggetto);
        s.a.causale.TipoRegistroIva = "V";
        s.a.causale.NRegistroIva = 2;
        s.a.soggetto = "S1";
        s.a.dataDocumento = doc;
        s.a.dataRegistrazioneFattura = c.dataRegistrazione;
        s.a.nDocumento = "12/A";
        s.a.linea = "FT";
        s.a.protocollo = 12;
        s.a.importoDocumento = I("1220");
        s.a.totaleImponibile = I("1000");
        s.info.Pagamento = 3;
        m->testataDocumento(s.a);
        const ledger::TPNota &p = s.anteprima.Documento.PNota;
        EXPECT_EQ(p.DataRegistrazione, c.attesa);
        EXPECT_EQ(p.CodiceCliente, c.cliente);
        EXPECT_EQ(p.CodiceFornitore, c.fornitore);
        EXPECT_EQ(p.FlagCliFor, c.soggetto);
        EXPECT_EQ(p.IdDocumento, 321);
        EXPECT_EQ(p.DataDocumento, doc);
        EXPECT_EQ(p.NDocumento, "12/A");
        EXPECT_EQ(p.LineaDocumento, "FT");
        EXPECT_EQ(p.TipoRegistroIva, "V");
        EXPECT_EQ(p.NRegistroIva, 2);
        EXPECT_EQ(p.NProtocollo, 12);
        EXPECT_EQ(p.Causale, "1");
        EXPECT_EQ(p.Esercizio, "C");
        EXPECT_EQ(p.Pagamento, 3);
        EXPECT_EQ(p.Importo, I("1220"));
        EXPECT_EQ(p.Imponibile, I("1000"));
        // An analysis is a preview: the registration number and the internal code stay 0 in its
        // header.
        EXPECT_EQ(p.NRegistrazione, 0);
        EXPECT_EQ(p.CodiceInterno, 0);
    }
}

// Step 18: the document's rows, from a working state of 1000 taxable at
// 22% to the customer's account, changed by each case.
TEST_F(PassiTest, RigheDelDocumento)
{
    struct Caso {
        const char *nome;
        // The engine is passed as well because CodIvaBollo is its own setting, while the rest of
        // what a case changes lies in the analysis.
        std::function<void(Motore::Analisi &, Motore &)> prepara;
        QStringList righe;
        QStringList errori = {};
        QStringList avvisi = {};
    };
    // The rows read as in the fixture's righe. The customer's row carries just the total of 1220;
    // the VAT row carries 1000, code 22 and tax 220, with no total.
    const QString cliente = "05001000001|D||||1220|", iva = "12002000001|A|1000|22|220||";
    // The invoice's rows are used first, and what they leave of the net taxable amount goes to one
    // more account: 1000 - 600 = 400. Rows for 1100 leave nothing, and no negative row is made.
    // With the reason's Soggetto at 2, the customer's row and the invoice's accounts both
    // disappear, and the reason's own account takes the full 1000.
    const Caso casi[] = {
        {"righe sull'imponibile netto", [](Motore::Analisi &, Motore &) {},
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", iva}},
        {"righe sotto l'imponibile: il resto dalla causale",
         [](Motore::Analisi &a, Motore &) { a.contropartite = {{"30001000002", I("600")}}; },
         {cliente, "30001000002|A||||600|", "30001000001|A||||400|", iva}},
        {"righe sotto l'imponibile: il resto alla contropartita abituale",
         [](Motore::Analisi &a, Motore &) {
             a.contropartite = {{"30001000002", I("600")}};
             // With the flag at 1, the 400 left over goes to the subject's habitual counterpart
             // instead of the reason's account.
             a.causale.MovimentaCPartita = 1;
             a.contropartita = "30001000005";
         },
         {cliente, "30001000002|A||||600|", "30001000005|A||||400|", iva}},
        {"contropartita voluta ma assente: il resto dalla causale",
         [](Motore::Analisi &a, Motore &) {
             // No counterpart is set here although the flag asks for one, so the whole 1000 falls
             // back to the reason's account. The missing counterpart is reported by soggetto, not
             // by the row steps.
             a.contropartite = {};
             a.causale.MovimentaCPartita = 1;
         },
         {cliente, "30001000001|A||||1000|", iva}},
        {"righe oltre l'imponibile: nessun resto",
         [](Motore::Analisi &a, Motore &) { a.contropartite = {{"30001000002", I("1100")}}; },
         {cliente, "30001000002|A||||1100|", iva}},
        {"causale senza soggetto: le sue righe soltanto",
         [](Motore::Analisi &a, Motore &) { a.causale.Soggetto = 2; },
         {"30001000001|A||||1000|", iva}},
        {"spese: configurate, lato minuscolo, senza lato",
         [](Motore::Analisi &a, Motore &) {
             // Each expense stands alone: the bank charges make a row and keep their lowercase
             // side, the transport without a side is left out with a warning, and packing at 0
             // needs no configuration and gives no warning.
             a.speseBancarie = I("20");
             a.bancarie = {"30001000007", "a"};
             a.speseTrasporto = I("30");
             a.trasporto = {"30001000008", ""};
             a.speseImballo = I("0");
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", "30001000007|a||||20|", iva},
         {},
         {"Configurazione contabilizzazione spese trasporto incompleta nel tipo documento: spese escluse dalla "
          "registrazione"}},
        {"art. 15 A con il codice della serie",
         [](Motore::Analisi &a, Motore &m) {
             a.art15A = I("2");
             a.a15A = {"05003000001", "A"};
             // When both codes are there, the series' own 915 wins over the engine's 310. The
             // amount makes two rows: one on the account and one VAT row without an account.
             a.codiceIvaArt15 = "915";
             m.CodIvaBollo = "310";
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", "05003000001|A||||2|", iva, "|A|2|915|||"}},
        {"art. 15 A con il codice dell'impostazione",
         [](Motore::Analisi &a, Motore &m) {
             a.art15A = I("2");
             a.a15A = {"05003000001", "A"};
             // codiceIvaArt15 is left empty, so the code falls back to the engine's setting, 310.
             m.CodIvaBollo = "310";
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", "05003000001|A||||2|", iva, "|A|2|310|||"}},
        {"art. 15 A senza codice IVA del bollo",
         [](Motore::Analisi &a, Motore &m) {
             a.art15A = I("2");
             a.a15A = {"05003000001", "A"};
             // With neither code available, both rows are left out and the case is an error, not a
             // warning.
             m.CodIvaBollo.clear();
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", iva},
         {"Codice IVA bollo non configurato: importo Art. 15A escluso dalla registrazione"}},
        {"art. 15 A con un codice IVA del bollo che non esiste",
         [](Motore::Analisi &a, Motore &m) {
             a.art15A = I("2");
             a.a15A = {"05003000001", "A"};
             // A code that is present but unknown does not fall back to the setting: 310 is there,
             // yet the amount is left out with an error.
             a.codiceIvaArt15 = "999";
             m.CodIvaBollo = "310";
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", iva},
         {"Codice IVA bollo non configurato: importo Art. 15A escluso dalla registrazione"}},
        {"art. 15 A senza conto",
         [](Motore::Analisi &a, Motore &) {
             a.art15A = I("2");
             // A missing account is a warning, unlike a missing code, and it removes the VAT row
             // as well as the account's row.
             a.a15A = {"", "A"};
             a.codiceIvaArt15 = "915";
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", iva},
         {},
         {"Configurazione contabilizzazione Art. 15A incompleta nel tipo documento: importo escluso dalla "
          "registrazione"}},
        {"art. 15 B",
         [](Motore::Analisi &a, Motore &) {
             // Unlike art. 15 A, this amount makes a single row and no VAT row.
             a.art15B = I("5");
             a.a15B = {"05003000002", "D"};
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", "05003000002|D||||5|", iva}},
        {"art. 15 B senza lato",
         [](Motore::Analisi &a, Motore &) {
             a.art15B = I("5");
             a.a15B = {"05003000002", ""};
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", iva},
         {},
         {"Configurazione contabilizzazione Art. 15B incompleta nel tipo documento: importo escluso dalla "
          "registrazione"}},
        {"ritenuta in dare minuscolo: il cliente in avere",
         [](Motore::Analisi &a, Motore &) {
             a.ritAcc = I("100");
             // The lowercase side is written as it stands, but it is still understood as Dare: the
             // customer's row takes the opposite side, A.
             a.ritenuta = {"05002000003", "d"};
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", "05002000003|d||||100|",
          "05001000001|A||||100|", iva}},
        {"ritenuta in avere: il cliente in dare",
         [](Motore::Analisi &a, Motore &) {
             a.ritAcc = I("100");
             a.ritenuta = {"05002000003", "A"};
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", "05002000003|A||||100|",
          "05001000001|D||||100|", iva}},
        {"ritenuta senza conto",
         [](Motore::Analisi &a, Motore &) {
             a.ritAcc = I("100");
             // Without an account neither row is made, so the customer's balancing row does not
             // appear alone.
             a.ritenuta = {"", "D"};
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", iva},
         {},
         {"Configurazione contabilizzazione ritenute d'acconto incompleta nel tipo documento: importo escluso "
          "dalla registrazione"}},
        {"scissione dei pagamenti: l'IVA lascia il conto del cliente",
         [](Motore::Analisi &a, Motore &) { a.ivaScissione = I("220"); },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", "12002000001|D||||220|",
          "05001000001|A||||220|", iva}},
        {"scissione senza conto IVA: nessuna riga",
         [](Motore::Analisi &a, Motore &) {
             // The split payment moves 220 from the customer to the VAT account and so needs that
             // account. Without it the pair of rows is left out, while the ordinary VAT row stays
             // with an empty account.
             a.ivaScissione = I("220");
             a.contoIva.clear();
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", "|A|1000|22|220||"}},
        {"castelletti senza imposta, a zero e negativi",
         [](Motore::Analisi &a, Motore &) {
             // Three slots in one case: 50 at code 310 without tax gives a row with an empty tax
             // field, the negative slot gives none, and neither do the slots left at zero.
             a.slot[1].imponibile = I("50");
             a.slot[1].codice = 310;
             a.slot[2].imponibile = I("-50");
             a.slot[2].codice = 22;
             a.slot[2].imposta = I("-11");
         },
         {cliente, "30001000002|A||||600|", "30001000003|A||||400|", iva, "|A|50|310|||"}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        auto m = aperto();
        Stato s;
        Motore::Analisi &a = s.a;
        m->azzeraRisultati(a);
        a.causale = causaleVendite();
        a.contoSoggetto = "05001000001";
        a.importoDocumento = I("1220");
        a.totaleImponibile = I("1000");
        a.imponibileNetto = I("1000");
        a.contropartite = {{"30001000002", I("600")}, {"30001000003", I("400")}};
        // The values go in by position: taxable amount, tax, code, then the flag. The amounts
        // match the customer's row, 1000 + 220 = 1220.
        a.slot[0] = {I("1000"), I("220"), 22, false};
        a.segnoIva = "A";
        a.contoIva = "12002000001";
        // The case changes the state after the common values are set and before the rows are made,
        // so it can override any of them.
        c.prepara(a, *m);
        m->righeDocumento(a);
        EXPECT_EQ(righe(s.anteprima.Documento), c.righe);
        EXPECT_EQ(s.errori, c.errori);
        EXPECT_EQ(s.avvisi, c.avvisi);
    }
}

// Step 19: the balance of the document's rows, to a thousandth.
TEST_F(PassiTest, QuadraturaDelDocumento)
{
    struct Caso {
        const char *dare, *avere;
        bool squadrata;
    };
    // A difference of 0.001 still balances, as 1220 against 1219.999 does; 0.002 is already an
    // error.
    const Caso casi[] = {
        {"1220", "1220", false}, {"1220", "1219.999", false}, {"1220", "1219.998", true}, {"1220", "1220.01", true},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.dare) + " " + c.avere);
        auto m = aperto();
        Stato s;
        ledger::TMovimenti &r = s.anteprima.Documento.Movimenti;
        // The rows go straight into the preview on which the analysis was built, without the row
        // steps. After each call back() is the row just added.
        dm->AggiungiMovimento(r);
        r.back().Conto = "05001000001";
        r.back().DareAvere = "D";
        r.back().ImportoTotale = I(c.dare);
        dm->AggiungiMovimento(r);
        r.back().Conto = "30001000001";
        r.back().DareAvere = "A";
        r.back().ImportoTotale = I(c.avere);
        m->quadraturaDocumento(s.a);
        EXPECT_EQ(s.errori, c.squadrata ? QStringList{"La registrazione composta presenta una squadratura"}
                                        : QStringList{});
    }
}

// The instalments' registration: which instalments give an amount.
TEST_F(PassiTest, EffettiDaContabilizzare)
{
    // contabilizzata is the flag stored on the instalment, registrato says that the invoice is
    // already in the journal, and effetti and scadenze are the expected sizes of the two resulting
    // lists.
    struct Caso {
        const char *nome;
        int tipoPagamento, tipoEffetti;
        bool contabilizzata, noCheckCont, registrato;
        size_t effetti, scadenze;
        bool giaContabilizzata;
        // The journal holds the invoice's bills' entry.
        bool effettiInGiornale = false;
    };
    // An instalment already posted gives no amount but stays listed. With EffettiNoCheckCont its
    // stored flag is ignored, and the invoice decides: it counts as posted when it is registered
    // and its bills' entry exists. If that entry is missing, the posting was interrupted and the
    // amount is still due. Payment type 1 is left out of both lists for a transfer but counts for
    // a collection.
    const Caso casi[] = {
        {"giro di una RiBa", 3, 1, false, false, false, 1, 1, false},
        {"giro di una rimessa: esclusa", 1, 1, false, false, false, 0, 0, false},
        {"incasso di una rimessa", 1, 2, false, false, false, 1, 1, false},
        {"già contabilizzata: segnata di nuovo, nessun importo", 3, 1, true, false, false, 0, 1, true},
        {"senza controllo: conta la fattura registrata con i suoi effetti", 3, 1, false, true, true, 0, 1, true, true},
        {"senza controllo: fattura registrata, contabilizzazione degli effetti interrotta", 3, 1, false, true, true,
         1, 1, false},
        {"senza controllo: fattura non registrata", 3, 1, true, true, false, 1, 1, false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Fattura f;
        f.tipoPagamento = c.tipoPagamento;
        const int id = fattura(f);
        if (c.contabilizzata)
            sql("UPDATE SCADCLI SET CONTABILIZZATO=1 WHERE CODICEINTERNO=?", {m_scad});
        // The entry must be recognised as the bills of this invoice, so it carries the transfer
        // reason 15, the invoice's series and id, and the default number the fixture gave it, 800
        // + id.
        if (c.effettiInGiornale)
            qt::Registrazione(f.data)
                .numero(900)
                .esercizio("C")
                .causale("15")
                .documento(QString::number(800 + id), f.data)
                .origine("FT", id)
                .scrivi(dm->Archivio());
        auto m = aperto();
        m->EffettiNoCheckCont = c.noCheckCont;
        Stato s;
        letta(*m, s, id);
        m->rateMemorizzate(s.a);
        // This is set by hand because the test calls single steps, and none of those it calls is
        // meant to look for the invoice's own registration.
        s.a.registrato = c.registrato;
        s.info.TipoEffetti = uint8_t(c.tipoEffetti);
        const auto effetti = m->effettiDaContabilizzare(s.a);
        ASSERT_EQ(effetti.size(), c.effetti);
        if (!effetti.empty()) {
            EXPECT_EQ(effetti[0].importo, I("1220"));
            EXPECT_EQ(effetti[0].scadenza, QDate(2026, 12, 31));
        }
        ASSERT_EQ(s.anteprima.Scadenze.size(), c.scadenze);
        // An excluded instalment leaves the list empty, so its first element is read just when one
        // is expected.
        if (c.scadenze) {
            EXPECT_EQ(s.anteprima.Scadenze[0].Contabilizzato, c.giaContabilizzata);
        }
    }
}

// The instalments' header and rows, by the company's settings; the total to
// pay against the stored instalments.
TEST_F(PassiTest, TestataERigheEffetti)
{
    struct Caso {
        const char *nome;
        bool cliMultipli, cliConScad;
        const char *conto2;
        const char *totaleDaPagare;
        QStringList righe, errori = {}, avvisi = {};
    };
    // The customer has one row of 1220, or a row of 600 and one of 620 with cliMultipli;
    // cliConScad adds the due date to them. With two accounts Dare holds 1220 and Avere 1220 +
    // 1220, so the imbalance is 1220. With 1250 to pay against 1220 of instalments, a row for the
    // missing 30 goes to Dare, which then exceeds Avere by 30.
    const Caso casi[] = {
        {"una riga del cliente", false, false, "", "1220",
         {"05001000001|A||||1220|", "05004000001|D||||600| al 31/12/2026", "05004000001|D||||620| al 31/01/2027"}},
        {"una riga del cliente per effetto", true, false, "", "1220",
         {"05001000001|A||||600|", "05004000001|D||||600| al 31/12/2026", "05001000001|A||||620|",
          "05004000001|D||||620| al 31/01/2027"}},
        {"con la scadenza", true, true, "", "1220",
         {"05001000001|A||||600| al 31/12/2026", "05004000001|D||||600| al 31/12/2026",
          "05001000001|A||||620| al 31/01/2027", "05004000001|D||||620| al 31/01/2027"}},
        // The second account takes each amount too: with the subject's row
        // no side of the three can balance.
        {"causale con due conti", false, false, "05004000002", "1220",
         {"05001000001|A||||1220|", "05004000001|D||||600| al 31/12/2026", "05004000002|A||||600| al 31/12/2026",
          "05004000001|D||||620| al 31/01/2027", "05004000002|A||||620| al 31/01/2027"},
         {"La registrazione degli effetti presenta una squadratura di 1.220,00"}},
        {"rate diverse dal totale: la differenza non quadra", false, false, "", "1250",
         {"05001000001|A||||1220|", "05004000001|D||||600| al 31/12/2026", "05004000001|D||||620| al 31/01/2027",
          "05004000001|D||||30|"},
         {"La registrazione degli effetti presenta una squadratura di 30,00"},
         {"Rilevata differenza tra totale da pagare e totale effetti"}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        auto m = aperto(0, posting::Modalita::SoloEffetti);
        m->EffettiCliMultipli = c.cliMultipli;
        m->EffettiCliConScad = c.cliConScad;
        Stato s("654");
        m->azzeraRisultati(s.a);
        s.a.soggetto = "C001";
        s.a.dataDocumento = QDate(2026, 11, 5);
        s.a.nDocumento = "7";
        s.a.linea = "FT";
        ledger::TCausale &e = s.a.causaleEffetti;
        e.Codice = "15";
        e.Soggetto = 0;
        e.DaCliFor = "A";
        e.Conto[0] = "05004000001";
        e.Da[0] = "D";
        // The side is set even when the account is empty: an empty account makes no row, so a case
        // without a second account needs no other change.
        e.Conto[1] = c.conto2;
        e.Da[1] = "A";
        // The totals that the earlier steps would compute are given here: TotaleRate matches the
        // two instalments below, 600 + 620, and TotaleDaPagare is what each case varies.
        s.info.TotaleRate = I("1220");
        s.info.TotaleDaPagare = I(c.totaleDaPagare);
        const std::vector<Motore::Effetto> effetti = {{QDate(2026, 12, 31), I("600")}, {QDate(2027, 1, 31), I("620")}};
        // The difference step comes last: its row for 30 must follow the instalments' rows, as the
        // expected list shows.
        m->testataEffetti(s.a, effetti);
        m->righeEffetti(s.a, effetti);
        m->differenzaTotaleDaPagare(s.a);
        const ledger::TPNota &p = s.anteprima.Effetti.PNota;
        // The header's amount is the sum of the instalments, so it stays 1220 even in the case
        // where 1250 is to be paid.
        EXPECT_EQ(p.Importo, I("1220"));
        EXPECT_EQ(p.IdDocumento, 654);
        EXPECT_EQ(p.CodiceCliente, "C001");
        EXPECT_EQ(p.Causale, "15");
        EXPECT_EQ(p.DataRegistrazione, QDate(2026, 11, 5));
        EXPECT_TRUE(p.TipoRegistroIva.isEmpty());
        EXPECT_EQ(p.NProtocollo, 0);
        EXPECT_EQ(righe(s.anteprima.Effetti), c.righe);
        EXPECT_EQ(s.errori, c.errori);
        EXPECT_EQ(s.avvisi, c.avvisi);
    }
}

// In "Solo Effetti" no registration of the document is made: the bills'
// registration still names the invoice it comes from.
TEST_F(PassiTest, SoloEffettiLaRegistrazioneDegliEffettiNominaLaFattura)
{
    // The default invoice has one instalment of 1220 that matches its total, so the analysis is
    // expected to end without errors.
    Fattura f;
    const int id = fattura(f);
    // This test runs the whole analysis through AnalizzaDocumento, so the fixture's plain engine
    // is enough and no step has to be in reach.
    auto m = motore(0, posting::Modalita::SoloEffetti);
    const posting::AnteprimaDocumento p = m->AnalizzaDocumento(QString::number(id));
    EXPECT_TRUE(p.Errori.isEmpty()) << p.Errori.join(";").toStdString();
    EXPECT_TRUE(p.Documento.Movimenti.empty());
    // A fatal check: with no bills' rows the header's invoice id below would prove nothing.
    ASSERT_FALSE(p.Effetti.Movimenti.empty());
    EXPECT_EQ(p.Effetti.PNota.IdDocumento, id);
}
