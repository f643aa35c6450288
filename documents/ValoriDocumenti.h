#pragma once
// Small readings the documents' postings share: an empty value written as
// NULL, an amount column read exactly, and the text of a failure to show.

#include "platform/core/Importo.h"
#include "platform/db/Database.h"

#include <QString>
#include <QVariant>

#include <exception>

namespace documents {

// NULL for a null or empty value; the value otherwise.
inline QVariant nulloSeVuoto(const QVariant &v) { return v.isNull() || v.toString().isEmpty() ? QVariant() : v; }

// An amount column's value, exact; zero for NULL.
inline platform::Importo importoDi(const QVariant &v)
{
    return v.isNull() ? platform::Importo() : db::toImporto(v);
}

// A database failure's own text, or any other failure's description.
inline QString messaggio(const std::exception &e)
{
    if (const auto *d = dynamic_cast<const db::Error *>(&e))
        return d->message();
    return QString::fromLocal8Bit(e.what());
}

// A step's words and a failure's text; a refusal of the archive (one of its
// exceptions) is its sentence alone.
inline QString messaggioPasso(const QString &passo, const std::exception &e)
{
    if (const auto *d = dynamic_cast<const db::Error *>(&e))
        return db::messaggioPasso(passo, *d);
    return passo + QString::fromLocal8Bit(e.what());
}

} // namespace documents
