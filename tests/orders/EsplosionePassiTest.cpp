// The kit explosion of an order row, one step at a time: whether the row is
// exploded, its mode, the header's room for the code, the order row's
// values, the rows of each mode, the bill whose prices are spread.

#include "documents/RiportoRighe.h"
#include "tests/orders/Fixture.h"

namespace {

using documents::RigaLavoro;
using documents::RiportoDocumento;
using documents::TipoRiporto;
using platform::Importo;
using namespace ordini;

// The result is dereferenced without a check, so the text must be a valid canonical number with a
// decimal point, such as "1.2344".
Importo I(const char *t) { return *Importo::fromCanonical(QString::fromLatin1(t)); }

// The carrier with its steps in reach.
class Passi : public RiportoDocumento {
public:
    using RiportoDocumento::RiportoDocumento;
    using RiportoDocumento::ComponenteDistinta;
    using RiportoDocumento::Esplosione;
    using RiportoDocumento::codiceInTestata;
    using RiportoDocumento::componentiKit;
    using RiportoDocumento::daEsplodere;
    using RiportoDocumento::dataOrdine;
    using RiportoDocumento::FasciaRiferimento;
    using RiportoDocumento::modoEsplosione;
    using RiportoDocumento::rigaPrezzo;
    using RiportoDocumento::rigaUnica;
    using RiportoDocumento::righeComponenti;
    using RiportoDocumento::righeKit;
    using RiportoDocumento::valoriOrdine;
};

// An absent amount becomes "-", which keeps it apart from a real zero in the expected rows.
QString n(const std::optional<Importo> &v) { return v ? v->toCanonical() : QStringLiteral("-"); }

// A working row as "CODE|DESCRIPTION|QTY|PRICE|DISCOUNT|AMOUNT|VAT|COMMISSION|AGENT|NOTE|MOVEMENT".
QString riga(const RigaLavoro &w)
{
    // The order of the fields is the contract with the expected strings below. Texts that are
    // empty stay empty and missing numbers show as "-", so a bare closing row reads
    // "|***|-|-|-|-||-|||".
    return QStringList{w.codiceArticolo, w.descrizione, n(w.quantita), n(w.prezzo), n(w.sconto), n(w.importo),
                       w.codIva,         n(w.percProvvigione), w.agente, w.note, w.rifMovOrd}
        .join('|');
}
QStringList righeLavoro(const std::vector<RigaLavoro> &v)
{
    QStringList r;
    for (const RigaLavoro &w : v)
        r << riga(w);
    return r;
}

// The steps share an Esplosione object: one step fills fields that a later one reads. Each test
// sets by hand what the earlier steps would have left there and runs a single step, so a failure
// points at that step alone.
class EsplosionePassi : public OrdiniTest {
protected:
    void SetUp() override
    {
        OrdiniTest::SetUp();
        // Both settings are needed for an explosion: the first test shows that turning either one
        // the other way makes the step decline.
        impostazione("AbilitaTagSpecialiDistinte", "1");
        impostazione("DisabilitaDistinteOrdini", "1");
        // AB12 holds 2 of C1 at 10 and 1 of C2 at 5, a list value of 25. The expected quantities
        // and spread prices below derive from these numbers.
        kit("AB12", {{"C1", "2", "10"}, {"C2", "1", "5", 1}});
        // This tag is where mode 4 comes from whenever a test reads the mode from the notes.
        sql("UPDATE CLIENTI SET NOTETECNICHE='<TIPO ESPLOSIONE DISTINTA=4>' WHERE CODICE='C001'");
    }
    // A new carrier for document 500 on each call, so no case inherits state from the one before.
    // The type decides between delivery note and invoice.
    std::unique_ptr<Passi> passi(documents::TipoRiporto tipo = documents::TipoRiporto::DDTC)
    {
        return std::make_unique<Passi>(*bruvo, tipo, QStringLiteral("500"));
    }
    // Row of kit AB12 from the order (3 kits at 20, amount 60), with a discount
    // of 10 and a commission of 5 by agent 7.
    RigaDati rigaKit(const QString &articolo = "AB12")
    {
        RigaDati r = dallOrdine(0, articolo, "3", "20", "60");
        // The agent has spaces around it on purpose: the finished rows must show "7". The ID 41
        // returns as the last field of a working row, the order movement.
        r.imposta("SCONTO", "10").imposta("PERCPROVVIGIONE", "5").imposta("AGENTE", " 7 ").imposta("ID", "41");
        return r;
    }
};

} // namespace

