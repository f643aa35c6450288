#pragma once
// The rows grid of the query window.

#include "querytool/Composizione.h"

#include <QAbstractTableModel>
#include <QColor>

namespace querytool {

// The rows grid's data: Nome, M(ostra) and Condizione; only Condizione is
// typed, and not on table, link or marker rows.
class ModelloRighe : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModelloRighe(Righe &righe, QObject *parent = nullptr) : QAbstractTableModel(parent), m_righe(&righe) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void aggiorna();
    static QColor coloreMostra(int mostra);

private:
    Righe *m_righe;
};

} // namespace querytool
