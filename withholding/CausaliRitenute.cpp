/*
 * Reads on the withholding reasons and the tables tied to them: a list query returned as text for
 * the caller to run, a next-code calculation, and two existence checks that compare a count with
 * zero.
 */
#include "withholding/CausaliRitenute.h"

#include "framework/forms/TableSql.h"
#include "platform/db/Database.h"

namespace withholding {

CausaliRitenute::CausaliRitenute(db::Database &archivio) : m_archivio(archivio) {}

db::Sql CausaliRitenute::TestoQuery()
{
    return u"SELECT\n  *\nFROM\n  CAURITA";
}

qint64 CausaliRitenute::CodiceProposto() const
{
    db::Transaction tr(m_archivio, db::TransactionParams::readCommitted());
    tr.start();
    // Stored codes 3 and 7 give 8, so gaps are not refilled. Nothing reserves the number.
    db::Query q(m_archivio, &tr, u"SELECT COALESCE(MAX(CODICE),0)+1 AS VALORE FROM CAURITA");
    return q.scalar().toLongLong();
}

bool CausaliRitenute::EsisteCausaleContabile(qint64 codice) const
{
    return TTabellaSql::conta(m_archivio, u"SELECT COUNT(*) AS TOT FROM CAUSALI WHERE CODICE=?",
                              {qlonglong(codice)}) != 0;
}

bool CausaliRitenute::UsataDaFornitori(qint64 codice) const
{
    return TTabellaSql::conta(m_archivio, u"SELECT COUNT(*) AS TOT FROM FORNRA WHERE CAUSALERITENUTA=?",
                              {qlonglong(codice)}) > 0;
}

} // namespace withholding
