#pragma once
// What the documents' writers share: a kind of document checked against
// those a call belongs to, a column name taken only from the writer's own
// list (never a caller's text put into a statement), and the rows a
// statement hit. The writers' tables come from the kinds (TabellaTestate,
// TabellaRighe), never from a name: only the columns a caller chooses (what
// a header copies from its order, what a carried row sets) are still names,
// checked here.

#include "platform/db/Database.h"
#include "stock/TipiDocumento.h"

#include <QString>

#include <initializer_list>

namespace stock {

// `d` when it is one of `ammessi`; otherwise db::Error before anything is
// written.
inline Documento DocumentoAmmesso(Documento d, std::initializer_list<Documento> ammessi)
{
    for (Documento a : ammessi)
        if (a == d)
            return d;
    throw db::Error(QStringLiteral("tabella dei documenti non prevista: %1").arg(TabellaTestate(d)));
}

// The column `nome` when it is one of `ammessi`; otherwise db::Error
// before anything is written.
inline const QString &ColonnaAmmessa(const QString &nome, std::initializer_list<const char *> ammessi)
{
    for (const char *t : ammessi)
        if (nome == QLatin1String(t))
            return nome;
    throw db::Error(QStringLiteral("tabella dei documenti non prevista: %1").arg(nome));
}

// Runs `q` and answers the rows it hit.
inline qint64 RigheScritte(db::Query &q)
{
    q.exec();
    return q.rowsAffected();
}

} // namespace stock
