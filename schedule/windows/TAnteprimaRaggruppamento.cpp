/*
 * Shows instalments in a read-only grid and lets the user mark them by double click, F3 or the two
 * selection buttons. The marks live in Selezionate as the internal codes found in a hidden column,
 * not as row numbers or as the grid's own selection. Every change goes to that list first and then
 * through colora, which repaints all rows from it. Rows enter through aggiungiRiga, whose column
 * order the rest of the class relies on.
 */
#include "schedule/windows/TAnteprimaRaggruppamento.h"
#include "schedule/windows/TitoloScadenze.h"
#include "framework/widgets/Campi.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/VisteScadenze.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace schedule {

using namespace intscad;

// The data module must not be null, since its session is read at once for the title.
TAnteprimaRaggruppamento::TAnteprimaRaggruppamento(QWidget *owner, schedule::TDataModuleScadPagF *dm, const QString &caption)
    : QDialog(owner), m_dm(dm)
{
    setWindowTitle(titolo(dm->Sessione(), caption));
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));
    auto *v = new QVBoxLayout(this);
    LabelSpiegazione = new QLabel(this);
    LabelSpiegazione->setWordWrap(true);
    LabelSpiegazione->hide();
    v->addWidget(LabelSpiegazione);
    GridAnteprima = new QTableWidget(0, 10, this);
    GridAnteprima->setObjectName(QStringLiteral("GridAnteprima"));
    GridAnteprima->setHorizontalHeaderLabels({"Data Doc.", "N. Doc.", "Linea", "Tipo", "Data Scad.", "Importo Rata",
                                              "Importo Doc.", QStringLiteral("N° Rata"), "Tot. Rate", "CodiceInterno"});
    // Column 9 carries the key that chiave reads; it is hidden from the user but has to stay
    // filled.
    GridAnteprima->setColumnHidden(9, true);
    GridAnteprima->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid's own selection is off so that the highlight comes from colora alone. The current
    // cell still moves, and F3 depends on it.
    GridAnteprima->setSelectionMode(QAbstractItemView::NoSelection);
    GridAnteprima->verticalHeader()->hide();
    GridAnteprima->installEventFilter(this);
    v->addWidget(GridAnteprima, 1);
    LabelSuggerimento = new QLabel(this);
    v->addWidget(LabelSuggerimento);
    auto *b = new QHBoxLayout;
    ButtonSeleziona = PulsanteComando(this, "ButtonSeleziona", QStringLiteral("Selez. tutto"));
    ButtonDeseleziona = PulsanteComando(this, "ButtonDeseleziona", QStringLiteral("Deselez. tutto"));
    ButtonOk = PulsanteComando(this, "ButtonOk", QStringLiteral("Ok"));
    ButtonCancel = PulsanteComando(this, "ButtonCancel", QStringLiteral("Annulla"));
    b->addWidget(ButtonSeleziona);
    b->addWidget(ButtonDeseleziona);
    b->addStretch();
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    v->addLayout(b);
    // The list is rebuilt from the rows, one entry per row, so a code present on two rows is
    // entered twice.
    connect(ButtonSeleziona, &QPushButton::clicked, this, [this] {
        Selezionate.clear();
        for (int r = 0; r < GridAnteprima->rowCount(); ++r)
            Selezionate << chiave(r);
        colora();
    });
    connect(ButtonDeseleziona, &QPushButton::clicked, this, [this] {
        Selezionate.clear();
        colora();
    });
    connect(GridAnteprima, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { Alterna(r); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { OkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 420);
}

// Watches the grid for the release of F3, which toggles the current row. The event is consumed;
// all others take the normal path.
bool TAnteprimaRaggruppamento::eventFilter(QObject *o, QEvent *e)
{
    if (o == GridAnteprima && e->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        Alterna(GridAnteprima->currentRow());
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Returns an empty string when the row has no item in the key column.
QString TAnteprimaRaggruppamento::chiave(int riga) const
{
    auto *i = GridAnteprima->item(riga, 9);
    return i ? i->text() : QString();
}

// Toggles by code, so rows sharing one change together. With codes 12, 12, 15, toggling row 0
// marks rows 0 and 1, and toggling row 1 then clears both.
void TAnteprimaRaggruppamento::Alterna(int riga)
{
    // With no current cell, F3 passes -1, which stops here.
    if (riga < 0 || riga >= GridAnteprima->rowCount())
        return;
    const QString k = chiave(riga);
    // After "Selez. tutto" a code may be in the list more than once; removing a single entry would
    // leave its rows marked.
    if (Selezionate.contains(k))
        Selezionate.removeAll(k);
    else
        Selezionate << k;
    colora();
}

// Recomputes every row instead of only the changed one, because a toggle can affect several. It
// must be called after each change to Selezionate.
void TAnteprimaRaggruppamento::colora()
{
    const QColor sfondo = palette().color(QPalette::Highlight);
    for (int r = 0; r < GridAnteprima->rowCount(); ++r) {
        const bool sel = Selezionate.contains(chiave(r));
        for (int c = 0; c < GridAnteprima->columnCount(); ++c)
            if (auto *i = GridAnteprima->item(r, c)) {
                i->setBackground(sel ? sfondo : palette().color(QPalette::Base));
                // Marked or not, the text is set to black.
                i->setForeground(QColor(Qt::black));
            }
    }
}

// Appends one row at the bottom. It does not touch Selezionate or the colours, so a row whose code
// is already marked is highlighted at the next colora.
void TAnteprimaRaggruppamento::aggiungiRiga(const schedule::RigaRaggruppamento &x)
{
    const int r = GridAnteprima->rowCount();
    GridAnteprima->insertRow(r);
    // Null dates and amounts become blank cells, which keeps a missing amount distinct from a zero
    // one, shown with two decimals.
    auto data = [](const QVariant &v) {
        return v.isNull() ? QString() : fmt::formatDate(v.toDate(), QStringLiteral("dd/mm/yyyy"));
    };
    auto cifra = [](const QVariant &v) {
        return v.isNull() ? QString() : fmt::formatFloat(QStringLiteral(",0.00"), v.toDouble());
    };
    const QVariant &importo = x.importoRata;
    // The order must match the header labels: 5 and 6 are the amounts aligned right, and 9 is the
    // code used as key.
    const QStringList celle{data(x.dataDocumento), x.numeroDocumento,         x.lineaDocumento,
                            x.tipoDoc,             data(x.dataScadenza),      cifra(importo),
                            cifra(x.importoDocumento), x.numeroRata,           x.totaleRate,
                            x.codiceInterno};
    for (int c = 0; c < celle.size(); ++c) {
        auto *i = new QTableWidgetItem(celle[c]);
        if (c == 5 || c == 6)
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The instalment amount is also kept as its original value, null included, so that it can
        // be read back without parsing the formatted text. The other columns hold an empty value.
        i->setData(Qt::UserRole, c == 5 ? importo : QVariant());
        GridAnteprima->setItem(r, c, i);
    }
}

} // namespace schedule
