/*
 * Runs the statement composed by FiltroFatture::Sql in two ways: wrapped in a COUNT, and as a
 * cursor read one row at a time. ContaFatture counts in a short transaction of its own, while
 * FattureDelFiltro counts and then reads rows in one transaction held until Chiudi or destruction.
 */
#include "posting/FattureDelFiltro.h"

#include "platform/db/Database.h"

namespace posting {

namespace {

// Positions count from 0 in the order Sql appended the values: with only Linea "A" and
// NumeroIniziale "10" set, "A" binds at 0 and "10" at 1.
void associa(db::Query &q, const QVariantList &parametri)
{
    for (int i = 0; i < parametri.size(); ++i)
        q.bind(i, parametri[i]);
}

} // namespace

QStringList LineeFatture(db::Database &archivio, bool acquisti)
{
    QStringList linee;
    db::Transaction tr(archivio, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(archivio, &tr, "SELECT NOME FROM LINEE WHERE TIPO=? ORDER BY NOME");
    q.bind(0, acquisti ? QStringLiteral("FCAR") : QStringLiteral("FT"));
    for (q.open(); !q.eof(); q.next())
        linee << q.asString("NOME").trimmed();
    q.close();
    tr.commit();
    return linee;
}

int ContaFatture(db::Database &archivio, const FiltroFatture &filtro)
{
    QVariantList parametri;
    const QString sql = filtro.Sql(parametri);
    db::Transaction tr(archivio, db::TransactionParams::readCommitted());
    tr.start();
    int totale = 0;
    {
        // The wrapper adds no placeholder, so the inner statement's values keep their positions.
        db::Query c(archivio, &tr, db::Sql::Composta(QStringLiteral("SELECT COUNT(*) AS TOT FROM (%1)").arg(sql)));
        associa(c, parametri);
        totale = int(c.scalar().toLongLong());
    }
    tr.commit();
    return totale;
}

FattureDelFiltro::FattureDelFiltro(db::Database &archivio, const FiltroFatture &filtro)
    : m_acquisti(filtro.Tipo == TContabilizzazioneDoc::Acquisti)
{
    QVariantList parametri;
    const QString sql = filtro.Sql(parametri);
    db::TransactionParams tp;
    tp.readOnly = true;
    m_tr = std::make_unique<db::Transaction>(archivio, tp);
    m_tr->start();
    {
        db::Query c(archivio, m_tr.get(), db::Sql::Composta(QStringLiteral("SELECT COUNT(*) AS TOT FROM (%1)").arg(sql)));
        associa(c, parametri);
        m_totale = int(c.scalar().toLongLong());
    }
    m_q = std::make_unique<db::Query>(archivio, m_tr.get(), db::Sql::Composta(sql));
    associa(*m_q, parametri);
}

// The statement before its transaction, which rolls back what was not ended.
FattureDelFiltro::~FattureDelFiltro() { m_q.reset(); }

// The first call opens the cursor, already on row one, so only later calls step. At the end f is
// left untouched, and further calls return false again.
bool FattureDelFiltro::Prossima(FatturaDelFiltro &f)
{
    if (!m_aperta) {
        m_q->open();
        m_aperta = true;
    } else if (!m_q->eof()) {
        m_q->next();
    }
    if (m_q->eof())
        return false;
    const db::Query &q = *m_q;
    f.ID = int(q.asInt("ID"));
    f.Linea = q.asString("LINEA");
    f.DataDocumento = q.isNull("DATADOCUMENTO") ? QDate() : q.asDate("DATADOCUMENTO");
    f.NDocumento = q.asString("NDOCUMENTO");
    f.Registrato = q.asInt("REGISTRATO") == 1;
    // Sql selects this column for purchases only, so it must not be read for sales.
    f.CodiceFornitore = m_acquisti ? q.asString("CODICEFORNITORE") : QString();
    return true;
}

void FattureDelFiltro::Chiudi()
{
    m_q->close();
    m_tr->commit();
}

} // namespace posting
