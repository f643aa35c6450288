#pragma once
// The reads of a collection or payment made straight on a customer's or
// supplier's live instalments: the party, its open instalments (not posted,
// not unpaid, not grouped) and the account its entry's second row takes.
// They run in the caller's transaction, the window's preview one.

#include "platform/core/Importo.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace db {
class Database;
class Transaction;
}

namespace schedule {

struct RigaIncasso {
    QDate dataDocumento;
    QString numeroDocumento, lineaDocumento;
    QString tipoDoc; // "FT" or "NC"
    platform::Importo importoRata; // negative for a credit note when they are deducted
    QDate dataScadenza;
    QString tipoPagamento, codicePagamento, numeroRata;
    QString pagato; // "SI" or "NO"
    QString soggetto, ragSoc, idDocumento, note, codiceInterno;
};

class IncassoDiretto {
public:
    // `tipo`: customers (ScadenzeClienti) or suppliers (ScadenzeFornitori).
    IncassoDiretto(db::Database &archivio, uint8_t tipo) : m_db(archivio), m_tipo(tipo) {}

    bool Esiste(db::Transaction &tr, const QString &codice);
    // The party's open instalments by document and instalment number.
    std::vector<RigaIncasso> Scadenze(db::Transaction &tr, const QString &codice, bool noteCreditoDetratte);
    // The party's account, checked against the chart of accounts: the
    // refusal (naming the party as `chi`), empty when `conto` is usable.
    QString ContoSoggetto(db::Transaction &tr, const QString &codice, const QString &chi, QString &conto);

private:
    QString soggetti() const;
    db::Database &m_db;
    uint8_t m_tipo;
};

} // namespace schedule
