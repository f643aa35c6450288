/*
 * Runs small catalogue, counting and generator queries, prepares transactions, and maps field
 * types and work-table names. Transactions pass through one chain: a bit mask becomes isc_tpb_
 * names, ImpostaParametriTransazione gives them to the transaction and NuovaTransazione starts it.
 * The existence tests and ContaRecord work in the caller's transaction and leave ending it to the
 * caller, while ValoreGeneratoreDB commits one of its own.
 */
#include "framework/dbutil/DBUtil.h"
#include "platform/core/Paths.h"

#include <QDir>

#include <stdexcept>

namespace dbutil {

namespace {

// Indexed by bit number, so the order gives every mask its meaning: 132 is 128 + 4, bits 7 and 2,
// hence "nowait" and "concurrency". A name inserted in the middle would change what the existing
// masks select.
const char *const kParametri[21] = {
    nullptr,          "consistency",   "concurrency", "shared",         "protected",
    "exclusive",      "wait",          "nowait",      "read",           "write",
    "lock_read",      "lock_write",    "verb_time",   "commit_time",    "ignore_limbo",
    "read_committed", "autocommit",    "rec_version", "no_rec_version", "restart_requests",
    "no_auto_undo",
};

// The catalogue table and column go into the statement's text, so they must be constants of the
// code; only the searched name is bound. The comparison is exact: a lower-case name does not match
// an object stored in upper case.
bool esisteNelCatalogo(const char *tabella, const char *colonna, const QString &nome,
                       db::Database &database, db::Transaction &transazione)
{
    transazione.start();
    db::Query q(database, &transazione,
                db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  %1\nWHERE\n  %2=:NOME")
                    .arg(QLatin1String(tabella), QLatin1String(colonna))));
    q.bind("NOME", nome);
    q.open();
    const qint64 tot = q.eof() ? 0 : q.asInt("TOT");
    q.close();
    return tot > 0;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

bool EsisteTabella(const QString &nome, db::Database &database, db::Transaction &transazione)
{
    return esisteNelCatalogo("RDB$RELATIONS", "RDB$RELATION_NAME", nome, database, transazione);
}

bool EsisteGeneratore(const QString &nome, db::Database &database, db::Transaction &transazione)
{
    return esisteNelCatalogo("RDB$GENERATORS", "RDB$GENERATOR_NAME", nome, database, transazione);
}

// The statement is wrapped as a derived table, so a SELECT with GROUP BY counts the groups it
// returns and not the rows beneath them. The lines must form one SELECT without a closing
// semicolon.
qint64 ContaRecord(const QStringList &righeSelect, db::Transaction &transazione)
{
    QStringList sql{"SELECT", "  COUNT(*) AS TOT", "FROM", "  ("};
    sql << righeSelect << "  )";
    db::Query q(transazione.database(), &transazione, db::Sql::Composta(sql.join('\n')));
    q.open();
    const qint64 tot = q.eof() ? 0 : q.asInt("TOT");
    q.close();
    return tot;
}

qint64 ValoreGeneratoreDB(const QString &nome, db::Database &database, qint64 incremento)
{
    // A generator's step is not undone by a rollback: a value drawn here is used up even if the
    // caller's later work fails, so gaps in the numbers are normal.
    auto t = NuovaTransazione(database, MascheraDefault);
    // The name is checked against the catalogue before it is written into SQL.
    const qint64 valore = database.nextGeneratorValue(nome, incremento, t.get());
    t->commit();
    return valore;
}

QStringList NomiParametriTransazione(int maschera)
{
    QStringList nomi;
    for (int bit = 1; bit <= 20; ++bit)
        if (maschera & (1 << bit))
            nomi << QStringLiteral("isc_tpb_") + QLatin1String(kParametri[bit]);
    return nomi;
}

void ImpostaParametriTransazione(db::Transaction &transazione, int maschera)
{
    // Parameters take effect when a transaction starts, so a running one has to end first; its
    // uncommitted changes are lost.
    if (transazione.active())
        transazione.rollback();
    transazione.setParams(db::TransactionParams::fromNames(NomiParametriTransazione(maschera)));
}

std::unique_ptr<db::Transaction> NuovaTransazione(db::Database &database, int maschera)
{
    auto t = std::make_unique<db::Transaction>(database);
    ImpostaParametriTransazione(*t, maschera);
    t->start();
    return t;
}

std::unique_ptr<db::Transaction> NuovaTransazioneNoWait(db::Database &database)
{
    return NuovaTransazione(database, MascheraNoWait);
}

int TipoCampoDB(int tipoCampo)
{
    // Clearing bit 0x80 makes 0x83 read as 3, ftInteger, which gives code 1. Types with no case of
    // their own, such as ftBoolean, give 0.
    switch (tipoCampo & ~0x80) {
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return 1;
    case ftLargeint:
        return 2;
    case ftSmallint:
        return 3;
    case ftFloat:
        return 4;
    case ftDate:
        return 5;
    case ftTime:
        return 6;
    case ftCurrency:
    case ftBCD:
        return 7;
    case ftDateTime:
    case ftTimeStamp:
        return 8;
    case ftString:
    case ftWideString:
        return 9;
    case ftBlob:
    case ftMemo:
    case ftFmtMemo:
        return 12;
    default:
        return 0;
    }
}

TFieldType TipoCampoDataset(const db::FieldInfo &campo)
{
    using db::FieldKind;
    switch (campo.kind) {
    case FieldKind::SmallInt:
        return ftSmallint;
    case FieldKind::Integer:
        return ftInteger;
    case FieldKind::BigInt:
        return ftLargeint;
    case FieldKind::Decimal:
        return ftBCD;
    case FieldKind::Float:
        return ftFloat;
    case FieldKind::Date:
        return ftDate;
    case FieldKind::Time:
        return ftTime;
    case FieldKind::Timestamp:
        return ftTimeStamp;
    case FieldKind::Text:
        return ftString;
    case FieldKind::Memo:
        return ftMemo;
    case FieldKind::Blob:
        return ftBlob;
    case FieldKind::Boolean:
        return ftBoolean;
    default:
        return ftUnknown;
    }
}

QString NomeTabellaSuccessivo(const QString &nomeTabella)
{
    QString nome = nomeTabella.toUpper();
    if (nome.endsWith(QLatin1String(".DB")))
        nome.chop(3);
    // Two final digits are raised by one and padded to at least two places: RISQ09 becomes RISQ10.
    // Of RISQ100 only the last 00 is read, which gives RISQ1 plus 01, that is RISQ101.
    const QString coda = nome.right(2);
    if (coda.size() == 2 && isAsciiDigit(coda[0]) && isAsciiDigit(coda[1])) {
        nome.chop(2);
        nome += QStringLiteral("%1").arg(coda.toInt() + 1, 2, 10, QLatin1Char('0'));
    } else {
        nome = nome.left(5) + QStringLiteral("01");
    }
    return nome + QStringLiteral(".DB");
}

void ImpostaDirectoryCorrente(const QString &cartella)
{
    const QString percorso = platform::normalizePath(cartella);
    if (percorso.isEmpty() || !QDir().mkpath(percorso))
        throw std::runtime_error(
            QStringLiteral("Impossibile creare la cartella %1").arg(QDir::toNativeSeparators(percorso)).toStdString());
    // The current folder belongs to the whole process, so relative paths used elsewhere follow
    // this change. When this step fails, the folders made just before stay on disk.
    if (!QDir::setCurrent(percorso))
        throw std::runtime_error(QStringLiteral("Impossibile rendere corrente la cartella %1")
                                     .arg(QDir::toNativeSeparators(percorso))
                                     .toStdString());
}

} // namespace dbutil
