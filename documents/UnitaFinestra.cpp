#include "documents/UnitaFinestra.h"

namespace documents {

namespace {
thread_local int t_profondita = 0;
}

UnitaFinestra::UnitaFinestra(db::Database &db, db::Transaction &tr, const char *nome)
    : m_db(db), m_tr(tr), m_nome(QStringLiteral("%1%2").arg(QLatin1String(nome)).arg(t_profondita + 1))
{
    m_tr.start();
    m_db.execute(db::Sql::Composta(QStringLiteral("SAVEPOINT ") + m_nome), &m_tr);
    ++t_profondita;
}

UnitaFinestra::~UnitaFinestra()
{
    if (!m_chiusa)
        annulla();
}

void UnitaFinestra::mantieni()
{
    if (m_chiusa)
        return;
    m_chiusa = true;
    --t_profondita;
    // The savepoint let go; what it marked stays in the transaction.
    try {
        if (m_tr.active())
            m_db.execute(db::Sql::Composta(QStringLiteral("RELEASE SAVEPOINT ") + m_nome), &m_tr);
    } catch (const db::Error &) {
        // A savepoint that cannot be let go is dropped with the transaction.
    }
}

void UnitaFinestra::annulla()
{
    if (m_chiusa)
        return;
    m_chiusa = true;
    --t_profondita;
    try {
        if (m_tr.active()) {
            m_db.execute(db::Sql::Composta(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_nome), &m_tr);
            m_db.execute(db::Sql::Composta(QStringLiteral("RELEASE SAVEPOINT ") + m_nome), &m_tr);
        }
    } catch (const db::Error &) {
    }
}

bool UnitaFinestra::nonSalvato(db::Database &db, db::Transaction &finestra, stock::Documento documento, qint64 id)
{
    if (!finestra.active())
        return false;
    // A record version the transaction wrote carries its number; a save
    // (a commit, retaining or not) gives the transaction a new one, so what
    // was saved no longer counts.
    const bool fattura = documento == stock::Documento::Fattura || documento == stock::Documento::FatturaCarico;
    const QString sql =
        QStringLiteral("SELECT FIRST 1 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM %1 WHERE ID=? AND "
                       "RDB$RECORD_VERSION=CURRENT_TRANSACTION) OR EXISTS (SELECT 1 FROM %2 WHERE %3=? AND "
                       "RDB$RECORD_VERSION=CURRENT_TRANSACTION)")
            .arg(stock::TabellaTestate(documento), stock::TabellaRighe(documento),
                 fattura ? QStringLiteral("CODICEFATTURA") : QStringLiteral("CODICEDOCUMENTO"));
    db::Query q(db, &finestra, db::Sql::Composta(sql));
    q.bind(0, id);
    q.bind(1, id);
    return !q.scalar().isNull();
}

QString UnitaFinestra::RifiutoNonSalvato(const QString &azione, stock::Documento documento, qint64 id)
{
    QString nome;
    switch (documento) {
    case stock::Documento::Ddt: nome = QStringLiteral("il DDT"); break;
    case stock::Documento::DdtCarico: nome = QStringLiteral("il DDT di carico"); break;
    case stock::Documento::Fattura: nome = QStringLiteral("la fattura"); break;
    case stock::Documento::FatturaCarico: nome = QStringLiteral("la fattura di acquisto"); break;
    case stock::Documento::Corrispettivo: nome = QStringLiteral("il corrispettivo"); break;
    default: nome = QStringLiteral("il documento"); break;
    }
    return QStringLiteral("Impossibile %1: %2 ID %3 ha modifiche non ancora salvate. Salvare prima il documento, poi "
                          "riprovare.")
        .arg(azione, nome)
        .arg(id);
}

} // namespace documents
