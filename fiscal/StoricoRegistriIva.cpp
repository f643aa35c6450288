/*
 * Reads and records definitive VAT register prints, one STREGIVA row each. A register travels as
 * one integer key, split into code and number for the queries, and years and months are stored as
 * zero-padded text so that comparing strings compares periods. The lookups run in short read-only
 * transactions. Registra repeats the period and page checks inside its own write transaction,
 * through the same local helpers, then inserts the row and marks the registrations in one commit.
 */
#include "fiscal/StoricoRegistriIva.h"

#include "fiscal/RiepilogoIva.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"

namespace fiscal {

namespace {

// Padding makes text order equal time order: March becomes "03", which sorts before "12", while a
// bare "3" would sort after it. The quarter test and the ANNO||MESE sorts depend on this.
QString anno4(int anno) { return QString::number(anno).rightJustified(4, QLatin1Char('0')); }
QString mese2(int mese) { return QString::number(mese).rightJustified(2, QLatin1Char('0')); }

db::TransactionParams soloLettura()
{
    db::TransactionParams p;
    p.readOnly = true;
    return p;
}

// Copies the row the query stands on. The six columns are read by name, so a query passed here has
// to select them all, and the caller checks eof() first.
StampaDefinitivaRegistro leggi(const db::Query &q)
{
    StampaDefinitivaRegistro s;
    s.Anno = q.asString(QStringLiteral("ANNO"));
    s.Mese = q.asString(QStringLiteral("MESE"));
    s.Periodicita = q.asString(QStringLiteral("PERIODICITA"));
    s.DataStampa = q.asDate(QStringLiteral("DATASTAMPA"));
    s.PrimaPagina = int(q.asInt(QStringLiteral("NPRIMAPAGINA")));
    s.UltimaPagina = int(q.asInt(QStringLiteral("NULTIMAPAGINA")));
    return s;
}

// Whether a definitive print of the register covers the month: a monthly
// print of it, or a quarterly one whose quarter holds it.
bool giaStampato(db::Database &d, db::Transaction &t, int chiave, const QString &anno, const QString &mese)
{
    // A quarterly row is stored under its first month, and the quarter runs to that month plus
    // two, padded again: a row "04" covers "04" to "06", so May is found there. The month appears
    // twice in the text and is bound under two names.
    db::Query q(d, &t,
                u"SELECT COUNT(*) FROM STREGIVA WHERE CODICEREGISTRO=:CODICE AND NUMEROREGISTRO=:NUMERO "
                 "AND ANNO=:ANNO AND ((PERIODICITA='M' AND MESE=:MESE) OR (PERIODICITA='T' AND CAST(:MESE2 AS VARCHAR(2)) "
                 "BETWEEN MESE AND LPAD((CAST(MESE AS INTEGER)+2), 2, '0')))");
    q.bind(QStringLiteral("CODICE"), QString(CodiceRegIva(chiave)));
    q.bind(QStringLiteral("NUMERO"), NumeroRegIva(chiave));
    q.bind(QStringLiteral("ANNO"), anno);
    q.bind(QStringLiteral("MESE"), mese);
    q.bind(QStringLiteral("MESE2"), mese);
    return q.scalar().toLongLong() > 0;
}

bool pagineUsate(db::Database &d, db::Transaction &t, int chiave, const QString &anno, int prima, int ultima)
{
    // Two closed page ranges overlap when each starts no later than the other ends. With pages
    // 10-14 recorded, 14-20 counts as used (10<=20, 14>=14) and 15-20 as free (14>=15 fails). Only
    // the same register and year are compared.
    db::Query q(d, &t,
                u"SELECT COUNT(*) FROM STREGIVA WHERE CODICEREGISTRO=:CODICE AND NUMEROREGISTRO=:NUMERO "
                 "AND ANNO=:ANNO AND NPRIMAPAGINA<=:ULTIMA AND NULTIMAPAGINA>=:PRIMA");
    q.bind(QStringLiteral("CODICE"), QString(CodiceRegIva(chiave)));
    q.bind(QStringLiteral("NUMERO"), NumeroRegIva(chiave));
    q.bind(QStringLiteral("ANNO"), anno);
    q.bind(QStringLiteral("ULTIMA"), ultima);
    q.bind(QStringLiteral("PRIMA"), prima);
    return q.scalar().toLongLong() > 0;
}

} // namespace

std::optional<StampaDefinitivaRegistro> StoricoRegistriIva::UltimaStampa(int chiave, int anno)
{
    db::Transaction t(m_db, soloLettura());
    t.start();
    // ANNO||MESE sorts as one number would: "202501" comes before "202412" in descending order, so
    // asking for 2024 can return a print of 2025. When a monthly and a quarterly row share a
    // month, "T" comes first.
    db::Query q(m_db, &t,
                u"SELECT FIRST 1 ANNO, MESE, PERIODICITA, DATASTAMPA, NPRIMAPAGINA, NULTIMAPAGINA, "
                 "ANNO||MESE AS PERIODO_STAMPA FROM STREGIVA WHERE CODICEREGISTRO=:CODICE AND "
                 "NUMEROREGISTRO=:NUMERO AND ANNO>=:ANNO ORDER BY ANNO||MESE DESC, PERIODICITA DESC");
    q.bind(QStringLiteral("CODICE"), QString(CodiceRegIva(chiave)));
    q.bind(QStringLiteral("NUMERO"), NumeroRegIva(chiave));
    q.bind(QStringLiteral("ANNO"), anno4(anno));
    q.open();
    std::optional<StampaDefinitivaRegistro> r;
    if (!q.eof())
        r = leggi(q);
    q.close();
    t.commit();
    return r;
}

// The year is not returned: going from 12 to 1, or from 10 to 1 for a quarter, means the following
// year, which the caller has to work out.
int StoricoRegistriIva::MeseSuccessivo(int mese, const QString &periodicita)
{
    if (periodicita == QLatin1String("M"))
        return mese >= 12 ? 1 : mese + 1;
    if (periodicita == QLatin1String("T")) {
        switch (mese) {
        case 1:
            return 4;
        case 4:
            return 7;
        case 7:
            return 10;
        case 10:
            return 1;
        default:
            return mese;
        }
    }
    // A periodicity other than "M" or "T", the empty one included, leaves the month as it is.
    return mese;
}

// The answer holds only for the moment of the read, since the transaction ends here; Registra
// therefore asks again before it writes.
bool StoricoRegistriIva::GiaStampato(int chiave, int anno, int mese)
{
    db::Transaction t(m_db, soloLettura());
    t.start();
    const bool stampato = giaStampato(m_db, t, chiave, anno4(anno), mese2(mese));
    t.commit();
    return stampato;
}

bool StoricoRegistriIva::PagineUsate(int chiave, int anno, int prima, int ultima)
{
    db::Transaction t(m_db, soloLettura());
    t.start();
    const bool usate = pagineUsate(m_db, t, chiave, anno4(anno), prima, ultima);
    t.commit();
    return usate;
}

std::optional<StampaDefinitivaRegistro> StoricoRegistriIva::StampaDelPeriodo(int chiave, int anno, int mese,
                                                                             const QString &periodicita)
{
    db::Transaction t(m_db, soloLettura());
    t.start();
    // The match is exact, unlike GiaStampato: month 5 with "T" finds nothing even when the quarter
    // "04" is printed. If several rows match, the lowest ID is taken.
    db::Query q(m_db, &t,
                u"SELECT FIRST 1 ANNO, MESE, PERIODICITA, DATASTAMPA, NPRIMAPAGINA, NULTIMAPAGINA FROM "
                 "STREGIVA WHERE CODICEREGISTRO=:CODICE AND NUMEROREGISTRO=:NUMERO AND ANNO=:ANNO AND "
                 "MESE=:MESE AND PERIODICITA=:PERIODICITA ORDER BY ID");
    q.bind(QStringLiteral("CODICE"), QString(CodiceRegIva(chiave)));
    q.bind(QStringLiteral("NUMERO"), NumeroRegIva(chiave));
    q.bind(QStringLiteral("ANNO"), anno4(anno));
    q.bind(QStringLiteral("MESE"), mese2(mese));
    q.bind(QStringLiteral("PERIODICITA"), periodicita);
    q.open();
    std::optional<StampaDefinitivaRegistro> r;
    if (!q.eof())
        r = leggi(q);
    q.close();
    t.commit();
    return r;
}

int StoricoRegistriIva::RegistroDaProporre(int anno)
{
    db::Transaction t(m_db, soloLettura());
    t.start();
    // ORDER BY 4 sorts on the MAX column, oldest first: with latest prints at 202403 for one
    // register and 202401 for another, the second is proposed. Equal periods are settled by code,
    // then number.
    db::Query q(m_db, &t,
                u"SELECT FIRST 1 A.CODICEREGISTRO, A.NUMEROREGISTRO, A.PERIODICITA, "
                 "MAX(A.ANNO||A.MESE) AS PERIODO_STAMPA FROM STREGIVA A INNER JOIN REGIVA B ON "
                 "A.CODICEREGISTRO=B.CODICE AND A.NUMEROREGISTRO=B.NUMERO WHERE A.ANNO>=:ANNO "
                 "GROUP BY A.CODICEREGISTRO, A.NUMEROREGISTRO, A.PERIODICITA ORDER BY 4, 1, 2, 3 DESC");
    q.bind(QStringLiteral("ANNO"), anno4(anno));
    q.open();
    int chiave = 0;
    if (!q.eof()) {
        const QString codice = q.asString(QStringLiteral("CODICEREGISTRO"));
        // An empty code has no first character for at(0) to read, so the key stays 0, the same
        // answer as no row.
        if (!codice.isEmpty())
            chiave = CodiceNumeroToRegIva(codice.at(0), int(q.asInt(QStringLiteral("NUMEROREGISTRO"))));
    }
    q.close();
    t.commit();
    return chiave;
}

StoricoRegistriIva::Esito StoricoRegistriIva::Registra(int chiave, const StampaDefinitivaRegistro &s,
                                                       const std::vector<qint64> &stampate)
{
    // Both refusals return before w.commit(), which is why they leave nothing written.
    db::WriteScope w(m_db);
    // Checked again when recording: another user may have recorded the
    // period, or pages of the year, while this print was being made.
    if (giaStampato(m_db, w.transaction(), chiave, s.Anno, s.Mese))
        return Esito::PeriodoStampato;
    // Asked second, so a print that repeats both the period and its pages is reported as
    // PeriodoStampato.
    if (pagineUsate(m_db, w.transaction(), chiave, s.Anno, s.PrimaPagina, s.UltimaPagina))
        return Esito::PagineUsate;
    db::Query q(m_db, &w.transaction(),
                u"INSERT INTO STREGIVA(ID, DATASTAMPA, ANNO, MESE, PERIODICITA, CODICEREGISTRO, "
                 "NUMEROREGISTRO, NPRIMAPAGINA, NULTIMAPAGINA) VALUES (GEN_ID(IDSTREGIVACOUNTER,1), "
                 ":DATASTAMPA, :ANNO, :MESE, :PERIODICITA, :CODICE, :NUMERO, :PRIMA, :ULTIMA)");
    q.bind(QStringLiteral("DATASTAMPA"), s.DataStampa);
    q.bind(QStringLiteral("ANNO"), s.Anno);
    q.bind(QStringLiteral("MESE"), s.Mese);
    q.bind(QStringLiteral("PERIODICITA"), s.Periodicita);
    q.bind(QStringLiteral("CODICE"), QString(CodiceRegIva(chiave)));
    q.bind(QStringLiteral("NUMERO"), NumeroRegIva(chiave));
    q.bind(QStringLiteral("PRIMA"), s.PrimaPagina);
    q.bind(QStringLiteral("ULTIMA"), s.UltimaPagina);
    // Only the two duplicate codes become a result; any other database error is rethrown and skips
    // the commit.
    try {
        q.exec();
    } catch (const db::Error &e) {
        // Recorded meanwhile by another user, uncommitted when this one
        // looked: the period's unique key refuses the second row.
        if (e.hasCode(db::code::uniqueKeyViolation) || e.hasCode(db::code::noDup))
            return Esito::PeriodoStampato;
        throw;
    }
    // The printed registrations carry the mark of the print, committed with
    // its record: the journal window's print lock reads it.
    {
        // The block ends the life of marca before the commit. An empty list marks nothing, and the
        // print is still recorded.
        ledger::ScritturaRegistrazioni marca(m_db, w.transaction());
        for (const qint64 codice : stampate)
            marca.SegnaStampaRegistroIva(codice);
    }
    w.commit();
    return Esito::Registrata;
}

} // namespace fiscal
