#pragma once
// A generic row locker: a pending no-op UPDATE of the row in a lock
// transaction (no wait) keeps other transactions from changing or locking it
// until the lock transaction ends.

#include "platform/db/Database.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>

class TDBRecordLocker : public QObject {
    Q_OBJECT
public:
    enum Esito { NessunRecord = 0, BloccatoDaAltri = 1, Bloccato = 2 };

    explicit TDBRecordLocker(QObject *owner = nullptr);
    ~TDBRecordLocker() override;

    // Set before first use. The table and the key fields are checked against
    // the database's catalogue when the statement is built.
    QString Tabella;
    QStringList CampiChiave;

    // Sets the lock transaction, and the database from it when none is set.
    void ImpostaTransazione(db::Transaction *transazione);
    void ImpostaDatabase(db::Database *database) { m_database = database; }
    db::Transaction *Transazione() const { return m_transazione; }

    // The value of a key field, to be assigned by the caller before Blocca.
    // Throws db::Error for a name that is not a key field.
    QVariant &Parametro(const QString &campoChiave);

    // NessunRecord: no row has that key; BloccatoDaAltri: the row is locked
    // by another transaction (a lock conflict); Bloccato: the row is now
    // locked by the lock transaction. Any other database error is thrown as
    // it is.
    int Blocca();

    // The statement as built (empty before first use).
    QString TestoSQL() const { return m_sql; }

private:
    void costruisci();
    db::Database *m_database = nullptr;
    db::Transaction *m_transazione = nullptr;
    QMap<QString, QVariant> m_valori; // upper-cased key field -> value
    QString m_sql;
    std::unique_ptr<db::Query> m_query;
};