TEST_F(EsplosionePassi, DaEsplodereSoloUnKitConDistintaQuandoLeDistinteSonoAttive)
{
    struct Caso {
        const char *nome;
        std::vector<std::pair<const char *, const char *>> impostazioni;
        const char *articolo, *tipoArticolo;
        bool esplodere;
        // Checked for declined rows too, because they show how far the step got before it
        // declined.
        int righeDistinta, modo;
    };
    // With the switches off, or without a bill, nothing is read and both numbers stay 0. When only
    // kits are allowed, a plain article is turned away after its bill and mode were found, so 2
    // and 4 remain although the answer is false.
    const Caso casi[] = {
        {"kit dai tag del cliente", {}, "AB12", "K", true, 2, 4},
        {"tag speciali spenti", {{"AbilitaTagSpecialiDistinte", "0"}}, "AB12", "K", false, 0, 0},
        {"distinte degli ordini attive", {{"DisabilitaDistinteOrdini", "0"}}, "AB12", "K", false, 0, 0},
        {"articolo senza distinta", {}, "C1", "K", false, 0, 0},
        {"solo kit: articolo non kit", {{"CasiEsplDistArt", "1"}}, "AB12", "N", false, 2, 4},
        {"solo kit: kit", {{"CasiEsplDistArt", "1"}}, "AB12", "K", true, 2, 4},
        {"tutti gli articoli con distinta", {{"CasiEsplDistArt", "0"}}, "AB12", "N", true, 2, 4},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // A case lists only the settings it changes. Without this reset, a switch turned by one
        // case would stay turned for the following ones.
        impostazione("AbilitaTagSpecialiDistinte", "1");
        impostazione("DisabilitaDistinteOrdini", "1");
        impostazione("CasiEsplDistArt", "0");
        for (const auto &[nome, valore] : c.impostazioni)
            impostazione(nome, valore);
        sql("UPDATE ANAMAG SET TIPOARTICOLO=? WHERE CODICE IN ('AB12', 'C1')", {QString::fromLatin1(c.tipoArticolo)});
        auto p = passi();
        const RigaDati r = rigaKit(c.articolo);
        Passi::Esplosione x(r, "T", true);
        EXPECT_EQ(p->daEsplodere(x), c.esplodere);
        EXPECT_EQ(x.righeDistinta, c.righeDistinta);
        EXPECT_EQ(x.modo, c.modo);
        // Customer and usual VAT code are expected only where a mode was found. Later steps use
        // that code when the order row has none.
        if (c.modo) {
            EXPECT_EQ(x.cliente, "C001");
            EXPECT_EQ(x.iva, "10");
        }
    }
}

