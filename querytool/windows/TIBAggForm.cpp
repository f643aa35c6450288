/*
 * Adds a joined table to a query: a table is picked, fields of the query are paired with its
 * columns, columns to carry over are marked, and riporta() appends the matching rows to the
 * caller's list. impostaTabella() opens the second half of the window and resets the pairs and
 * marks left from the previous table. The two grids hold that state themselves, with "1" or "0" in
 * the second column of TabellaCampi as the mark. The caller's rows are changed by riporta() alone,
 * after its checks pass.
 */
#include "querytool/windows/TIBAggForm.h"
#include "querytool/windows/TListTabForm.h"

#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace querytool {

namespace {
// Cell editing is off, so the contents change through the methods below and not by typing.
QTableWidget *tabella(QWidget *parent, const QStringList &titoli)
{
    auto *t = new QTableWidget(0, int(titoli.size()), parent);
    t->setHorizontalHeaderLabels(titoli);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    return t;
}
// Fills both cells, which lets the other methods use item(r, 0) and item(r, 1) without a null
// check; the table owns the new items.
void riga(QTableWidget *t, const QString &a, const QString &b)
{
    const int r = t->rowCount();
    t->insertRow(r);
    t->setItem(r, 0, new QTableWidgetItem(a));
    t->setItem(r, 1, new QTableWidgetItem(b));
}
} // namespace

// The catalogue and the rows are kept by pointer and used by later clicks, so both must outlive
// the dialog.
TIBAggForm::TIBAggForm(QWidget *owner, const QString &ditta, CatalogoQuery &catalogo, Righe &righe)
    : TDialogoQuery(owner), m_cat(&catalogo), m_righe(&righe)
{
    setObjectName(QStringLiteral("TIBAggForm"));
    setWindowTitle(QStringLiteral("Aggiungi tabella - Ditta: ") + ditta);
    auto *l = new QVBoxLayout(this);
    auto *alto = new QHBoxLayout;
    ButtonScegli = new QPushButton(QStringLiteral("Tabella da aggiungere"), this);
    EditTabella = new QLineEdit(this);
    EditTabella->setReadOnly(true);
    ButtonChiudi = new QPushButton(QStringLiteral("Ch&iudi"), this);
    alto->addWidget(ButtonScegli);
    alto->addWidget(EditTabella, 1);
    alto->addWidget(ButtonChiudi);
    l->addLayout(alto);

    Parte2 = new QWidget(this);
    auto *p = new QVBoxLayout(Parte2);
    p->setContentsMargins(0, 0, 0, 0);
    p->addWidget(new QLabel(QStringLiteral("Impostazione Join"), Parte2));
    auto *combo = new QHBoxLayout;
    auto *c1 = new QVBoxLayout;
    c1->addWidget(new QLabel(QStringLiteral("Campi tabella principale"), Parte2));
    ComboCampiQuery = new QComboBox(Parte2);
    for (const RigaQuery &r : righe)
        if (r.Mostra == mostra::Mostrato || r.Mostra == mostra::NonMostrato)
            ComboCampiQuery->addItem(r.Nome);
    // Adding the first entry selects it, so the selection is cleared; aggiungiCollegamento() then
    // does nothing until a field is chosen.
    ComboCampiQuery->setCurrentIndex(-1);
    c1->addWidget(ComboCampiQuery);
    auto *c2 = new QVBoxLayout;
    c2->addWidget(new QLabel(QStringLiteral("Campi tabella collegata"), Parte2));
    ComboCampiTabella = new QComboBox(Parte2);
    c2->addWidget(ComboCampiTabella);
    combo->addLayout(c1);
    combo->addLayout(c2);
    ButtonAggiungiCollegamento = new QPushButton(QStringLiteral("Aggiungi alla tabella"), Parte2);
    ButtonAzzera = new QPushButton(QStringLiteral("Azzera collegamenti"), Parte2);
    combo->addWidget(ButtonAggiungiCollegamento);
    combo->addWidget(ButtonAzzera);
    p->addLayout(combo);
    auto *liste = new QHBoxLayout;
    TabellaCollegamenti = tabella(Parte2, {QStringLiteral("NomeCampo1"), QStringLiteral("NomeCampo2")});
    liste->addWidget(TabellaCollegamenti);
    auto *campi = new QVBoxLayout;
    campi->addWidget(new QLabel(QStringLiteral("Campi da riportare:"), Parte2));
    TabellaCampi = tabella(Parte2, {QStringLiteral("NomeCampo"), QStringLiteral("M")});
    campi->addWidget(TabellaCampi);
    auto *sel = new QHBoxLayout;
    ButtonSelTutto = new QPushButton(QStringLiteral("&Seleziona Tutto"), Parte2);
    ButtonDeselTutto = new QPushButton(QStringLiteral("&Deseleziona Tutto"), Parte2);
    sel->addWidget(ButtonSelTutto);
    sel->addWidget(ButtonDeselTutto);
    campi->addLayout(sel);
    liste->addLayout(campi);
    p->addLayout(liste);
    auto *modo = new QGroupBox(QStringLiteral("Modalità Join"), Parte2);
    auto *ml = new QVBoxLayout(modo);
    RadioLeft = new QRadioButton(QStringLiteral("Left"), modo);
    RadioRight = new QRadioButton(QStringLiteral("Right (con buchi)"), modo);
    RadioLeftP = new QRadioButton(QStringLiteral("Left (con condizioni prima)"), modo);
    ml->addWidget(RadioLeft);
    ml->addWidget(RadioRight);
    ml->addWidget(RadioLeftP);
    RadioLeft->setChecked(true);
    p->addWidget(modo);
    auto *nota = new QLabel(QStringLiteral("Nota: nel terzo caso le condizioni prima possono filtrare vari record in "
                                           "tabella2, aumentando il numero buchi finale sui campi provenienti da "
                                           "tabella2"),
                            Parte2);
    nota->setWordWrap(true);
    p->addWidget(nota);
    auto *b = new QHBoxLayout;
    ButtonRiporta = new QPushButton(QStringLiteral("&Riporta"), Parte2);
    ButtonAnnullaTabella = new QPushButton(QStringLiteral("&Annulla"), Parte2);
    b->addStretch();
    b->addWidget(ButtonRiporta);
    b->addWidget(ButtonAnnullaTabella);
    p->addLayout(b);
    l->addWidget(Parte2, 1);
    Parte2->hide();
    resize(620, 120);

    // Leaving the picker with another result keeps the current table, pairs and marks.
    connect(ButtonScegli, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            TListTabForm f(this, m_cat->tabelle());
            ui::execModal(&f);
            if (f.Risultato == 1)
                impostaTabella(f.Scelta);
        });
    });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { annulla(); });
    connect(ButtonAggiungiCollegamento, &QPushButton::clicked, this, [this] { aggiungiCollegamento(); });
    connect(ButtonAzzera, &QPushButton::clicked, this, [this] { azzeraCollegamenti(); });
    connect(TabellaCampi, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { commutaCampo(r); });
    // Keys pressed in the grid go to the grid, so the dialog catches F3 by filtering the grid's
    // events.
    TabellaCampi->installEventFilter(this);
    connect(ButtonSelTutto, &QPushButton::clicked, this, [this] { selezionaTutto(true); });
    connect(ButtonDeselTutto, &QPushButton::clicked, this, [this] { selezionaTutto(false); });
    // Puts away the join part alone: the dialog stays open and the query's rows aren't changed.
    connect(ButtonAnnullaTabella, &QPushButton::clicked, this, [this] {
        Parte2->hide();
        ComboCampiTabella->clear();
        resize(width(), 120);
        EditTabella->setFocus();
    });
    connect(ButtonRiporta, &QPushButton::clicked, this, [this] { ui::guard([this] { riporta(); }); });
}

