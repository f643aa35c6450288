#pragma once
// What the database layer's own sources share over the Firebird client: the
// client's entry points, the turning of Firebird's status into db::Error, and
// the private state of the database, transaction and statement objects.
// Only platform/db includes it; everyone else speaks through Database.h.

#include "platform/db/AttesaBlocchi.h"
#include "platform/db/Database.h"

#include <firebird/Interface.h>

#include <functional>
#include <set>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace db {

namespace interno {

// The client library, loaded on first use (Client.cpp); every read and
// write asks for it, so the answer is kept where the caller is compiled.
Firebird::IMaster *caricaClient();
inline Firebird::IMaster *master()
{
    static Firebird::IMaster *const m = caricaClient();
    return m;
}
inline Firebird::IUtil *util() { return master()->getUtilInterface(); }

// The status's message and codes as db::Error.
Error toError(Firebird::IStatus *status);

// Disposes a Firebird object (a status, a parameter-block builder) when it
// leaves the scope, also on a throw.
template <typename T> struct Disposto {
    T *oggetto;
    explicit Disposto(T *o) : oggetto(o) {}
    Disposto(const Disposto &) = delete;
    Disposto &operator=(const Disposto &) = delete;
    ~Disposto()
    {
        if (oggetto)
            oggetto->dispose();
    }
};

// Runs f with a throwing status wrapper and turns Firebird's exception into
// db::Error.
template <typename F>
auto guarded(F &&f) -> decltype(f(std::declval<Firebird::ThrowStatusWrapper &>()))
{
    Firebird::IStatus *st = master()->getStatus();
    const Disposto<Firebird::IStatus> libera{st};
    Firebird::ThrowStatusWrapper status(st);
    try {
        return f(status);
    } catch (const Firebird::FbException &e) {
        throw toError(e.getStatus());
    }
}

// Cleanup calls whose failure is of no interest (the attachment is gone).
template <typename F> void quietly(F &&f)
{
    Firebird::IStatus *st = master()->getStatus();
    const Disposto<Firebird::IStatus> libera{st};
    Firebird::CheckStatusWrapper status(st);
    f(status);
}

// The value types a result carries (amounts, decimals) made known to
// QVariant's conversions, once (Query.cpp).
void registraTipiValore();

} // namespace interno

struct Database::Impl {
    Firebird::IAttachment *att = nullptr;
    std::map<QString, std::unique_ptr<Query>> kept;
    // Primary keys read from the catalogue, by table; forgotten with the
    // kept statements (a change of the schema on this connection).
    std::map<QString, QStringList> primaryKeys;
    // Generators found in the catalogue: their names are safe to compose.
    std::set<QString> generators;
    // The wait of the transactions that name none (AttesaBlocchi.h).
    int attesaBlocchi = AttesaBlocchiSecondi;
};

struct Transaction::Impl {
    Firebird::ITransaction *tra = nullptr;
    // A statement that may leave a record version ran, or fetched a row,
    // since the transaction began or was last saved or undone.
    bool scritto = false;
    std::set<Query *> cursors;
    std::vector<std::function<void()>> afterCommit;
};

struct Query::Impl {
    Firebird::IStatement *stmt = nullptr;
    Firebird::IResultSet *rs = nullptr;
    Firebird::IMessageMetadata *inMeta = nullptr;
    Firebird::IMessageMetadata *outMeta = nullptr;
    // The output message's layout, read once when prepared: a fetch reads
    // each column from it rather than asking the metadata for every value.
    struct Colonna {
        unsigned offset = 0, nullOffset = 0, type = 0, length = 0;
        int scale = 0;
    };
    std::vector<Colonna> outCols;
    // The input message's layout, read once when prepared likewise
    // (`length` the bytes a text takes, `charSet` its character set).
    struct Parametro {
        unsigned offset = 0, nullOffset = 0, type = 0, length = 0, charSet = 0;
        int scale = 0;
        unsigned tipoMotore = 0; // the type the engine described (SQL_SHORT, SQL_LONG, ...)
    };
    std::vector<Parametro> inParams;
    std::vector<unsigned char> inBuf;
    std::vector<unsigned char> outBuf;
    unsigned stmtType = 0;
    // A SELECT that leaves no record version (no lock, no block of
    // statements behind a cursor): its run leaves the transaction unwritten.
    bool soloLettura = false;
    Transaction *cursorTr = nullptr;
    bool singletonRow = false; // EXECUTE PROCEDURE / RETURNING output
    // The result columns' names by a hash of their upper case, in column
    // order within a hash: a lookup by name reads a handful of them, not
    // every column (a SELECT A.* of a wide table is read by name many
    // times a row). Made at the first lookup after a prepare.
    std::vector<std::pair<size_t, int>> indiceNomi;
    std::vector<int> nomiNonAscii; // compared one by one
    bool indiceFatto = false;
};

namespace interno {

// Writes the values bound to a prepared statement into its input message, in
// the types prepare() chose for it (Parametri.cpp). A text longer than its
// column is refused naming the column; a BLOB is written in `tra` first.
void codificaParametri(Firebird::ThrowStatusWrapper &status, Query::Impl &d, const std::vector<QVariant> &valori,
                       const QStringList &nomi, Firebird::IAttachment *att, Firebird::ITransaction *tra);

} // namespace interno

} // namespace db
