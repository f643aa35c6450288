// The analysis of one invoice: findings and the registrations it prepares.

#include "platform/core/Formats.h"
#include "tests/posting/Fixture.h"
#include "tests/support/Registrazioni.h"

#include <functional>

using namespace posting_test;

namespace {

// Checks what the posting engine makes of a stored invoice: the findings that stop it, the
// warnings that do not, and the two entries it prepares, one for the document and one for its
// instalments. Each test stores its document and any settings, reasons or accounts it needs, then
// asks an engine for the preview and compares it with literal rows. An engine remembers the
// protocols met in its run, so the tests make a new one for a fresh run and keep the same one to
// test the run itself.
struct Caso {
    const char *nome;
    // Runs before the invoice is stored, so it can change the default invoice as well as add the
    // reasons or document types the invoice will name. The second argument is the running test,
    // through which the database is reached.
    std::function<void(Fattura &, PostingTest &)> prepara;
    // Compared whole and in order with the engine's list, so an additional message fails the case
    // as much as a missing one. Cases fill the fields by position, and the trailing ones left out
    // keep these defaults.
    QStringList errori = {};
    QStringList avvisi = {};
    // Expected rows of the document's and the instalments' registration,
    // compared when no error is expected.
    QStringList documento = {};
    // Empty means that no instalments' entry is expected, which is itself checked when the case
    // has no errors.
    QStringList effetti = {};
    // Cast to posting::Modalita in the loop: 0 prepares both entries, 1 only the document's, 2
    // only the instalments'. The numbers must follow that enumeration.
    int modalita = 0;
    // False switches off the comparison of instalments with the amount to pay. An invoice of 1220
    // without instalments gives the error "Totale rate" when it is true and no finding when it is
    // false.
    bool controlloRate = true;
};

// The columns are account, side (D or A), taxable amount, VAT code, tax, amount and a trailing
// text. A VAT row fills the three middle columns and leaves the amount empty. The entry balances
// as 1220 on D against 1000 + 220 on A.
const QStringList kBaseDocumento = {"05001000001|D||||1220|", "30001000001|A||||1000|",
                                    "12002000001|A|1000|22|220||"};
// The customer's debt of 1220 is closed on side A and reopened on the bills' account, whose row
// carries the due date in the trailing text.
const QStringList kBaseEffetti = {"05001000001|A||||1220|", "05004000001|D||||1220| al 31/12/2026"};

} // namespace

// The helpers are public because the cases' lambdas are not members: they receive a PostingTest
// and cast it down to this class. The cast holds because the loop passes the object of a TEST_F on
// AnalisiTest; a case run from another fixture would break it.
class AnalisiTest : public PostingTest {
public:
    // A helper for the cases that need a document type of their own.
    QString tipo(const std::map<QString, QVariant> &c) { return tipoDocumento(c); }
    // A copy of reason `da` under code `codice` with the given accounts.
    void causale(int codice, int da, const QVariant &conto1, const QVariant &conto2)
    {
        // The values are bound in the order of the placeholders: new code, first account, second
        // account, and last the code copied from. Sides and amount types come from the source
        // reason, so only the accounts differ. A null QVariant leaves a row without an account,
        // and a source code that does not exist would insert nothing.
        sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOMOVIMENTO, TIPOREGISTROIVA, NREGISTROIVA, CLIENTE, "
            "FORNITORE, IVAAUTOMAZIONI, DACLIFOR, CONTO1, DA1, TIPOIMPORTO1, CONTO2, DA2, TIPOIMPORTO2, "
            "MOVIMENTACPARTITA) SELECT ?, DESCRIZIONE, TIPOMOVIMENTO, TIPOREGISTROIVA, NREGISTROIVA, CLIENTE, "
            "FORNITORE, IVAAUTOMAZIONI, DACLIFOR, ?, DA1, TIPOIMPORTO1, ?, DA2, TIPOIMPORTO2, MOVIMENTACPARTITA "
            "FROM CAUSALI WHERE CODICE=?",
            {codice, conto1, conto2, da});
    }
    // The side of a reason's first row left empty, as the reasons window
    // stored it before it refused it.
    void senzaSegno(int codice) { sql("UPDATE CAUSALI SET DA1=NULL WHERE CODICE=?", {codice}); }
};

