#pragma once
// The one writer of the article master (ANAMAG): the articles made from the
// suppliers' price lists and the prices set on an article. It writes in the
// caller's transaction and commits nothing; a refusal throws db::Error. The
// column lists come from the callers' code, never from data.

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace stock {

class ScritturaArticoli {
public:
    ScritturaArticoli(db::Database &db, db::Transaction &tr) : m_db(db), m_tr(tr) {}

    // A new article with the values of `colonne`, in their order.
    void inserisci(const QStringList &colonne, const QVariantList &valori);
    static QString testoInserimento(const QStringList &colonne);
    // `assegnazioni` ("PREZZOVENDITA=?, ...") on the article's row; with no
    // extension, the row without one (NULL or empty). `valori` bind the
    // assignments, the key follows them.
    void aggiorna(const QString &assegnazioni, const QVariantList &valori, const QString &codice,
                  const QString &estensione);

    // The statement last run and its values, for the error file of a
    // caller that keeps one.
    const QString &ultimoTesto() const { return m_ultimoTesto; }
    const QVariantList &ultimiValori() const { return m_ultimiValori; }

private:
    void esegui(const QString &testo, const QVariantList &valori);

    db::Database &m_db;
    db::Transaction &m_tr;
    QString m_ultimoTesto;
    QVariantList m_ultimiValori;
};

} // namespace stock
