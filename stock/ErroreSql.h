#pragma once
// The statement of a failed stock write, kept for whoever looks into it:
// "Errore.sql" in the current folder, overwritten each time (the text, its
// values one a line, the database's message when there is one). Nothing reads it back.

#include <QString>
#include <QVariantList>

namespace stock {

void salvaErrore(const QString &testo, const QVariantList &valori, const QString &errore);

} // namespace stock
