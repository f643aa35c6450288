#pragma once
// The payment reasons of customers (CAUPAGC, kind 0) or suppliers (CAUPAGF,
// kind 1): the reads their window makes of them and of what they point at.

#include "platform/db/Sql.h"

#include <QString>
#include <QStringList>

class TTabXForm;

namespace ledger {

class CausaliPagamento {
public:
    CausaliPagamento(TTabXForm &sessione, int tipo);

    static QString Tabella(int tipo);

    // The payment types (TIPIPAG) as two parallel lists, in the archive's
    // order or by description.
    void TipiPagamento(bool perDescrizione, QStringList &codici, QStringList &descrizioni) const;

    // Whether the accounting reason, the account, the payment exist.
    bool EsisteCausale(qlonglong codice) const;
    bool EsisteConto(const QString &codice) const;
    bool EsistePagamento(qlonglong codice) const;

    // Whether a reason of this kind already has the title.
    bool TitoloUsato(const QString &titolo) const;

    // The window's list: every reason of this kind.
    db::Sql TestoQuery() const;

    // The ID of a new reason, from the kind's generator.
    qint64 NuovoId() const;

private:
    bool esiste(const QString &sql, const QVariant &valore) const;

    TTabXForm &m_sessione;
    int m_tipo;
};

} // namespace ledger