// All the cases run in one test on one database, so whatever a case stores is still there for
// those after it. That is why each added reason has a code of its own (61 to 64, 91), and why 77
// must stay unused, as cases rely on it being unknown.
TEST_F(AnalisiTest, TabellaDeiCasi)
{
    // Its cases store invoices of a customer that does not exist, on purpose.
    controllaInvarianti = false;
    fmt::setEntryFormats(true);
    // A dangling reverse-charge link and a code linked to 22%.
    sql("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA, CODICECOLLEGATOREVERSE) VALUES (618, 0, 'x', 999)");
    // A stored entry holding protocol 950 of register V 3 (series FT) in 2026.
    qt::Registrazione(QDate(2026, 2, 1)).numero(99).esercizio("C").registroIva("V", 3, 950).scrivi(dm->Archivio());

    // Building the table stores nothing: the lambdas run one at a time in the loop below, after
    // the VAT code 618 and the protocol 950 above are in place.
    const std::vector<Caso> casi = {
        {"pulita", [](Fattura &, PostingTest &) {}, {}, {}, kBaseDocumento, kBaseEffetti},
        {"vendita in reverse charge: il codice collegato vale per gli acquisti, il cliente non deve IVA",
         [](Fattura &f, PostingTest &) {
             // The tax is 0, so the document total and the instalment are both 800.5. The VAT row
             // keeps the code 617 but has neither account nor tax. The same amount and code on a
             // purchase, in AcquistoConCodiceReverseCollegato, bring in a tax of 176.11.
             f.iva = {{"800.5", "617", "0"}};
             f.righe = {{"30001000001", "800.5"}};
             f.rate = {{QDate(2026, 12, 31), "800.5"}};
         },
         {},
         {},
         {"05001000001|D||||800.5|", "30001000001|A||||800.5|", "|A|800.5|617|||"},
         {"05001000001|A||||800.5|", "05004000001|D||||800.5| al 31/12/2026"}},
        {"scissione dei pagamenti: l'IVA lascia il conto del cliente, le rate sono l'imponibile",
         [](Fattura &f, PostingTest &) {
             // The customer is debited 1220 and credited the 220 of tax, which leaves the 1000 of
             // the instalment. The VAT account gets 220 on D against the 220 of its VAT row, so
             // the entry closes at 1440 on both sides.
             f.iva = {{"1000", "822", "220"}};
             f.rate = {{QDate(2026, 12, 31), "1000"}};
         },
         {},
         {},
         {"05001000001|D||||1220|", "30001000001|A||||1000|", "12002000001|D||||220|", "05001000001|A||||220|",
          "12002000001|A|1000|822|220||"},
         {"05001000001|A||||1000|", "05004000001|D||||1000| al 31/12/2026"}},
        {"scissione dei pagamenti con rate sul totale documento: Totale rate",
         [](Fattura &f, PostingTest &) { f.iva = {{"1000", "822", "220"}}; },
         {"Totale rate"}},
        {"vendita con un codice collegato a un codice inesistente: il collegamento non conta",
         [](Fattura &f, PostingTest &) { f.iva = {{"1000", "618", "220"}}; },
         {},
         {},
         {"05001000001|D||||1220|", "30001000001|A||||1000|", "12002000001|A|1000|618|220||"},
         kBaseEffetti},
        {"codice IVA che non esiste: nessuna riga IVA su un codice che non c'è",
         [](Fattura &f, PostingTest &) { f.iva = {{"1000", "77", "220"}}; },
         {"Codice IVA (1°) non valido o mancante"}},
        {"imponibile senza codice IVA",
         [](Fattura &f, PostingTest &) {
             // The second slot has a taxable amount of 10 and no code. The total is held at 1220,
             // which the default instalment still matches, so the missing code is the only
             // finding.
             f.iva = {{"1000", "22", "220"}, {"10", "", "0"}};
             f.totale = "1220";
         },
         {"Codice IVA (2°) non valido o mancante"}},
        {"imponibile negativo senza codice: nessun messaggio e nessuna riga IVA",
         [](Fattura &f, PostingTest &) {
             // Unlike the 10 of the case before, a negative amount without a code raises nothing.
             // Taxable amount and total are set by hand to 1000 and 1220, so the -50 leaves no
             // trace and the expected rows are the plain ones.
             f.iva = {{"1000", "22", "220"}, {"-50", "", "0"}};
             f.campi["TOTALEIMPONIBILE"] = "1000";
             f.totale = "1220";
         },
         {},
         {},
         {"05001000001|D||||1220|", "30001000001|A||||1000|", "12002000001|A|1000|22|220||"},
         kBaseEffetti},
        {"TD08", [](Fattura &f, PostingTest &t) { f.tipo = static_cast<AnalisiTest &>(t).tipo({{"FATTURANOTACREDITO", "TD08"}}); },
         {"Non è al momento implementata la contabilizzazione per le note credito semplificate TD08"}},
        {"TD09: due avvisi, contabilizzabile",
         [](Fattura &f, PostingTest &t) { f.tipo = static_cast<AnalisiTest &>(t).tipo({{"FATTURANOTACREDITO", "TD09"}}); },
         {},
         {"Attenzione: stiamo contabilizzando una nota di debito semplificata TD09.",
          "Al momento per i casi di nota di sola iva, il programma si apetta due righe nel documento: una con "
          "IMPOBIBILE e IVA, una con -IMPONIBILE e SENZA IVA"},
         kBaseDocumento,
         kBaseEffetti},
        {"classificazione vuota",
         [](Fattura &f, PostingTest &t) { f.tipo = static_cast<AnalisiTest &>(t).tipo({{"FATTURANOTACREDITO", QVariant()}}); },
         {"Classificazione tipo documento non riconosciuta (fattura o nota credito)"}},
        {"tipo documento sconosciuto", [](Fattura &f, PostingTest &) { f.tipo = "ZZ"; }, {"Tipo documento non riconosciuto"}},
        {"causale non settata",
         [](Fattura &f, PostingTest &t) { f.tipo = static_cast<AnalisiTest &>(t).tipo({{"CAUSALECONTABILE", QVariant()}}); },
         {"Causale contabilizzazione non settata"}},
        {"causale sconosciuta",
         [](Fattura &f, PostingTest &t) { f.tipo = static_cast<AnalisiTest &>(t).tipo({{"CAUSALECONTABILE", 77}}); },
         {"Causale contabilizzazione non riconosciuta"}},
        {"causale con una riga senza segno",
         [](Fattura &f, PostingTest &t) {
             // The order matters: the reason must exist before its side can be emptied, and the
             // document type is made last to point to it. The account quoted in the expected
             // message is the first one passed here.
             auto &a = static_cast<AnalisiTest &>(t);
             a.causale(91, 1, "30001000001", "12002000001");
             a.senzaSegno(91);
             f.tipo = a.tipo({{"CAUSALECONTABILE", 91}});
         },
         {"La causale contabile \"91\" ha la riga 1 (conto 30001000001) senza segno D/A"}},
        {"causale giro effetti sconosciuta",
         [](Fattura &f, PostingTest &t) { f.tipo = static_cast<AnalisiTest &>(t).tipo({{"CAUSALEGIROCASSAEFFETTI", 77}}); },
         {"Causale giro cassa effetti non riconosciuta"}},
        {"documento non intestato", [](Fattura &f, PostingTest &) { f.cliente.clear(); },
         {"Documento non intestato"}},
        {"soggetto sconosciuto", [](Fattura &f, PostingTest &) { f.cliente = "C999"; }, {"Soggetto sconosciuto"}},
        {"senza rate: Totale rate", [](Fattura &f, PostingTest &) { f.rate.clear(); }, {"Totale rate"}},
        {"senza rate e senza controllo: nessun errore, nessun effetto",
         [](Fattura &f, PostingTest &) { f.rate.clear(); },
         {},
         {},
         kBaseDocumento,
         {},
         0,
         false},
        {"rate diverse dal totale, controllo escluso: la riga della differenza non quadra, errore",
         [](Fattura &f, PostingTest &) { f.rate = {{QDate(2026, 12, 31), "1200"}}; },
         {"La registrazione degli effetti presenta una squadratura di 20,00"},
         {"Rilevata differenza tra totale da pagare e totale effetti"},
         {},
         {},
         0,
         false},
        {"rate diverse dal totale, solo documenti: nessuna registrazione degli effetti, nessun errore",
         [](Fattura &f, PostingTest &) { f.rate = {{QDate(2026, 12, 31), "1200"}}; },
         {},
         {},
         kBaseDocumento,
         {},
         1,
         false},
        {"protocollo dai numeri iniziali: 123/B",
         [](Fattura &f, PostingTest &) { f.numero = "123/B"; }, {}, {}, kBaseDocumento, kBaseEffetti},
        {"protocollo già impegnato", [](Fattura &f, PostingTest &) { f.numero = "950"; },
         {"N° protocollo 950 già impegnato"}},
        {"conto delle righe non codificato",
         [](Fattura &f, PostingTest &) { f.righe = {{"99999999999", "1000"}}; },
         {"Nelle righe del documento viene coinvolto il conto \"99999999999\" che non è codificato"}},
        // Accounts the reasons and the document type name, since removed
        // from the chart or never given: nothing is posted on them.
        {"spesa di trasporto su un conto che non è nel piano dei conti",
         [](Fattura &f, PostingTest &t) {
             // The charge is carried through every amount, so that its account is the only thing
             // wrong: 1000 + 50 = 1050 taxable, 231 of tax at 22%, 1281 in total and in the
             // instalment.
             f.tipo = static_cast<AnalisiTest &>(t).tipo({{"SPESETRASPORTOCONTO", "99999999997"}});
             f.campi["SPESETRASPORTO"] = "50";
             f.iva = {{"1050", "22", "231"}};
             f.rate = {{QDate(2026, 12, 31), "1281"}};
         },
         {"La registrazione composta coinvolge il conto \"99999999997\" che non è codificato"}},
        {"conto IVA della causale che non è nel piano dei conti",
         [](Fattura &f, PostingTest &t) {
             // Reason 1 is copied with only its second account changed, so the rows of the
             // document still find their own account and the error can come only from the VAT
             // side.
             static_cast<AnalisiTest &>(t).causale(61, 1, "30001000001", "99999999996");
             f.tipo = static_cast<AnalisiTest &>(t).tipo({{"CAUSALECONTABILE", 61}});
         },
         {"La registrazione composta coinvolge il conto \"99999999996\" che non è codificato"}},
        {"causale giro effetti con un conto che non è nel piano dei conti",
         [](Fattura &f, PostingTest &t) {
             // Copied from 15, the reason used for the instalments, and named in
             // CAUSALEGIROCASSAEFFETTI instead of CAUSALECONTABILE. The message therefore speaks
             // of the instalments' entry, while the document's own reason is untouched.
             static_cast<AnalisiTest &>(t).causale(62, 15, "99999999995", QVariant());
             f.tipo = static_cast<AnalisiTest &>(t).tipo({{"CAUSALEGIROCASSAEFFETTI", 62}});
         },
         {"La registrazione degli effetti coinvolge il conto \"99999999995\" che non è codificato"}},
        {"causale giro effetti senza conto",
         [](Fattura &f, PostingTest &t) {
             // With both accounts null there is no code to quote, so the finding is a movement
             // without an account and not an account that is missing from the chart.
             static_cast<AnalisiTest &>(t).causale(63, 15, QVariant(), QVariant());
             f.tipo = static_cast<AnalisiTest &>(t).tipo({{"CAUSALEGIROCASSAEFFETTI", 63}});
         },
         {"La registrazione degli effetti presenta un movimento senza conto"}},
        // A mastro or conto of the chart takes no postings: named by the
        // rows, the document type or a reason it is no account.
        {"conto delle righe che è un mastro",
         [](Fattura &f, PostingTest &) { f.righe = {{"30", "1000"}}; },
         {"Nelle righe del documento viene coinvolto il conto \"30\" che non è codificato"}},
        {"spesa di trasporto su un conto di secondo livello",
         [](Fattura &f, PostingTest &t) {
             // The amounts are those of the missing transport account above. Here 30001 is the
             // parent level of 30001000001, which shows that being in the chart is not enough: the
             // account must be one that takes postings.
             f.tipo = static_cast<AnalisiTest &>(t).tipo({{"SPESETRASPORTOCONTO", "30001"}});
             f.campi["SPESETRASPORTO"] = "50";
             f.iva = {{"1050", "22", "231"}};
             f.rate = {{QDate(2026, 12, 31), "1281"}};
         },
         {"La registrazione composta coinvolge il conto \"30001\" che non è codificato"}},
        {"conto IVA della causale che è un mastro",
         [](Fattura &f, PostingTest &t) {
             static_cast<AnalisiTest &>(t).causale(64, 1, "30001000001", "12");
             f.tipo = static_cast<AnalisiTest &>(t).tipo({{"CAUSALECONTABILE", 64}});
         },
         {"La registrazione composta coinvolge il conto \"12\" che non è codificato"}},
        {"righe oltre l'imponibile: nessuna contropartita, squadratura",
         [](Fattura &f, PostingTest &) { f.righe = {{"30001000001", "1100"}}; },
         {"La registrazione composta presenta una squadratura"}},
        {"righe sotto l'imponibile: il resto dalla causale",
         [](Fattura &f, PostingTest &) { f.righe = {{"30001000002", "600.004"}}; },
         {},
         {},
         {"05001000001|D||||1220|", "30001000002|A||||600|", "30001000001|A||||400|",
          "12002000001|A|1000|22|220||"},
         kBaseEffetti},
        {"spesa con lato minuscolo tenuto com'è",
         [](Fattura &f, PostingTest &t) {
             // The lower-case side must come out unchanged and still count as a credit: 1000 + 50
             // + 231 = 1281 closes the entry only if the 50 is on side A.
             f.tipo = static_cast<AnalisiTest &>(t).tipo({{"SPESETRASPORTODA", "a"}});
             f.campi["SPESETRASPORTO"] = "50";
             f.iva = {{"1050", "22", "231"}};
             f.rate = {{QDate(2026, 12, 31), "1281"}};
         },
         {},
         {},
         {"05001000001|D||||1281|", "30001000001|A||||1000|", "30001000002|a||||50|",
          "12002000001|A|1050|22|231||"},
         {"05001000001|A||||1281|", "05004000001|D||||1281| al 31/12/2026"}},
        {"spesa di imballo senza configurazione: avviso, esclusa",
         [](Fattura &f, PostingTest &) {
             // The total of 1244.4 still contains the 20 of packing, but the entry leaves the
             // charge out: the credits reach 1000 + 224.4 = 1224.4. This is why the case expects
             // both the warning about the configuration and the error about the balance.
             f.campi["SPESEIMBALLO"] = "20";
             f.iva = {{"1020", "22", "224.4"}};
             f.rate = {{QDate(2026, 12, 31), "1244.4"}};
         },
         {"La registrazione composta presenta una squadratura"},
         {"Configurazione contabilizzazione spese imballo incompleta nel tipo documento: spese escluse dalla "
          "registrazione"}},
        {"modalità solo effetti: né protocollo né registrazione del documento",
         [](Fattura &f, PostingTest &) {
             // Protocol 950 is already taken, yet no error is expected, because this mode prepares
             // no document entry that would need one. An earlier case stored an invoice 950 too.
             // Instalments are tied to their document by date, number and series, so this one is
             // given its own date.
             f.numero = "950";
             f.data = QDate(2026, 11, 6);
         },
         {},
         {},
         {},
         kBaseEffetti,
         2},
        {"modalità solo documenti: nessuna registrazione degli effetti",
         [](Fattura &, PostingTest &) {}, {}, {}, kBaseDocumento, {}, 1},
        {"incasso con la causale dei termini: ogni rata, anche non RiBa",
         [](Fattura &f, PostingTest &t) {
             // The payment is changed as in the next case, which expects no instalment rows at
             // all. What makes the difference is TIPOCONTABILIZZAINCASSO: with 2 the instalment is
             // posted whatever its payment type, here on 06001000001 instead of the bills'
             // account.
             f.tipo = static_cast<AnalisiTest &>(t).tipo({{"TIPOCONTABILIZZAINCASSO", 2}});
             f.pagamento = 1;
             f.tipoPagamento = 1;
         },
         {},
         {},
         kBaseDocumento,
         {"05001000001|A||||1220|", "06001000001|D||||1220| al 31/12/2026"}},
        {"giro effetti: rate non RiBa escluse",
         [](Fattura &f, PostingTest &) { f.tipoPagamento = 1; f.pagamento = 1; },
         {},
         {},
         kBaseDocumento,
         {}},
    };

    // A failure in one case does not stop the others: the checks are EXPECT, and the trace adds
    // the case's name to each message.
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Fattura f;
        c.prepara(f, *this);
        const int id = fattura(f);
        // A new engine for each case keeps the protocols met in one from being refused in the
        // next. The first argument is 0 for the invoices issued; the purchase tests below pass 1.
        auto m = motore(0, posting::Modalita(c.modalita));
        m->ControlloTotaleRate = c.controlloRate;
        posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento(QString::number(id));
        const QStringList &errori = anteprima.Errori, &avvisi = anteprima.Avvisi;
        EXPECT_EQ(errori, c.errori);
        EXPECT_EQ(avvisi, c.avvisi);
        if (c.errori.isEmpty()) {
            EXPECT_EQ(righe(anteprima.Documento), c.documento);
            EXPECT_EQ(righe(anteprima.Effetti), c.effetti);
        }
    }
}

