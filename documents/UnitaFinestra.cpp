#include "documents/UnitaFinestra.h"

#include "platform/db/CursoreChiuso.h"

#include <QSet>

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
    // A window that wrote nothing since it was last saved holds no version
    // of its own, neither a change nor a delete.
    if (!finestra.active() || !finestra.mayHaveWritten())
        return false;
    // A record version the transaction wrote carries its number; a save
    // (a commit, retaining or not) gives the transaction a new one, so what
    // was saved no longer counts.
    const bool fattura = documento == stock::Documento::Fattura || documento == stock::Documento::FatturaCarico;
    // An order's rows have a writer of their own, outside the documents' rows.
    const QString righe = documento == stock::Documento::OrdineCliente     ? QStringLiteral("RIGHEORDC")
                          : documento == stock::Documento::OrdineFornitore ? QStringLiteral("RIGHEORDF")
                                                                            : stock::TabellaRighe(documento);
    const QString colonna = fattura ? QStringLiteral("CODICEFATTURA") : QStringLiteral("CODICEDOCUMENTO");
    // An order's movements a carry fulfilled in the window's unit are its
    // unsaved work too: an operation on its own would find them held. The
    // other kind of order's movements (numbered apart, one id may be both)
    // are told apart by their operation.
    const bool ordine =
        documento == stock::Documento::OrdineCliente || documento == stock::Documento::OrdineFornitore;
    const QString movimenti =
        !ordine ? QString()
        : documento == stock::Documento::OrdineCliente
            ? QStringLiteral(" OR EXISTS (SELECT 1 FROM MOVORD WHERE RIFIDDOC=? AND "
                             "RDB$RECORD_VERSION=CURRENT_TRANSACTION AND NOT (COALESCE(NOMEOPERAZIONE,'') "
                             "STARTING WITH 'ORD.F. '))")
            : QStringLiteral(" OR EXISTS (SELECT 1 FROM MOVORD WHERE RIFIDDOC=? AND "
                             "RDB$RECORD_VERSION=CURRENT_TRANSACTION AND NOT (COALESCE(NOMEOPERAZIONE,'') "
                             "STARTING WITH 'ORD.C. ' OR COALESCE(NOMEOPERAZIONE,'') STARTING WITH '*ORD.C. '))");
    // One read through the window's unit: a version of its own on the
    // header or a row, and whether its snapshot holds the header at all.
    // Kept on the connection: every operation over a document asks it.
    {
        db::Query &q = db.keptStatement(
            db::Sql::Composta(QStringLiteral("SELECT IIF(EXISTS (SELECT 1 FROM %1 WHERE ID=? AND "
                                             "RDB$RECORD_VERSION=CURRENT_TRANSACTION) OR EXISTS (SELECT 1 FROM %2 "
                                             "WHERE %3=? AND RDB$RECORD_VERSION=CURRENT_TRANSACTION)%4, 1, 0), "
                                             "IIF(EXISTS (SELECT 1 FROM %1 WHERE ID=?), 1, 0) FROM RDB$DATABASE")
                                  .arg(stock::TabellaTestate(documento), righe, colonna, movimenti)),
            finestra);
        const db::CursoreChiuso chiusura(q);
        int p = 0;
        q.bind(p++, id);
        q.bind(p++, id);
        if (ordine)
            q.bind(p++, id);
        q.bind(p, id);
        q.open();
        if (q.value(0).toInt() != 0)
            return true;
        // Rows the window deleted: only of a document its snapshot holds
        // (one saved after the window began is none of its work, though
        // another user may hold it).
        if (q.value(1).toInt() == 0)
            return false;
    }
    return cancellatoNonSalvato(db, finestra, righe, colonna, QStringLiteral("NRIGA"), id);
}

// A row the window deleted leaves no version of the window's own to read:
// the window no longer sees it, while what is saved still holds it. A row
// saved by another user after the window's snapshot began is not seen by
// the window either; that one reads as committed now, while the window's
// delete is a version still held (so is another user's unsaved change of
// such a row: refused alike, the operation could not write it either).
bool UnitaFinestra::cancellatoNonSalvato(db::Database &db, db::Transaction &finestra, const QString &tabella,
                                         const QString &chiave, const QString &riga, qint64 id)
{
    const db::Sql sql = db::Sql::Composta(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(riga, tabella, chiave));
    auto leggi = [&](db::Transaction &tr) {
        QSet<qint64> r;
        db::Query &q = db.keptStatement(sql, tr);
        const db::CursoreChiuso chiusura(q);
        q.bind(0, id);
        for (q.open(); !q.eof(); q.next())
            r.insert(q.value(0).toLongLong());
        return r;
    };
    const QSet<qint64> visti = leggi(finestra);
    // What is saved now: the connection's kept read-committed reader.
    const QSet<qint64> mancanti = leggi(db.keptReadTransaction()) - visti;
    if (mancanti.isEmpty())
        return false;
    // Read without the last committed version: a version still held by a
    // unit (the window's delete) stops the read at once.
    db::TransactionParams p = db::TransactionParams::readCommitted(false);
    p.recVersion = false;
    p.readOnly = true;
    db::Transaction ora(db, p);
    ora.start();
    const QString uno = QStringLiteral("SELECT 1 FROM %1 WHERE %2=? AND %3=?").arg(tabella, chiave, riga);
    for (const qint64 k : mancanti) {
        try {
            db::Query q(db, &ora, db::Sql::Composta(uno));
            q.bind(0, id);
            q.bind(1, k);
            q.scalar();
        } catch (const db::Error &) {
            return true;
        }
    }
    ora.rollback();
    return false;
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
    case stock::Documento::OrdineCliente: nome = QStringLiteral("l'ordine"); break;
    case stock::Documento::OrdineFornitore: nome = QStringLiteral("l'ordine al fornitore"); break;
    default: nome = QStringLiteral("il documento"); break;
    }
    return QStringLiteral("Impossibile %1: %2 ID %3 ha modifiche non ancora salvate. Salvare prima il documento, poi "
                          "riprovare.")
        .arg(azione, nome)
        .arg(id);
}

} // namespace documents
