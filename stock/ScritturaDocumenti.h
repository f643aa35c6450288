#pragma once
// The marks that say a document's work was done, each set and undone here,
// in the caller's transaction (nothing is committed here), by the header's
// table and ID. A reader finds here every way these columns change:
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
//   to the journal: it is set and undone by the posting
//   (posting::TContabilizzazioneDoc: SegnaRegistrata with the entry,
//   SganciaRegistrazione when the entry goes), which stands below this area.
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
// A table outside those a mark belongs to throws db::Error before anything
// is written; so does a database failure.

#include "platform/db/Database.h"

#include <QString>
#include <QVariant>

namespace stock {

class ScritturaDocumenti {
public:
    ScritturaDocumenti(db::Database &db, db::Transaction &tr) : m_db(db), m_tr(tr) {}

    // The note `nota` of `tabella` (DDT, DDTCAR) invoiced by the invoice
    // `fattura` of `data` and `numero` (null: none), only while it is not
    // invoiced yet: the rows marked, 0 when it was already (another user,
    // another run) or is gone, and the caller refuses its work. The
    // statement is kept prepared on the connection (the billing marks note
    // after note).
    qint64 SegnaNotaFatturata(const QString &tabella, qint64 nota, qint64 fattura, const QVariant &data,
                              const QVariant &numero);
    // The note is no longer invoiced; the rows written.
    qint64 TogliNotaFatturata(const QString &tabella, qint64 nota);

    // The order `ordine` of `tabella` (ORDC, ORDF) fulfilled whole; the rows
    // written (0: it is gone).
    qint64 SegnaOrdineEvaso(const QString &tabella, qint64 ordine);
    // The order is no longer fulfilled; the rows written.
    qint64 TogliOrdineEvaso(const QString &tabella, qint64 ordine);

    // The document `id` of `tabella` posted to the stock (or the order
    // committed) in the warehouse `magazzino`; the rows written (0: it is
    // gone).
    qint64 SegnaScaricato(const QString &tabella, qint64 id, int magazzino);
    // The document's posting (commitment) undone; the rows written.
    qint64 TogliScaricato(const QString &tabella, qint64 id);

    // The goods' date of the document `id` of `tabella` (departure:
    // DATAPARTENZAMERCE of DDT, FATTURE, CORRISP; arrival: DATAARRIVOMERCE
    // of DDTCAR, FATTURECAR) set to the server's current date, only while it
    // is empty (another user's date is kept); the rows written.
    qint64 SegnaDataMerce(const QString &tabella, qint64 id);

    // The header `id` of `tabella` locked, and `colonne` (only those listed
    // above) set to `valori` in their order; the rows written.
    qint64 CopiaDaOrdine(const QString &tabella, qint64 id, const QStringList &colonne, const QVariantList &valori);
    // The party of the header `id` of `tabella` with its destination:
    // `parte` holds the code, name, address, postcode, city, province and
    // country; the rows written.
    qint64 ImpostaParte(const QString &tabella, qint64 id, const QVariantList &parte);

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