TEST_F(AnalisiTest, ProtocolloDalNumeroETestata)
{
    struct {
        const char *numero;
        int protocollo;
    } casi[] = {{"123/B", 123}, {"B123", 0}, {"0042", 42}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.numero);
        Fattura f;
        f.numero = c.numero;
        const int id = fattura(f);
        auto m = motore();
        posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento(QString::number(id));
        const QStringList &errori = anteprima.Errori;
        const posting::TInfoAnteprima &info = anteprima.Info;
        EXPECT_TRUE(errori.isEmpty()) << errori.join(";").toStdString();
        const ledger::TPNota &p = anteprima.Documento.PNota;
        EXPECT_EQ(p.NProtocollo, c.protocollo);
        // Series FT keeps its own sales register.
        EXPECT_EQ(p.TipoRegistroIva, "V");
        EXPECT_EQ(p.NRegistroIva, 3);
        EXPECT_EQ(p.CodiceCliente, "C001");
        EXPECT_EQ(p.FlagCliFor, 0);
        EXPECT_EQ(p.Importo, I("1220"));
        EXPECT_EQ(p.Imponibile, I("1000"));
        EXPECT_EQ(p.Causale, "45");
        EXPECT_EQ(p.Esercizio, "C");
        EXPECT_EQ(p.IdDocumento, id);
        // The document type's own reason for the instalments is used here, with posting type 1.
        // EccezioniDellaCausaleGiroEffetti gets the same reason 15 through an exception, and there
        // the type is 0.
        EXPECT_EQ(info.CausaleEffetti, 15);
        EXPECT_EQ(info.TipoEffetti, 1);
        EXPECT_EQ(info.TotaleRate, I("1220"));
    }
}

