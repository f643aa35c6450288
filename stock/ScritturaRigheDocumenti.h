#pragma once
// The rows of delivery notes, goods-in notes, invoices and receipts
// (RIGHEDDT, RIGHEDDTCAR, RIGHE, RIGHEFATTURECAR, RCORRISP): every write of
// them is here, in the caller's transaction (nothing is committed here),
// by the document's kind (stock::Documento, mapped to its rows' table here
// by stock::TabellaRighe: Ddt RIGHEDDT, DdtCarico RIGHEDDTCAR, Fattura
// RIGHE, FatturaCarico RIGHEFATTURECAR, Corrispettivo RCORRISP), the
// document's key (CODICEDOCUMENTO of the notes' and receipts' rows,
// CODICEFATTURA of the invoices') and the row's number. A reader finds here
// every way these rows change:
//
// New rows:
//   an order row carried into a note or an invoice (InserisciRiga: the
//   document's key, NRIGA, the article and its texts, the quantities,
//   prices, discounts and amount, VAT code, commission and agent, serial,
//   location, expiry, the order movement RIFMOVORD, the cartons); never a
//   row's stock link nor what ties it to a note (RIFMOVMAG, DADDT, RIFDDT,
//   RIFDDTCAR), which have calls of their own;
//   a text row (InserisciTesto: DESCRIZIONE, with or without NOTE), for the
//   order references and article notes of a carry and the order references
//   rebuilt where their numbers are missing;
//   a note's rows copied into an invoice by the billing (CopiaRigheNota,
//   RIGHEDDT into RIGHE, RIGHEDDTCAR into RIGHEFATTURECAR or into a credit
//   note's RIGHE): an empty spacer row and the reference rows first, then
//   the rows chosen, in their order, numbered on from the invoice's next
//   number, each with DADDT 1 and the note's key (RIFDDT, RIFDDTCAR).
// Changed rows:
//   NOTE of an invoice's row, the no-print mark the billing adds after a
//   copy (ScriviNotaRiga);
//   CODICEARTICOLOCLIFOR of a goods-in note's rows, the supplier's code
//   from the supplier order's row they came from (ScriviCodiceFornitore);
//   NRIGA, the rows of one document numbered 1, 2, 3 ... in their order
//   (Rinumera);
//   RIFMOVMAG, the stock movement the row was posted or pre-moved with.
//     Set by the posting, which also makes an invoice's row its own (DADDT
//     0), and by the pre-movements (SegnaMovimentoRiga); on the rows an
//     invoice took over from a delivery note (RIFDDT, RIFDDTCAR), to the
//     note's movements (SegnaMovimentoRigheNota by article,
//     SegnaMovimentoRigaNota by row).
//     Cleared when the posting is undone, except on the rows an invoice took
//     over (they point at the note's movements: TogliMovimentiRighe), when
//     the pre-movements go, on the rows whose movement no longer exists
//     (TogliMovimentiPersi), and on the taken-over rows of one note's
//     movement (TogliMovimentoRigheNota).
// Deleted rows:
//   the rows of a note or an invoice carried from orders and their order
//   references (EliminaRigheOrdine);
//   an invoice's rows that carry a stock movement (EliminaRigheMovimentate).
//
// The calls run row after row (the carry's rows, the posting's links, the
// billing's copy and marks) keep their statements prepared on the
// connection. A kind outside those a call belongs to (an order's rows have
// a writer of their own), or a column a row's insert may not set, throws
// db::Error before anything is written; so does a database failure.

#include "platform/db/Database.h"
#include "stock/TipiDocumento.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace stock {

class ScritturaRigheDocumenti {
public:
    ScritturaRigheDocumenti(db::Database &db, db::Transaction &tr) : m_db(db), m_tr(tr) {}

    // A row of a document of the kind `tipo` (a note, a goods-in note, an
    // invoice of either side) with `colonne` set to `valori` in their order
    // (the document's key and NRIGA among them); the rows written.
    qint64 InserisciRiga(Documento tipo, const QStringList &colonne, const QVariantList &valori);
    // A text row `nriga` of the document `documento` of the kind `tipo`
    // (with `note`: not a receipt); the rows written.
    qint64 InserisciTesto(Documento tipo, qint64 documento, qint64 nriga, const QVariant &descrizione);
    qint64 InserisciTesto(Documento tipo, qint64 documento, qint64 nriga, const QVariant &descrizione,
                          const QVariant &note);

