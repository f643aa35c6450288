/*
 * Turns 0/1 cells into words while the grid paints, leaving the model's data as numbers; painting
 * takes its text from Testo, so both give the same words.
 */
#include "ledger/windows/DelegatoSiNo.h"

#include "framework/grid/QXVGridModel.h"

namespace ledger {

DelegatoSiNo::DelegatoSiNo(const QStringList &campi, QObject *parent) : QStyledItemDelegate(parent)
{
    for (const QString &c : campi)
        m_campi.insert(c.toUpper());
}

QString DelegatoSiNo::Testo(const QModelIndex &index) const
{
    const QString testo = index.data(Qt::DisplayRole).toString();
    const auto *m = qobject_cast<const grid::QXVGridModel *>(index.model());
    if (!m || !m_campi.contains(m->fieldName(index.column()).toUpper()))
        return testo;
    const QVariant v = index.data(Qt::EditRole);
    // A null flag stays blank instead of reading as No; a non-zero number such as 2 reads as Sì.
    if (v.isNull())
        return QString();
    return v.toInt() != 0 ? QStringLiteral("Sì") : QStringLiteral("No");
}

void DelegatoSiNo::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call fills in text and alignment, so it must come before they are replaced.
    QStyledItemDelegate::initStyleOption(option, index);
    const auto *m = qobject_cast<const grid::QXVGridModel *>(index.model());
    if (m && m_campi.contains(m->fieldName(index.column()).toUpper())) {
        option->text = Testo(index);
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    }
}

} // namespace ledger