TEST_F(AnalisiTest, LoStessoProtocolloDueVolteInUnaCorsa)
{
    Fattura a, b;
    a.numero = "960";
    // Both numbers begin with 960 and so ask for the same protocol, although the documents are
    // different.
    b.numero = "960/A";
    const int ia = fattura(a), ib = fattura(b);
    auto m = motore();
    posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento(QString::number(ia));
    // A reference into the preview, not a copy: each later assignment to anteprima changes what it
    // reads. The same holds for the other tests that reuse one preview, and a copy here would go
    // on showing the first document's errors.
    const QStringList &errori = anteprima.Errori;
    EXPECT_TRUE(errori.isEmpty());
    anteprima = m->AnalizzaDocumento(QString::number(ib));
    // Nothing has been written at this point, so the refusal comes only from the engine's memory
    // of the protocol it gave to the first invoice.
    EXPECT_EQ(errori, QStringList{"N° protocollo 960 già impegnato"});
    // A new run starts again from what is stored.
    auto n = motore();
    anteprima = n->AnalizzaDocumento(QString::number(ib));
    EXPECT_TRUE(errori.isEmpty());
}

// An invoice without its date is one finding of the run, not the end of it:
// the documents after it are analysed as usual.
TEST_F(AnalisiTest, SenzaDataDocumentoUnAnomaliaNonLaFineDellaCorsa)
{
    Fattura a, b;
    a.numero = "963";
    b.numero = "964";
    const int ia = fattura(a), ib = fattura(b);
    // The date is removed after the invoice is stored, so the instalments keep theirs and no
    // longer match the document.
    sql("UPDATE FATTURE SET DATADOCUMENTO=NULL WHERE ID=?", {ia});
    for (const posting::Modalita modalita : {posting::Modalita::DocumentiEdEffetti, posting::Modalita::SoloEffetti}) {
        SCOPED_TRACE(int(modalita));
        auto m = motore(0, modalita);
        // With the check on, instalments that cannot be matched could add a finding of their own.
        // The test wants the missing date alone.
        m->ControlloTotaleRate = false;
        posting::AnteprimaDocumento anteprima;
        ASSERT_NO_THROW(anteprima = m->AnalizzaDocumento(QString::number(ia)));
        const QStringList &errori = anteprima.Errori;
        EXPECT_EQ(errori, QStringList{"Data documento mancante"});
        EXPECT_TRUE(anteprima.Documento.Movimenti.empty());
        // The same engine goes on to the second invoice, which must show no errors left over from
        // the first.
        anteprima = m->AnalizzaDocumento(QString::number(ib));
        EXPECT_TRUE(errori.isEmpty()) << errori.join(";").toStdString();
    }
}

