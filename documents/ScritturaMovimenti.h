#pragma once
// The one writer of the stock movements (MOVMAG) and the order movements
// (MOVORD): every road that posts, pre-posts, commits, produces, fulfils or
// undoes a document writes them here, in the caller's transaction (nothing
// is committed here). Each table has one INSERT of one column set: a column
// a road does not give is written NULL. The stock progressives (PROGMAG)
// are not written here: they are the stock recalculation's.

#include "platform/db/Database.h"

#include <QDate>
#include <QVariant>

#include <memory>

namespace documents {

// A stock movement's columns; a null value is written NULL.
struct MovimentoMagazzino {
    qint64 id = 0; // 0: a new one from IDMOVMAGCOUNTER
    QVariant magazzino, causale, data, nomeOperazione, rifIdDoc, rifLineaDoc, rifDataDoc, rifNumDoc, rifNRigaDoc,
        codiceCliente, codiceFornitore, codiceArticolo, estensioneCodiceArt, quantita, prezzo;
    QVariant dataRegistrazione; // null: the database's CURRENT_DATE
    QVariant codiceValuta, cambioAdottato, prezzoAcquisto, scontoApplicato, numeroSeriale, ubicazione, dataScadenza,
        movInValuta, subMag, rifMovOrd, percOneri, chiusuraSer;
    // A production's component unload: what it added to the fulfilled
    // quantity of its order movement (rifMovOrd), for its undo.
    QVariant evasaProduzione;
};

// An order movement's columns; a null value is written NULL.
struct MovimentoOrdine {
    qint64 id = 0; // 0: a new one from IDMOVORDCOUNTER
    QVariant magazzino, causale, data, nomeOperazione, rifIdDoc, rifLineaDoc, rifDataDoc, rifNumDoc, rifNRigaDoc,
        codiceFornitore, codiceCliente, codiceArticolo, estensioneCodiceArt, quantitaOrdinata, quantitaEvasa,
        quantitaAnnullata, backOrd, prezzo;
    QVariant dataRegistrazione; // null: the database's CURRENT_DATE
    QVariant codiceValuta, cambioAdottato, prezzoAcquisto, numeroSeriale, ubicazioneMerce, dataScadenzaMerce,
        movInValuta, noEcommerce, codiceCartone, serialeCartone, serialeCartoneAssegnato;
};

class ScritturaMovimenti {
public:
    // Statements are prepared on first use and kept for the writer's life.
    ScritturaMovimenti(db::Database &db, db::Transaction &tr);
    ~ScritturaMovimenti();
    ScritturaMovimenti(const ScritturaMovimenti &) = delete;
    ScritturaMovimenti &operator=(const ScritturaMovimenti &) = delete;

    // --- MOVMAG ----------------------------------------------------------------
    // The movement's id (the one given, or a new one). A refusal throws
    // db::Error.
    qint64 inserisci(const MovimentoMagazzino &m);
    // One movement by id; `rifLineaDoc` set: only when it still belongs to
    // that series (no series and the empty one alike). The rows deleted.
    int eliminaMovimento(qint64 id);
    int eliminaMovimento(qint64 id, const QVariant &rifLineaDoc);

    // --- MOVORD ----------------------------------------------------------------
    qint64 inserisci(const MovimentoOrdine &m);
    int eliminaOrdine(qint64 id);
    // Fulfilled quantity: added to, taken back (a delivery row deleted), or
    // set to what is still open (ordered less cancelled).
    int aggiungiEvasa(qint64 id, const QVariant &quantita);
    int togliEvasa(qint64 id, const QVariant &quantita);
    int evadiTutto(qint64 id);
    // Fulfilled and cancelled added, and the back order set, at once (a row
    // carried over). The back order is 0 when nothing is left open, here
    // and in impostaBackOrder, whatever mark is given.
    int aggiungiEvasaEAnnullata(qint64 id, const QVariant &evasa, const QVariant &annullata, const QVariant &backOrd);
    int impostaOrdinata(qint64 id, const QVariant &quantita);
    int impostaBackOrder(qint64 id, const QVariant &quantita);

    // The statement last run and its values, for the error file of a road
    // that keeps one.
    QString ultimoTesto() const { return m_ultimoTesto; }
    QVariantList ultimiValori() const { return m_ultimiValori; }

private:
    int esegui(std::unique_ptr<db::Query> &q, const char *sql, const QVariantList &valori);

    db::Database &m_db;
    db::Transaction &m_tr;
    QString m_ultimoTesto;
    QVariantList m_ultimiValori;
    std::unique_ptr<db::Query> m_insMag, m_insOrd, m_delMag, m_delMagLinea, m_delOrd, m_evasa,
        m_togliEvasa, m_evadiTutto, m_evasaAnnullata, m_ordinata, m_backOrd;
};

} // namespace documents
