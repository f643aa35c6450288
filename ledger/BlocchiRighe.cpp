// Row locks of the accounting tables: a pending no-op update of the row in
// the table's own no-wait transaction, held until the next call on that
// table. The key is always a bound parameter.

#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/RowLock.h"

namespace {

// Settles both how a key value is bound and how its column is compared: Testo is compared through
// a CAST, Intero is parsed to a number first.
enum class Chiave { Testo, Intero };

struct Colonna {
    const char *nome;
    Chiave tipo;
};

// Turns the caller's text into the value to bind. A Testo key passes unchanged, blanks included;
// an Intero key is trimmed, so " 42 " binds 42, while "12a" throws db::Error instead of reaching
// the archive.
QVariant valoreChiave(const QString &chiave, Chiave tipo, const char *tabella, const char *colonna)
{
    if (tipo == Chiave::Testo)
        return chiave;
    bool ok = false;
    const qlonglong n = chiave.trimmed().toLongLong(&ok);
    if (!ok)
        throw db::Error(QStringLiteral("Chiave non valida per %1.%2: \"%3\"")
                            .arg(QString::fromLatin1(tabella), QString::fromLatin1(colonna), chiave));
    return n;
}

// Releases the table's lock (rollback, start again); with `blocca` locks the
// row whose key columns hold the values. Returns false only on a lock
// conflict; any other failure passes as db::Error.
bool blocca(db::Transaction *tr, const char *tabella, std::initializer_list<Colonna> colonne,
            const QStringList &valori, bool bloccaRiga)
{
    // With no transaction there is nothing to release, so a release succeeds. A lock request
    // throws, because false would read as a row held by someone else.
    if (!tr) {
        if (!bloccaRiga)
            return true;
        throw db::Error(QStringLiteral("Archivio non connesso: impossibile bloccare il record di %1")
                            .arg(QString::fromLatin1(tabella)));
    }
    // The restart comes before the key is even parsed, so the table's previous lock is gone also
    // when the new key is invalid or its row is taken. Locks of successive calls on one table
    // never add up.
    tr->restart();
    if (!bloccaRiga)
        return true;

    QStringList chiavi, where;
    QList<QVariant> binds;
    int i = 0;
    for (const Colonna &c : colonne) {
        const QString nome = QString::fromLatin1(c.nome);
        chiavi << nome;
        // A text key longer than the column matches nothing: compare it
        // whole instead of letting the parameter's length refuse it.
        where << "  " + nome + (c.tipo == Chiave::Testo ? "=CAST(? AS VARCHAR(1000))" : "=?");
        // Values pair with columns by position: for REGIVA, valori[0] goes to CODICE and valori[1]
        // to NUMERO. The bind order must stay that of the conditions, since the placeholders carry
        // no names.
        binds << valoreChiave(valori.value(i), c.tipo, tabella, c.nome);
        ++i;
    }
    const QString sql = db::rowLockStatement(QString::fromLatin1(tabella), chiavi, where.join("\n  AND\n"));
    db::Query q(tr->database(), tr, db::Sql::Composta(sql));
    for (int k = 0; k < binds.size(); ++k)
        q.bind(k, binds[k]);
    // Only a lock conflict becomes false; the rethrow keeps a lost connection or a refused
    // statement from passing for a busy row.
    try {
        q.exec();
    } catch (const db::Error &e) {
        if (e.isLockConflict())
            return false;
        throw;
    }
    // The transaction stays open: ending it here would drop the lock just taken.
    return true;
}

} // namespace

// This and the CheckLock methods below differ only in transaction, table and key. `b` true takes
// the lock, false just releases the previous one; other tables' locks are untouched, as each
// method passes its own transaction.
bool ledger::TDataModuleQuadrel::CheckLockPNota(const QString &chiave, bool b)
{
    return blocca(TransactionLockPNota.get(), "PNOTA", {{"CODICEINTERNO", Chiave::Intero}}, {chiave}, b);
}

bool ledger::TDataModuleQuadrel::CheckLockTipoReg(const QString &chiave, bool b)
{
    return blocca(TransactionLockTipoReg.get(), "TIPOREG", {{"CODICE", Chiave::Testo}}, {chiave}, b);
}

// Two columns make up this key, so the values must follow the order of the column list. `numero`
// has to parse as an integer when `b` is true; a release looks at neither value.
bool ledger::TDataModuleQuadrel::CheckLockRegIva(const QString &codice, const QString &numero, bool b)
{
    return blocca(TransactionLockRegIva.get(), "REGIVA", {{"CODICE", Chiave::Testo}, {"NUMERO", Chiave::Intero}},
                  {codice, numero}, b);
}

bool ledger::TDataModuleQuadrel::CheckLockCausali(const QString &chiave, bool b)
{
    return blocca(TransactionLockCausali.get(), "CAUSALI", {{"CODICE", Chiave::Intero}}, {chiave}, b);
}

bool ledger::TDataModuleQuadrel::CheckLockPConti(const QString &chiave, bool b)
{
    return blocca(TransactionLockPConti.get(), "PCONTI", {{"CODICE", Chiave::Testo}}, {chiave}, b);
}

bool ledger::TDataModuleQuadrel::CheckLockIniFtInt(const QString &chiave, bool b)
{
    return blocca(TransactionLockIniFtInt.get(), "INIFTINT", {{"TIPO", Chiave::Testo}}, {chiave}, b);
}

bool ledger::TDataModuleQuadrel::CheckLockCauPagC(const QString &chiave, bool b)
{
    return blocca(TransactionLockCauPagC.get(), "CAUPAGC", {{"ID", Chiave::Intero}}, {chiave}, b);
}

bool ledger::TDataModuleQuadrel::CheckLockCauPagF(const QString &chiave, bool b)
{
    return blocca(TransactionLockCauPagF.get(), "CAUPAGF", {{"ID", Chiave::Intero}}, {chiave}, b);
}

bool ledger::TDataModuleQuadrel::CheckLockFattRa(const QString &chiave, bool b)
{
    return blocca(TransactionLockFattRa.get(), "FATTRA", {{"ID", Chiave::Intero}}, {chiave}, b);
}

bool ledger::TDataModuleQuadrel::CheckLockCauRita(const QString &chiave, bool b)
{
    return blocca(TransactionLockCauRita.get(), "CAURITA", {{"CODICE", Chiave::Intero}}, {chiave}, b);
}

// Gives the transaction that the table's CheckLock method locks in, so the two mappings must stay
// in step. The pointer is only lent and can be null, a case `blocca` also allows for.
db::Transaction *ledger::TDataModuleQuadrel::TransazioneBlocco(ledger::TabellaBloccata tabella) const
{
    using T = ledger::TabellaBloccata;
    switch (tabella) {
    case T::PNota: return TransactionLockPNota.get();
    case T::TipoReg: return TransactionLockTipoReg.get();
    case T::RegIva: return TransactionLockRegIva.get();
    case T::Causali: return TransactionLockCausali.get();
    case T::PConti: return TransactionLockPConti.get();
    case T::IniFtInt: return TransactionLockIniFtInt.get();
    case T::CauPagC: return TransactionLockCauPagC.get();
    case T::CauPagF: return TransactionLockCauPagF.get();
    case T::CauRita: return TransactionLockCauRita.get();
    case T::FattRa: return TransactionLockFattRa.get();
    }
    return nullptr;
}
