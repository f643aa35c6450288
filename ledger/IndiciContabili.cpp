/*
 * Composes the SQL texts for placeholder headers and protocol numbers, and asks the catalogue for
 * the rows' foreign key; only RigheConTestataGarantite reads the archive. The protocol key and its
 * prefixes must match piece by piece, separators included, because SqlUltimoProtocollo compares
 * them with STARTING WITH.
 */
#include "ledger/IndiciContabili.h"

#include <QStringList>

namespace ledger {

namespace {

// A segment count of 1 leaves out composite keys, and a key whose index is inactive does not
// count; the COALESCE takes a NULL flag as active.
const char *const kChiaveRigheTestata =
    "SELECT FIRST 1 1\n"
    "FROM\n"
    "  RDB$RELATION_CONSTRAINTS FK\n"
    "  INNER JOIN RDB$REF_CONSTRAINTS R ON\n"
    "  R.RDB$CONSTRAINT_NAME=FK.RDB$CONSTRAINT_NAME\n"
    "  INNER JOIN RDB$RELATION_CONSTRAINTS PK ON\n"
    "  PK.RDB$CONSTRAINT_NAME=R.RDB$CONST_NAME_UQ\n"
    "  INNER JOIN RDB$INDEX_SEGMENTS FS ON\n"
    "  FS.RDB$INDEX_NAME=FK.RDB$INDEX_NAME\n"
    "  INNER JOIN RDB$INDEX_SEGMENTS PS ON\n"
    "  PS.RDB$INDEX_NAME=PK.RDB$INDEX_NAME\n"
    "  INNER JOIN RDB$INDICES I ON\n"
    "  I.RDB$INDEX_NAME=FK.RDB$INDEX_NAME\n"
    "WHERE\n"
    "  FK.RDB$RELATION_NAME='PNOTAMOV'\n"
    "  AND FK.RDB$CONSTRAINT_TYPE='FOREIGN KEY'\n"
    "  AND FS.RDB$FIELD_NAME='CODICEREGISTRAZIONE'\n"
    "  AND I.RDB$SEGMENT_COUNT=1\n"
    "  AND COALESCE(I.RDB$INDEX_INACTIVE, 0)=0\n"
    "  AND PK.RDB$RELATION_NAME='PNOTA'\n"
    "  AND PS.RDB$FIELD_NAME='CODICEINTERNO'";

} // namespace

// One filled column is enough to give NULL. A header column missing from this list would let an
// entry that uses it pass for a placeholder.
QString EspressioneSegnaposto(const QString &alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QStringList vuote{a + QStringLiteral("ESERCIZIO='C'")};
    for (const char *c : {"IMPORTO", "IMPONIBILE", "NDOCUMENTO", "DATADOCUMENTO", "TIPOREGISTROIVA", "NREGISTROIVA",
                          "NPROTOCOLLO", "CODICECLIENTE", "CODICEFORNITORE", "DESCRIZIONESUPPLEMENTARE", "NOTE",
                          "IDDOCUMENTO", "LINEADOCUMENTO", "PAGAMENTO", "DIVISA", "CAMBIO", "ANNOCOMPLIQIVA",
                          "MESECOMPLIQIVA", "NUMEROPARTITA", "FLAGCLIFOR"})
        vuote << a + QString::fromLatin1(c) + QStringLiteral(" IS NULL");
    vuote << QStringLiteral("COALESCE(%1NRIGABOLLATO, 0)=0").arg(a);
    return QStringLiteral("IIF(") + vuote.join(QStringLiteral(" AND ")) + QStringLiteral(", 1, NULL)");
}

// The padding makes text order follow number order: unpadded, "9" would sort after "10".
QString ChiaveProtocolloAnno(const QString &alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("%1TIPOREGISTROIVA || '|' || %1NREGISTROIVA || '|' || EXTRACT(YEAR FROM %1DATAREGISTRAZIONE) "
                          "|| '|' || LPAD(%1NPROTOCOLLO, 10, '0')")
        .arg(a);
}

// The closing bar keeps registers apart: "V|1|" does not start the keys of register 10, as "V|1"
// would.
QString PrefissoProtocolloRegistro(const QString &tipo, const QString &numero)
{
    return QStringLiteral("TRIM(CAST(%1 AS VARCHAR(10))) || '|' || CAST(%2 AS INTEGER) || '|'").arg(tipo, numero);
}

QString PrefissoProtocolloAnno(const QString &tipo, const QString &numero, const QString &anno)
{
    return PrefissoProtocolloRegistro(tipo, numero) + QStringLiteral(" || CAST(%1 AS INTEGER) || '|'").arg(anno);
}

// Descending order puts the highest key first, and FIRST 1 keeps just that. With a prefix of the
// register alone the year sorts before the number, so the row comes from the latest year, not from
// the largest number overall.
QString SqlUltimoProtocollo(const QString &prefisso, const QString &escluso)
{
    const QString chiave = ChiaveProtocolloAnno(QString());
    return QStringLiteral("SELECT FIRST 1 NPROTOCOLLO FROM PNOTA\nWHERE (%1) STARTING WITH %2%3\nORDER BY (%1) DESC")
        .arg(chiave, prefisso,
             escluso.isEmpty() ? QString() : QStringLiteral(" AND CODICEINTERNO<>%1").arg(escluso));
}

QString SqlChiaveRigheTestata()
{
    return QString::fromLatin1(kChiaveRigheTestata);
}

// No row from the catalogue shows as a null scalar, hence the test on null and not on the value.
bool RigheConTestataGarantite(db::Database &archivio)
{
    db::Transaction t(archivio, db::TransactionParams::readCommitted());
    db::Query q(archivio, &t, db::Sql::Composta(SqlChiaveRigheTestata()));
    return !q.scalar().isNull();
}

} // namespace ledger
