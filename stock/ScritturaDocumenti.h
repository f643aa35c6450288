#pragma once
// The marks that say a document's work was done, each set and undone here,
// in the caller's transaction (nothing is committed here), by the
// document's kind (stock::Documento, mapped to its headers' table here) and
// the header's ID; an invoice's header by its side (stock::Lato: FATTURE
// for the customers, FATTURECAR for the suppliers). A reader finds here every way these columns change:
//
// FATTURATO on a delivery note (DDT, DDTCAR): made into an invoice, with the
//   invoice's date, number and ID (SegnaNotaFatturata, by the billing, only
//   while not yet invoiced); cleared when the invoice's rows that came from
//   it go (TogliNotaFatturata: the invoice's data stay as they were).
// FATTURATO on an order (ORDC, ORDF): fulfilled whole (SegnaOrdineEvaso,
//   when none of its movements is still open); cleared when the rows that
//   fulfilled it go, and when a customer order's commitment is undone
//   (TogliOrdineEvaso).
// SCARICATO on a delivery note, an invoice, a receipt (DDT, DDTCAR,
//   FATTURE, FATTURECAR, CORRISP) or an order (ORDC, ORDF): posted to the
//   stock, or committed, in the warehouse it holds (SegnaScaricato, by the
//   posting or the commitment, after they checked it was not done already
//   under the header's lock); cleared when the movements go
//   (TogliScaricato). A new header starts at 0 (the stock data module's
//   header write).
// REGISTRATO on an invoice (FATTURE, FATTURECAR) is the documents' posting
//   to the journal: it is set and undone by the posting, with the entry's
//   link IDPNOTA (and a purchase invoice's NREGISTRAZIONE)
//   (posting::TContabilizzazioneDoc: SegnaRegistrata with the entry,
//   SganciaRegistrazione when the entry goes), which stands below this area;
//   the owners' list gives it those columns alone ("mark" lines).
// The goods' departure or arrival date, where the company works by the
// current date, is filled once here too (SegnaDataMerce).
//
// The rows of these documents, their links to the stock movements
// (RIFMOVMAG) among them, are the rows' writer's
// (stock::ScritturaRigheDocumenti).
//
// What a delivery note's or an invoice's header (DDT, DDTCAR, FATTURE,
// FATTURECAR) takes from elsewhere is written here too, the header's row
// locked (ID=ID) by the same statement:
//   from the order it was filled from (CopiaDaOrdine): the destination
//   (RAGSOCDEST, INDIRIZZODEST, CAPDEST, CITTADEST, PROVINCIADEST,
//   NAZIONEDEST), payment and bank (CODICEPAGAMENTO, CODICEBANCA, BANCA,
//   CODICEBANCAABI, CODICESPORTELLOCAB, NCONTOCORRENTE), the expenses
//   (SPESETRASPORTO, SPESEIMBALLO), NOTE, INFO1, INFO3, the transport's data
//   (DATAINIZIOTRASP, ORAINIZIOTRASP, TRASPORTOACURA, VETTORE, PORTO, PESO,
//   COLLI, ASPETTOBENI) and the agent (AGENTE); the caller decides which;
//   from the customer's or supplier's record (ImpostaParte): the party
//   (CODICECLIENTE of DDT and FATTURE, CODICEFORNITORE of DDTCAR and
//   FATTURECAR) with its name and address as the destination.
//
// An invoice's header (FATTURE, FATTURECAR) has no other writer: besides
// the marks and the copies above, it is
//   made by one INSERT (ScriviTestata: the stock data module's bare header
//   and the billing's complete one): ID, LINEA, DATADOCUMENTO, NDOCUMENTO,
//   TIPODOCUMENTO, OPERATORE, PAGATO, STAMPATO, REGISTRATO, SCARICATO and
//   ACC at 0, the goods' date empty, and the columns of the caller's
//   completion (the party, payment and bank, discount, notes, ...);
//   given its VAT summary and totals by one UPDATE that locks it
//   (ScriviTotali: IMPONIBILE1-5, CODIVA1-5, PERCIVA1-5, IMPOSTA1-5,
//   ESENZIONE1-5, TOTALEMERCE, NETTOMERCE, TOTALEIMPONIBILE, TOTALEIVA,
//   TOTALEDOCUMENTO, TOTNETTODAPAGARE, and with a note's transfer the
//   expenses SPESETRASPORTO and SPESEIMBALLO and the stamp duty
//   ARTICOLO15A with BOLLO);
//   numbered once, when it was made without a number (NumeraTestata: an
//   invoice made from a note takes its number in the unit that gives it
//   its first rows);
//   deleted while it has no rows and is still its party's
//   (EliminaTestataVuota: the header a failed transfer left empty).
// The numbering's turn and the commit are the caller's.
//
// A kind outside those a mark belongs to throws db::Error before anything
// is written; so does a database failure.