TEST_F(EsplosionePassi, ModoDalleNoteODallaSceltaOppureRifiutato)
{
    // The chooser is one function shared by the whole program. A copy is kept here and put back at
    // the end, so other tests do not meet this test's lambda, which refers to local variables.
    auto salvata = documents::SceltaEsplosione();
    std::vector<documents::RichiestaEsplosione> richieste;
    struct Caso {
        const char *nome;
        int modoNote;
        bool conScelta;
        const char *modoRiporto;
        bool esito;
        int modo;
        // Null means that no request may be made; otherwise it is the quantity the request must
        // carry.
        const char *quantitaChiesta;
        const char *rifiuto;
    };
    // A mode from the notes is final and nobody is asked. Otherwise the chooser decides, and the
    // row is refused if there is none. The quantity offered is the order's 3 for "T" and the 2 to
    // fulfil for "S".
    const Caso casi[] = {
        {"dalle note, senza chiedere", 3, true, "T", true, 3, nullptr, ""},
        {"chiesto, dal riporto T", 0, true, "T", true, 6, "3", ""},
        {"chiesto, dalla selezione", 0, true, "S", true, 6, "2", ""},
        {"nessuno a cui chiedere", 0, false, "T", false, 0, nullptr,
         "Impossibile esplodere il kit AB12: la scelta del tipo di esplosione non è disponibile in questa "
         "installazione"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        richieste.clear();
        documents::SceltaEsplosione() = nullptr;
        if (c.conScelta)
            documents::SceltaEsplosione() = [&](const documents::RichiestaEsplosione &q) {
                // Records the request for the checks below and answers with mode 6, which differs
                // from the 3 found in the notes, so the source of the mode is visible.
                richieste.push_back(q);
                return 6;
            };
        auto p = passi();
        RigaDati r = rigaKit();
        // The extension is left empty to show that the request turns it into "0". The second
        // discount keeps its decimal comma, since discounts are passed on as text.
        r.imposta("CODICE", "AB12").imposta("EST", "").imposta("Q.EVADERE", "2").imposta("SCONTO2", "1,5");
        Passi::Esplosione x(r, c.modoRiporto, true);
        x.cliente = "C001";
        x.modo = c.modoNote;
        EXPECT_EQ(p->modoEsplosione(x), c.esito);
        EXPECT_EQ(x.modo, c.modo);
        EXPECT_EQ(x.rifiuto, QString::fromUtf8(c.rifiuto));
        // This must be an ASSERT, because front() on an empty list would be undefined.
        ASSERT_EQ(richieste.size(), c.quantitaChiesta ? 1u : 0u);
        if (c.quantitaChiesta) {
            const auto &q = richieste.front();
            EXPECT_EQ(q.codiceArticolo, "AB12");
            EXPECT_EQ(q.estensioneDistinta, "0");
            EXPECT_EQ(q.cliente, "C001");
            EXPECT_EQ(q.quantita, c.quantitaChiesta);
            // The third discount is not set on the row and arrives empty, hence the trailing
            // slash.
            EXPECT_EQ(QStringList({q.sconto1, q.sconto2, q.sconto3}).join('/'), "10/1,5/");
            EXPECT_EQ(q.sessione, sessione.get());
        }
    }
    documents::SceltaEsplosione() = salvata;
}

TEST_F(EsplosionePassi, CodiceNellaTestataDiQuindiciCaratteri)
{
    const QString quindici = "ABCDEFGHIJKLMNO", sedici = quindici + "P";
    for (int modo = 0; modo <= 9; ++modo) {
        // These modes write the code into a header such as "***AB12           *", where it is
        // padded to 15 characters. The others either have no header or show the code in a free
        // description, so length does not matter to them.
        const bool conTestata = modo == 1 || modo == 2 || modo == 5 || modo == 7 || modo == 8;
        for (const QString &codice : {quindici, sedici}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(modo).arg(codice).toStdString());
            const RigaDati r = rigaKit(codice);
            Passi::Esplosione x(r, "T", true);
            x.modo = modo;
            // 15 characters are the last length accepted and 16 the first refused, and only in the
            // modes with such a header.
            const bool passa = !conTestata || codice.size() <= 15;
            EXPECT_EQ(Passi::codiceInTestata(x), passa);
            EXPECT_EQ(x.rifiuto.isEmpty(), passa);
            if (!passa) {
                EXPECT_TRUE(x.rifiuto.contains("ABCDEFGHIJKLMNOP: il codice supera i 15 caratteri"));
            }
        }
    }
}

