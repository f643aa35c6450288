/*
 * Reads, without writing anything, how one session's EDITASCA rows stand with our banks. The
 * object keeps only the database, the session and the side, so the methods need no order of calls
 * between them. The SQL is put together from fixed pieces and the session is bound as :S. Righe
 * and Totali share one filter, so the sums cover the rows listed; Riepilogo and BancheDaProporre
 * share CondizioneBancaDaProporre, so the pairs offered come from the same kind of rows as those
 * counted.
 */
#include "schedule/BancheSessione.h"

#include "platform/db/Database.h"
#include "schedule/RecordScadenze.h"

namespace schedule {

namespace {

// What the schedule has done with a row of alias `a`: issued, paid (or
// returned unpaid), posted or transferred to a bank.
QString nonAvviata(const QString &a)
{
    // COALESCE makes a flag never set count as 0; without it a null would make the comparison
    // unknown and drop the row. The terms are joined by AND alone, so the text can follow another
    // AND without parentheses.
    return QStringLiteral("COALESCE(%1.EMESSARICHIESTAPAGAMENTO,0)=0 AND COALESCE(%1.PAGATO,0)=0 AND "
                          "COALESCE(%1.CONTABILIZZATO,0)=0 AND COALESCE(%1.CONTABILIZZATO_INS,0)=0 AND "
                          "COALESCE(%1.CONTABILIZZATO_PAGINS,0)=0 AND %1.ID_GIRO_EFFETTO_A_BANCA IS NULL")
        .arg(a);
}

} // namespace

// Gives bare condition text with no parameters, its only OR inside parentheses, so callers may put
// AND before or after it. A row with CODICEINTRAGGRUPP null or 0 passes on its own state; one with
// 12 also needs a row of the same session with CODICEINTERNO 12 that is itself untouched, and is
// left out if there is none. The inner alias is CAPO_, so `a` must be a different name.
QString CondizioneBancaDaProporre(const QString &a)
{
    // A group's member is part of its head's bill (the issue and the
    // transfer mark the head alone): it stays as it is once the head is
    // worked on. The head's state, not its bank, is read, so that one
    // statement giving both a bank reads the same head throughout.
    return QStringLiteral("%1.CODICENSBANCA IS NULL AND ").arg(a) + nonAvviata(a) +
           QStringLiteral(" AND (COALESCE(%1.CODICEINTRAGGRUPP,0)<=0 OR EXISTS(SELECT 1 FROM EDITASCA CAPO_ WHERE "
                          "CAPO_.CODICESESSIONE=%1.CODICESESSIONE AND CAPO_.CODICEINTERNO=%1.CODICEINTRAGGRUPP AND ")
               .arg(a) +
           nonAvviata(QStringLiteral("CAPO_")) + QStringLiteral("))");
}

QString BancheSessione::soggetti() const
{
    // Any type other than ScadenzeFornitori reads the customers. The result goes straight into the
    // SQL text, which holds because it is one of two fixed names.
    return m_tipo == ScadenzeFornitori ? QStringLiteral("FORNITO") : QStringLiteral("CLIENTI");
}

std::vector<std::pair<qint64, QString>> BancheSessione::BancheRiba(db::Transaction &tr)
{
    // FIRST applies after ORDER BY, so these are the five lowest codes; fewer, or none, come back
    // when fewer banks qualify.
    db::Query q(m_db, &tr,
                u"SELECT FIRST 5\n  CODICE,\n  DESCRIZIONE\nFROM\n  BANCHE\nWHERE\n  NSBANCA=1\n  AND\n"
                 "  EMISSIONERIBA=1\nORDER BY\n  CODICE");
    std::vector<std::pair<qint64, QString>> r;
    for (q.open(); !q.eof() && r.size() < 5; q.next())
        r.emplace_back(q.asInt(QStringLiteral("CODICE")), q.asString(QStringLiteral("DESCRIZIONE")));
    q.close();
    return r;
}

namespace {

QString condizioneEmesse(bool nascondiEmesse)
{
    // Starts with its own AND, so it must follow an existing WHERE condition, and it expects the
    // alias A. A null flag counts as not issued and stays in the list.
    return nascondiEmesse ? QStringLiteral("\n  AND\n  COALESCE(A.EMESSARICHIESTAPAGAMENTO,0)<>1") : QString();
}

} // namespace

std::vector<RigaBancaSessione> BancheSessione::Righe(db::Transaction &tr, bool nascondiEmesse)
{
    // The LEFT JOINs keep an instalment whose customer or supplier, payment or payment type is not
    // found; an inner join would hide it from the list.
    db::Query q(m_db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  A.DATADOCUMENTO,\n  A.NUMERODOCUMENTO,\n  A.CODICEPERSONA,\n  B.RAGSOC,\n"
                               "  A.NUMERORATA,\n  A.CODICEBANCAAPPOGGIO,\n  A.CODICENSBANCA,\n"
                               "  C.DESCRIZIONE AS PAGAMENTO,\n  A.IMPORTORATA,\n  A.CODICEINTERNO,\n"
                               "  D.DESCRIZIONE AS TIPO_PAGAMENTO,\n  A.DESCRIZIONEBANCA\nFROM\n  EDITASCA A\n"
                               "  LEFT JOIN ")
                    + soggetti()
                    + QStringLiteral(" B ON\n  A.CODICEPERSONA=B.CODICE\n  LEFT JOIN PAGAMENT C ON\n"
                                     "  A.CODICEPAGAMENTO=C.CODICE\n  LEFT JOIN TIPIPAG D ON\n"
                                     "  A.TIPOPAGAMENTO=D.CODICE\nWHERE\n  A.CODICESESSIONE=:S\n  AND\n"
                                     "  COALESCE(A.CODICEINTRAGGRUPP,0)<=0")
                    + condizioneEmesse(nascondiEmesse) + QStringLiteral("\nORDER BY\n  A.NRIGA")));
    q.bind(QStringLiteral("S"), m_sessione);
    std::vector<RigaBancaSessione> r;
    for (q.open(); !q.eof(); q.next()) {
        RigaBancaSessione x;
        x.dataDocumento = q.value(QStringLiteral("DATADOCUMENTO"));
        x.numeroDocumento = q.asString(QStringLiteral("NUMERODOCUMENTO"));
        x.codicePersona = q.asString(QStringLiteral("CODICEPERSONA"));
        x.ragSoc = q.asString(QStringLiteral("RAGSOC"));
        x.numeroRata = q.asString(QStringLiteral("NUMERORATA"));
        x.codiceBancaAppoggio = q.asString(QStringLiteral("CODICEBANCAAPPOGGIO"));
        x.codiceNsBanca = q.asString(QStringLiteral("CODICENSBANCA"));
        x.pagamento = q.asString(QStringLiteral("PAGAMENTO"));
        x.importoRata = q.value(QStringLiteral("IMPORTORATA"));
        x.descrizioneBanca = q.asString(QStringLiteral("DESCRIZIONEBANCA"));
        x.tipoPagamento = q.asString(QStringLiteral("TIPO_PAGAMENTO"));
        x.codiceInterno = q.asInt(QStringLiteral("CODICEINTERNO"));
        r.push_back(std::move(x));
    }
    q.close();
    return r;
}

