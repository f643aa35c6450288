/*
 * Decides whether an instalment may take a new payment state and writes the states, on the
 * session's rows in EDITASCA or on the live table of the mode. The free functions work on plain
 * values, without the database; the StatiSessione methods open a transaction of their own,
 * committed after a write and rolled back after a read. DifferenzeStorico has to be asked before
 * TuttoStorico, which marks the live rows without comparing them with the session.
 */
#include "schedule/StatiScadenze.h"

#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "schedule/TDataModuleScadPagF.h"

namespace schedule {

int NuovoStato(Segno segno)
{
    switch (segno) {
    case Segno::Insoluto:
        return Insoluta;
    case Segno::Pagato:
        return Pagata;
    case Segno::PagInsoluto:
        return InsolutoPagato;
    }
    // Reached only by a value outside the three marks, which is treated as an open instalment.
    return Aperta;
}

bool RichiedeRiba(Segno segno) { return segno != Segno::Pagato; }

// An empty text means the mark is allowed. The two unpaid marks are refused only when the
// instalment already has that very state, so a paid one can still become unpaid. The paid mark
// needs an open instalment that is not yet posted to the accounts; the state is tested first, so
// its message wins over the posting one.
QString RifiutoPerStato(Segno segno, int pagato, int contabilizzato)
{
    switch (segno) {
    case Segno::Insoluto:
        if (pagato == Insoluta)
            return QStringLiteral("La scadenza selezionata risulta già insoluta");
        return {};
    case Segno::PagInsoluto:
        if (pagato == InsolutoPagato)
            return QStringLiteral("Per la scadenza selezionata risulta già pagato l'insoluto");
        return {};
    case Segno::Pagato:
        if (pagato == Pagata)
            return QStringLiteral("La scadenza selezionata risulta già pagata");
        if (pagato == Insoluta)
            return QStringLiteral("La scadenza selezionata risulta insoluta");
        if (pagato == InsolutoPagato)
            return QStringLiteral("Per la scadenza selezionata risulta già pagato l'insoluto");
        if (contabilizzato == 1)
            return QStringLiteral("La scadenza selezionata è già contabilizzata");
        return {};
    }
    return {};
}

int StatiSessione::Segna(qint64 sessione, qint64 chiave, int pagato)
{
    db::Database &a = m_dm.Archivio();
    db::WriteScope w(a);
    // The rows grouped under the instalment take its state in the same statement. For key 7 with
    // two grouped rows, three rows change and 3 is returned.
    db::Query q(a, &w.transaction(),
                QStringLiteral("UPDATE EDITASCA SET\n  PAGATO=:P\nWHERE\n  CODICESESSIONE=:S\n  AND\n"
                               "  (CODICEINTERNO=:K OR (CODICEINTRAGGRUPP=:K AND RAGGRUPPATO=1))"));
    q.bind(QStringLiteral("P"), pagato);
    q.bind(QStringLiteral("S"), sessione);
    q.bind(QStringLiteral("K"), chiave);
    q.exec();
    const int n = int(q.rowsAffected());
    // Thrown before the commit, so a key that has left the session is reported instead of passing
    // for a mark that was made.
    if (n == 0)
        throw db::Error(QStringLiteral("la scadenza %1 non è più nella sessione").arg(chiave));
    w.commit();
    return n;
}

// Grouped rows are marked too, unlike in TuttoPagato. An empty session gives 0 and no error.
int StatiSessione::TuttoRichiesta(qint64 sessione)
{
    db::Database &a = m_dm.Archivio();
    db::WriteScope w(a);
    db::Query q(a, &w.transaction(),
                QStringLiteral("UPDATE EDITASCA SET\n  EMESSARICHIESTAPAGAMENTO=1\nWHERE\n  CODICESESSIONE=:S"));
    q.bind(QStringLiteral("S"), sessione);
    q.exec();
    const int n = int(q.rowsAffected());
    w.commit();
    return n;
}

int StatiSessione::TuttoPagato(qint64 sessione)
{
    db::Database &a = m_dm.Archivio();
    db::WriteScope w(a);
    // Null in RAGGRUPPATO counts as not grouped; grouped rows keep the state they have.
    db::Query q(a, &w.transaction(),
                QStringLiteral("UPDATE EDITASCA SET\n  PAGATO=1\nWHERE\n  CODICESESSIONE=:S\n  AND\n"
                               "  COALESCE(RAGGRUPPATO,0)=0"));
    q.bind(QStringLiteral("S"), sessione);
    q.exec();
    const int n = int(q.rowsAffected());
    w.commit();
    return n;
}

int StatiSessione::DifferenzeStorico(qint64 sessione, bool pagato)
{
    db::Database &a = m_dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // Null and 0 count as equal on both sides. The paid comparison also looks at RAGGRUPPATO,
    // because TuttoStorico chooses its rows by that flag.
    const QString differenza =
        pagato ? QStringLiteral("  (COALESCE(A.PAGATO,0)<>COALESCE(B.PAGATO,0) OR "
                                "COALESCE(A.RAGGRUPPATO,0)<>COALESCE(B.RAGGRUPPATO,0))")
               : QStringLiteral("  COALESCE(A.EMESSARICHIESTAPAGAMENTO,0)<>COALESCE(B.EMESSARICHIESTAPAGAMENTO,0)");
    db::Query q(a, &tr,
                QStringLiteral("SELECT\n  COUNT(*)\nFROM\n  EDITASCA A\n  LEFT JOIN ") + m_modo.tabellaScadenze()
                    + QStringLiteral(" B ON A.CODICEINTERNO=B.CODICEINTERNO\nWHERE\n  A.CODICESESSIONE=:S\n  AND\n")
                    + differenza);
    q.bind(QStringLiteral("S"), sessione);
    const int n = q.scalar().toInt();
    tr.rollback();
    return n;
}

// The session serves just to choose the rows: the live instalments with the same CODICEINTERNO are
// changed, and their number is returned. The session's own rows stay as they are.
int StatiSessione::TuttoStorico(qint64 sessione, bool pagato)
{
    db::Database &a = m_dm.Archivio();
    db::WriteScope w(a);
    const QString sql =
        QStringLiteral("UPDATE ") + m_modo.tabellaScadenze()
        + (pagato ? QStringLiteral(" A SET\n  A.PAGATO=1\n") : QStringLiteral(" A SET\n  A.EMESSARICHIESTAPAGAMENTO=1\n"))
        + QStringLiteral("WHERE\n  EXISTS(\n    SELECT\n      *\n    FROM\n      EDITASCA A1\n    WHERE\n"
                         "      A1.CODICESESSIONE=:S\n      AND\n      A1.CODICEINTERNO=A.CODICEINTERNO\n")
        + (pagato ? QStringLiteral("      AND\n      COALESCE(A1.RAGGRUPPATO,0)=0\n") : QString())
        + QStringLiteral("  )");
    db::Query q(a, &w.transaction(), sql);
    q.bind(QStringLiteral("S"), sessione);
    q.exec();
    const int n = int(q.rowsAffected());
    w.commit();
    return n;
}

QVariant StatiSessione::ModalitaPagamento(qint64 codicePagamento)
{
    db::Database &a = m_dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr, QStringLiteral("SELECT\n  MODALITAPAGAMENTO\nFROM\n  PAGAMENT\nWHERE\n  CODICE=:C"));
    q.bind(QStringLiteral("C"), codicePagamento);
    q.open();
    QVariant r;
    // A payment code that doesn't exist leaves the variant invalid, while an existing code without
    // a mode gives an empty string, so isValid() tells the two cases apart.
    if (!q.eof())
        r = q.value(0).isNull() ? QVariant(QString()) : QVariant(q.asString(QStringLiteral("MODALITAPAGAMENTO")));
    q.close();
    tr.rollback();
    return r;
}

} // namespace schedule
