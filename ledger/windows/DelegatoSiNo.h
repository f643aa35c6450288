#pragma once
// Shows the flag columns of a list (0/1) as "Sì" and "No", as the edit page's
// check boxes say them; the other columns as the grid shows them.

#include <QSet>
#include <QString>
#include <QStyledItemDelegate>

namespace ledger {

class DelegatoSiNo : public QStyledItemDelegate {
public:
    // `campi`: the flag columns by field name (any case).
    DelegatoSiNo(const QStringList &campi, QObject *parent);
    // The text the cell shows.
    QString Testo(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QSet<QString> m_campi;
};

} // namespace ledger
