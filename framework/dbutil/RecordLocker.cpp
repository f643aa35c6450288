/*
 * Locks a row by its key and reports the outcome. The first call of Blocca builds and prepares the
 * statement; later calls reuse it and bind the values currently held for the key fields. Table,
 * key fields and transaction must therefore be set before that first call, and the statement is
 * not rebuilt if the names change afterwards. The caller ends the transaction, and with it the
 * lock.
 */
#include "framework/dbutil/RecordLocker.h"
#include "platform/db/RowLock.h"

TDBRecordLocker::TDBRecordLocker(QObject *owner) : QObject(owner) {}

TDBRecordLocker::~TDBRecordLocker() = default;

void TDBRecordLocker::ImpostaTransazione(db::Transaction *transazione)
{
    m_transazione = transazione;
    if (!m_database && transazione)
        m_database = &transazione->database();
    // A statement already prepared is moved to the new transaction instead of being built again.
    if (m_query)
        m_query->setTransaction(transazione);
}

QVariant &TDBRecordLocker::Parametro(const QString &campoChiave)
{
    const QString nome = campoChiave.trimmed().toUpper();
    bool chiave = false;
    for (const QString &c : CampiChiave)
        chiave = chiave || c.trimmed().toUpper() == nome;
    if (!chiave)
        throw db::Error(QStringLiteral("Parametro sconosciuto: %1").arg(campoChiave));
    // The entry is created when missing and stays between calls, so a key field that is not
    // assigned again keeps its last value at the next Blocca.
    return m_valori[nome];
}

void TDBRecordLocker::costruisci()
{
    if (!m_database || !m_transazione)
        throw db::Error(QStringLiteral("Blocco record: database o transazione non impostati"));
    const QString tabella = Tabella.trimmed().toUpper();
    if (tabella.isEmpty() || CampiChiave.isEmpty())
        throw db::Error(QStringLiteral("Blocco record: tabella o campi chiave non impostati"));
    // Table and fields are written into the statement: only names that the
    // catalogue knows are accepted.
    const QStringList colonne = m_database->columnsOf(tabella);
    if (colonne.isEmpty())
        throw db::Error(QStringLiteral("Blocco record: tabella %1 inesistente").arg(Tabella));
    QStringList chiavi, where;
    for (const QString &c : CampiChiave) {
        const QString campo = c.trimmed().toUpper();
        if (!colonne.contains(campo, Qt::CaseInsensitive))
            throw db::Error(QStringLiteral("Blocco record: campo %1 inesistente in %2").arg(c, Tabella));
        chiavi << campo;
        where << campo + "=:" + campo;
    }
    m_sql = db::rowLockStatement(tabella, chiavi, where.join(QStringLiteral("\nAND\n")));
    auto q = std::make_unique<db::Query>(*m_database, m_transazione, db::Sql::Composta(m_sql));
    q->prepare();
    // Stored only once prepared: after a failure m_query is still null, and the next Blocca tries
    // to build it again.
    m_query = std::move(q);
}

int TDBRecordLocker::Blocca()
{
    if (!m_query)
        costruisci();
    for (const QString &c : CampiChiave) {
        const QString campo = c.trimmed().toUpper();
        m_query->bind(campo, m_valori.value(campo));
    }
    try {
        m_query->exec();
    } catch (const db::Error &e) {
        if (e.isLockConflict())
            return BloccatoDaAltri;
        throw;
    }
    // No row touched means that this transaction sees no row with the key; one committed after its
    // snapshot was taken can be missed.
    return m_query->rowsAffected() > 0 ? Bloccato : NessunRecord;
}
