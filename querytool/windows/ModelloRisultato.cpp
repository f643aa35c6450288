/*
 * Feeds a Qt table view from a query result, a batch at a time. m_righe is the number of rows the
 * view has been told about and may trail the number the result has read. canFetchMore tells the
 * view if more can come, fetchMore announces the new rows, and ricarica sets the count again
 * inside a model reset. Cell text depends on the column's kind and on the grouping style the
 * helper holds for it.
 */
#include "querytool/windows/ModelloRisultato.h"
#include "querytool/Esportazione.h"
#include "querytool/TIBFQuer.h"
#include "querytool/RisultatoQuery.h"

#include "framework/grid/QXVGridModel.h"
#include "framework/util/Utils.h"
#include "platform/ui/Interaction.h"

namespace querytool {

int ModelloRisultato::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_righe; }

int ModelloRisultato::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_r->aperto() ? 0 : int(m_r->campi().size());
}

bool ModelloRisultato::numerica(int c) const
{
    const db::FieldInfo &f = m_r->campi()[size_t(c)];
    return f.kind == db::FieldKind::Float || f.kind == db::FieldKind::Decimal;
}

QString ModelloRisultato::testo(int riga, int c) const
{
    const QVariant &v = m_r->riga(riga)[size_t(c)];
    const int stile = m_h->TipoRaggruppamento(c);
    // Grouping applies to Float and Decimal columns; an integer column keeps the plain text
    // whatever its style.
    if (numerica(c) && (stile == 1 || stile == 2))
        return TestoRaggruppato(v, stile);
    return grid::QXVGridModel::displayText(v, m_r->campi()[size_t(c)]);
}

QVariant ModelloRisultato::data(const QModelIndex &index, int role) const
{
    // A closed result has no row or field to index, so this check must come before testo.
    if (!index.isValid() || index.row() >= m_righe || !m_r->aperto())
        return {};
    if (role == Qt::DisplayRole)
        return testo(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const int stile = m_h->TipoRaggruppamento(index.column());
        if (numerica(index.column()) && (stile == 1 || stile == 2))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant ModelloRisultato::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Vertical)
        return section + 1;
    if (!m_r->aperto() || section >= int(m_r->campi().size()))
        return {};
    return m_r->campi()[size_t(section)].name;
}

bool ModelloRisultato::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !fermo && m_r->aperto() && (m_righe < m_r->righeLette() || !m_r->tuttiLetti());
}

void ModelloRisultato::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    ui::guard([&] {
        // Rows already read are announced first. With 1000 shown and 1500 read, 500 are inserted
        // without a read; with 1000 and 1000, another batch is asked for.
        if (m_righe >= m_r->righeLette())
            m_r->leggiAltri(blocco);
        const int nuove = m_r->righeLette();
        if (nuove > m_righe) {
            beginInsertRows(QModelIndex(), m_righe, nuove - 1);
            m_righe = nuove;
            endInsertRows();
        }
    });
}

void ModelloRisultato::ricarica()
{
    beginResetModel();
    // While fermo is set the grid is emptied, even if rows were read.
    m_righe = m_r->aperto() && !fermo ? m_r->righeLette() : 0;
    endResetModel();
}

} // namespace querytool
