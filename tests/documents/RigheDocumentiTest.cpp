// The documents' rows through their writer: a statement kept from a row to
// the next serves only the table and kind it was made for, and every call
// takes only the kinds of document and the columns it belongs to.

#include "stock/ScritturaRigheDocumenti.h"
#include "platform/db/WriteScope.h"
#include "tests/documents/Fixture.h"

#include <functional>

namespace {

using Scrittura = stock::ScritturaRigheDocumenti;
using Collegamento = Scrittura::Collegamento;
using stock::Documento;

class RigheDocumenti : public doctest::DocumentiTest {
protected:
    QString righe(const doctest::Tipo &t, qint64 id, const QString &colonne)
    {
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT NRIGA || ':' || %1 FROM %2 WHERE %3=? ORDER BY NRIGA")
                        .arg(colonne, t.righe, t.chiave)));
        q.bind(0, id);
        for (q.open(); !q.eof(); q.next())
            r << q.value(0).toString();
        return r.join(' ');
    }
};

// One writer goes from a table to another and from a kind of link to the
// other, as the carries and the postings of several documents do: each
// row gets its own table's statement (an invoice's row made its own only
// by the posting).
TEST_F(RigheDocumenti, AKeptStatementServesOnlyItsTableAndKind)
{
    const qint64 nota = documento(doctest::kDDT, {});
    const qint64 fattura = documento(doctest::kFattura, {{"SED-NOCE", {}, "1", "10", {}, {}, {}, {}, {}, {}, {}, 1}});
    db::Database &a = dm->Archivio();
    {
        db::WriteScope w(a);
        Scrittura s(a, w.transaction());
        const QStringList nota3{"CODICEDOCUMENTO", "NRIGA", "DESCRIZIONE"};
        EXPECT_EQ(s.InserisciRiga(Documento::Ddt, nota3, {nota, 1, "Sedia"}), 1);
        EXPECT_EQ(s.InserisciRiga(Documento::Ddt, nota3 + QStringList{"NOTE"}, {nota, 2, "Tavolo", "n"}), 1);
        EXPECT_EQ(s.InserisciRiga(Documento::Fattura, {"CODICEFATTURA", "NRIGA", "DESCRIZIONE", "QUANTITA"},
                                  {fattura, 2, "Panca", 3}),
                  1);
        EXPECT_EQ(s.InserisciTesto(Documento::Fattura, fattura, 3, "Rif.", "nota"), 1);
        EXPECT_EQ(s.SegnaMovimentoRiga(Documento::Ddt, nota, 1, 71, Collegamento::Scarico), 1);
        EXPECT_EQ(s.SegnaMovimentoRiga(Documento::Fattura, fattura, 1, 72, Collegamento::PreMovimento), 1);
        EXPECT_EQ(s.SegnaMovimentoRiga(Documento::Fattura, fattura, 2, 73, Collegamento::PreMovimento), 1);
        EXPECT_EQ(s.SegnaMovimentoRiga(Documento::Fattura, fattura, 2, 74, Collegamento::Scarico), 1);
        EXPECT_EQ(s.SegnaMovimentoRiga(Documento::Ddt, nota, 9, 75, Collegamento::Scarico), 0);
        w.commit();
    }
    EXPECT_EQ(righe(doctest::kDDT, nota, "DESCRIZIONE || ':' || COALESCE(NOTE,'-') || ':' || COALESCE(RIFMOVMAG,0)"),
              "1:Sedia:-:71 2:Tavolo:n:0");
    EXPECT_EQ(righe(doctest::kFattura, fattura,
                    "COALESCE(DESCRIZIONE,'-') || ':' || COALESCE(RIFMOVMAG,0) || ':' || COALESCE(DADDT,'-')"),
              "1:-:72:1 2:Panca:74:0 3:Rif.:0:-");
}

TEST_F(RigheDocumenti, ACallIsRefusedOnATableOrColumnItDoesNotBelongTo)
{
    const qint64 nota = documento(doctest::kDDT, {{"SED-NOCE"}});
    db::Database &a = dm->Archivio();
    db::WriteScope w(a);
    Scrittura s(a, w.transaction());
    Scrittura::CopiaNota nelCarico;
    nelCarico.nota = Documento::Ddt;
    nelCarico.fattura = Documento::FatturaCarico;
    Scrittura::CopiaNota daUnaFattura;
    daUnaFattura.nota = Documento::Fattura;
    daUnaFattura.fattura = Documento::Fattura;
    const std::pair<const char *, std::function<void()>> casi[] = {
        {"a row on an order's rows",
         [&] { s.InserisciRiga(Documento::OrdineCliente, {"CODICEDOCUMENTO", "NRIGA"}, {nota, 5}); }},
        // A carried row never sets its stock link nor its tie to a note.
        {"a row with its movement",
         [&] { s.InserisciRiga(Documento::Ddt, {"CODICEDOCUMENTO", "NRIGA", "RIFMOVMAG"}, {nota, 5, 1}); }},
        {"a row with a composed column",
         [&] {
             s.InserisciRiga(Documento::Ddt, {"CODICEDOCUMENTO", "NRIGA) SELECT 1,2 FROM RDB$DATABASE --"}, {nota, 5});
         }},
        {"a row whose values do not match",
         [&] { s.InserisciRiga(Documento::Ddt, {"CODICEDOCUMENTO", "NRIGA"}, {nota}); }},
        {"a text on an order's rows", [&] { s.InserisciTesto(Documento::OrdineFornitore, nota, 5, "x"); }},
        {"a note's copy into a purchase invoice", [&] { s.CopiaRigheNota(nelCarico, 1, 1, nota, {}); }},
        {"an invoice's copy", [&] { s.CopiaRigheNota(daUnaFattura, 1, 1, nota, {}); }},
        {"the no-print mark on a note's rows", [&] { s.ScriviNotaRiga(Documento::Ddt, nota, 1, "x"); }},
        {"the numbering of an order's rows", [&] { s.Rinumera(Documento::OrdineCliente, nota); }},
        {"order rows deleted from a receipt", [&] { s.EliminaRigheOrdine(Documento::Corrispettivo, nota); }},
        {"moved rows deleted from a note", [&] { s.EliminaRigheMovimentate(Documento::Ddt, nota); }},
        {"row's movement on an order's rows",
         [&] { s.SegnaMovimentoRiga(Documento::OrdineFornitore, nota, 1, 1, Collegamento::Scarico); }},
        // A kind outside those the area keeps maps to no table at all.
        {"rows' movements undone on no kind", [&] { s.TogliMovimentiRighe(Documento(99), nota); }},
        {"lost movements on an order's rows", [&] { s.TogliMovimentiPersi(Documento::OrdineCliente, nota); }},
        {"a note's movement on a note's own rows",
         [&] { s.SegnaMovimentoRigheNota(Documento::Ddt, Documento::Ddt, nota, "A", "", 1); }},
        {"a note's row on a receipt's rows", [&] { s.SegnaMovimentoRigaNota(Documento::Corrispettivo, Documento::Ddt, nota, 1, 1); }},
        {"a note's movement undone on a goods-in note's rows",
         [&] { s.TogliMovimentoRigheNota(Documento::DdtCarico, Documento::DdtCarico, nota, 1); }},
    };
    for (const auto &[caso, chiamata] : casi)
        EXPECT_THROW(chiamata(), db::Error) << caso;
    w.commit();
    EXPECT_EQ(righe(doctest::kDDT, nota, "CODICEARTICOLO || ':' || COALESCE(RIFMOVMAG,0)"), "1:SED-NOCE:0");
}

} // namespace
