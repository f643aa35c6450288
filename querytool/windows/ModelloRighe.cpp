/*
 * Presents the caller's query rows as a three-column table and writes typed conditions straight
 * back into them. The model keeps only a pointer, so the rows must outlive it, and code that
 * changes them directly must call aggiorna for views to catch up. A row's Mostra code decides both
 * its colour and, through rigaProtetta, whether its condition can be edited.
 */
#include "querytool/windows/ModelloRighe.h"
#include "querytool/windows/RigaProtetta.h"

namespace querytool {

using namespace finestra;

int ModelloRighe::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_righe->size()); }
int ModelloRighe::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 3; }

QColor ModelloRighe::coloreMostra(int m)
{
    switch (m) {
    case 1:
        return QColor(58, 110, 165); // the classic desktop colour
    case 9:
    case 3:
        return QColor(Qt::red);
    case 8:
        return QColor(Qt::yellow);
    case 7:
    case 4:
        return QColor(Qt::magenta);
    case 6:
        return QColor(Qt::cyan);
    case 5:
        return QColor(Qt::gray);
    default:
        return QColor();
    }
}

QVariant ModelloRighe::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_righe->size()))
        return {};
    const RigaQuery &r = (*m_righe)[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case 0:
            return r.Nome;
        case 1:
            return r.Mostra;
        default:
            return r.Condizione;
        }
    }
    if (role == Qt::BackgroundRole) {
        const QColor c = coloreMostra(r.Mostra);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    // Black text goes only with a coloured background; a code such as 0 yields an invalid colour,
    // so the view keeps its own palette.
    if (role == Qt::ForegroundRole && coloreMostra(r.Mostra).isValid())
        return QColor(Qt::black);
    return {};
}

QVariant ModelloRighe::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole || o != Qt::Horizontal)
        return {};
    static const char *titoli[] = {"Nome", "M", "Condizione"};
    return section >= 0 && section < 3 ? QString::fromLatin1(titoli[section]) : QString();
}

Qt::ItemFlags ModelloRighe::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 2 && index.row() < int(m_righe->size()) &&
        !rigaProtetta((*m_righe)[size_t(index.row())].Mostra))
        f |= Qt::ItemIsEditable;
    return f;
}

bool ModelloRighe::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 2 || index.row() >= int(m_righe->size()))
        return false;
    RigaQuery &r = (*m_righe)[size_t(index.row())];
    // Repeats the test in flags, since setData can be called directly without consulting it.
    if (rigaProtetta(r.Mostra))
        return false;
    // Text beyond LunghezzaCondizione characters is cut, and the call still returns true.
    r.Condizione = value.toString().left(LunghezzaCondizione);
    emit dataChanged(index, index);
    return true;
}

void ModelloRighe::aggiorna()
{
    // A reset makes attached views read the row count and cells again, but also clears their
    // selection and current cell.
    beginResetModel();
    endResetModel();
}

} // namespace querytool