TEST_F(EsplosionePassi, ValoriDellaRigaDOrdine)
{
    struct Caso {
        const char *nome;
        const char *modoRiporto;
        bool ddt;
        const char *codIva;
        const char *quantita, *importo, *ivaKit;
        int prezzoDecimali;
    };
    // "T" takes the amount 60 as it stands, without applying the discount again. "S" computes it
    // anew: 2 at 20 is 40, less 10% gives 36. Prices get 4 decimals on a delivery note and 3 on an
    // invoice.
    const Caso casi[] = {
        // "T": the order's quantity and amount as they are.
        {"T, DDT", "T", true, "22", "3", "60", "22", 4},
        {"T, fattura", "T", false, "22", "3", "60", "22", 3},
        // "S": the quantity to fulfil, the amount on it less the discount.
        {"S, DDT", "S", true, "22", "2", "36", "22", 4},
        {"S, fattura", "S", false, "22", "2", "36", "22", 3},
        // No VAT code on the row: the customer's usual one.
        {"IVA vuota", "T", true, "", "3", "60", "10", 4},
        {"IVA zero", "T", true, "0", "3", "60", "10", 4},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // The type given to the carrier and the flag given to Esplosione describe the same
        // document, so they have to agree.
        auto p = passi(c.ddt ? documents::TipoRiporto::DDTC : documents::TipoRiporto::FTC);
        RigaDati r = rigaKit();
        r.imposta("Q.EVADERE", "2").imposta("CODIVA", c.codIva);
        Passi::Esplosione x(r, c.modoRiporto, c.ddt);
        // The usual VAT code, which daEsplodere would have filled in. The last two cases fall back
        // on it.
        x.iva = "10";
        p->valoriOrdine(x);
        EXPECT_EQ(x.quantitaOrdine, I(c.quantita));
        EXPECT_EQ(n(x.importoOrdine), c.importo);
        EXPECT_EQ(x.ivaKit, c.ivaKit);
        EXPECT_EQ(x.prezzoDecimali, c.prezzoDecimali);
    }
    // A quantity that is no number stops the row.
    auto p = passi();
    RigaDati r = rigaKit();
    r.imposta("QUANTITAINCIFRE", "tre");
    Passi::Esplosione x(r, "T", true);
    EXPECT_THROW(p->valoriOrdine(x), std::runtime_error);
}

TEST_F(EsplosionePassi, RigheDeiModiPrezzoEUnica)
{
    struct Caso {
        int modo;
        bool ddt;
        QStringList attese;
    };
    // Mode 5 gives a header with price and amount plus a closing row, mode 6 a single row with the
    // article's description. The invoice rounds 20.1234 to 20.123 and carries neither commission
    // nor agent. The amount 54.004 becomes 54 on both.
    const Caso casi[] = {
        {5, true, {"|***AB12           *   ###3|3|20.1234|10|54|22|5|7||41", "|***|-|-|-|-||-|||"}},
        {5, false, {"|***AB12           *   ###3|3|20.123|10|54|22|-|||41", "|***|-|-|-|-||-|||"}},
        {6, true, {"|Sedia AB12|3|20.1234|10|54|22|5|7||41"}},
        {6, false, {"|Sedia AB12|3|20.123|10|54|22|-|||41"}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::to_string(c.modo) + (c.ddt ? " DDT" : " fattura"));
        RigaDati r = rigaKit();
        // The row's field uses a decimal comma, whereas the expected rows are canonical and use a
        // point.
        r.imposta("PREZZOUNITARIO", "20,1234");
        Passi::Esplosione x(r, "T", c.ddt);
        x.modo = c.modo;
        // From here to the decimals stand the values that valoriOrdine would supply. The quantity
        // field is named, not copied, so the step still reads from the order row.
        x.campoQuantita = "QUANTITAINCIFRE";
        x.quantitaOrdine = I("3");
        x.importoOrdine = I("54.004");
        x.ivaKit = "22";
        x.prezzoDecimali = c.ddt ? 4 : 3;
        if (c.modo == 5)
            Passi::rigaPrezzo(x);
        else
            Passi::rigaUnica(x);
        EXPECT_EQ(righeLavoro(x.righe), c.attese);
    }
}