#include "platform/db/Database.h"
#include "stock/TipiDocumento.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace stock {

class ScritturaDocumenti {
public:
    ScritturaDocumenti(db::Database &db, db::Transaction &tr) : m_db(db), m_tr(tr) {}

    // The note `nota` of the kind `documento` (DDT, DDTCAR) invoiced by the invoice
    // `fattura` of `data` and `numero` (null: none), only while it is not
    // invoiced yet: the rows marked, 0 when it was already (another user,
    // another run) or is gone, and the caller refuses its work. The
    // statement is kept prepared on the connection (the billing marks note
    // after note).
    qint64 SegnaNotaFatturata(Documento documento, qint64 nota, qint64 fattura, const QVariant &data,
                              const QVariant &numero);
    // The note is no longer invoiced; the rows written.
    qint64 TogliNotaFatturata(Documento documento, qint64 nota);

    // The order `ordine` of the kind `documento` (ORDC, ORDF) fulfilled whole; the rows
    // written (0: it is gone).
    qint64 SegnaOrdineEvaso(Documento documento, qint64 ordine);
    // The order is no longer fulfilled; the rows written.
    qint64 TogliOrdineEvaso(Documento documento, qint64 ordine);

    // The document `id` of the kind `documento` posted to the stock (or the order
    // committed) in the warehouse `magazzino`; the rows written (0: it is
    // gone).
    qint64 SegnaScaricato(Documento documento, qint64 id, int magazzino);
    // The document's posting (commitment) undone; the rows written.
    qint64 TogliScaricato(Documento documento, qint64 id);

    // The goods' date of the document `id` of the kind `documento` (departure:
    // DATAPARTENZAMERCE of DDT, FATTURE, CORRISP; arrival: DATAARRIVOMERCE
    // of DDTCAR, FATTURECAR) set to the server's current date, only while it
    // is empty (another user's date is kept); the rows written.
    qint64 SegnaDataMerce(Documento documento, qint64 id);

    // The header `id` of the kind `documento` locked, and `colonne` (only those listed
    // above) set to `valori` in their order; the rows written.
    qint64 CopiaDaOrdine(Documento documento, qint64 id, const QStringList &colonne, const QVariantList &valori);
    // The party of the header `id` of the kind `documento` with its destination:
    // `parte` holds the code, name, address, postcode, city, province and
    // country; the rows written.
    qint64 ImpostaParte(Documento documento, qint64 id, const QVariantList &parte);

    // --- the invoices' headers (FATTURE, FATTURECAR) ---------------------------
    // The invoice `id` of the side `lato` made in the series `serie` with `data`,
    // `numero` and the kind `tipo` (empty: none) by the operator
    // `operatore`; `colonne` (the caller's constants, never data) and
    // `valori` complete it in the same INSERT (a column of the bare header
    // named there takes the value given). `ritorno` names columns read back
    // by the INSERT itself (the archive's defaults and triggers included)
    // into `ritornati`. Kept prepared on the connection.
    void ScriviTestata(Lato lato, const QString &id, const QString &serie, const QDate &data,
                       const QString &numero, const QString &tipo, const QVariant &operatore,
                       const QStringList &colonne = {}, const QVariantList &valori = {},
                       const QStringList &ritorno = {}, QVariantList *ritornati = nullptr);
    // A complete header's INSERT as the file of failed statements names it:
    // the side's table and the completion's columns.
    static QString TestoTestata(Lato lato, const QStringList &colonne);
    // The invoice `id` of the side `lato` given its totals: `assegnazioni` are
    // "COLONNA=?" of the totals' columns above (with "ID=ID", the header's
    // lock, and "BOLLO='Bollo'"), `valori` their values in order. The rows
    // written (0: the header is gone). Kept prepared on the connection.
    qint64 ScriviTotali(Lato lato, const QVariant &id, const QStringList &assegnazioni,
                        const QVariantList &valori);
    // The invoice `id` of the side `lato` given the number `numero` while it has
    // none (NDOCUMENTO null). The rows written (0: gone, or numbered
    // already). Kept prepared on the connection.
    qint64 NumeraTestata(Lato lato, qint64 id, const QString &numero);
    // The invoice `id` of the side `lato` deleted when it has no rows and its party
    // (CODICECLIENTE, a purchase invoice's CODICEFORNITORE) is `parte`; its
    // NDOCUMENTO into `numero`. Whether it went.
    bool EliminaTestataVuota(Lato lato, qint64 id, const QString &parte, QVariant &numero);

    // The text of the last statement run (or tried), for the file of
    // failed statements.
    QString ultimoTesto() const { return m_ultimoTesto; }

private:
    db::Query &preparata(const QString &sql);
    db::Database &m_db;
    db::Transaction &m_tr;
    QString m_ultimoTesto;
};

} // namespace stock
