/*
 * Dumps a failed statement to disk as UTF-8, with its values and error appended as SQL comment
 * lines.
 */
#include "stock/ErroreSql.h"

#include <QFile>

namespace stock {

void salvaErrore(const QString &testo, const QVariantList &valori, const QString &errore)
{
    QFile f(QStringLiteral("Errore.sql"));
    // A dump that cannot be opened is silently skipped.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QString t = testo + QLatin1Char('\n');
    for (int i = 0; i < valori.size(); ++i)
        t += QStringLiteral("-- %1: %2\n").arg(i + 1).arg(valori[i].toString());
    if (!errore.isEmpty())
        t += QStringLiteral("-- ") + errore + QLatin1Char('\n');
    f.write(t.toUtf8());
}

} // namespace stock