// A reason that moves the counterpart with the total posts the rest of the
// taxable amount on the customer's habitual counterpart too: one that is not
// in the chart of accounts is refused as with the taxable amount, not posted.
TEST_F(AnalisiTest, ContropartitaConIlTotaleInesistente)
{
    sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, DACLIFOR, CONTO1, DA1, TIPOIMPORTO1, CONTO2, DA2, "
        "TIPOIMPORTO2, MOVIMENTACPARTITA) VALUES (42, 'Contropartita totale', 1, 'D', '30001000001', 'A', 3, "
        "'12002000001', 'A', 5, 2)");
    // Set on the customer, not on the reason or the rows, so the missing account can be reached
    // only through the habitual counterpart.
    sql("UPDATE CLIENTI SET CONTROPARTITAABITUALE='99999999998' WHERE CODICE='C001'");
    Fattura f;
    f.tipo = tipoDocumento({{"CAUSALECONTABILE", 42}});
    // Without rows no part of the taxable amount has an account of its own, so the whole 1000 goes
    // to the customer's counterpart.
    f.righe.clear();
    const int id = fattura(f);
    auto m = motore(0, posting::Modalita::SoloDocumenti);
    posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento(QString::number(id));
    const QStringList &errori = anteprima.Errori;
    EXPECT_EQ(errori, QStringList{"Contropartita associata al soggetto non trovata"})
        << righe(anteprima.Documento).join(" ; ").toStdString();
}

// A number that does not begin with a digit gives no protocol (0, stored as
// none): documents so numbered never take one from each other, in one run
// or across runs.
TEST_F(AnalisiTest, SenzaProtocolloNonSiEscludonoInUnaCorsa)
{
    Fattura a, b;
    a.numero = "B961";
    b.numero = "B962";
    const int ia = fattura(a), ib = fattura(b);
    auto m = motore();
    // One engine analyses and another writes. The first invoice is written before the second is
    // analysed, so the second meets both a run that has already seen protocol 0 and a stored entry
    // without a protocol.
    auto w = motore();
    for (const int id : {ia, ib}) {
        posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento(QString::number(id));
        const QStringList &errori = anteprima.Errori;
        ASSERT_TRUE(errori.isEmpty()) << id << ": " << errori.join(";").toStdString();
        EXPECT_EQ(anteprima.Documento.PNota.NProtocollo, 0);
        EXPECT_NO_THROW(w->ScriviRegistrazioneDocumento(anteprima));
    }
    // Not throwing is not enough: both invoices must also end up marked as registered.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTURE WHERE ID IN (?, ?) AND REGISTRATO=1", {ia, ib}).toInt(), 2);
}

