#pragma once
// The one writer of the production work rows (BARCODEUNICILAV): the
// quantities a production posts to stock, the quantity of a resized launch,
// a launch's rows deleted, and the quantities delivered when a delivery
// note's row is carried from the order or deleted. It writes in the
// caller's transaction and commits nothing; a refusal throws db::Error.
// Statements are prepared on first use and kept for the writer's life.

#include "platform/db/Database.h"

#include <QString>
#include <QVariantList>

#include <memory>

namespace documents {

class ScritturaLavorazioni {
public:
    ScritturaLavorazioni(db::Database &db, db::Transaction &tr);
    ~ScritturaLavorazioni();
    ScritturaLavorazioni(const ScritturaLavorazioni &) = delete;
    ScritturaLavorazioni &operator=(const ScritturaLavorazioni &) = delete;

    // The terminal work rows of an order's kit: the quantity posted to stock
    // added to (taken back by a production's undo: a negative quantity).
    int aggiungiProdotta(const QVariant &quantita, const QVariant &ordine, const QVariant &codiceKit,
                         const QVariant &estensioneKit);
    // The quantity of the work rows of an order's kit's launches.
    int quantitaLancio(const QVariant &quantita, const QVariant &ordine, const QVariant &codiceKit,
                       const QVariant &estensioneKit);
    // The work rows of an order's kit.
    int eliminaLancio(const QVariant &ordine, const QVariant &codiceKit, const QVariant &estensioneKit);
    // The quantity delivered of the work rows of the order movement's order
    // and article: added when its row is carried into a delivery note, taken
    // back when that row is deleted.
    int aggiungiConsegnato(const QVariant &quantita, qint64 movimentoOrdine);
    int togliConsegnato(const QVariant &quantita, qint64 movimentoOrdine);

    // The statement last run and its values, for the error file of a road
    // that keeps one.
    const QString &ultimoTesto() const { return m_ultimoTesto; }
    const QVariantList &ultimiValori() const { return m_ultimiValori; }

private:
    int esegui(std::unique_ptr<db::Query> &q, const QString &testo, const QVariantList &valori);

    db::Database &m_db;
    db::Transaction &m_tr;
    QString m_ultimoTesto;
    QVariantList m_ultimiValori;
    std::unique_ptr<db::Query> m_prodotta, m_quantita, m_elimina, m_consegnato, m_togliConsegnato;
};

} // namespace documents
