/*
 * Checks and applies payment marks on an editing session and carries them to the live instalments.
 * RifiutoSegno judges one mark from the row's state and its payment mode; Segna and the "all"
 * methods then write through ScritturaSessione or TScritturaScadenze. Every public method that
 * touches the database opens its own transaction, and the writing ones commit as their last step,
 * so an exception or early return on the way skips the commit. The session is a snapshot that can
 * fall behind the live table, so the methods that count differences compare the two, and
 * TuttoStorico repeats that comparison itself before it writes.
 */
#include "schedule/StatiSessione.h"

#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/TScritturaScadenze.h"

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
    // A value outside the three marks falls through the switch and gives an open instalment.
    return Aperta;
}

// The two unpaid marks concern instalments collected by Riba, so RifiutoSegno goes on to check the
// payment mode for them; a plain payment skips that check.
bool RichiedeRiba(Segno segno) { return segno != Segno::Pagato; }

// Returns the reason for refusing, or an empty text when the mark may be made. Posting to the
// accounts blocks the paid mark alone, and is looked at only after the states, so an instalment
// both paid and posted is reported as paid.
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
    const int n = int(ScritturaSessione(a, w.transaction(), sessione).SegnaPagato(chiave, pagato));
    // No row touched means the key is gone from the session. The error leaves before the commit,
    // so the caller can't take it for a successful mark.
    if (n == 0)
        throw db::Error(QStringLiteral("la scadenza %1 non è più nella sessione").arg(chiave));
    w.commit();
    return n;
}

int StatiSessione::TuttoRichiesta(qint64 sessione)
{
    db::Database &a = m_dm.Archivio();
    db::WriteScope w(a);
    const int n = int(ScritturaSessione(a, w.transaction(), sessione).TuttoRichiesta());
    w.commit();
    return n;
}

namespace {

// The unpaid rows (unpaid, or unpaid then paid) the "all paid" mark leaves:
// the session's own, or with `tabella` their live instalments'.
int insoluteLasciate(db::Database &a, db::Transaction &tr, qint64 sessione, const QString &tabella = {})
{
    // With a table name, the session row still decides which instalments count and whether they
    // are grouped, but the state is read from the live row; an instalment without a live row isn't
    // counted. The name is put into the text because a table can't be a bound parameter.
    const QString sql =
        tabella.isEmpty()
            ? QStringLiteral("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=:S AND COALESCE(RAGGRUPPATO,0)=0 "
                             "AND COALESCE(PAGATO,0) IN (2,3)")
            : QStringLiteral("SELECT COUNT(*) FROM EDITASCA A1 INNER JOIN %1 A ON A.CODICEINTERNO=A1.CODICEINTERNO "
                             "WHERE A1.CODICESESSIONE=:S AND COALESCE(A1.RAGGRUPPATO,0)=0 AND "
                             "COALESCE(A.PAGATO,0) IN (2,3)")
                  .arg(tabella);
    db::Query q(a, &tr, db::Sql::Composta(sql));
    q.bind(QStringLiteral("S"), sessione);
    return q.scalar().toInt();
}

} // namespace

QString InsoluteLasciate(int n)
{
    // Nothing left out gives an empty text, so a caller can pass the count straight in and show a
    // message only when there is one. One instalment has its own wording for the singular.
    if (n <= 0)
        return {};
    if (n == 1)
        return QStringLiteral("1 scadenza insoluta è stata lasciata invariata: il suo stato si cambia con i "
                              "pulsanti della singola scadenza");
    return QStringLiteral("%1 scadenze insolute sono state lasciate invariate: il loro stato si cambia con i "
                          "pulsanti della singola scadenza")
        .arg(n);
}

int StatiSessione::TuttoPagato(qint64 sessione, int *lasciate)
{
    db::Database &a = m_dm.Archivio();
    db::WriteScope w(a);
    const int n = int(ScritturaSessione(a, w.transaction(), sessione).TuttoPagato());
    // Counted in the same transaction as the mark, so the number belongs to the very rows just
    // written. The pointer may be null when the caller doesn't want the count.
    if (lasciate)
        *lasciate = insoluteLasciate(a, w.transaction(), sessione);
    w.commit();
    return n;
}

namespace {

// The snapshot rows of the session that differ from the live instalments
// in what the "all" mark reads, read in `tr`.
int differenzeStorico(db::Database &a, db::Transaction &tr, const ModoScadenze &modo, qint64 sessione, bool pagato)
{
    // Null and 0 count as equal, so a session row with null against a live 0 is no difference,
    // while 0 against 1 is. For the paid mark a change of grouping counts as well.
    const QString differenza =
        pagato ? QStringLiteral("  (COALESCE(A.PAGATO,0)<>COALESCE(B.PAGATO,0) OR "
                                "COALESCE(A.RAGGRUPPATO,0)<>COALESCE(B.RAGGRUPPATO,0))")
               : QStringLiteral("  COALESCE(A.EMESSARICHIESTAPAGAMENTO,0)<>COALESCE(B.EMESSARICHIESTAPAGAMENTO,0)");
    // The left join keeps a session row whose live instalment is gone; its live values then read
    // as 0 in the comparison.
    db::Query q(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*)\nFROM\n  EDITASCA A\n  LEFT JOIN ") + modo.tabellaScadenze()
                    + QStringLiteral(" B ON A.CODICEINTERNO=B.CODICEINTERNO\nWHERE\n  A.CODICESESSIONE=:S\n  AND\n")
                    + differenza));
    q.bind(QStringLiteral("S"), sessione);
    return q.scalar().toInt();
}

} // namespace

