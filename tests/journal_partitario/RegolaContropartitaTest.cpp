// The ledger card's counter-account rule on an entry's rows in memory,
// against the reference worded apart from it (tests/support/ControPartite),
// for every row of every case: the branches of the rule, rows out of order,
// row numbers at the limits of their type, texts with trailing blanks and a
// long entry of runs.
#include "journal/partitario/RegolaContropartita.h"
#include "tests/support/ControPartite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

const QString Cliente = "05001000001";
const QString Ricavi = "30001000001";
const QString Servizi = "30001000002";
const QString IvaVendite = "12002000001";
const QString Banca = "06001000001";

struct Riga {
    QVariant conto;
    QVariant lato;
    QVariant iva = {};
    qint64 nriga = 0; // 0: its place in the entry
};

// A long entry of runs on both sides, rows on no side, the same accounts
// over and over and VAT rows here and there (the same every run).
std::vector<Riga> misto()
{
    const QVariant conti[] = {Cliente, Ricavi, Servizi, Banca, IvaVendite, QVariant()};
    const QVariant lati[] = {"D", "D", "D", "A", "A", "A", QVariant(), "X"};
    std::vector<Riga> righe;
    unsigned x = 7, lato = 0;
    for (int i = 0; i < 80; ++i) {
        x = x * 1103515245u + 12345u;
        const unsigned r = x >> 8;
        if ((r / 48) % 4 == 0) // a new run
            lato = (r / 192) % 8;
        righe.push_back({conti[r % 6], lati[lato], (r / 6) % 8 == 0 ? QVariant(22) : QVariant()});
    }
    return righe;
}

constexpr qint64 Massimo = std::numeric_limits<qint32>::max();
constexpr qint64 Minimo = std::numeric_limits<qint32>::min();

// The rule's cases, one entry each, with the counter-accounts of the
// customer's rows by name where they say what the rule means.
struct Caso {
    const char *nome;
    std::vector<Riga> righe;
    QStringList clienteAtteso = {}; // "" none, an account, "DIVERSI"; empty list: not checked by name
};

const std::vector<Caso> &casi()
{
    static const std::vector<Caso> c = {
        {"sale: VAT row second, not DIVERSI", {{Cliente, "D"}, {Ricavi, "A"}, {IvaVendite, "A", 22}}, {Ricavi}},
        {"DIVERSI forwards", {{Cliente, "D"}, {Ricavi, "A"}, {Servizi, "A"}, {IvaVendite, "A", 22}}, {"DIVERSI"}},
        {"DIVERSI backwards", {{Ricavi, "A"}, {Servizi, "A"}, {Cliente, "D"}}, {"DIVERSI"}},
        {"VAT row first, revenue adjacent", {{Cliente, "D"}, {IvaVendite, "A", 22}, {Ricavi, "A"}}, {"DIVERSI"}},
        {"second not adjacent", {{Cliente, "D"}, {Ricavi, "A"}, {Cliente, "D"}, {Servizi, "A"}}, {Ricavi, Servizi}},
        {"same account twice", {{Cliente, "D"}, {Ricavi, "A"}, {Ricavi, "A"}}, {Ricavi}},
        {"other side on its own account only", {{Cliente, "D"}, {Cliente, "A"}}, {"", ""}},
        {"other accounts on the same side only", {{Cliente, "A"}, {Ricavi, "A"}, {Servizi, "A"}}, {""}},
        {"the row found has no account", {{Cliente, "D"}, {QVariant(), "A"}}, {"(null)"}},
        {"rows on no side", {{Cliente, QVariant()}, {Ricavi, "A"}, {Banca, "X"}}, {"DIVERSI"}},
        {"out of order", {{Ricavi, "A", {}, 30}, {Cliente, "D", {}, 10}, {Servizi, "A", {}, 20}, {IvaVendite, "A", 22, 5}},
         {Servizi}},
        {"a row of a Dare card row before it only", {{Ricavi, "A"}, {Cliente, "D"}}, {Ricavi}},
        {"one row", {{Cliente, "D"}}, {""}},
        {"row numbers at the limits",
         {{Cliente, "D", {}, Massimo - 1}, {Ricavi, "A", {}, Massimo}, {Servizi, "D", {}, Minimo},
          {Banca, "D", {}, Minimo + 1}, {Cliente, "A", {}, Minimo + 2}},
         {Ricavi, "DIVERSI"}},
        {"trailing blanks", {{Cliente + "  ", "D"}, {Ricavi, "A"}, {Ricavi + " ", "A"}, {Cliente, "A"}}, {}},
        {"a long entry of runs", misto()},
    };
    return c;
}

std::vector<Riga> numerate(std::vector<Riga> righe)
{
    qint64 n = 0;
    for (Riga &r : righe) {
        ++n;
        if (!r.nriga)
            r.nriga = n;
    }
    return righe;
}

QString mostra(const qt::ControPartita &c)
{
    if (c.tipo == 1)
        return c.conto.isNull() ? QString("(null)") : c.conto.toString();
    return c.tipo == 2 ? QString("DIVERSI") : QString();
}

TEST(RegolaContropartita, EveryRowOfEveryCaseAsTheReferenceFindsIt)
{
    for (const Caso &caso : casi()) {
        SCOPED_TRACE(caso.nome);
        const std::vector<Riga> righe = numerate(caso.righe);
        std::vector<qt::RigaDiRiferimento> riferimento;
        std::vector<partitario::RigaRegistrazione> memoria;
        for (const Riga &r : righe) {
            riferimento.push_back({r.nriga, r.conto, r.lato, r.iva});
            partitario::RigaRegistrazione m;
            m.nRiga = r.nriga;
            m.contoNullo = r.conto.isNull();
            m.conto = r.conto.toString().toStdString();
            m.latoNullo = r.lato.isNull();
            m.lato = r.lato.toString().toStdString();
            m.codiceIva = r.iva.toLongLong();
            memoria.push_back(m);
        }
        std::sort(memoria.begin(), memoria.end(), [](const auto &a, const auto &b) { return a.nRiga < b.nRiga; });
        QStringList cliente;
        for (const Riga &r : righe) {
            // The card of the row's own account (as the card reads it: the
            // rows on that account, blanks at the end or not).
            const QString conto = r.conto.toString().trimmed();
            const qt::ControPartita atteso = qt::contropartitaDiRiferimento(riferimento, r.nriga, r.lato, conto);
            const size_t indice = size_t(std::find_if(memoria.begin(), memoria.end(),
                                                      [&](const auto &m) { return m.nRiga == r.nriga; })
                                         - memoria.begin());
            const partitario::Contropartita c = partitario::ContropartitaDi(memoria, indice, conto.toStdString());
            qt::ControPartita trovato;
            trovato.tipo = int(c.tipo);
            if (c.tipo == partitario::Contropartita::UnConto)
                trovato.conto = memoria[c.riga].contoNullo ? QVariant() : QVariant(QString::fromStdString(memoria[c.riga].conto));
            const QString a = mostra(atteso).trimmed(), t = mostra(trovato).trimmed();
            EXPECT_EQ(t, a) << "riga " << r.nriga;
            if (conto == Cliente)
                cliente << a;
        }
        if (!caso.clienteAtteso.isEmpty()) {
            EXPECT_EQ(cliente, caso.clienteAtteso);
        }
    }
}

} // namespace
