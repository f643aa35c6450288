/*
 * Sets up the table and fills it row by row: appending a row returns a small writer that remembers
 * the grid, the row's index and its state, and colours each cell it writes.
 */
#include "posting/windows/GrigliaAnteprima.h"

#include <QHeaderView>

namespace posting {

GrigliaAnteprima::GrigliaAnteprima(int colonne, QWidget *parent) : QTableWidget(0, colonne, parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Titles in their own weight whatever row is current: a bold title no longer fits its column.
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(18);
}

GrigliaAnteprima::Riga GrigliaAnteprima::AggiungiRiga(Stato stato)
{
    const int r = rowCount();
    insertRow(r);
    // The writer holds an index, so it must be used before rows above it are inserted or removed.
    return Riga(*this, r, stato);
}

void GrigliaAnteprima::Riga::operator()(int colonna, const QString &testo, bool destra) const
{
    auto *it = new QTableWidgetItem(testo);
    if (destra)
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (m_stato == Stato::Avvisi)
        it->setBackground(Qt::yellow);
    else if (m_stato == Stato::Errori)
        it->setBackground(Qt::red);
    it->setForeground(Qt::black);
    // The table takes ownership of the item here.
    m_griglia.setItem(m_riga, colonna, it);
}

} // namespace posting
