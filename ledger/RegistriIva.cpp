/*
 * Answers the VAT register questions with short SQL queries and hands the one write on to the
 * numbering. Several lookups start a read-committed transaction of their own, so they see what is
 * committed at that moment, while the type list runs in the caller's transaction and the full list
 * in the connection's kept read transaction. The class keeps only the reference to the archive, so
 * each call asks the database again.
 */
#include "ledger/RegistriIva.h"

#include "framework/forms/TableSql.h"
#include "ledger/ArchivioContabile.h"
#include "ledger/Numerazione.h"

namespace ledger {

RegistriIva::RegistriIva(db::Database &archivio) : m_archivio(archivio) {}

// Both lists grow in the same loop step, so one index names the same type in both. They are not
// cleared first: what the caller passes in stays in front.
void RegistriIva::TipiRegistro(db::Transaction &tr, QStringList &codici, QStringList &descrizioni) const
{
    db::Query q(m_archivio, &tr, u"SELECT CODICE, DESCRIZIONE FROM TIPOREG ORDER BY DESCRIZIONE");
    q.open();
    while (!q.eof()) {
        codici << q.asString("CODICE");
        descrizioni << q.asString("DESCRIZIONE");
        q.next();
    }
}

std::vector<RegistriIva::Registro> RegistriIva::Elenco() const
{
    db::Query q(m_archivio, &m_archivio.keptReadTransaction(),
                u"SELECT CODICE, NUMERO, DESCRIZIONE FROM REGIVA ORDER BY CODICE, NUMERO, DESCRIZIONE");
    std::vector<Registro> out;
    for (q.open(); !q.eof(); q.next())
        out.push_back({q.asString(QStringLiteral("CODICE")), int(q.asInt(QStringLiteral("NUMERO"))),
                       q.asString(QStringLiteral("DESCRIZIONE"))});
    return out;
}

// With registers 1, 2 and 5 the answer is "6", since gaps are not filled. The number is not
// reserved by asking for it.
QString RegistriIva::ProssimoNumero(const QString &tipo) const
{
    db::Transaction tr(m_archivio, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_archivio, &tr, u"SELECT MAX(NUMERO) AS VALORE FROM REGIVA WHERE CODICE=?");
    q.bind(0, tipo);
    q.open();
    // MAX without GROUP BY gives one row even when no register matches, so a type without
    // registers normally reaches the last line: 0 + 1 gives "1".
    if (q.eof())
        return QStringLiteral("1");
    return QString::number(q.asInt("VALORE") + 1); // NULL (no register) reads as 0
}

bool RegistriIva::Esiste(const QString &tipo, int numero) const
{
    db::Transaction tr(m_archivio, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_archivio, &tr, u"SELECT COUNT(*) AS TOT FROM REGIVA WHERE CODICE=? AND NUMERO=?");
    q.bind(0, tipo);
    q.bind(1, numero);
    return q.scalar().toLongLong() > 0;
}

bool RegistriIva::TipoUsato(const QString &tipo) const
{
    return TTabellaSql::conta(m_archivio, u"SELECT COUNT(*) AS TOT FROM REGIVA WHERE CODICE=?", {tipo}) > 0;
}

QString RegistriIva::UsatoDa(const QString &tipo, int numero) const
{
    db::Transaction tr(m_archivio, db::TransactionParams::readCommitted());
    tr.start();
    // A table name cannot be a bound parameter, so it is put into the text, from these two
    // literals only. Their order decides the answer when both tables use the register.
    for (const char *tabella : {"PNOTA", "CAUSALI"}) {
        db::Query q(m_archivio, &tr,
                    db::Sql::Composta(QStringLiteral("SELECT COUNT(*) AS TOT FROM %1 WHERE TIPOREGISTROIVA=? AND NREGISTROIVA=?")
                        .arg(QLatin1String(tabella))));
        q.bind(0, tipo);
        q.bind(1, numero);
        if (q.scalar().toLongLong() > 0)
            return QString::fromLatin1(tabella);
    }
    return QString();
}

QString RegistriIva::ProtocolloPartitaDoppia(const QString &tipo, int numero, int anno) const
{
    db::Transaction tr(m_archivio, db::TransactionParams::readCommitted());
    tr.start();
    // The three marks stand for type, number and year, and the values are bound in that same
    // order.
    db::Query q(m_archivio, &tr, db::Sql::Composta(SqlUltimoProtocollo(PrefissoProtocolloAnno("?", "?", "?"), QString())));
    q.bind(0, tipo);
    q.bind(1, numero);
    q.bind(2, anno);
    const QVariant v = q.scalar();
    // A NULL result becomes an empty string, which keeps "no protocol" apart from protocol 0.
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

// Works wholly in the caller's transaction and commits nothing here, so the new value stands or
// falls with the caller's other writes.
void RegistriIva::ScriviUltimoProtocollo(db::Transaction &tr, const QString &tipo, int numero, qint64 protocollo,
                                         const QString &messaggioAssente)
{
    Numerazione::ScriviUltimoProtocollo(tr, tipo, numero, protocollo, messaggioAssente);
}

} // namespace ledger
