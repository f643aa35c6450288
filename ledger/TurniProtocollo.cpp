/*
 * Ends the held register turns by rollback; one that throws does not stop the rest.
 */
#include "ledger/TurniProtocollo.h"

namespace ledger {

void TurniProtocollo::Rilascia() noexcept
{
    for (auto &t : m_turni) {
        try {
            if (t.second && t.second->active())
                t.second->rollback();
        } catch (...) {
        }
    }
    m_turni.clear();
    m_registri.clear();
}

} // namespace ledger
