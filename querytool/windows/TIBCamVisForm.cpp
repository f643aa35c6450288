/*
 * Lets the user choose which columns of the query's tables have a row in the query definition. The
 * constructor fills one list with the main table and the joined tables found in the rows;
 * mostraCampi then locks that list and fills a second one with the fields of the marked tables,
 * asking stato for the present use of each. The numbers in the S columns are the dialog's working
 * state, and the toggles change nothing else. aggiornaEChiudi turns them into a new set of rows
 * and writes it over the caller's Righe, which stays untouched until that moment.
 */
#include "querytool/windows/TIBCamVisForm.h"

#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace querytool {

namespace {
// Cells cannot be edited, so a state changes through the toggles and not by typing. Column 0 takes
// the free width, which is why the last section is told not to stretch.
QTableWidget *lista(QWidget *parent, const QStringList &titoli)
{
    auto *t = new QTableWidget(0, int(titoli.size()), parent);
    t->setHorizontalHeaderLabels(titoli);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setStretchLastSection(false);
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    t->verticalHeader()->hide();
    return t;
}
// celle must hold one string for each column of t: valore and colora use item(r, c) without
// testing it, so a missing cell would be a null pointer there.
void aggiungi(QTableWidget *t, const QStringList &celle)
{
    const int r = t->rowCount();
    t->insertRow(r);
    for (int c = 0; c < celle.size(); ++c)
        t->setItem(r, c, new QTableWidgetItem(celle[c]));
}
// Reads a state cell as a number; an empty or non-numeric text counts as 0. The cell must exist.
int valore(QTableWidget *t, int r, int c) { return t->item(r, c)->text().toInt(); }
// The state picks the background of the whole row: 1 the palette's highlight, 2 green, 9 red.
// Another value, such as 0, gives an empty brush, which removes a colour set before.
void colora(QTableWidget *t, int r, int colonnaS, const QPalette &p)
{
    const int v = valore(t, r, colonnaS);
    const QBrush b = v == 1 ? p.highlight() : v == 2 ? QBrush(QColor(Qt::green)) : v == 9 ? QBrush(QColor(Qt::red)) : QBrush();
    for (int c = 0; c < t->columnCount(); ++c)
        t->item(r, c)->setBackground(b);
}
} // namespace

