#pragma once
// The one writer of the customer orders' rows (RIGHEORDC) where the module
// changes them: the exemption VAT code given to the rows that have none,
// the kit header's text and a component's quantity of a resized launch, a
// row's serial replaced. It writes in the caller's transaction and commits
// nothing; a refusal throws db::Error.

#include "platform/db/Database.h"

#include <QString>
#include <QVariantList>

namespace documents {

class ScritturaRigheOrdine {
public:
    ScritturaRigheOrdine(db::Database &db, db::Transaction &tr) : m_db(db), m_tr(tr) {}

    // `codiceIva` onto the order's rows with a quantity and no VAT code.
    int codiceIvaEsenzione(qint64 ordine, const QString &codiceIva);
    // One row's text, quantity or serial; the rows changed.
    int descrizione(const QVariant &ordine, const QVariant &nriga, const QVariant &descrizione);
    int quantita(const QVariant &ordine, const QVariant &nriga, const QVariant &quantita);
    int seriale(const QVariant &ordine, const QVariant &nriga, const QVariant &seriale);

    // The statement last run and its values, for the error file of a
    // caller that keeps one.
    const QString &ultimoTesto() const { return m_ultimoTesto; }
    const QVariantList &ultimiValori() const { return m_ultimiValori; }

private:
    int esegui(const QString &testo, const QVariantList &valori);

    db::Database &m_db;
    db::Transaction &m_tr;
    QString m_ultimoTesto;
    QVariantList m_ultimiValori;
};

} // namespace documents