// A blank name or the pattern *.db is shown in the field but opens nothing.
void TIBAggForm::impostaTabella(const QString &nomeDato)
{
    const QString nome = nomeDato.trimmed();
    EditTabella->setText(nome);
    if (nome.isEmpty() || nome.compare(QLatin1String("*.db"), Qt::CaseInsensitive) == 0)
        return;
    // A table row reads "NAME = letter", so the name is what precedes the last " = ": for "CLIENTI
    // = B" the index is 7 and left(7) is "CLIENTI". The match is case-sensitive and looks at
    // LeftJoin rows with an empty Condizione.
    for (const RigaQuery &r : *m_righe) {
        const int uguale = r.Nome.lastIndexOf(QLatin1String(" = "));
        if (r.Mostra == mostra::LeftJoin && r.Condizione.isEmpty() && uguale > 0 && r.Nome.left(uguale) == nome) {
            ui::warning(QStringLiteral("Tabella gia presente nella Query!"));
            EditTabella->clear();
            return;
        }
    }
    // The old pairs and marks name columns of the previous table and would otherwise be carried
    // into the new join.
    ComboCampiTabella->clear();
    TabellaCollegamenti->setRowCount(0);
    TabellaCampi->setRowCount(0);
    for (const QString &c : m_cat->nomiColonne(nome)) {
        ComboCampiTabella->addItem(c);
        riga(TabellaCampi, c, QStringLiteral("0"));
    }
    ComboCampiTabella->setCurrentIndex(-1);
    Parte2->show();
    resize(width(), 535);
}

// Works as a toggle: adding a pair that is already listed removes it. One field may appear in
// several different pairs.
void TIBAggForm::aggiungiCollegamento()
{
    const QString a = ComboCampiQuery->currentText(), b = ComboCampiTabella->currentText();
    if (a.isEmpty() || b.isEmpty())
        return;
    for (int r = 0; r < TabellaCollegamenti->rowCount(); ++r)
        if (TabellaCollegamenti->item(r, 0)->text() == a && TabellaCollegamenti->item(r, 1)->text() == b) {
            // The loop must end here, since the rows after r have moved up.
            TabellaCollegamenti->removeRow(r);
            return;
        }
    riga(TabellaCollegamenti, a, b);
}