std::vector<TotaleBancaSessione> BancheSessione::Totali(db::Transaction &tr, bool nascondiEmesse)
{
    // Rows with TIPODOC 1 are subtracted: amounts of 100 and 50 with one of 30 of that type give
    // 120. The INNER JOIN leaves out rows without our bank, so the totals may add up to less than
    // the rows listed.
    db::Query t(m_db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  A.CODICENSBANCA,\n  B.DESCRIZIONE,\n  SUM(CASE WHEN COALESCE(A.TIPODOC,0)=1 THEN -A.IMPORTORATA ELSE A.IMPORTORATA END) TOT_IMPORTO\nFROM\n"
                               "  EDITASCA A\n  INNER JOIN BANCHE B ON\n  A.CODICENSBANCA=B.CODICE\nWHERE\n"
                               "  A.CODICESESSIONE=:S\n  AND\n  COALESCE(A.CODICEINTRAGGRUPP,0)<=0")
                    + condizioneEmesse(nascondiEmesse)
                    + QStringLiteral("\nGROUP BY\n  A.CODICENSBANCA,\n  B.DESCRIZIONE\nORDER BY\n  A.CODICENSBANCA,\n"
                                     "  B.DESCRIZIONE")));
    t.bind(QStringLiteral("S"), m_sessione);
    std::vector<TotaleBancaSessione> r;
    for (t.open(); !t.eof(); t.next())
        r.push_back({t.asString(QStringLiteral("CODICENSBANCA")), t.asString(QStringLiteral("DESCRIZIONE")),
                     t.value(QStringLiteral("TOT_IMPORTO"))});
    t.close();
    return r;
}

