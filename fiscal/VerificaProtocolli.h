#pragma once
// The check of the VAT protocol numbers of every register for a year:
// first that no number is missing from each register's sequence nor used
// twice in it, then, only when neither is found anywhere, that the
// registration dates of the registers that are not purchase registers
// follow the protocol order. It writes nothing: it gives the report text for
// the user.

#include <QString>

#include <functional>

namespace db {
class Database;
}

namespace fiscal {

struct EsitoVerificaProtocolli {
    enum class Passo { Buchi, Cronologia };
    Passo UltimoPasso = Passo::Buchi; // the step whose findings the report holds
    QString Testo;                    // empty when nothing was found
};

class VerificaProtocolli {
public:
    explicit VerificaProtocolli(db::Database &archivio) : m_db(archivio) {}

    // `avanzamento` (may be empty) gets each step's notice text (on the
    // step's first call) and the progress 0 to 100. Reads in a read-only
    // transaction of its own; database errors pass.
    EsitoVerificaProtocolli Esegui(int anno, const std::function<void(const QString &, int)> &avanzamento = {});

private:
    db::Database &m_db;
};

} // namespace fiscal
