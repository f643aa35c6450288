#pragma once
// How long a transaction that waits for another user's row waits before it
// gives up with the layer's in-use error (Error::isLockConflict). No write of
// the module waits without limit: a transaction whose parameters ask to wait
// and name no time (TransactionParams::lockTimeout 0, the default) waits the
// connection's time, AttesaBlocchiSecondi unless set here; a road that names
// its own time (a register's turn, a batch posting) keeps it.

namespace db {

class Database;

// As long as the roads that name their own wait give another writer.
inline constexpr int AttesaBlocchiSecondi = 30;

// The wait of the transactions of `database` that name none, in seconds.
int attesaBlocchi(const Database &database);
// Sets it for the transactions started from now on; a value below 1 second
// is taken as 1 (never a wait without limit).
void impostaAttesaBlocchi(Database &database, int secondi);

} // namespace db
