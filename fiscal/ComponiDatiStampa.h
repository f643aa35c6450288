#pragma once
// The VAT summary of a register and period composed from the journal.

#include "fiscal/RiepilogoIva.h"

#include <QChar>
#include <QString>

#include <functional>

namespace db {
class Database;
}

namespace fiscal {

class ComponiDatiStampa {
public:
    // `metodo`: MetodoCalcoloIVADetr (0 or 1); `contoErarioIvaAcq`: the
    // purchase VAT account; `competenza`: "Considera competenza
    // registrazioni" (the VAT period stored on a registration, else its
    // registration date).
    ComponiDatiStampa(db::Database &archivio, int metodo, const QString &contoErarioIvaAcq, bool competenza = true);

    // Fills `dati` for the register and period, reading the journal in one
    // statement in a read-only transaction of its own; `progresso` (may be
    // empty) gets 0 to 100. With method 1, differences between the methods
    // come back as the warning to show (empty when none). Database errors
    // pass (db::Error).
    QString Esegui(int chiaveRegistro, int anno, TDatiStampa &dati, const std::function<void(int)> &progresso,
                int periodicita, int primoMese);

    // The register type (TIPOREG.TIPOIVA of the code; empty when none).
    QChar TipoIva() const { return m_tipoIva; }

private:
    db::Database &m_db;
    int m_metodo;
    QString m_conto;
    bool m_competenza;
    QChar m_tipoIva;
};

} // namespace fiscal
