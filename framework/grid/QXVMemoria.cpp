/*
 * Serves records held in memory through the dataset's own-data hooks: apriDati() publishes the
 * defined fields and rewinds the cursor, then leggiRiga() hands out one copy per call until the
 * records end. The fields must be defined first, because aggiungiRecord() shapes each record to
 * them and ordinaSuCampi() looks its columns up in them. Sorting rearranges the stored records
 * themselves, so an order lasts until the next sort.
 */
#include "framework/grid/QXVMemoria.h"

#include "platform/core/Importo.h"

#include <QDateTime>

#include <algorithm>

namespace grid {

QXVMemoria::QXVMemoria(db::Database &database, QObject *parent) : QXVDataset(database, nullptr, parent) {}

void QXVMemoria::definisciCampi(std::vector<db::FieldInfo> campi)
{
    close();
    m_campi = std::move(campi);
    m_record.clear();
}

void QXVMemoria::aggiungiRecord(std::vector<QVariant> valori)
{
    // Each record gets exactly one value per field: with 3 fields, 2 values gain an invalid
    // QVariant and 4 lose the last one. ordinaSuCampi() indexes the records by field number and
    // relies on this.
    valori.resize(m_campi.size());
    m_record.push_back(std::move(valori));
}

namespace {

// -1, 0, 1: a before b, equal, after; empty values first.
int confronta(const QVariant &a, const QVariant &b, const db::FieldInfo &f)
{
    const bool na = a.isNull() || !a.isValid(), nb = b.isNull() || !b.isValid();
    if (na || nb)
        return na == nb ? 0 : na ? -1 : 1;
    // Two Importo values compare in their own type, before the numeric branch below would turn
    // them into doubles.
    if (a.typeId() == qMetaTypeId<platform::Importo>() && b.typeId() == qMetaTypeId<platform::Importo>()) {
        const auto x = a.value<platform::Importo>(), y = b.value<platform::Importo>();
        return x < y ? -1 : y < x ? 1 : 0;
    }
    if (f.isNumber()) {
        bool oka = false, okb = false;
        const double x = a.toDouble(&oka), y = b.toDouble(&okb);
        if (oka && okb)
            return x < y ? -1 : y < x ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : b.toDate() < a.toDate() ? 1 : 0;
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : b.toDateTime() < a.toDateTime() ? 1 : 0;
    const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

void QXVMemoria::ordinaSuCampi(const QString &campi, bool discendente)
{
    std::vector<int> colonne;
    for (QString n : campi.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        n = n.trimmed();
        for (size_t i = 0; i < m_campi.size(); ++i)
            if (m_campi[i].name.compare(n, Qt::CaseInsensitive) == 0) {
                colonne.push_back(int(i));
                break;
            }
    }
    if (colonne.empty())
        return;
    std::stable_sort(m_record.begin(), m_record.end(),
                     [&](const std::vector<QVariant> &a, const std::vector<QVariant> &b) {
                         // The first field that differs decides; returning false for equal records
                         // is what lets the stable sort keep their order.
                         for (int c : colonne) {
                             const int r = confronta(a[size_t(c)], b[size_t(c)], m_campi[size_t(c)]);
                             if (r != 0)
                                 return discendente ? r > 0 : r < 0;
                         }
                         return false;
                     });
}

void QXVMemoria::apriDati()
{
    setFields(m_campi);
    m_cursore = 0;
}

bool QXVMemoria::leggiRiga(std::vector<QVariant> &row)
{
    if (m_cursore >= m_record.size())
        return false;
    row = m_record[m_cursore++];
    return true;
}

} // namespace grid