TEST_F(EsplosionePassi, DataDellOrdinePerIlPrezzoDelKit)
{
    ordine(900, true, "C001", {{"AB12", "3", "20", "60"}});
    // A date other than the order's own, 01/12/2026, so the expected value shows which of the two
    // was used.
    sql("UPDATE MOVORD SET RIFDATADOC='2026-11-20' WHERE RIFIDDOC=900");
    const QString mov = QString::number(movimento(900, 1));
    struct Caso {
        const char *nome;
        const char *modoRiporto;
        std::vector<std::pair<QString, QString>> campi;
        const char *attesa;
    };
    // "T" reads the date from the row and falls back on the document's. "S" looks it up through
    // the movement's ID and has no fallback: an unknown or blank ID gives an empty date.
    const Caso casi[] = {
        {"T: la data di riferimento della riga", "T", {{"RIFDATADOC", "05/10/2026"}}, "05/10/2026"},
        {"T: senza, la data del documento", "T", {}, "01/12/2026"},
        {"S: dal movimento d'ordine", "S", {{"ID", mov}}, "20/11/2026"},
        {"S: movimento inesistente", "S", {{"ID", "999999"}}, ""},
        {"S: senza movimento", "S", {{"ID", " "}}, ""},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        auto p = passi();
        RigaDati r = rigaKit();
        // Overrides the ID 41 that rigaKit puts on each row; the blank in the last case is what
        // removes it.
        for (const auto &[nome, valore] : c.campi)
            r.imposta(nome, valore);
        Passi::Esplosione x(r, c.modoRiporto, true);
        EXPECT_EQ(p->dataOrdine(x), c.attesa);
    }
}

TEST_F(EsplosionePassi, RigheDeiComponentiAlPrezzoClienteDelKit)
{
    // Stands in for the customer's price lookup and answers by quantity. Three kits with 2 of C1
    // each must ask for 6 and get 1.2344; C2, asked for with 3, gets 7. Asking with the quantity
    // of one kit would give C1 the wrong price.
    bruvo->PrezzoArticoloCliente = [](const QString &, const QString &, const QString &q, const QString &,
                                      stock::TArticolo &a) {
        a.PrezzoVendita = I(q == "6" ? "1.2344" : "7");
        return true;
    };
    // Used by mode 3 alone in this table, where the title row reads "Kit AB12".
    vusk->PrefissoRigaDistinta = "Kit";
    struct Caso {
        int modo;
        QStringList testa, coda;
    };
    // The price 1.2344 is cut to the 3 decimals set below. The component rows are the same in all
    // four modes, so they are written once.
    const QString c1 = "C1|Componente C1|6|1.234|10|60||-|||", c2 = "C2|Componente C2|3|7|10|60||-||<NOSTAMPAFT>|";
    // Only the frame changes: modes 1 and 2 have a header and a closing row that differ in the
    // signs before the quantity, mode 3 has a title alone and mode 4 nothing.
    const Caso casi[] = {
        {1, {"|***AB12           *   ---3|-|-|-|-||-|||"}, {"|***|-|-|-|-||-|||"}},
        {2, {"|***AB12           *   ***3|-|-|-|-||-|||"}, {"|***|-|-|-|-||-|||"}},
        {3, {"|Kit AB12|-|-|-|-||-|||"}, {}},
        {4, {}, {}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.modo);
        auto p = passi();
        const RigaDati r = rigaKit();
        Passi::Esplosione x(r, "T", true);
        x.modo = c.modo;
        x.quantitaOrdine = I("3");
        x.importoOrdine = I("60");
        x.prezzoDecimali = 3;
        p->righeComponenti(x);
        EXPECT_EQ(righeLavoro(x.righe), (c.testa + QStringList{c1, c2} + c.coda));
    }
}

TEST(FasciaRiferimento, DalleNoteDelKit)
{
    // A number is returned as it was written, spaces and sign included. Anything else gives "0": a
    // word, a missing closing bracket, different capitals or empty notes.
    const std::pair<const char *, const char *> casi[] = {
        {"<FasciaRiferimento=3>", "3"},
        {"prima <FasciaRiferimento= 12 > dopo", " 12 "},
        {"<FasciaRiferimento=-1>", "-1"},
        {"<FasciaRiferimento=tre>", "0"},
        {"<FasciaRiferimento=3", "0"},
        {"<fasciariferimento=3>", "0"},
        {"", "0"},
    };
    for (const auto &[note, attesa] : casi)
        EXPECT_EQ(Passi::FasciaRiferimento(QString::fromLatin1(note)), attesa) << note;
}

