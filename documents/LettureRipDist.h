#pragma once
// What the kit-explosion dialog reads: the kit's components with their
// supplier, and the customer's technical notes (where the explosion mode
// is tagged).

#include "platform/core/Importo.h"

#include <QString>

#include <vector>

namespace db {
class Database;
class Transaction;
} // namespace db

namespace documents {

struct ComponenteDistinta {
    QString codice, estensione, descrizione;
    platform::Importo quantita, prezzo;
    int noStampaFt = 0;
    // The component article's supplier, and its name when the supplier exists.
    QString codiceFornitore, ragioneSociale;
    bool fornitoreTrovato = false;
};

struct LettureRipDist {
    // The kit's rows in their order, each with its article's supplier.
    static std::vector<ComponenteDistinta> Componenti(db::Database &arch, db::Transaction &tr,
                                                      const QString &codice, const QString &estensione);
    // The customer's technical notes (empty when none).
    static QString NoteTecnicheCliente(db::Database &arch, db::Transaction &tr, const QString &cliente);
};

} // namespace documents