// A look for the caller before it offers the mark. The answer can be out of date as soon as the
// transaction ends, which is why TuttoStorico asks again.
int StatiSessione::DifferenzeStorico(qint64 sessione, bool pagato)
{
    db::Database &a = m_dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    const int n = differenzeStorico(a, tr, m_modo, sessione, pagato);
    tr.rollback();
    return n;
}

int StatiSessione::TuttoStorico(qint64 sessione, bool pagato, int *lasciate)
{
    db::Database &a = m_dm.Archivio();
    db::WriteScope w(a);
    // Asked again where the mark is written: a live instalment another user
    // changed after the caller's look stops it (one changed after this read
    // meets the update as a conflict).
    if (differenzeStorico(a, w.transaction(), m_modo, sessione, pagato) > 0)
        return -1;
    TScritturaScadenze scadenze(a, w.transaction());
    const int n = int(pagato ? scadenze.SegnaPagateSessione(LatoDi(m_modo.fornitori()), sessione)
                             : scadenze.SegnaEmesseSessione(LatoDi(m_modo.fornitori()), sessione));
    // Called after the marks but before the commit, and only if rows were changed; an exception
    // from it therefore keeps the marks from being committed.
    if (n > 0)
        BlocchiSessioni::RispettaSessione(w.transaction(), LatoDi(m_modo.fornitori()), sessione);
    // The states come from the live table here, since that is where the mark was written. The
    // request mark has no unpaid rows to leave, so its count is 0.
    if (lasciate)
        *lasciate = pagato ? insoluteLasciate(a, w.transaction(), sessione, m_modo.tabellaScadenze()) : 0;
    w.commit();
    return n;
}

int StatiSessione::DifferenzeContabilizzazione(qint64 sessione)
{
    db::Database &a = m_dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // IS DISTINCT FROM treats two nulls as equal and a null against a value as different; a plain
    // <> would give null there and miss the change. The two flags go through COALESCE instead, as
    // null and 0 mean the same for them. The test for a null B.CODICEINTERNO catches instalments
    // deleted from the live table.
    db::Query q(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*)\nFROM\n  EDITASCA A\n  LEFT JOIN ") + m_modo.tabellaScadenze()
                    + QStringLiteral(
                        " B ON A.CODICEINTERNO=B.CODICEINTERNO\nWHERE\n  A.CODICESESSIONE=:S\n  AND\n  ("
                        "B.CODICEINTERNO IS NULL OR COALESCE(A.CONTABILIZZATO,0)<>COALESCE(B.CONTABILIZZATO,0) OR "
                        "COALESCE(A.CODICEINTRAGGRUPP,0)<>COALESCE(B.CODICEINTRAGGRUPP,0) OR A.DATADOCUMENTO IS "
                        "DISTINCT FROM B.DATADOCUMENTO OR A.NUMERODOCUMENTO IS DISTINCT FROM B.NUMERODOCUMENTO OR "
                        "A.LINEADOCUMENTO IS DISTINCT FROM B.LINEADOCUMENTO OR A.IMPORTORATA IS DISTINCT FROM "
                        "B.IMPORTORATA OR A.DATASCADENZA IS DISTINCT FROM B.DATASCADENZA OR A.CODICEPAGAMENTO IS "
                        "DISTINCT FROM B.CODICEPAGAMENTO OR A.NUMERORATA IS DISTINCT FROM B.NUMERORATA OR "
                        "A.CODICEPERSONA IS DISTINCT FROM B.CODICEPERSONA OR A.TIPODOC IS DISTINCT FROM B.TIPODOC)")));
    q.bind(QStringLiteral("S"), sessione);
    const int n = q.scalar().toInt();
    tr.rollback();
    return n;
}

