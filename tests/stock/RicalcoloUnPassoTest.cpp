// The steps of the one-pass recalculation of the stock progressives: a
// movement applied to an article, and the article's values from what its
// movements left.

#include "stock/RicalcoloUnPasso.h"

#include <gtest/gtest.h>


using platform::Importo;
using namespace stock;

namespace {

Importo I(const char *s) { return *Importo::fromCanonical(QString::fromLatin1(s)); }

// A loading causal (present +1, bought +1) that updates the dates, the last
// price and the average.
CausaleUnPasso carico()
{
    CausaleUnPasso c;
    c.molt[0] = 1;
    c.molt[1] = 1;
    c.nessunaOperazione = 0;
    c.ultimoAcquisto = 1;
    c.ultimoPrezzo = 1;
    c.prezzoMedio = 1;
    return c;
}

// A selling causal (present -1, sold +1) that updates the last sale date.
CausaleUnPasso vendita()
{
    CausaleUnPasso c;
    c.molt[0] = -1;
    c.molt[2] = 1;
    c.ultimaVendita = 1;
    return c;
}

MovimentoUnPasso movimento(QDate data, const char *causale, const char *quantita, const char *prezzo = nullptr,
                           QDate rifData = {}, std::optional<int> rifRiga = std::nullopt)
{
    MovimentoUnPasso m;
    m.data = data;
    m.causale = causale;
    m.quantita = I(quantita);
    if (prezzo)
        m.prezzo = I(prezzo);
    m.rifData = rifData;
    m.rifRiga = rifRiga;
    return m;
}

// 2026, opened on 1 January with causal "AP", closed with "CH".
PeriodoUnPasso anno()
{
    return {QDate(2026, 1, 1), QDate(2026, 1, 1), QDate(2026, 12, 31), true, "AP", "CH"};
}

} // namespace

TEST(RicalcoloUnPasso, UnMovimentoSullArticolo)
{
    const QDate marzo(2026, 3, 10);
    const CausaleUnPasso car = carico(), ven = vendita();
    CausaleUnPasso nessuna = carico();
    nessuna.nessunaOperazione = 1;
    CausaleUnPasso apertura = carico();
    struct Caso {
        const char *nome;
        MovimentoUnPasso m;
        const CausaleUnPasso *causale;
        // Present, bought, sold; the average's quantity; moving-average rows.
        const char *presente, *acquistata, *venduta;
        std::optional<Importo> periodoQ;
        size_t medie;
        QDate ultimoAcquisto = {}, ultimaVendita = {};
        std::optional<Importo> aperturaQ = std::nullopt;
    };
    const Caso casi[] = {
        {"carico nel periodo", movimento(marzo, "CA", "10", "2", marzo, 1), &car, "10", "10", "0", I("10"), 1, marzo},
        {"vendita nel periodo", movimento(marzo, "VE", "4", "3"), &ven, "-4", "0", "4", std::nullopt, 1, {}, marzo},
        {"causale che non opera: solo le date", movimento(marzo, "NO", "10", "2", marzo, 1), &nessuna, "0", "0", "0",
         std::nullopt, 0, marzo},
        {"chiusura: nessuna quantità", movimento(marzo, "CH", "10", "2", marzo, 1), &car, "0", "0", "0", std::nullopt,
         0, marzo},
        {"fuori periodo: solo le date", movimento(QDate(2027, 1, 5), "CA", "10", "2", QDate(2027, 1, 5), 1), &car,
         "0", "0", "0", std::nullopt, 0, QDate(2027, 1, 5)},
        {"causale sconosciuta: nulla", movimento(marzo, "ZZ", "10", "2", marzo, 1), nullptr, "0", "0", "0",
         std::nullopt, 0},
        {"apertura del primo giorno: quantità d'apertura, fuori dalla media", movimento(QDate(2026, 1, 1), "AP", "5",
                                                                                         "4"),
         &apertura, "5", "5", "0", std::nullopt, 0, {}, {}, I("5")},
        {"apertura senza la sua causale: conta lo stesso", movimento(QDate(2026, 1, 1), "AP", "5", "4"), nullptr, "0",
         "0", "0", std::nullopt, 0, {}, {}, I("5")},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        ArticoloUnPasso a;
        applicaMovimento(a, c.m, c.causale, anno());
        EXPECT_EQ(a.quantita[0], I(c.presente));
        EXPECT_EQ(a.quantita[1], I(c.acquistata));
        EXPECT_EQ(a.quantita[2], I(c.venduta));
        EXPECT_EQ(a.periodoQ, c.periodoQ);
        EXPECT_EQ(a.movimenti.size(), c.medie);
        EXPECT_EQ(a.ultimoAcquisto, c.ultimoAcquisto);
        EXPECT_EQ(a.ultimaVendita, c.ultimaVendita);
        EXPECT_EQ(a.aperturaQ, c.aperturaQ);
    }
}