// A full invoice: charges, art. 15 A (with the series' stamp-duty code,
// then with the setting), withholding tax and two VAT slots.
TEST_F(AnalisiTest, FatturaCompleta)
{
    Fattura f;
    f.iva = {{"1050", "22", "231"}, {"200", "10", "20"}};
    f.campi = {{"SPESETRASPORTO", "30"}, {"SPESEBANCARIE", "20"}, {"ARTICOLO15A", "2"}, {"RITACC", "100"}};
    // The rows cover 1200 of the 1250 taxable. The other 50 are the charges, 30 of transport and
    // 20 of bank costs, so nothing is left for the reason's own account.
    f.righe = {{"30001000001", "800"}, {"30001000002", "400"}};
    // Total 1250 + 251 + 2 = 1503; to pay 1403.
    f.rate = {{QDate(2026, 12, 31), "700"}, {QDate(2027, 1, 31), "703"}};
    const int id = fattura(f);
    // The withholding tax of 100 is debited to its account and credited to the customer, who is
    // left owing 1403. The entry closes at 1603 on both sides. The last row is the amount under
    // art. 15, with a VAT code but no account and no tax.
    const QStringList attese = {"05001000001|D||||1503|",        "30001000001|A||||800|",
                                "30001000002|A||||400|",         "30001000002|A||||20|",
                                "30001000002|A||||30|",          "05003000001|A||||2|",
                                "05002000003|D||||100|",         "05001000001|A||||100|",
                                "12002000001|A|1050|22|231||",    "12002000001|A|200|10|20||",
                                "|A|2|915|||"};
    {
        auto m = motore();
        posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento(QString::number(id));
        const QStringList &errori = anteprima.Errori, &avvisi = anteprima.Avvisi;
        const posting::TInfoAnteprima &info = anteprima.Info;
        EXPECT_TRUE(errori.isEmpty()) << errori.join(";").toStdString();
        EXPECT_TRUE(avvisi.isEmpty()) << avvisi.join(";").toStdString();
        EXPECT_EQ(righe(anteprima.Documento), attese);
        EXPECT_EQ(info.TotaleDaPagare, I("1403"));
        EXPECT_EQ(righe(anteprima.Effetti),
                  (QStringList{"05001000001|A||||1403|", "05004000001|D||||700| al 31/12/2026",
                               "05004000001|D||||703| al 31/01/2027"}));
    }
    // Without the series' code: the setting's, or an error when it is empty.
    sql("UPDATE LINEE SET CODICEIVAART15=NULL WHERE NOME='FT'");
    imposta("FTE_CodIVABollo", "310");
    {
        auto m = motore();
        posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento(QString::number(id));
        const QStringList &errori = anteprima.Errori;
        EXPECT_TRUE(errori.isEmpty());
        QStringList conSetting = attese;
        // Only the code of the last row changes, so this relies on the art. 15 row closing the
        // list.
        conSetting.last() = "|A|2|310|||";
        EXPECT_EQ(righe(anteprima.Documento), conSetting);
    }
    imposta("FTE_CodIVABollo", QString());
    {
        auto m = motore();
        posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento(QString::number(id));
        const QStringList &errori = anteprima.Errori;
        // Without the stamp duty's rows the amount is out of balance too.
        EXPECT_EQ(errori, (QStringList{"Codice IVA bollo non configurato: importo Art. 15A escluso dalla registrazione",
                                       "La registrazione composta presenta una squadratura"}));
    }
}

TEST_F(AnalisiTest, RateRaggruppateEImpostazioni)
{
    // Its instalments carry a posting mark of an entry it never writes, on purpose.
    controllaInvarianti = false;
    // Three members of one group; the lead row (key 5000) names the carrier.
    Fattura f;
    f.rate = {{QDate(2026, 12, 31), "400"}, {QDate(2027, 1, 31), "400"}, {QDate(2027, 2, 28), "420"}};
    const int id = fattura(f);
    // m_scad is the key of the last instalment stored, and the invoice has just stored three in a
    // row, so the group runs from m_scad - 2 to m_scad.
    const int primo = m_scad - 2;
    // The lead row holds the key of the carrier as a negative number, here that of the third
    // instalment. When the group is joined into one element, its due date is therefore 28/02/2027.
    sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
        "TIPOPAGAMENTO, IMPORTORATA, CODICEINTRAGGRUPP) VALUES (5000, '2020-01-01', 'GRUPPO', 'FT', 1, 3, 1220, ?)",
        {-(primo + 2)});
    sql("UPDATE SCADCLI SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=5000 WHERE CODICEINTERNO BETWEEN ? AND ?", {primo, primo + 2});
    // Makes a new engine at each call, after the settings and rows have been changed, and requires
    // a preview without errors. It returns how many instalments were read, which is not the number
    // of rows prepared.
    auto analizza = [&](QStringList &effetti) {
        auto m = motore();
        posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento(QString::number(id));
        const QStringList &errori = anteprima.Errori;
        EXPECT_TRUE(errori.isEmpty()) << errori.join(";").toStdString();
        effetti = righe(anteprima.Effetti);
        return anteprima.Scadenze.size();
    };
    QStringList e;
    EXPECT_EQ(analizza(e), 3u);
    EXPECT_EQ(e, (QStringList{"05001000001|A||||1220|", "05004000001|D||||400| al 31/12/2026",
                              "05004000001|D||||400| al 31/01/2027", "05004000001|D||||420| al 28/02/2027"}));
    // The three amounts become one row of 400 + 400 + 420 = 1220 on the carrier's date, while the
    // customer's row does not change.
    imposta("EffettiSommaUniti", "1");
    analizza(e);
    EXPECT_EQ(e, (QStringList{"05001000001|A||||1220|", "05004000001|D||||1220| al 28/02/2027"}));
    // A credit note's instalment in the group: one element with the net
    // amount, whatever the setting.
    imposta("EffettiSommaUniti", "0");
    sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
        "CODICEPERSONA, TIPOPAGAMENTO, IMPORTORATA, TIPODOC, RAGGRUPPATO, CODICEINTRAGGRUPP) VALUES "
        "(5001, ?, 'NC-1', 'FT', 1, 'C001', 3, 400, 1, 1, 5000)",
        {f.data});
    analizza(e);
    EXPECT_EQ(e, (QStringList{"05001000001|A||||820|", "05004000001|D||||820| al 28/02/2027"}));
    // Customer rows per bill with their due dates.
    sql("UPDATE SCADCLI SET RAGGRUPPATO=0 WHERE CODICEINTERNO BETWEEN ? AND ?", {primo, primo + 2});
    imposta("EffettiCliMultipli", "1");
    imposta("EffettiCliConScad", "1");
    analizza(e);
    // Each of the three instalments now gives a pair, the customer's row and the bill's, instead
    // of one customer row for the sum.
    EXPECT_EQ(e.size(), 6);
    EXPECT_EQ(e.value(0), "05001000001|A||||400| al 31/12/2026");
    EXPECT_EQ(e.value(1), "05004000001|D||||400| al 31/12/2026");
    // Instalments already posted add nothing and yield no registration.
    sql("UPDATE SCADCLI SET CONTABILIZZATO=1, ID_CONTABILIZZATO=77 WHERE CODICEINTERNO BETWEEN ? AND ?", {primo, primo + 2});
    // Instalments already posted are still read, so the count stays 3, but none of them gives a
    // row.
    EXPECT_EQ(analizza(e), 3u);
    EXPECT_TRUE(e.isEmpty());
}

