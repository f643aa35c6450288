/*
 * Reads stored VAT settlements and the VAT summary into plain records for the periodic
 * communication. Each method opens its own read-only transaction, runs one query, copies the
 * values out, then closes the query and commits, so no call depends on an earlier one. The three
 * methods that read a single settlement row return an empty optional when the row is missing,
 * which keeps "no row" apart from a row of zeros. The other two return lists, empty when nothing
 * matches.
 */
#include "fiscal/LetturaComunicazione.h"
#include "fiscal/ComunicazioneComune.h"

#include "platform/db/Database.h"

namespace fiscal::comliq {

using namespace comune;

namespace {

db::TransactionParams lettura()
{
    db::TransactionParams p = db::TransactionParams::readCommitted();
    p.readOnly = true;
    return p;
}

} // namespace

// ANNO and MESE are bound as text, the month in the form dueCifre gives it, so a lookup must use
// the same form as the stored key.
std::optional<DatiMese> LetturaComunicazione::Mese(int anno, int mese)
{
    db::Transaction t(m_db, lettura());
    t.start();
    db::Query q(m_db, &t, u"SELECT * FROM IVAMESI WHERE ANNO = ? AND MESE = ?");
    q.bind(0, QString::number(anno));
    q.bind(1, dueCifre(mese));
    q.open();
    // Leaves before any field is read, as there is no current row to read from.
    if (q.eof())
        return std::nullopt;
    DatiMese m;
    m.proRata = q.asImporto(QStringLiteral("PRORATA"));
    m.impostaACreditoProRata = q.asImporto(QStringLiteral("IMPOSTAACREDITOPRORATA"));
    m.impostaACredito = q.asImporto(QStringLiteral("IMPOSTAACREDITO"));
    m.impostaADebito = q.asImporto(QStringLiteral("IMPOSTAADEBITO"));
    m.creditoPrecedente = q.asImporto(QStringLiteral("CREDITOPRECEDENTE"));
    m.rimborsoRichiesto = q.asImporto(QStringLiteral("RIMBORSORICHIESTO"));
    m.importoCompensato = q.asImporto(QStringLiteral("IMPORTOCOMPENSATO"));
    m.ivaEsigDiffDetrazione = q.asImporto(QStringLiteral("IVAESIGDIFFDETRAZIONE"));
    m.ivaEsigDiffAddizione = q.asImporto(QStringLiteral("IVAESIGDIFFADDIZIONE"));
    m.ftFuoriMeseDetrazione = q.asImporto(QStringLiteral("FTFUORIMESEDETRAZIONE"));
    m.ftFuoriMeseAddizione = q.asImporto(QStringLiteral("FTFUORIMESEADDIZIONE"));
    m.percInteressi = q.asImporto(QStringLiteral("PERCINTERESSI"));
    m.accontoIvaDicembre = q.asImporto(QStringLiteral("ACCONTOIVADICEMBRE"));
    m.metodoCalcoloAccontoIva = int(q.asInt(QStringLiteral("METODOCALCOLOACCONTOIVA")));
    q.close();
    t.commit();
    return m;
}

std::optional<int> LetturaComunicazione::Consolidamento(int anno, int mese)
{
    db::Transaction t(m_db, lettura());
    t.start();
    db::Query q(m_db, &t, u"SELECT CONSOLIDAMENTO FROM IVAMESI WHERE ANNO = ? AND MESE = ?");
    q.bind(0, QString::number(anno));
    q.bind(1, dueCifre(mese));
    q.open();
    // Stays empty unless a row is found, so a caller can tell a month without a row from one whose
    // CONSOLIDAMENTO is 0.
    std::optional<int> r;
    if (!q.eof())
        r = int(q.asInt(QStringLiteral("CONSOLIDAMENTO")));
    q.close();
    t.commit();
    return r;
}

// There are two levels of absence: the optional is empty when the row is missing, while
// impostaDaPagare is a null QVariant when the row exists but its amount is NULL.
std::optional<LetturaComunicazione::Debito> LetturaComunicazione::DebitoMese(int anno, int mese)
{
    db::Transaction t(m_db, lettura());
    t.start();
    db::Query q(m_db, &t,
                u"SELECT IMPOSTADAPAGARE, CREDITOPRECEDENTE FROM IVAMESI WHERE ANNO = ? AND MESE = ?");
    q.bind(0, QString::number(anno));
    q.bind(1, dueCifre(mese));
    q.open();
    std::optional<Debito> r;
    if (!q.eof()) {
        Debito d;
        const QVariant v = q.value(QStringLiteral("IMPOSTADAPAGARE"));
        // NULL is tested on the raw value, before the conversion to an amount; otherwise a tax not
        // recorded could not be told from a tax of zero. creditoPrecedente is converted without
        // this test.
        if (!v.isNull())
            d.impostaDaPagare = QVariant::fromValue(q.asImporto(QStringLiteral("IMPOSTADAPAGARE")));
        d.creditoPrecedente = q.asImporto(QStringLiteral("CREDITOPRECEDENTE"));
        r = d;
    }
    q.close();
    t.commit();
    return r;
}

// Returns one entry per summary row, without adding up rows that share a VAT code; the ordering by
// code puts those next to each other. metodoDetr chooses which deductible VAT is read: 1 takes
// IMPOSTADETRAIBILE, any other value IMPOSTADETRAIBILEPERC.
std::vector<RigaRiassuntoCom> LetturaComunicazione::Riassunto(int anno, int mese, int metodoDetr)
{
    db::Transaction t(m_db, lettura());
    t.start();
    // The column name is put into the text because a column cannot be a bound parameter; it is one
    // of two fixed names, and the alias lets the loop read either alike. Both joins are LEFT, so a
    // row with an unknown register type or VAT code is kept: COALESCE turns the missing exclusion
    // flag into 0, which means included.
    db::Query q(m_db, &t,
                db::Sql::Composta(QStringLiteral("SELECT A.CODICEIVA, B.TIPOIVA, A.IMPONIBILE, A.IMPOSTA, A.PERCINDETRAIBILITA, "
                               "A.%1 AS IMPOSTADETR FROM RIASSIVA A LEFT JOIN TIPOREG B ON A.TIPOREGISTRO = B.CODICE "
                               "LEFT JOIN CODIVA C ON A.CODICEIVA = C.CODICE "
                               "WHERE A.ANNO = ? AND A.MESE = ? AND COALESCE(C.ESCLCOMUNICAZIVA, 0) = 0 "
                               "ORDER BY A.CODICEIVA")
                    .arg(metodoDetr == 1 ? QStringLiteral("IMPOSTADETRAIBILE")
                                         : QStringLiteral("IMPOSTADETRAIBILEPERC"))));
    q.bind(0, QString::number(anno));
    q.bind(1, dueCifre(mese));
    std::vector<RigaRiassuntoCom> righe;
    for (q.open(); !q.eof(); q.next()) {
        RigaRiassuntoCom r;
        // Trimmed just as CodiciEsclusiNativamente trims its codes, so that codes from the two
        // methods can be compared directly.
        r.codiceIva = q.asString(QStringLiteral("CODICEIVA")).trimmed();
        r.tipoIva = q.asString(QStringLiteral("TIPOIVA")).trimmed();
        r.imponibile = q.asImporto(QStringLiteral("IMPONIBILE"));
        r.imposta = q.asImporto(QStringLiteral("IMPOSTA"));
        r.percIndetraibilita = q.asImporto(QStringLiteral("PERCINDETRAIBILITA"));
        r.impostaDetr = q.asImporto(QStringLiteral("IMPOSTADETR"));
        righe.push_back(r);
    }
    q.close();
    t.commit();
    return righe;
}

QStringList LetturaComunicazione::CodiciEsclusiNativamente()
{
    db::Transaction t(m_db, lettura());
    t.start();
    // Codes whose flag is NULL or 0 do not match and are left out.
    db::Query q(m_db, &t, u"SELECT CODICE FROM CODIVA WHERE ESCLCOMUNICAZIVA = 1 ORDER BY 1");
    QStringList codici;
    for (q.open(); !q.eof(); q.next())
        codici << q.value(0).toString().trimmed();
    q.close();
    t.commit();
    return codici;
}

} // namespace fiscal::comliq
