#pragma once
// In-memory data of a grid: records a window computed itself, with fields
// it describes (name, kind, decimals). They can be sorted on one or more
// fields, case-insensitive, and filtered like a table's. Nothing is read
// from the archive; the database given is where the grid keeps its layouts
// and where the records are copied for the query tool.

#include "framework/grid/QXVDataset.h"

#include <vector>

namespace grid {

class QXVMemoria : public QXVDataset {
    Q_OBJECT
public:
    explicit QXVMemoria(db::Database &database, QObject *parent = nullptr);

    Tipo tipo() const override { return Memoria; }

    // The fields; setting them empties the records and closes the data.
    void definisciCampi(std::vector<db::FieldInfo> campi);
    const std::vector<db::FieldInfo> &campiDefiniti() const { return m_campi; }
    // A record, one value per field (missing values are null). Shown at the
    // next open or rileggi().
    void aggiungiRecord(std::vector<QVariant> valori);
    void svuota() { m_record.clear(); }
    int numeroRecord() const { return int(m_record.size()); }
    const std::vector<QVariant> &record(int i) const { return m_record[size_t(i)]; }

    // Sorts the records on the fields named (";" between them), comparing
    // text without regard to case, numbers and dates by value, empty values
    // first; descending reverses the whole order. Equal records keep their
    // order. Unknown names are skipped. Takes effect at the next open or
    // rileggi().
    void ordinaSuCampi(const QString &campi, bool discendente);

protected:
    bool datiPropri() const override { return true; }
    void apriDati() override;
    bool leggiRiga(std::vector<QVariant> &row) override;

private:
    std::vector<db::FieldInfo> m_campi;
    std::vector<std::vector<QVariant>> m_record;
    size_t m_cursore = 0;
};

} // namespace grid