    // How the billing's copy reads a column of the note's rows, so that it
    // writes what reading the value and binding it back wrote: fixed-length
    // text without its trailing blanks, every text empty after that as NULL.
    enum class Testo { No, Variabile, Fisso };
    struct CopiaNota {
        Documento nota = Documento::Ddt;        // Ddt, DdtCarico
        Documento fattura = Documento::Fattura; // Fattura, FatturaCarico (a goods-in note's only)
        bool numerata = false;   // NUMERATA copied
        bool spaziatore = false; // an empty row before the references
        // The condition on the note's rows `A` that chooses those copied
        // (documents::CondizioneSelezione), empty for all.
        QString selezione;
        // The kind of text of a column of the note's rows.
        std::function<Testo(const QString &)> testo;
    };
    // The rows of the note `nota` chosen by `c` copied into the invoice
    // `fattura` from its row `riga` on, after the spacer and the rows of
    // `riferimenti`, in their order, with their apostrophes in NOTE turned.
    // Gives back the statement, open on the invoice's VAT groups as the
    // totals read them (stock::TDataModuleVusk::GruppoIvaDa): the caller
    // reads and closes it.
    db::Query &CopiaRigheNota(const CopiaNota &c, qint64 fattura, int riga, qint64 nota,
                              const QStringList &riferimenti);
    // The NOTE of the row `nriga` of the invoice `fattura` of the kind
    // `tipo` (Fattura, FatturaCarico); the rows written.
    qint64 ScriviNotaRiga(Documento tipo, qint64 fattura, qint64 nriga, const QString &nota);

    // The supplier's code `codice` on the rows of the goods-in note
    // `documento` carried with the order movement `movimentoOrdine`; the
    // rows written.
    qint64 ScriviCodiceFornitore(qint64 documento, const QVariant &movimentoOrdine, const QVariant &codice);

    // The rows of the document `documento` of the kind `tipo` numbered 1, 2,
    // 3 ... in the order of their numbers. A row gone meanwhile throws.
    void Rinumera(Documento tipo, qint64 documento);

    // The rows of the note or invoice `documento` of the kind `tipo` carried
    // from an order movement, and its order references; the rows written.
    qint64 EliminaRigheOrdine(Documento tipo, qint64 documento);
    // The rows of the invoice `fattura` of the kind `tipo` (Fattura,
    // FatturaCarico) that carry a stock movement; the rows written.
    qint64 EliminaRigheMovimentate(Documento tipo, qint64 fattura);

    // Who links a row to its movement: the posting (an invoice's row becomes
    // its own, DADDT 0) or the pre-movements (DADDT as it is).
    enum class Collegamento { Scarico, PreMovimento };
    // The row `nriga` of the document `documento` of the kind `tipo` linked
    // to the movement `movimento`; the rows written (0: the row is gone).
    qint64 SegnaMovimentoRiga(Documento tipo, qint64 documento, int nriga, qint64 movimento, Collegamento chi);
    // The rows of an invoice of the kind `tipo` (Fattura, FatturaCarico)
    // taken over from the note `nota` of the kind `genereNota` (Ddt,
    // DdtCarico: a sales document's RIFDDT holds either, see OrigineNota):
    // those of the article `codice` with its extension (empty: none), or the
    // row `nriga`, linked to the note's movement `movimento`; the rows written.
    qint64 SegnaMovimentoRigheNota(Documento tipo, Documento genereNota, qint64 nota, const QString &codice,
                                   const QString &estensione, qint64 movimento);
    qint64 SegnaMovimentoRigaNota(Documento tipo, Documento genereNota, qint64 nota, const QVariant &nriga,
                                  qint64 movimento);
    // The document's rows no longer linked (the posting undone); an
    // invoice's rows taken over from a note (DADDT not 0) keep theirs. The
    // rows written.
    qint64 TogliMovimentiRighe(Documento tipo, qint64 documento);
    // The document's rows whose movement no longer exists no longer linked
    // (the pre-movements gone); a row linked to a movement still there keeps
    // it. The rows written.
    qint64 TogliMovimentiPersi(Documento tipo, qint64 documento);
    // The rows of an invoice of the kind `tipo` (Fattura, FatturaCarico)
    // taken over from the note `nota` of the kind `genereNota` no longer
    // linked to the note's movement `movimento`; the rows written.
    qint64 TogliMovimentoRigheNota(Documento tipo, Documento genereNota, qint64 nota, qint64 movimento);

    // The text of the last statement run (or tried), for the file of
    // failed statements.
    QString ultimoTesto() const { return m_ultimoTesto; }

private:
    db::Query &preparata(const QString &sql);
    db::Database &m_db;
    db::Transaction &m_tr;
    QString m_ultimoTesto;
    // A statement run row after row, found once for its table and kind.
    struct Tenuta {
        QString righe, colonne, testo;
        int genere = 0;
        db::Query *q = nullptr;
    };
    db::Query &tenuta(Tenuta &t, const QString &righe, int genere, const QString &colonne,
                      const std::function<QString()> &testo);
    Tenuta m_collega, m_inserimento;
};

// The condition (" AND ...", empty where none is needed) that an invoice's
// row `alias` (empty: the table's own columns) of the kind `fattura` was
// taken over from a note of the kind `nota`. A sales document's RIFDDT
// holds a delivery note's key or, on a credit note made from a goods-in
// note, that goods-in note's: the two are numbered apart, so a key alone
// names either. A goods-in note made into a sales document records it
// (its IDFATTURA).
QString OrigineNota(Documento fattura, Documento nota, const QString &alias);

} // namespace stock
