// The marks that say a document's work was done, through their writer: a
// delivery note is claimed by one invoice only, its undo gives it back with
// the first invoice's data left as they were, and a mark (a header's copy
// from its order) names only the tables and columns it belongs to.

#include "stock/ScritturaDocumenti.h"
#include "platform/db/WriteScope.h"
#include "tests/documents/Fixture.h"

#include <functional>

namespace {

using doctest::d;

class MarcheDocumenti : public doctest::DocumentiTest {};

TEST_F(MarcheDocumenti, ANoteIsInvoicedOnceAndItsUndoLeavesTheInvoicesData)
{
    const qint64 nota = documento(doctest::kDDT, {});
    const qint64 prima = documento(doctest::kFattura, {}, "7", d("2026-11-30"));
    const qint64 seconda = documento(doctest::kFattura, {}, "8", d("2026-12-01"));
    db::Database &a = dm->Archivio();
    auto fatturata = [&] {
        return scalar("SELECT FATTURATO || ' ' || IDFATTURA || ' ' || NUMEROFATTURA || ' ' || DATAFATTURA FROM DDT "
                      "WHERE ID=?",
                      {nota})
            .toString();
    };
    {
        db::WriteScope w(a);
        stock::ScritturaDocumenti s(a, w.transaction());
        EXPECT_EQ(s.SegnaNotaFatturata(stock::Documento::Ddt, nota, prima, d("2026-11-30"), "7"), 1);
        // A second invoice (another user, another run) finds it taken.
        EXPECT_EQ(s.SegnaNotaFatturata(stock::Documento::Ddt, nota, seconda, d("2026-12-01"), "8"), 0);
        w.commit();
    }
    EXPECT_EQ(fatturata(), QStringLiteral("1 %1 7 2026-11-30").arg(prima));
    {
        db::WriteScope w(a);
        stock::ScritturaDocumenti s(a, w.transaction());
        EXPECT_EQ(s.TogliNotaFatturata(stock::Documento::Ddt, nota), 1);
        w.commit();
    }
    EXPECT_EQ(fatturata(), QStringLiteral("0 %1 7 2026-11-30").arg(prima));
    {
        db::WriteScope w(a);
        EXPECT_EQ(stock::ScritturaDocumenti(a, w.transaction())
                      .SegnaNotaFatturata(stock::Documento::Ddt, nota, seconda, d("2026-12-01"), "8"),
                  1);
        w.commit();
    }
    EXPECT_EQ(fatturata(), QStringLiteral("1 %1 8 2026-12-01").arg(seconda));
}

TEST_F(MarcheDocumenti, AMarkIsRefusedOnATableItDoesNotBelongTo)
{
    const qint64 nota = documento(doctest::kDDT, {});
    db::Database &a = dm->Archivio();
    db::WriteScope w(a);
    stock::ScritturaDocumenti s(a, w.transaction());
    const std::pair<const char *, std::function<void()>> casi[] = {
        {"invoiced on an invoice", [&] { s.SegnaNotaFatturata(stock::Documento::Fattura, nota, 1, QVariant(), QVariant()); }},
        {"invoice undone on an order", [&] { s.TogliNotaFatturata(stock::Documento::OrdineCliente, nota); }},
        {"fulfilled on a note", [&] { s.SegnaOrdineEvaso(stock::Documento::Ddt, nota); }},
        {"fulfilment undone on a note", [&] { s.TogliOrdineEvaso(stock::Documento::DdtCarico, nota); }},
        {"posted on a row table", [&] { s.SegnaScaricato(stock::DocumentoDi("RIGHEDDT"), nota, 1); }},
        {"posting undone on a composed name", [&] { s.TogliScaricato(stock::DocumentoDi("DDT WHERE 1=1 OR ID"), nota); }},
        {"an order's copy onto an order", [&] { s.CopiaDaOrdine(stock::Documento::OrdineCliente, nota, {"NOTE"}, {"x"}); }},
        // A copy from the order never sets a mark nor the party.
        {"an order's copy of a mark", [&] { s.CopiaDaOrdine(stock::Documento::Ddt, nota, {"NOTE", "FATTURATO"}, {"x", 1}); }},
        {"an order's copy of the party", [&] { s.CopiaDaOrdine(stock::Documento::Ddt, nota, {"CODICECLIENTE"}, {"C001"}); }},
        {"an order's copy of a composed column",
         [&] { s.CopiaDaOrdine(stock::Documento::Ddt, nota, {"NOTE=NOTE,SCARICATO"}, {1}); }},
        {"a party on a receipt", [&] { s.ImpostaParte(stock::Documento::Corrispettivo, nota, {"C001", {}, {}, {}, {}, {}, {}}); }},
    };
    for (const auto &[caso, chiamata] : casi)
        EXPECT_THROW(chiamata(), db::Error) << caso;
    w.commit();
    EXPECT_EQ(scalar("SELECT COALESCE(FATTURATO,0) || ' ' || COALESCE(SCARICATO,0) FROM DDT WHERE ID=?", {nota})
                  .toString(),
              "0 0");
}

// An invoice header's writer keeps to the header's own writes: the totals'
// UPDATE sets the totals' columns alone (never the posting's mark, the
// party, an assignment composed by the caller), with a value for each, and
// the side chooses the invoices' table; a refusal writes nothing.
TEST_F(MarcheDocumenti, AnInvoiceHeadersWritesKeepToTheirColumnsAndTables)
{
    const qint64 fattura = documento(doctest::kFattura, {});
    db::Database &a = dm->Archivio();
    db::WriteScope w(a);
    stock::ScritturaDocumenti s(a, w.transaction());
    const std::pair<const char *, std::function<void()>> casi[] = {
        {"totals setting the posting's mark",
         [&] { s.ScriviTotali(stock::Lato::Clienti, fattura, {"ID=ID", "REGISTRATO=?"}, {1}); }},
        {"totals setting the party", [&] { s.ScriviTotali(stock::Lato::Clienti, fattura, {"CODICECLIENTE=?"}, {"C002"}); }},
        {"totals with a composed assignment",
         [&] { s.ScriviTotali(stock::Lato::Clienti, fattura, {"TOTALEIVA=0, REGISTRATO=?"}, {1}); }},
        {"totals with a value short", [&] { s.ScriviTotali(stock::Lato::Clienti, fattura, {"TOTALEIVA=?", "TOTALEMERCE=?"}, {1}); }},
    };
    for (const auto &[caso, chiamata] : casi)
        EXPECT_THROW(chiamata(), db::Error) << caso;
    EXPECT_EQ(s.ScriviTotali(stock::Lato::Clienti, fattura, {"ID=ID", "TOTALEMERCE=?", "BOLLO='Bollo'"},
                             {QVariant::fromValue(platform::Importo::fromScaled(125000))}),
              1);
    w.commit();
    EXPECT_EQ(scalar("SELECT COALESCE(REGISTRATO,0) || ' ' || CODICECLIENTE || ' ' || CAST(TOTALEMERCE*100 AS "
                     "INTEGER) || ' ' || BOLLO FROM FATTURE WHERE ID=?",
                     {fattura})
                  .toString(),
              "0 C001 1250 Bollo");
}

} // namespace
