#pragma once
// Named semaphores: a semaphore is the row of its name in SEMAFORI_SITUAZIONI,
// held by the transaction that keeps it locked. Every attempt is written to
// SEMAFORI_LOG. Used to keep two users from running the same chained query
// at once.

#include "framework/dbutil/RecordLocker.h"
#include "platform/db/Database.h"

#include <QObject>
#include <QString>

#include <memory>

class TSemaforiSituazioni : public QObject {
    Q_OBJECT
public:
    TSemaforiSituazioni(QObject *owner, qint16 operatore, db::Database &database);
    // Ends the semaphore's transaction without committing: a held semaphore
    // is released without writing its release time.
    ~TSemaforiSituazioni() override;

    // True when both tables and the generator exist or were created; on
    // failure `messaggio` says what failed.
    bool VerificaStruttura(QString &messaggio);

    // Takes the semaphore `nome` (releasing the one held first). False when
    // another user holds it. Database errors other than a lock conflict are
    // thrown.
    bool Occupa(const QString &nome, const QString &dettaglio);
    // Releases the held semaphore and writes its release time.
    void Libera();

    bool Occupato() const { return m_occupato; }
    // ID of the log row of the last semaphore taken (0 when none, or when
    // its log row could not be written).
    int IdLog() const { return m_idLog; }

private:
    int scriviLog(const QString &nome, const QString &dettaglio, bool occupata);
    db::Database &m_database;
    std::unique_ptr<db::Transaction> m_transazione;
    TDBRecordLocker *m_locker;
    qint16 m_operatore;
    bool m_occupato = false;
    int m_idLog = 0;
};
