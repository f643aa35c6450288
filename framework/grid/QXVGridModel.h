#pragma once
// Read-only table model over a grid dataset: columns are the data's fields,
// rows are fetched in batches as the view scrolls (canFetchMore/fetchMore).

#include "framework/grid/QXVDataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPointer>

namespace grid {

class QXVGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QXVGridModel(QObject *parent = nullptr);

    void setDataset(QXVDataset *ds);
    QXVDataset *dataset() const { return m_ds; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rows read per fetchMore.
    int batch = 500;

    // Column looks, by field name in upper case.
    void setTitle(const QString &field, const QString &title);
    // Several titles at once (field -> title), with one change signal.
    void setTitles(const QHash<QString, QString> &titles);
    QString title(const QString &field) const;
    void setTitleColor(const QString &field, const QColor &c); // invalid: default
    QColor titleColor(const QString &field) const { return m_titleColors.value(field.toUpper()); }
    void clearTitleColors();
    void setColumnColor(const QString &field, const QColor &c); // invalid: default
    QColor columnColor(const QString &field) const { return m_columnColors.value(field.toUpper()); }

    QString fieldName(int column) const;

    // Text shown for a value.
    static QString displayText(const QVariant &v, const db::FieldInfo &f);

private:
    QPointer<QXVDataset> m_ds;
    bool m_resetting = false;
    bool m_dropping = false;
    // A batch the view asked for failed (shown): no more are asked for
    // until the data opens again.
    bool m_fallito = false;
    QStringList m_nomi; // the open data's field names in upper case
    void leggiNomi();
    QHash<QString, QString> m_titles;
    QHash<QString, QColor> m_titleColors;
    QHash<QString, QColor> m_columnColors;
};

} // namespace grid