// The catalogue and the rows are kept by address, so both must outlive the dialog.
TIBCamVisForm::TIBCamVisForm(QWidget *owner, const QString &ditta, CatalogoQuery &catalogo,
                             const QString &tabellaPrincipale, Righe &righe)
    : TDialogoQuery(owner), m_cat(&catalogo), m_tabella(tabellaPrincipale), m_righe(&righe)
{
    setObjectName(QStringLiteral("TIBCamVisForm"));
    setWindowTitle(QStringLiteral("Elaborazione Campi Visibili - Ditta: ") + ditta);
    auto *l = new QHBoxLayout(this);
    auto *sinistra = new QVBoxLayout;
    sinistra->addWidget(new QLabel(QStringLiteral("TABELLE QUERY:"), this));
    TabellaTabelle = lista(this, {QStringLiteral("NomeTabella"), QStringLiteral("L"), QStringLiteral("S")});
    sinistra->addWidget(TabellaTabelle);
    ButtonMostra = new QPushButton(QStringLiteral("&Mostra campi"), this);
    ButtonChiudi = new QPushButton(QStringLiteral("Ch&iudi"), this);
    sinistra->addWidget(ButtonMostra);
    sinistra->addWidget(ButtonChiudi);
    l->addLayout(sinistra);
    auto *destra = new QVBoxLayout;
    destra->addWidget(new QLabel(QStringLiteral("CAMPI TABELLE SELEZIONATE:"), this));
    TabellaCampi = lista(this, {QStringLiteral("NomeCampo"), QStringLiteral("S")});
    destra->addWidget(TabellaCampi);
    ButtonTuttoVis = new QPushButton(QStringLiteral("Rendi tutto vis."), this);
    ButtonTuttoInvis = new QPushButton(QStringLiteral("Rendi tutto invis."), this);
    ButtonAggiorna = new QPushButton(QStringLiteral("Aggiorna e chiudi"), this);
    ButtonAnnulla = new QPushButton(QStringLiteral("Annulla e chiudi"), this);
    for (QPushButton *b : {ButtonTuttoVis, ButtonTuttoInvis, ButtonAggiorna, ButtonAnnulla})
        destra->addWidget(b);
    // mostraCampi finds this panel by its object name, so the name must stay the same in both
    // places. While it is hidden, the buttons that update or toggle fields cannot be pressed.
    auto *pannello = new QWidget(this);
    pannello->setLayout(destra);
    pannello->setObjectName(QStringLiteral("PannelloCampi"));
    pannello->hide();
    l->addWidget(pannello, 1);
    resize(250, 300);

    // The main table, then every joined table (left, conditions-first and
    // right joins alike).
    aggiungi(TabellaTabelle, {tabellaPrincipale, QString(), QStringLiteral("0")});
    for (const RigaQuery &r : righe) {
        // A joined table's row is named after the table and its letter: in "CLIENTI = B" the last
        // " = " is at 7, so left(7) gives CLIENTI and right(1) gives B. A name without " = ", or
        // with nothing before it, is skipped.
        const int uguale = r.Nome.lastIndexOf(QLatin1String(" = "));
        if (mostra::tabella(r.Mostra) && r.Condizione != QLatin1String("UNION") && uguale > 0)
            aggiungi(TabellaTabelle, {r.Nome.left(uguale), r.Nome.right(1), QStringLiteral("0")});
    }
    TabellaTabelle->installEventFilter(this);
    TabellaCampi->installEventFilter(this);
    // A double click does the same as F3 in eventFilter.
    connect(TabellaTabelle, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { commutaTabella(r); });
    connect(TabellaCampi, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { commutaCampo(r); });
    connect(ButtonMostra, &QPushButton::clicked, this, [this] { ui::guard([this] { mostraCampi(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { annulla(); });
    connect(ButtonAnnulla, &QPushButton::clicked, this, [this] { annulla(); });
    connect(ButtonTuttoVis, &QPushButton::clicked, this, [this] { tutto(true); });
    connect(ButtonTuttoInvis, &QPushButton::clicked, this, [this] { tutto(false); });
    connect(ButtonAggiorna, &QPushButton::clicked, this, [this] { aggiornaEChiudi(); });
}

// F3 acts when the key is released, and the event is consumed even if no row changes. The table
// list needs the isEnabled test because mostraCampi disables it once the fields are shown.
bool TIBCamVisForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        if (o == TabellaTabelle && TabellaTabelle->isEnabled())
            commutaTabella(TabellaTabelle->currentRow());
        else if (o == TabellaCampi)
            commutaCampo(TabellaCampi->currentRow());
        return true;
    }
    return TDialogoQuery::eventFilter(o, e);
}

// The range test also covers currentRow(), which is -1 when the list has no current cell.
void TIBCamVisForm::commutaTabella(int r)
{
    if (r < 0 || r >= TabellaTabelle->rowCount())
        return;
    TabellaTabelle->item(r, 2)->setText(valore(TabellaTabelle, r, 2) == 1 ? QStringLiteral("0") : QStringLiteral("1"));
    colora(TabellaTabelle, r, 2, palette());
}

// Swaps 0 and 1 through 1 - v. Table headers (9) and fields in use (2) are left alone, so a field
// that is shown or has a condition cannot lose its row here.
void TIBCamVisForm::commutaCampo(int r)
{
    if (r < 0 || r >= TabellaCampi->rowCount())
        return;
    const int v = valore(TabellaCampi, r, 1);
    if (v != 0 && v != 1)
        return;
    TabellaCampi->item(r, 1)->setText(QString::number(1 - v));
    colora(TabellaCampi, r, 1, palette());
}

// The first row of that name which is not a link decides. Hidden with no condition gives 1, which
// the user may remove; shown, or hidden with a condition, gives 2; no row gives 0.
int TIBCamVisForm::stato(const QString &nome) const
{
    for (const RigaQuery &r : *m_righe) {
        if (r.Mostra == mostra::Collegamento || r.Nome != nome)
            continue;
        if (r.Mostra == mostra::NonMostrato && r.Condizione.isEmpty())
            return 1;
        return 2;
    }
    return 0;
}

void TIBCamVisForm::mostraCampi()
{
    bool scelta = false;
    for (int r = 0; r < TabellaTabelle->rowCount(); ++r)
        scelta = scelta || valore(TabellaTabelle, r, 2) == 1;
    if (!scelta) {
        ui::warning(QStringLiteral("Selezionare almeno una tabella per proseguire"));
        return;
    }
    resize(640, 480);
    // The table marks must not change from here on: aggiornaEChiudi reads them again to decide
    // which tables it rebuilds from the field list. A table marked later would have no block
    // there, and its fields would be dropped.
    TabellaTabelle->setEnabled(false);
    findChild<QWidget *>(QStringLiteral("PannelloCampi"))->show();
    TabellaCampi->setRowCount(0);
    for (int t = 0; t < TabellaTabelle->rowCount(); ++t) {
        if (valore(TabellaTabelle, t, 2) != 1)
            continue;
        // The names are built as the query rows write them, or stato would not find them. The main
        // table has no letter and gives "CODICE"; table CLIENTI with letter B gives the header
        // "CLIENTI = B" and the field "B.CODICE".
        const QString nome = TabellaTabelle->item(t, 0)->text(), lettera = TabellaTabelle->item(t, 1)->text();
        aggiungi(TabellaCampi, {lettera.isEmpty() ? nome : nome + QStringLiteral(" = ") + lettera, QStringLiteral("9")});
        for (const QString &c : m_cat->nomiColonne(nome)) {
            const QString campo = lettera.isEmpty() ? c : lettera + QLatin1Char('.') + c;
            aggiungi(TabellaCampi, {campo, QString::number(stato(campo))});
        }
    }
    for (int r = 0; r < TabellaCampi->rowCount(); ++r)
        colora(TabellaCampi, r, 1, palette());
}

// Making visible picks the rows at 0 and making invisible those at 1, so headers and fields in use
// are passed over.
void TIBCamVisForm::tutto(bool visibile)
{
    for (int r = 0; r < TabellaCampi->rowCount(); ++r)
        if (valore(TabellaCampi, r, 1) == (visibile ? 0 : 1))
            commutaCampo(r);
}

void TIBCamVisForm::aggiornaEChiudi()
{
    // The block of entries of a table in the column list (after its header).
    auto blocco = [this](const QString &intestazione) {
        std::vector<std::pair<QString, int>> out;
        for (int r = 0; r < TabellaCampi->rowCount(); ++r) {
            // A block starts at the row with state 9 and the wanted name and runs to the next 9 or
            // the end. With headers at rows 0 and 5, the first block is rows 1 to 4.
            if (valore(TabellaCampi, r, 1) != 9 || TabellaCampi->item(r, 0)->text() != intestazione)
                continue;
            for (int k = r + 1; k < TabellaCampi->rowCount() && valore(TabellaCampi, k, 1) != 9; ++k)
                out.emplace_back(TabellaCampi->item(k, 0)->text(), valore(TabellaCampi, k, 1));
        }
        return out;
    };
    // Searches as stato does, so for a field with state 2 it returns the row that gave that state.
    // The pointer refers into *m_righe and holds until the rows are replaced at the end.
    auto primaRiga = [this](const QString &nome) -> const RigaQuery * {
        for (const RigaQuery &r : *m_righe)
            if (r.Mostra != mostra::Collegamento && r.Nome == nome)
                return &r;
        return nullptr;
    };
    Righe nuove;
    // State 1 gives a hidden row without a condition, state 2 keeps the visibility and condition
    // of the old row, and state 0 adds nothing, which is how a field leaves the query. The number
    // 0 is provisional, as the rows are numbered at the end.
    auto daBlocco = [&](const QString &intestazione) {
        for (const auto &[nome, v] : blocco(intestazione)) {
            if (v == 1) {
                nuove.push_back({0, nome, mostra::NonMostrato, QString()});
            } else if (v == 2) {
                const RigaQuery *r = primaRiga(nome);
                nuove.push_back({0, nome, r ? r->Mostra : mostra::Mostrato, r ? r->Condizione : QString()});
            }
        }
    };
    const Righe &vecchie = *m_righe;
    // 1. The main table.
    if (valore(TabellaTabelle, 0, 2) == 1) {
        daBlocco(TabellaTabelle->item(0, 0)->text());
    } else {
        // The main table's rows come first, up to the first table row. Without a mark they are
        // copied as they are.
        for (const RigaQuery &r : vecchie) {
            if (mostra::tabella(r.Mostra))
                break;
            nuove.push_back(r);
        }
    }
    // 2. Each joined table: its table and link rows, then its fields.
    for (int t = 1; t < TabellaTabelle->rowCount(); ++t) {
        const QString descrittore = TabellaTabelle->item(t, 0)->text() + QStringLiteral(" = ") + TabellaTabelle->item(t, 1)->text();
        size_t i = 1;
        while (i < vecchie.size() && !(mostra::tabella(vecchie[i].Mostra) && vecchie[i].Nome == descrittore))
            ++i;
        if (i >= vecchie.size())
            continue;
        // The table row and its links are copied whether or not the table is marked; i then stands
        // on its first field, where the copy of an unmarked table goes on.
        nuove.push_back(vecchie[i++]);
        while (i < vecchie.size() && vecchie[i].Mostra == mostra::Collegamento)
            nuove.push_back(vecchie[i++]);
        if (valore(TabellaTabelle, t, 2) == 1) {
            daBlocco(descrittore);
        } else {
            while (i < vecchie.size() && !mostra::tabella(vecchie[i].Mostra))
                nuove.push_back(vecchie[i++]);
        }
    }
    // Rows may have been dropped or added, so the numbers are given again from 1 in the new order
    // before the caller's rows are replaced.
    int n = 0;
    for (RigaQuery &r : nuove)
        r.Numero = ++n;
    *m_righe = nuove;
    conferma();
}

} // namespace querytool
