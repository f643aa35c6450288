#include "posting/FiltroFatture.h"

#include <QDateTime>

namespace posting {

QString FiltroFatture::Sql(QVariantList &p) const
{
    p.clear();
    const bool acquisti = Tipo == TContabilizzazioneDoc::Acquisti;
    QString s = QStringLiteral("SELECT\n  A.ID,\n  A.LINEA,\n  A.DATADOCUMENTO,\n  A.NDOCUMENTO,\n  A.REGISTRATO");
    if (acquisti)
        s += QStringLiteral(",\n  A.CODICEFORNITORE");
    s += QStringLiteral("\nFROM\n  %1 A\n  LEFT JOIN LINEE B ON A.LINEA=B.NOME\nWHERE\n  A.ID IS NOT NULL\n")
             .arg(acquisti ? QStringLiteral("FATTURECAR") : QStringLiteral("FATTURE"));
    const bool reception = acquisti && PerReceptionTime;
    if (!Linea.isEmpty()) {
        s += QStringLiteral("  AND A.LINEA=?\n");
        p << Linea;
    }
    if (DataIniziale.isValid()) {
        if (reception) {
            s += QStringLiteral("  AND A.RECEPTION_TIME>=?\n");
            p << QDateTime(DataIniziale, QTime(0, 0, 0));
        } else {
            s += QStringLiteral("  AND A.DATADOCUMENTO>=?\n");
            p << DataIniziale;
        }
    }
    if (!NumeroIniziale.isEmpty()) {
        s += QStringLiteral("  AND A.NDOCUMENTO>=?\n");
        p << NumeroIniziale;
    }
    if (acquisti && !FornitoreIniziale.isEmpty()) {
        s += QStringLiteral("  AND A.CODICEFORNITORE>=?\n");
        p << FornitoreIniziale;
    }
    if (DataFinale.isValid()) {
        if (reception) {
            // Up to the next day's midnight: a time of the last second's
            // fractions is still of that day.
            s += QStringLiteral("  AND A.RECEPTION_TIME<?\n");
            p << QDateTime(DataFinale.addDays(1), QTime(0, 0, 0));
        } else {
            s += QStringLiteral("  AND A.DATADOCUMENTO<=?\n");
            p << DataFinale;
        }
    }
    if (!NumeroFinale.isEmpty()) {
        s += QStringLiteral("  AND A.NDOCUMENTO<=?\n");
        p << NumeroFinale;
    }
    if (acquisti && !FornitoreFinale.isEmpty()) {
        s += QStringLiteral("  AND A.CODICEFORNITORE<=?\n");
        p << FornitoreFinale;
    }
    // A series that wants its invoices posted to the stock first takes those
    // posted into any warehouse: the stock posting's mark holds the
    // warehouse's code, any value but 0 is posted.
    s += QStringLiteral("  AND (COALESCE(B.OBBLIGOMOVMAG,0)=0 OR (B.OBBLIGOMOVMAG=1 AND COALESCE(A.SCARICATO,0)<>0))\n"
                        "ORDER BY\n");
    s += acquisti ? QStringLiteral("  A.RECEPTION_TIME") : QStringLiteral("  A.LINEA,\n  A.DATADOCUMENTO,\n  A.NDOCUMENTO");
    return s;
}

} // namespace posting
