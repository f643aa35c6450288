/*
 * Strings the fixed-width lines together with a separator between them, leaving out each line's CR
 * LF.
 */
#include "schedule/RigheRiba.h"

namespace schedule {

QString RigheRiba::join(QChar separatore) const
{
    QString s;
    s.reserve(m_dati.size());
    for (qsizetype i = 0; i < size(); ++i) {
        if (i > 0)
            s += separatore;
        s += QLatin1StringView(m_dati.constData() + i * kPasso, kLunghezza);
    }
    return s;
}

} // namespace schedule
