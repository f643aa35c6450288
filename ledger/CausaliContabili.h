#pragma once
// The accounting reasons (CAUSALI): what their window checks a reason
// against before saving it, and whether the journal, a document type or
// another table of the configuration uses one.

#include "platform/db/Database.h"

#include <QString>
#include <QVariant>

namespace ledger {

class CausaliContabili {
public:
    // The checks of one save read in one read-committed transaction of
    // their own.
    explicit CausaliContabili(db::Database &archivio);

    bool EsisteRegistroIva(const QString &tipo, int numero);
    bool EsisteCodiceIva(qlonglong codice);

    // Whether a journal entry has the reason `causale` (the key as the
    // table window binds it), read apart from the checks above.
    static bool UsataInPrimaNota(db::Database &archivio, const QVariant &causale);
    // Whether a document type posts its invoices or its bills with the
    // reason `causale`.
    static bool UsataInTipiDocumento(db::Database &archivio, const QVariant &causale);
    // Whether a row of `tabella` names the reason `causale` in `colonna`
    // (false when the archive lacks either).
    static bool UsataIn(db::Database &archivio, const QString &tabella, const QString &colonna,
                        const QVariant &causale);

private:
    db::Database &m_archivio;
    db::Transaction m_tr;
};

} // namespace ledger
