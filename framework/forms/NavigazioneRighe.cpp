#include "framework/forms/NavigazioneRighe.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"

#include <algorithm>
#include <vector>

QString TRigaCorrente::testo(const QString &colonna) const
{
    const QVariant v = valore(colonna);
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == qMetaTypeId<platform::Importo>()) {
        const int decimali = m_decimali.value(maiuscolo(colonna), -1);
        if (decimali < 0)
            return v.value<platform::Importo>().toString();
        QString schema = QStringLiteral("0");
        if (decimali > 0)
            schema += QLatin1Char('.') + QString(std::min(decimali, 2), QLatin1Char('0')) +
                      QString(std::max(decimali - 2, 0), QLatin1Char('#'));
        return v.value<platform::Importo>().format(schema);
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        return fmt::dateToStr(v.toDate());
    case QMetaType::QDateTime:
        return fmt::dateToStr(v.toDateTime().date());
    case QMetaType::Double:
        return fmt::floatToStr(v.toDouble());
    default:
        return v.toString();
    }
}

TNavigazioneRighe::TNavigazioneRighe(grid::QXVDataset *query, grid::TQXVGrid *griglia, std::function<void()> mostra)
    : m_query(query), m_griglia(griglia), m_mostra(std::move(mostra))
{
}

int TNavigazioneRighe::Righe() const
{
    if (!m_query || !m_query->isOpen())
        return 0;
    return m_query->fetchedCount();
}

TRigaCorrente TNavigazioneRighe::RigaCorrente() const
{
    TRigaCorrente r;
    if (!m_query || !m_query->isOpen() || !m_griglia)
        return r;
    const int i = m_griglia->currentIndex().row();
    if (i < 0 || i >= m_query->fetchedCount())
        return r;
    const auto &row = m_query->row(i);
    const auto &fields = m_query->fields();
    for (size_t k = 0; k < fields.size() && k < row.size(); ++k)
        r.imposta(fields[k].name, row[k], fields[k].decimals());
    return r;
}

bool TNavigazioneRighe::PosizionaRiga(int riga)
{
    if (!m_query || !m_query->isOpen() || !m_griglia || riga < 0)
        return false;
    while (riga >= m_query->fetchedCount() && !m_query->allFetched())
        m_query->fetchMore(200);
    if (riga >= m_query->fetchedCount())
        return false;
    // The grid's model follows the dataset's fetches lazily: let it catch up.
    auto *m = m_griglia->model();
    while (m->rowCount() <= riga && m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    if (m->rowCount() <= riga)
        return false;
    const QModelIndex prima = m_griglia->currentIndex();
    int col = prima.column();
    if (col < 0 || m_griglia->isColumnHidden(col))
        col = m_griglia->PrimaColonnaVisibile();
    m_griglia->setCurrentIndex(m->index(riga, col));
    // A new current row was shown by the grid's signal; the same row again
    // (its data may have been read again) is shown here.
    if (prima.isValid() && prima.row() == riga && m_mostra)
        m_mostra();
    return true;
}

bool TNavigazioneRighe::Posiziona(const QStringList &colonne, const QStringList &valori)
{
    if (!m_query || !m_query->isOpen() || colonne.isEmpty() || colonne.size() != valori.size())
        return false;
    std::vector<int> indici;
    for (const QString &nome : colonne) {
        const int c = m_query->fieldIndex(nome);
        if (c < 0)
            return false;
        indici.push_back(c);
    }
    // Rows are read on only as far as the key: over a large table the row
    // is usually among the first ones, and reading all of them would cost
    // every refresh, edit and store the whole table.
    for (int i = 0;; ++i) {
        if (i >= m_query->fetchedCount() && m_query->fetchMore(1000) == 0)
            return false;
        bool uguale = true;
        for (size_t k = 0; k < indici.size() && uguale; ++k) {
            const QVariant v = m_query->row(i)[size_t(indici[k])];
            uguale = !v.isNull() && v.toString().trimmed() == valori[int(k)].trimmed();
        }
        if (uguale)
            return PosizionaRiga(i);
    }
}
