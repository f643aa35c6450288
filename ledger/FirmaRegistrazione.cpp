/*
 * Renders each row of an entry as "account|side|amount" and sorts the pieces before joining them,
 * so the order in which the engine returns rows does not matter. Repeated rows are kept.
 */
#include "ledger/FirmaRegistrazione.h"

#include <QStringList>

namespace ledger {

QString FirmaRegistrazione(db::Database &archivio, db::Transaction &tr, qint64 codice, bool riaperta,
                           const QString &contoChiusura, const QString &contoApertura)
{
    db::Query m(archivio, &tr,
                u"SELECT\n  CONTO,\n  DAREAVERE,\n  IMPORTOTOTALE\nFROM\n  PNOTAMOV\nWHERE\n"
                 "  CODICEREGISTRAZIONE=:CODICE");
    m.bind("CODICE", codice);
    QStringList righe;
    for (m.open(); !m.eof(); m.next()) {
        QString conto = m.asString("CONTO").trimmed();
        QString lato = m.asString("DAREAVERE").trimmed();
        // With closing account X and opening account Y, a row "X|D|100" becomes "Y|A|100"; other
        // accounts only change side.
        if (riaperta) {
            lato = lato == QLatin1String("D") ? QStringLiteral("A") : QStringLiteral("D");
            if (conto == contoChiusura.trimmed())
                conto = contoApertura.trimmed();
        }
        righe << conto + QLatin1Char('|') + lato + QLatin1Char('|') + m.asString("IMPORTOTOTALE").trimmed();
    }
    righe.sort();
    return righe.join(QLatin1Char(';'));
}

} // namespace ledger
