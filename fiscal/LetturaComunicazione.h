#pragma once
// The communication's reading of the stored settlements (IVAMESI) and the
// consolidated VAT summary (RIASSIVA), on the records of
// ComunicazioneLiquidazioni.h.

#include "fiscal/ComunicazioneLiquidazioni.h"
#include "platform/core/Importo.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace db {
class Database;
}

namespace fiscal::comliq {

// Every read in a short read-committed transaction of its own.
class LetturaComunicazione {
public:
    explicit LetturaComunicazione(db::Database &archivio) : m_db(archivio) {}

    // The month's IVAMESI row; nothing when missing.
    std::optional<DatiMese> Mese(int anno, int mese);
    // CONSOLIDAMENTO of the month's row; nothing when there is no row.
    std::optional<int> Consolidamento(int anno, int mese);
    // IMPOSTADAPAGARE and CREDITOPRECEDENTE of the month's row (NULL kept).
    struct Debito {
        QVariant impostaDaPagare;
        Importo creditoPrecedente;
    };
    std::optional<Debito> DebitoMese(int anno, int mese);
    std::vector<RigaRiassuntoCom> Riassunto(int anno, int mese, int metodoDetr);
    // CODIVA codes with ESCLCOMUNICAZIVA = 1, in order.
    QStringList CodiciEsclusiNativamente();

private:
    db::Database &m_db;
};

} // namespace fiscal::comliq