// The last purchase price: of the latest document date, the highest row,
// then the highest price; an older date does not take it.
TEST(RicalcoloUnPasso, UltimoPrezzoDAcquisto)
{
    const QDate d1(2026, 2, 1), d2(2026, 3, 1);
    struct Caso {
        const char *nome;
        std::vector<MovimentoUnPasso> movimenti;
        double prezzo;
        QDate data;
    };
    const Caso casi[] = {
        {"una riga", {movimento(d1, "CA", "1", "2", d1, 1)}, 2, d1},
        {"la data più recente vince", {movimento(d2, "CA", "1", "3", d2, 1), movimento(d1, "CA", "1", "9", d1, 5)}, 3,
         d2},
        {"nella stessa data la riga più alta", {movimento(d1, "CA", "1", "7", d1, 4), movimento(d1, "CA", "1", "2", d1, 2)},
         7, d1},
        {"stessa riga: il prezzo più alto", {movimento(d1, "CA", "1", "2", d1, 3), movimento(d1, "CA", "1", "5", d1, 3)},
         5, d1},
        {"una riga senza numero sotto ogni numero",
         {movimento(d1, "CA", "1", "8", d1), movimento(d1, "CA", "1", "2", d1, 1)}, 2, d1},
    };
    const CausaleUnPasso c = carico();
    stock::ImpostazioniProgMag imp;
    for (const Caso &k : casi) {
        SCOPED_TRACE(k.nome);
        ArticoloUnPasso a;
        for (const MovimentoUnPasso &m : k.movimenti)
            applicaMovimento(a, m, &c, anno());
        const stock::ValoriProgMag v = valoriArticolo(a, anno(), imp);
        EXPECT_EQ(v.ULTIMOPREZZOACQUISTO, k.prezzo);
        EXPECT_EQ(v.ULTIMADATAACQUISTO, k.data);
    }
}

// The average prices of an article opened with 10 at 4,00 and loaded with 10
// at 6,00, by the firm's method.
TEST(RicalcoloUnPasso, PrezziMediDellArticolo)
{
    struct Caso {
        const char *nome;
        int metodo, criteri;
        bool conApertura;
        double medio, ponderato;
    };
    const Caso casi[] = {
        // (10 x 4 + 10 x 6) / 20.
        {"media del periodo con l'apertura", 0, 0, true, 5, 5},
        {"media mobile con l'apertura", 1, 0, true, 5, 5},
        // Without the opening only the load counts.
        {"media del periodo senza apertura", 0, 0, false, 6, 6},
        {"nessun metodo", 2, 0, true, 0, 5},
    };
    CausaleUnPasso apertura = carico();
    const CausaleUnPasso car = carico();
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        PeriodoUnPasso p = anno();
        p.conApertura = c.conApertura;
        ArticoloUnPasso a;
        applicaMovimento(a, movimento(QDate(2026, 1, 1), "AP", "10", "4"), &apertura, p);
        applicaMovimento(a, movimento(QDate(2026, 5, 1), "CA", "10", "6", QDate(2026, 5, 1), 1), &car, p);
        stock::ImpostazioniProgMag imp;
        imp.metodoPrezzoMedio = c.metodo;
        imp.criteriPonderato = c.criteri;
        const stock::ValoriProgMag v = valoriArticolo(a, p, imp);
        EXPECT_DOUBLE_EQ(v.PREZZOMEDIO, c.medio);
        EXPECT_DOUBLE_EQ(v.PREZZOMEDIOPONDERATO, c.ponderato);
        EXPECT_FALSE(v.negativita);
    }
}

// The opening price is the quantity-weighted price of the opening rows, to
// the thousandth, halves away from zero; a row without quantity weighs 1.
TEST(RicalcoloUnPasso, PrezzoDApertura)
{
    struct Caso {
        const char *nome;
        std::vector<std::pair<const char *, const char *>> righe; // quantity, price
        double medio;
    };
    const Caso casi[] = {
        {"una riga", {{"2", "1.2346"}}, 1.235},
        {"pesate per quantità", {{"1", "1"}, {"3", "2"}}, 1.75},
        {"una riga a quantità zero pesa uno", {{"0", "3"}, {"1", "1"}}, 2},
    };
    CausaleUnPasso apertura = carico();
    apertura.prezzoMedio = 0;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        ArticoloUnPasso a;
        for (const auto &[q, prezzo] : c.righe)
            applicaMovimento(a, movimento(QDate(2026, 1, 1), "AP", q, prezzo), &apertura, anno());
        stock::ImpostazioniProgMag imp;
        imp.metodoPrezzoMedio = 1;
        EXPECT_DOUBLE_EQ(valoriArticolo(a, anno(), imp).PREZZOMEDIO, c.medio);
    }
}