RiepilogoBancheSessione BancheSessione::Riepilogo()
{
    // Being a transaction of its own, it does not count assignments still uncommitted in another
    // one, such as the caller's.
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    // Each text passed here must contain :S, the one parameter bound.
    auto conta = [&](const QString &sql) {
        db::Query q(m_db, &tr, db::Sql::Composta(sql));
        q.bind(QStringLiteral("S"), m_sessione);
        return q.scalar().toLongLong();
    };
    RiepilogoBancheSessione r;
    r.totale = conta(QStringLiteral("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=:S"));
    // Each stage runs only if the one before found something; the counts skipped keep the zeros
    // they start with.
    if (r.totale > 0)
        r.senzaBanca = conta(QStringLiteral("SELECT COUNT(*) FROM EDITASCA A WHERE A.CODICESESSIONE=:S AND ") +
                             CondizioneBancaDaProporre(QStringLiteral("A")));
    if (r.senzaBanca > 0) {
        // Shared by the counts and the list below, so they select the same rows. It ends inside
        // the WHERE, which lets each add its own AND.
        const QString base = QStringLiteral("FROM EDITASCA A LEFT JOIN ") + soggetti()
                             + QStringLiteral(" B ON A.CODICEPERSONA=B.CODICE WHERE A.CODICESESSIONE=:S AND ") +
                             CondizioneBancaDaProporre(QStringLiteral("A"));
        // DISTINCT counts people, not instalments: seven rows of three customers give 3.
        r.soggetti = conta(QStringLiteral("SELECT COUNT(DISTINCT A.CODICEPERSONA) ") + base);
        r.soggettiConBanca =
            conta(QStringLiteral("SELECT COUNT(DISTINCT A.CODICEPERSONA) ") + base + QStringLiteral(" AND B.NSBANCA IS NOT NULL"));
        // Through the LEFT JOIN, a code with no record in the joined table also has a null NSBANCA
        // and is counted here.
        r.soggettiSenzaBanca =
            conta(QStringLiteral("SELECT COUNT(DISTINCT A.CODICEPERSONA) ") + base + QStringLiteral(" AND B.NSBANCA IS NULL"));
        if (r.soggettiSenzaBanca > 0) {
            // COUNT(*) here counts the instalments of each person, unlike the DISTINCT counts
            // above.
            db::Query q(m_db, &tr,
                        db::Sql::Composta(QStringLiteral("SELECT A.CODICEPERSONA, B.RAGSOC, COUNT(*) AS N ") + base
                            + QStringLiteral(" AND B.NSBANCA IS NULL GROUP BY A.CODICEPERSONA, B.RAGSOC")));
            q.bind(QStringLiteral("S"), m_sessione);
            for (q.open(); !q.eof(); q.next())
                r.elencoSenzaBanca << QStringLiteral("- ") + q.asString(QStringLiteral("CODICEPERSONA")) + QStringLiteral(" ")
                                          + q.asString(QStringLiteral("RAGSOC")) + QStringLiteral(" (")
                                          + QString::number(q.asInt(QStringLiteral("N"))) + QStringLiteral(" scad.)");
            q.close();
        }
    }
    tr.commit();
    return r;
}

std::vector<std::pair<QString, qint64>> BancheSessione::BancheDaProporre(db::Transaction &tr)
{
    // Grouping returns each pair once, however many instalments share it: four rows of one
    // customer give one pair. People without a bank or without a record are left out. Since it
    // reads in the caller's transaction, rows already given a bank there no longer bring up their
    // customer or supplier.
    db::Query q(m_db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  A.CODICEPERSONA,\n  B.NSBANCA\nFROM\n  EDITASCA A\n  INNER JOIN ") + soggetti()
                    + QStringLiteral(" B ON\n  A.CODICEPERSONA=B.CODICE\nWHERE\n  A.CODICESESSIONE=:S\n  AND\n"
                                     "  ") + CondizioneBancaDaProporre(QStringLiteral("A"))
                    + QStringLiteral("\n  AND\n  B.NSBANCA IS NOT NULL\nGROUP BY\n  A.CODICEPERSONA,\n  B.NSBANCA")));
    q.bind(QStringLiteral("S"), m_sessione);
    std::vector<std::pair<QString, qint64>> coppie;
    for (q.open(); !q.eof(); q.next())
        coppie.emplace_back(q.asString(QStringLiteral("CODICEPERSONA")), q.asInt(QStringLiteral("NSBANCA")));
    q.close();
    return coppie;
}

} // namespace schedule
