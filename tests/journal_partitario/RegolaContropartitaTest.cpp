// The ledger card's counter-account rule as the card finds it in the
// archive, against the reference worded apart from it
// (tests/support/ControPartite), for every row of every case, each case an
// entry of its own: the branches of the rule, rows out of order, row numbers
// at the limits of their type, texts with trailing blanks and a long entry
// of runs.
#include "journal/partitario/TCalcolaPartitario.h"
#include "tests/journal_partitario/Fixture.h"
#include "tests/support/ControPartite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

namespace {

const QString Cliente = "05001000001";
const QString Ricavi = "30001000001";
const QString Servizi = "30001000002";
const QString IvaVendite = "12002000001";
const QString Banca = "06001000001";
const QString Conto = "05001";
const QString Mastro = "30";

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
    QStringList clienteAtteso = {}; // in row-number order: "" none, an account, "DIVERSI"; empty list: not checked by name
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
         {"DIVERSI", Ricavi}},
        // Codes shorter than the column, so that the blanks are kept.
        {"trailing blanks", {{Conto + "  ", "D"}, {Mastro, "A"}, {Mastro + " ", "A"}, {Conto, "A"}}, {}},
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

// What the card shows for a counter-account the reference names by code.
QString comeSulPartitario(const QString &atteso)
{
    static const std::map<QString, QString> descrizioni = {
        {Ricavi, "Merci c/vendite"}, {Servizi, "Prestazioni di servizi"}, {"(null)", "Conto sconosciuto"}};
    const auto it = descrizioni.find(atteso);
    return it == descrizioni.end() ? atteso : it->second;
}

using Regola = jp::Archivio;

TEST_F(Regola, EveryRowOfEveryCaseAsTheReferenceFindsIt)
{
    const std::vector<Caso> &tutti = casi();
    for (size_t k = 0; k < tutti.size(); ++k) {
        const int codice = int(k) + 1;
        // Rows as other programs leave them (numbers out of order or at the
        // type's limits, no side, no account), which the writer never writes.
        sql("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE) VALUES (?, ?, ?)",
            {codice, QDate(2024, 1, 1).addDays(codice), codice});
        for (const Riga &r : numerate(tutti[k].righe))
            sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPORTOTOTALE) "
                "VALUES (?, ?, ?, ?, ?, 1)",
                {codice, r.nriga, r.conto, r.lato, r.iva});
    }
    // Every card against the reference, row by row, in card order.
    for (const QString &conto : {Cliente, Ricavi, Servizi, IvaVendite, Banca, Conto, Mastro}) {
        SCOPED_TRACE(conto.toStdString());
        const ledger::TPartitario p = partitario(conto);
        db::Transaction tr(dm->Archivio());
        tr.start();
        qt::ControPartiteDiRiferimento riferimento(dm->Archivio(), tr);
        db::Query righe(dm->Archivio(), &tr,
                        "SELECT A.CODICEREGISTRAZIONE, A.NRIGA, A.DAREAVERE FROM PNOTAMOV A INNER JOIN PNOTA B ON "
                        "A.CODICEREGISTRAZIONE=B.CODICEINTERNO WHERE A.CONTO=:C ORDER BY B.DATAREGISTRAZIONE, A.NRIGA");
        righe.bind("C", conto);
        size_t i = 0;
        for (righe.open(); !righe.eof(); righe.next(), ++i) {
            ASSERT_LT(i, p.Righe.size());
            const int caso = righe.value(0).toInt();
            EXPECT_EQ(p.Righe[i].CodiceInternoReg, caso);
            EXPECT_EQ(p.Righe[i].ControPartita,
                      riferimento.cerca(righe.value(0), righe.value(1), righe.value(2), conto).testo())
                << tutti[size_t(caso - 1)].nome << ", riga " << righe.value(1).toLongLong();
        }
        EXPECT_EQ(i, p.Righe.size());
    }
    // The customer's rows of the cases that say what the rule means, by name.
    const ledger::TPartitario cliente = partitario(Cliente);
    for (size_t k = 0; k < tutti.size(); ++k) {
        if (tutti[k].clienteAtteso.isEmpty())
            continue;
        SCOPED_TRACE(tutti[k].nome);
        QStringList trovate, attese;
        for (const ledger::TPartitario_Riga &r : cliente.Righe)
            if (r.CodiceInternoReg == int(k) + 1)
                trovate << r.ControPartita;
        for (const QString &a : tutti[k].clienteAtteso)
            attese << comeSulPartitario(a);
        EXPECT_EQ(trovate, attese);
    }
}

} // namespace
