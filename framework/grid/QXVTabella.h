#pragma once
// Table data of a grid: every record of one table of the archive, read in
// the order of its index fields (the primary key when none is given), in
// batches as the grid shows them. The table's name, and every field named
// for the order, is checked against the catalogue before any statement is
// composed. Read-only.

#include "framework/grid/QXVDataset.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace grid {

class QXVTabella : public QXVDataset {
    Q_OBJECT
public:
    QXVTabella(db::Database &database, db::Transaction *transaction = nullptr, QObject *parent = nullptr);
    ~QXVTabella() override;

    Tipo tipo() const override { return Tabella; }

    // The table shown. Setting it closes the data.
    void setNomeTabella(const QString &name);
    QString NomeTabella() const { return m_table; }

    // The order: the index fields, first to last, each ascending or
    // descending. Takes effect at the next open or rileggi().
    struct CampoIndice {
        QString campo;
        bool discendente = false;
        bool operator==(const CampoIndice &o) const = default;
    };
    void setCampiIndice(std::vector<CampoIndice> campi) { m_index = std::move(campi); }
    const std::vector<CampoIndice> &campiIndice() const { return m_index; }
    // The index field names joined by ";".
    QString IndexFieldNames() const;

    // The fields of each index of the table (primary key and unique ones
    // included), read from the catalogue once per open.
    const std::vector<QStringList> &indici();

    // The statement of the last open (for the query tool and the tests).
    QString sqlLettura() const { return m_select; }

protected:
    bool datiPropri() const override { return true; }
    void apriDati() override;
    bool leggiRiga(std::vector<QVariant> &row) override;
    void chiudiDati() override;

private:
    QString m_table;
    std::vector<CampoIndice> m_index;
    QString m_select;
    std::unique_ptr<db::Query> m_q;
    std::optional<std::vector<QStringList>> m_indici;
};

} // namespace grid
