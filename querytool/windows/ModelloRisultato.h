#pragma once
// The result grid of the query window.

#include <QAbstractTableModel>

namespace querytool {

class RisultatoQuery;
class TIBFQuer;

// The result grid's data, read in batches as the grid scrolls.
class ModelloRisultato : public QAbstractTableModel {
    Q_OBJECT
public:
    ModelloRisultato(RisultatoQuery &r, TIBFQuer &helper, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_r(&r), m_h(&helper)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    void ricarica();
    // The text a cell shows: with grouping style 1 or 2 a number column
    // shows two or no decimals with thousands separators, zero as empty.
    QString testo(int riga, int colonna) const;
    bool numerica(int colonna) const;
    int blocco = 1000;
    // While set the model reads nothing (the connection is busy elsewhere).
    bool fermo = false;

private:
    RisultatoQuery *m_r;
    TIBFQuer *m_h;
    int m_righe = 0;
};

} // namespace querytool