TEST_F(AnalisiTest, EccezioniDellaCausaleGiroEffetti)
{
    // The document type has no reason of its own for the instalments, so the choice is left to the
    // exceptions added step by step below.
    const QString tipo = tipoDocumento({{"CAUSALEGIROCASSAEFFETTI", QVariant()}});
    Fattura f;
    f.tipo = tipo;
    f.rate = {{QDate(2026, 12, 31), "610"}, {QDate(2027, 1, 31), "610"}};
    const int id = fattura(f);
    auto analizza = [&](posting::TInfoAnteprima &info) {
        auto m = motore();
        const posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento(QString::number(id));
        info = anteprima.Info;
        return anteprima.Errori;
    };
    posting::TInfoAnteprima info;
    // No exception: no reason, no registration of the bills.
    EXPECT_TRUE(analizza(info).isEmpty());
    EXPECT_EQ(info.CausaleEffetti, 0);
    // One reason for the RiBa payment type: chosen, posting type 0.
    sql("INSERT INTO ECCCAUEFFETTI (ID, TIPODOCUMENTO, TIPOPAGAMENTO, CODICENSBANCA, CAUSALEGIROEFFETTI) VALUES (1, ?, 3, NULL, 15)",
        {tipo});
    // Both instalments have payment type 3 and no bank, so this one exception covers them and
    // gives a single reason.
    EXPECT_TRUE(analizza(info).isEmpty());
    EXPECT_EQ(info.CausaleEffetti, 15);
    EXPECT_EQ(info.TipoEffetti, 0);
    // One instalment of our bank 2 with its own reason: two reasons.
    sql("INSERT INTO ECCCAUEFFETTI (ID, TIPODOCUMENTO, TIPOPAGAMENTO, CODICENSBANCA, CAUSALEGIROEFFETTI) VALUES (2, ?, 3, 2, 7)",
        {tipo});
    // Only the second instalment moves to bank 2. It takes reason 7 while the first keeps 15, and
    // one entry cannot follow two reasons.
    sql("UPDATE SCADCLI SET CODICENSBANCA=2 WHERE CODICEINTERNO=?", {m_scad});
    EXPECT_EQ(analizza(info),
              QStringList{"Le eccezioni relative alle scadenze richiamano più di una causale per gli effetti"});
    // An instalment that is no RiBa: not all instalments have an exception.
    sql("UPDATE SCADCLI SET CODICENSBANCA=NULL, TIPOPAGAMENTO=1 WHERE CODICEINTERNO=?", {m_scad});
    EXPECT_EQ(analizza(info),
              QStringList{"Sono state rilevate delle eccezioni causale giro effetti ma non per tutte le scadenze"});
}

// A purchase under reverse charge: the code's link gives the VAT the buyer
// charges himself, at the linked rate; a link to a code that does not exist
// is an error.
TEST_F(AnalisiTest, AcquistoConCodiceReverseCollegato)
{
    sql("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA, CODICECOLLEGATOREVERSE) VALUES (618, 0, 'x', 999)");
    sql("INSERT INTO FATTURECAR (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE, PAGAMENTO, "
        "DATAREGISTRAZIONE, NPROTOCOLLO, TOTALEIMPONIBILE, TOTALEIVA, TOTALEDOCUMENTO, TOTNETTODAPAGARE, IMPONIBILE1, "
        "CODIVA1, IMPOSTA1, REGISTRATO) VALUES (901, 'FCAR', 'FTA', '2026-11-05', 'RC-1', 'F001', 1, '2026-11-06', "
        "951, 800.5, 0, 800.5, 800.5, 800.5, '617', 0, 0)");
    sql("INSERT INTO RIGHEFATTURECAR (CODICEFATTURA, NRIGA, CONTO, IMPORTO) VALUES (901, 1, '20001000002', 800.5)");
    auto analizza = [&](QStringList &errori) {
        auto m = motore(1);
        // No instalments are stored for this purchase, so the check on their total would add an
        // error that has nothing to do with the VAT code.
        m->ControlloTotaleRate = false;
        const posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento("901");
        errori = anteprima.Errori;
        return righe(anteprima.Documento);
    };
    QStringList errori;
    // 800.50 x 22% = 176.11, part of the document amount and of the supplier's row.
    const QStringList r = analizza(errori);
    EXPECT_TRUE(errori.isEmpty()) << errori.join(";").toStdString();
    ASSERT_FALSE(r.isEmpty());
    // The comparison is on the end of the row, so the supplier's account and side are not fixed
    // here, only the amount: 800.50 + 176.11 = 976.61.
    EXPECT_TRUE(r.first().endsWith("||||976.61|")) << r.join(" ; ").toStdString();
    EXPECT_TRUE(r.last().endsWith("|800.5|22|176.11||")) << r.join(" ; ").toStdString();

    sql("UPDATE FATTURECAR SET CODIVA1='618' WHERE ID=901");
    analizza(errori);
    // The broken link gives two findings, one for the link and one for the code left without a
    // valid rate. The same code 618 on a sale, in the table of cases, is accepted because a sale
    // does not follow the link.
    EXPECT_EQ(errori, (QStringList{"Codice IVA collegato reverse (1°) non valido", "Codice IVA (1°) non valido o mancante"}));
}

