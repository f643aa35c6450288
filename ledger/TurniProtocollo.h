#pragma once
// The register turns a caller's transaction holds through its protocol
// assignments (AssegnazioneProtocollo.h).

#include "platform/db/Database.h"

#include <QString>

#include <map>
#include <memory>
#include <set>
#include <utility>

namespace ledger {

// The register turns held for a caller's transaction. Release them only
// after that transaction has committed or rolled back: a turn released
// earlier lets another assignment count numbers that are not committed yet.
class TurniProtocollo {
public:
    TurniProtocollo() = default;
    ~TurniProtocollo() { Rilascia(); }
    TurniProtocollo(const TurniProtocollo &) = delete;
    TurniProtocollo &operator=(const TurniProtocollo &) = delete;

    void Rilascia() noexcept;
    bool Vuoto() const { return m_turni.empty(); }

private:
    friend class AssegnazioneProtocollo;
    std::map<std::pair<QString, QString>, std::unique_ptr<db::Transaction>> m_turni;
    // Registers whose last number the caller's transaction has written.
    std::set<std::pair<QString, QString>> m_registri;
};

} // namespace ledger