StatiSessione::ApertiDistinta StatiSessione::ContaDistinta(qint64 sessione, const QString &stato)
{
    // The text is placed in the statement as a column name, so anything but these two columns is
    // refused before the statement is built.
    if (stato != QLatin1String("PAGATO") && stato != QLatin1String("EMESSARICHIESTAPAGAMENTO"))
        throw db::Error(QStringLiteral("stato della scadenza non previsto: %1").arg(stato));
    const bool pagato = stato == QLatin1String("PAGATO");
    db::Database &a = m_dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // For PAGATO, a row open in both session and live table is to be marked; one open or paid in
    // the session but 2 or 3 in the live table counts as unpaid; one already 2 or 3 in the session
    // counts in neither. For the payment request the fixed conditions 1=1 and 1=0 leave the first
    // count unrestricted by the live state and the second at 0. The outer COALESCE turns the null
    // sum of an empty selection into 0.
    db::Query q(a, &tr,
                db::Sql::Composta(
                    QStringLiteral("SELECT\n  COALESCE(SUM(IIF(COALESCE(A.%1,0)=0 AND %2,1,0)),0) AS DA_SEGNARE,\n"
                                   "  COALESCE(SUM(IIF(%3,1,0)),0) AS INSOLUTE\nFROM\n  EDITASCA A\n  LEFT JOIN ")
                        .arg(stato,
                             pagato ? QStringLiteral("COALESCE(E.PAGATO,0) NOT IN (2,3)") : QStringLiteral("1=1"),
                             pagato ? QStringLiteral("COALESCE(A.PAGATO,0) IN (0,1) AND COALESCE(E.PAGATO,0) IN (2,3)")
                                    : QStringLiteral("1=0"))
                    + m_modo.tabellaScadenze()
                    + QStringLiteral(" E ON A.CODICEINTERNO=E.CODICEINTERNO\nWHERE\n  A.CODICESESSIONE=:S\n"
                                     "  AND\n  COALESCE(A.CODICEINTRAGGRUPP,0)<=0\n  AND\n"
                                     "  COALESCE(A.CONTABILIZZATO,0)=0")));
    q.bind(QStringLiteral("S"), sessione);
    q.open();
    ApertiDistinta r;
    r.daSegnare = int(q.asInt(QStringLiteral("DA_SEGNARE")));
    r.insolute = int(q.asInt(QStringLiteral("INSOLUTE")));
    q.close();
    tr.rollback();
    return r;
}

// An empty text means the mark can go ahead. The checks run from the row's state to its payment
// code and then to the mode of that code, so the first obstacle is the one reported.
QString StatiSessione::RifiutoSegno(qint64 sessione, qint64 chiave, Segno segno)
{
    db::Database &a = m_dm.Archivio();
    int pagato = 0, contabilizzato = 0;
    QVariant pagamento;
    {
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(a, &tr,
                    u"SELECT\n  COALESCE(PAGATO,0) AS PAGATO,\n"
                     "  COALESCE(CONTABILIZZATO,0) AS CONTABILIZZATO,\n  CODICEPAGAMENTO\nFROM\n"
                     "  EDITASCA\nWHERE\n  CODICESESSIONE=:S\n  AND\n  CODICEINTERNO=:K");
        q.bind(QStringLiteral("S"), sessione);
        q.bind(QStringLiteral("K"), chiave);
        q.open();
        // A row that has left the session gives no refusal here; Segna raises the error when its
        // update finds nothing to mark.
        if (q.eof())
            return {};
        pagato = int(q.asInt(QStringLiteral("PAGATO")));
        contabilizzato = int(q.asInt(QStringLiteral("CONTABILIZZATO")));
        pagamento = q.value(QStringLiteral("CODICEPAGAMENTO"));
        q.close();
        tr.rollback();
    }
    // For the paid mark the state is the whole check, so the text is returned even when empty. The
    // other marks go on only if the state allows them.
    const QString rifiuto = RifiutoPerStato(segno, pagato, contabilizzato);
    if (!rifiuto.isEmpty() || !RichiedeRiba(segno))
        return rifiuto;
    if (pagamento.isNull())
        return QStringLiteral("La scadenza selezionata non ha un pagamento assegnato");
    // A code missing from PAGAMENT and a code with another mode get different messages, because
    // the first calls for the payment to be defined and the second for a different payment.
    const QVariant modalita = ModalitaPagamento(pagamento.toLongLong());
    if (modalita.isNull())
        return QStringLiteral("La scadenza selezionata ha il pagamento \"") + pagamento.toString()
               + QStringLiteral("\" che non risulta codificato");
    if (modalita.toString() != QLatin1String("MP12"))
        return QStringLiteral("La scadenza selezionata ha il pagamento \"") + pagamento.toString()
               + QStringLiteral("\" che non è di tipo Riba (MP12)");
    return {};
}

QVariant StatiSessione::ModalitaPagamento(qint64 codicePagamento)
{
    db::Database &a = m_dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr, u"SELECT\n  MODALITAPAGAMENTO\nFROM\n  PAGAMENT\nWHERE\n  CODICE=:C");
    q.bind(QStringLiteral("C"), codicePagamento);
    q.open();
    QVariant r;
    // The variant stays invalid when the code isn't in the table; a code with a null mode gives an
    // empty string, which RifiutoSegno can't match to MP12.
    if (!q.eof())
        r = q.value(0).isNull() ? QVariant(QString()) : QVariant(q.asString(QStringLiteral("MODALITAPAGAMENTO")));
    q.close();
    tr.rollback();
    return r;
}

} // namespace schedule