// A purchase whose registration date another program stored as the zero day
// (30/12/1899, its "no date"): registered, and its protocol looked for, on
// the document's date and year, as a purchase without a registration date.
TEST_F(AnalisiTest, AcquistoConDataRegistrazioneZero)
{
    sql("INSERT INTO FATTURECAR (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE, PAGAMENTO, "
        "DATAREGISTRAZIONE, NPROTOCOLLO, TOTALEIMPONIBILE, TOTALEIVA, TOTALEDOCUMENTO, TOTNETTODAPAGARE, IMPONIBILE1, "
        "CODIVA1, IMPOSTA1, REGISTRATO) VALUES (901, 'FCAR', 'FTA', '2026-11-05', 'Z-1', 'F001', 1, '1899-12-30', "
        "951, 1000, 220, 1220, 1220, 1000, '22', 220, 0)");
    sql("INSERT INTO RIGHEFATTURECAR (CODICEFATTURA, NRIGA, CONTO, IMPORTO) VALUES (901, 1, '20001000002', 1000)");
    auto analizza = [&](QStringList &errori) {
        auto m = motore(1);
        m->ControlloTotaleRate = false;
        const posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento("901");
        errori = anteprima.Errori;
        return anteprima.Documento.PNota;
    };
    QStringList errori;
    const ledger::TPNota p = analizza(errori);
    EXPECT_TRUE(errori.isEmpty()) << errori.join(";").toStdString();
    EXPECT_EQ(p.DataRegistrazione, QDate(2026, 11, 5));
    // The entry stored below is built on this register. Were it empty, the protocol would be taken
    // in the wrong place and the last check would prove nothing.
    ASSERT_FALSE(p.TipoRegistroIva.isEmpty());

    // Protocol 951 of the register already given in 2026: taken.
    qt::Registrazione(QDate(2026, 3, 1))
        .numero(98)
        .esercizio("C")
        .registroIva(p.TipoRegistroIva, p.NRegistroIva, 951)
        .scrivi(dm->Archivio());
    analizza(errori);
    // The stored entry is of March 2026, and it is found only if the search uses the document's
    // year and not 1899. The protocol is the 951 stored with the purchase, as its number Z-1
    // begins with no digit.
    EXPECT_EQ(errori, QStringList{"N° protocollo 951 già impegnato"});
}

// A credit note numbered apart in the invoices' series: the invoice of the
// same number and date posts its own instalments, not the note's too.
TEST_F(AnalisiTest, UnaNotaCreditoConIlNumeroDellaFatturaNonNeSommaLeRate)
{
    Fattura f;
    f.numero = QStringLiteral("77");
    const int id = fattura(f);
    Fattura nota;
    nota.numero = QStringLiteral("77");
    nota.tipo = tipo({{"FATTURANOTACREDITO", "N"}});
    nota.iva = {{"100", "22", "22"}};
    nota.righe = {{"30001000001", "100"}};
    // The note's instalment is inserted by hand just below, because it needs TIPODOC 1 to be told
    // from the invoice's: number, date and series are the same.
    nota.rate = {};
    const int idNota = fattura(nota);
    sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
        "CODICEPERSONA, DATASCADENZA, CODICEPAGAMENTO, TIPOPAGAMENTO, IMPORTORATA, TIPODOC) VALUES "
        "(?, ?, '77', 'FT', 1, 'C001', '2026-12-31', 3, 3, 122, 1)",
        {++m_scad, f.data});
    const int rataNota = m_scad;

    auto m = motore();
    posting::AnteprimaDocumento anteprima = m->AnalizzaDocumento(QString::number(id));
    const QStringList &errori = anteprima.Errori;
    const posting::TInfoAnteprima &info = anteprima.Info;
    EXPECT_TRUE(errori.isEmpty()) << errori.join(";").toStdString();
    // The note's 122 is neither added to the invoice's instalments nor taken off them: 1342 or
    // 1098 here would mean the two documents had been mixed.
    EXPECT_EQ(info.TotaleRate, I("1220"));
    EXPECT_EQ(righe(anteprima.Effetti), kBaseEffetti);
    for (const schedule::TScadenza &s : anteprima.Scadenze)
        EXPECT_NE(s.CodiceInterno, rataNota) << "the note's instalment would be marked posted with the invoice";

    // The note reads its own.
    anteprima = m->AnalizzaDocumento(QString::number(idNota));
    // info refers to the preview just replaced, so this is the note's total: 100 + 22 = 122,
    // without the invoice's 1220.
    EXPECT_EQ(info.TotaleRate, I("122"));
}