TEST_F(EsplosionePassi, ComponentiDaRipartireDiUnKitODelKitCheContiene)
{
    kit("KIT2", {{"P1", "2", "10"}, {"P2", "1", "4"}});
    // KIT1 contains just another kit, three times over. KIT3 also has a single component, but P1
    // has no bill of its own, which is the difference the test is after.
    kit("KIT1", {{"KIT2", "3", "24"}});
    kit("KIT3", {{"P1", "5", "1"}});
    sql("UPDATE ANAMAG SET NOTE='<FasciaRiferimento=3>' WHERE CODICE IN ('KIT1', 'KIT3')");
    struct Caso {
        const char *kit;
        int righeDistinta;
        bool interno;
        const char *moltiplicatore, *fascia;
        QStringList componenti;
    };
    // KIT1 passes on the components of KIT2 with multiplier 3 and takes the band 3 from its own
    // notes. KIT3 has the same tag, yet its band stays "0" because there is no inner kit.
    const Caso casi[] = {
        {"AB12", 2, false, "1", "0", {"C1 2 10", "C2 1 5"}},
        {"KIT1", 1, true, "3", "3", {"P1 2 10", "P2 1 4"}},
        // One component that is no kit: its own bill, no band.
        {"KIT3", 1, false, "1", "0", {"P1 5 1"}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.kit);
        auto p = passi();
        const RigaDati r = rigaKit(c.kit);
        Passi::Esplosione x(r, "T", true);
        // Normally counted by daEsplodere. A single row is the case in which the component itself
        // may be a kit, so the number has to match the bill.
        x.righeDistinta = c.righeDistinta;
        p->componentiKit(x);
        EXPECT_EQ(x.interno, c.interno);
        EXPECT_EQ(x.moltiplicatore, I(c.moltiplicatore));
        EXPECT_EQ(x.fascia, c.fascia);
        QStringList v;
        for (const auto &b : x.componenti)
            v << QStringList{b.codice, b.quantita.toCanonical(), b.prezzo.toCanonical()}.join(' ');
        EXPECT_EQ(v, c.componenti);
    }
}

// The spread keeps the total: 6 at 8 less 10% is 43.2, 3 at 4 less 10% is 10.8, together the 54 of
// three kits at 20 less 10%. Mode 7 puts the code on the header and leaves the components without
// one, mode 8 does the opposite. The commission appears only on the delivery note, and the header
// alone carries the movement 41.
TEST_F(EsplosionePassi, RigheDelKitConIPrezziRipartiti)
{
    struct Caso {
        int modo;
        bool ddt;
        QStringList attese;
    };
    // 3 kits at 20 less 10%: the components' list value of 25 gives a
    // discount of 20 on each list price (8 and 4), amounts on 6 and 3 less
    // 10%.
    const Caso casi[] = {
        {7, true,
         {"AB12|<**AB12           *   **>3|-|-|-|-|22|5|||41", "|Componente C1|6|8|10|43.2|4|5|||",
          "|Componente C2|3|4|10|10.8|4|5||<NOSTAMPAFT>|", "|<*>|-|-|-|-||-|||"}},
        {8, false,
         {"|<**AB12           *   **>3|-|-|-|-|22|-|||41", "C1|Componente C1|6|8|10|43.2|4|-|||",
          "C2|Componente C2|3|4|10|10.8|4|-||<NOSTAMPAFT>|", "|<*>|-|-|-|-||-|||"}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.modo);
        auto p = passi(c.ddt ? documents::TipoRiporto::DDTC : documents::TipoRiporto::FTC);
        const RigaDati r = rigaKit();
        Passi::Esplosione x(r, "T", c.ddt);
        x.modo = c.modo;
        x.righeDistinta = 2;
        x.quantitaOrdine = I("3");
        x.ivaKit = "22";
        x.prezzoDecimali = c.ddt ? 4 : 3;
        // Has to run before righeKit, which builds its rows from the components, multiplier and
        // band that this step leaves in x.
        p->componentiKit(x);
        p->righeKit(x);
        EXPECT_EQ(righeLavoro(x.righe), c.attese);
    }
}
