/*
 * Writes and reads the fixed-width kit header; fields are found by position alone, so the reader's
 * offsets must stay the sums of the writer's widths.
 */
#include "documents/TestiRighe.h"

#include "framework/util/Utils.h"

#include <QRegularExpression>

namespace documents {

QString TestataKit(ModoEsplosione modo, const QString &codice, const QString &estensione, const QString &quantita)
{
    QString apertura = QStringLiteral("***"), marcatore;
    switch (modo) {
    case ModoEsplosione::Impianto:
        marcatore = QStringLiteral("---");
        break;
    case ModoEsplosione::Completo:
        marcatore = QStringLiteral("***");
        break;
    case ModoEsplosione::Prezzo:
        marcatore = QStringLiteral("###");
        break;
    // Both modes give the same text, so a header read back cannot tell 7 from 8.
    case ModoEsplosione::Kit7:
    case ModoEsplosione::Kit8:
        apertura = QStringLiteral("<**");
        marcatore = QStringLiteral("**>");
        break;
    }
    return apertura + AllineaSinistra(codice, 15) + QStringLiteral("*") + AllineaSinistra(estensione, 3) + marcatore +
           quantita;
}

TestataLetta LeggiTestataKit(const QString &d)
{
    TestataLetta t;
    // 3+15+1+3+3 = 25: an empty quantity still passes, and the fixed offsets below stay in range.
    if (d.size() < 25)
        return t;
    t.apertura = d.left(3);
    t.marcatore = d.mid(22, 3);
    // A mixed pair such as "***" with "**>" is refused; apertura and marcatore stay filled then,
    // so only valida tells.
    if (!((t.apertura == QLatin1String("***") &&
           (t.marcatore == QLatin1String("---") || t.marcatore == QLatin1String("***") ||
            t.marcatore == QLatin1String("###"))) ||
          (t.apertura == QLatin1String("<**") && t.marcatore == QLatin1String("**>"))) ||
        d.at(18) != QLatin1Char('*'))
        return t;
    t.valida = true;
    t.codice = d.mid(3, 15).trimmed();
    t.estensione = d.mid(19, 3).trimmed();
    t.quantitaTesto = d.mid(25);
    // toLongLong alone would accept a sign: "-5" leaves quantita at 0, its text kept in
    // quantitaTesto.
    static const QRegularExpression cifre(QStringLiteral("^[0-9]+$"));
    if (cifre.match(t.quantitaTesto).hasMatch()) {
        bool ok = false;
        t.quantita = t.quantitaTesto.toLongLong(&ok);
        if (!ok)
            t.quantita = 0;
    }
    return t;
}

} // namespace documents