void TIBAggForm::azzeraCollegamenti()
{
    if (TabellaCollegamenti->rowCount() == 0)
        return;
    if (ui::message(ui::Kind::Confirmation, QStringLiteral("Azzero i collegamenti presenti?"), ui::Ok | ui::Cancel,
                    ui::Ok) == ui::Ok)
        TabellaCollegamenti->setRowCount(0);
}

// F3 on the column list toggles the current column as a double-click does.
bool TIBAggForm::eventFilter(QObject *o, QEvent *e)
{
    // Returning true stops the event from reaching the grid. With no current row currentRow() is
    // -1, which commutaCampo() ignores.
    if (o == TabellaCampi && e->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        commutaCampo(TabellaCampi->currentRow());
        return true;
    }
    return TDialogoQuery::eventFilter(o, e);
}

// The text in the second column is the state that riporta() reads; the highlight just mirrors it,
// and an empty brush restores the normal background.
void TIBAggForm::commutaCampo(int r)
{
    if (r < 0 || r >= TabellaCampi->rowCount())
        return;
    QTableWidgetItem *m = TabellaCampi->item(r, 1);
    m->setText(m->text() == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
    const QBrush sfondo = m->text() == QLatin1String("1") ? palette().highlight() : QBrush();
    TabellaCampi->item(r, 0)->setBackground(sfondo);
    m->setBackground(sfondo);
}

// Toggles just the rows that differ from `si`, so repeating the call changes nothing, and text and
// colour stay in step.
void TIBAggForm::selezionaTutto(bool si)
{
    for (int r = 0; r < TabellaCampi->rowCount(); ++r)
        if ((TabellaCampi->item(r, 1)->text() == QLatin1String("1")) != si)
            commutaCampo(r);
}

// The checks come before the first push_back, so a refusal leaves the query as it was. With a last
// row "B.COD", table CLIENTI, one pair on its column COD, NOME marked and 8 as the next number, it
// appends 8 "CLIENTI = C", 9 "C.COD" with the query field as Condizione, and 10 "C.NOME".
void TIBAggForm::riporta()
{
    const QString tabella = EditTabella->text().trimmed();
    if (tabella.isEmpty() || tabella.compare(QLatin1String("*.db"), Qt::CaseInsensitive) == 0) {
        ui::warning(QStringLiteral("Si prega di scegliere una tabella da collegare!!"));
        return;
    }
    QStringList scelti;
    for (int r = 0; r < TabellaCampi->rowCount(); ++r)
        if (TabellaCampi->item(r, 1)->text() == QLatin1String("1"))
            scelti << TabellaCampi->item(r, 0)->text();
    // isVisibleTo() tells whether the part is hidden within the dialog, even while the dialog
    // itself isn't on screen; isVisible() would then be false and both checks would be skipped.
    if (Parte2->isVisibleTo(this)) {
        if (TabellaCollegamenti->rowCount() == 0) {
            ui::warning(QStringLiteral("Si prega di creare almeno un collegamento!!"));
            return;
        }
        if (scelti.isEmpty()) {
            ui::warning(QStringLiteral("Si prega di scegliere almeno un campo da visualizzare!!"));
            return;
        }
    }
    // The letter after the one of the last row, when that row has one.
    QChar lettera = QLatin1Char('A');
    if (!m_righe->empty()) {
        const QString &ultimo = m_righe->back().Nome;
        if (ultimo.size() > 2 && ultimo[1] == QLatin1Char('.'))
            lettera = QChar(ultimo[0].unicode() + 1);
    }
    int numero = NuovoNumero(*m_righe);
    // The third mode is still a LeftJoin row; the "P" in its Condizione tells it apart.
    const int modo = RadioRight->isChecked() ? mostra::RightJoin : mostra::LeftJoin;
    m_righe->push_back({numero++, tabella + QStringLiteral(" = ") + lettera, modo,
                        RadioLeftP->isChecked() ? QStringLiteral("P") : QString()});
    // A link row names the new table's column and holds the query field paired with it in
    // Condizione.
    for (int r = 0; r < TabellaCollegamenti->rowCount(); ++r)
        m_righe->push_back({numero++, QString(lettera) + QLatin1Char('.') + TabellaCollegamenti->item(r, 1)->text(),
                            mostra::Collegamento, TabellaCollegamenti->item(r, 0)->text()});
    // The marked columns follow the links and continue the same numbering.
    for (const QString &c : scelti)
        m_righe->push_back({numero++, QString(lettera) + QLatin1Char('.') + c, mostra::Mostrato, QString()});
    conferma();
}

} // namespace querytool
