/*
 * Lets the user edit a stored grid layout and asks the two questions that go with it. The editor
 * loads the rows into a table widget, and each change of a cell goes through writeRow() into one
 * transaction that stays open until the close button commits it. m_loading tells changes made by
 * the code from those of the user, and m_rows ties each table row to its stored position. The
 * resetting and copying themselves are left to callbacks set by the owner, which can drop the rows
 * with chiudiDati() and read them again with CaricaGriglia().
 */
#include "framework/grid/TPQXVGridForm.h"

#include "framework/grid/GridSql.h"
#include "platform/ui/Interaction.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace grid {

namespace {
// Column numbers of DBGrid1, in the order of the header labels set in the constructor.
enum Col { ColCampo = 0, ColColonna, ColColore, ColVisibile };
}

// The situation comes last among the numbers here but second in GridKey, after the project;
// swapping user and situation would address another layout.
TPQXVGridForm::TPQXVGridForm(QWidget *owner, const QString &table, int project, int user, int situation,
                             db::Database &database)
    : QDialog(owner), m_store(database, table, GridKey{project, situation, user}), m_db(database)
{
    setObjectName(QStringLiteral("TPQXVGridForm"));
    resize(697, 416);
    auto *lay = new QHBoxLayout(this);
    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumnCount(4);
    DBGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("NOMECAMPO"), QStringLiteral("NOMECOLONNA"), QStringLiteral("COLORECOLONNA"), QStringLiteral("VISIBILE")});
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Titles in their own weight whatever row is current.
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    lay->addWidget(DBGrid1, 1);
    auto *buttons = new QVBoxLayout;
    auto make = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // In a dialog, push buttons are auto-default and Enter would press one of them; Enter here
        // must only end the editing of a title.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    SpeedButton1 = make("SpeedButton1", QStringLiteral("Cambia Colore"));
    ButtonColoreDefault = make("ButtonColoreDefault", QStringLiteral("Colore Default"));
    ButtonAspettoBase = make("ButtonAspettoBase", QStringLiteral("Aspetto Base"));
    ButtonAcqAspettoDa = make("ButtonAcqAspettoDa", QStringLiteral("Acq. aspetto da"));
    buttons->addStretch();
    ButtonChiudi = make("ButtonChiudi", QStringLiteral("Ch&iudi"));
    lay->addLayout(buttons);

    scegliColore = [this](const QColor &c) { return QColorDialog::getColor(c, this); };

    connect(SpeedButton1, &QPushButton::clicked, this, [this] { ui::guard([this] { cambiaColore(); }); });
    connect(ButtonColoreDefault, &QPushButton::clicked, this, [this] { ui::guard([this] { coloreDefault(); }); });
    // The callbacks are assigned after construction, so each is tested at the click; without one
    // the button does nothing.
    connect(ButtonAspettoBase, &QPushButton::clicked, this, [this] {
        if (onAspettoBase)
            ui::guard(onAspettoBase);
    });
    connect(ButtonAcqAspettoDa, &QPushButton::clicked, this, [this] {
        if (onAcquisisciDa)
            ui::guard(onAcquisisciDa);
    });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonChiudiClick(); }); });
    // Title edits and visibility ticks both arrive here. The field name column is left out, and so
    // is whatever happens while m_loading is set, because writeRow() would otherwise store values
    // the code has just put in the cells.
    connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (m_loading || it->column() == ColCampo)
            return;
        ui::guard([&] { writeRow(it->row()); });
    });
    m_tr = std::make_unique<db::Transaction>(m_db, db::TransactionParams());
    // Comes last: loading needs the widgets, the store and the transaction created above.
    CaricaGriglia();
}

TPQXVGridForm::~TPQXVGridForm() = default;

int TPQXVGridForm::righe() const
{
    return DBGrid1->rowCount();
}

void TPQXVGridForm::CaricaGriglia()
{
    m_loading = true;
    // Clears m_loading on every way out, also when the read throws; otherwise later edits by the
    // user would be ignored.
    struct Done {
        bool &f;
        ~Done() { f = false; }
    } done{m_loading};
    // After chiudiDati() or a commit the transaction is no longer active: it is started again here
    // so that the next edits have one to go into.
    if (!m_tr->active())
        m_tr->start();
    m_rows = m_store.load();
    DBGrid1->setRowCount(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const LayoutRow &r = m_rows[size_t(i)];
        auto *campo = new QTableWidgetItem(r.nomeCampo);
        campo->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        DBGrid1->setItem(i, ColCampo, campo);
        DBGrid1->setItem(i, ColColonna, new QTableWidgetItem(r.nomeColonna));
        auto *colore = new QTableWidgetItem;
        colore->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The colour number travels in the cell's user data, where writeRow() reads it back; the
        // background is only its picture. 0 stands for no colour of its own and shows the
        // palette's base colour.
        colore->setData(Qt::UserRole, r.coloreColonna);
        colore->setBackground(r.coloreColonna != 0 ? ColorValue::toColor(r.coloreColonna) : palette().base().color());
        DBGrid1->setItem(i, ColColore, colore);
        auto *vis = new QTableWidgetItem;
        vis->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        vis->setCheckState(r.visibile != 0 ? Qt::Checked : Qt::Unchecked);
        DBGrid1->setItem(i, ColVisibile, vis);
    }
    // Every title and field name shows whole.
    DBGrid1->resizeColumnsToContents();
    // The title of the first row becomes current, so the colour buttons, which act on the current
    // row, have one to work on at once.
    if (!m_rows.empty())
        DBGrid1->setCurrentCell(0, ColColonna);
}

// Pending edits are discarded, not saved. The owner calls this before it replaces the stored rows,
// since an open transaction holding edits of them would stand in the way; CaricaGriglia() brings
// the window back to life afterwards.
void TPQXVGridForm::chiudiDati()
{
    m_loading = true;
    DBGrid1->setRowCount(0);
    m_rows.clear();
    m_loading = false;
    if (m_tr->active())
        m_tr->rollback();
}

// Writes title, colour and visibility of one row together, whichever of them changed. The row is
// addressed by the position it was loaded with, not by its place in the table, and a row without a
// loaded counterpart is ignored.
void TPQXVGridForm::writeRow(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const qint64 colour = DBGrid1->item(row, ColColore)->data(Qt::UserRole).toLongLong();
    // No colour is stored as null rather than 0.
    const QVariant colourValue = colour == 0 ? QVariant() : QVariant(colour);
    m_store.updateColumn(*m_tr, m_rows[size_t(row)].posizione, DBGrid1->item(row, ColColonna)->text(), colourValue,
                         DBGrid1->item(row, ColVisibile)->checkState() == Qt::Checked ? 1 : 0);
}

void TPQXVGridForm::cambiaColore()
{
    const int row = DBGrid1->currentRow();
    if (row < 0)
        return;
    QTableWidgetItem *it = DBGrid1->item(row, ColColore);
    const qint64 cur = it->data(Qt::UserRole).toLongLong();
    const QColor chosen = scegliColore(cur != 0 ? ColorValue::toColor(cur) : QColor(Qt::white));
    // An invalid colour means the choice was cancelled: nothing is touched or written.
    if (!chosen.isValid())
        return;
    // Both calls below change the item and would each raise itemChanged; with the flag up they
    // stay silent and the row is written once, by the explicit writeRow().
    m_loading = true;
    it->setData(Qt::UserRole, ColorValue::fromColor(chosen));
    it->setBackground(chosen);
    m_loading = false;
    writeRow(row);
}

void TPQXVGridForm::coloreDefault()
{
    const int row = DBGrid1->currentRow();
    if (row < 0)
        return;
    QTableWidgetItem *it = DBGrid1->item(row, ColColore);
    // Silenced for the same reason as in cambiaColore(): one write, after both the number and the
    // background are in place.
    m_loading = true;
    it->setData(Qt::UserRole, qint64(0));
    it->setBackground(palette().base().color());
    m_loading = false;
    writeRow(row);
}

// The one place where the window commits. Edits reach the archive's other transactions only from
// here on; closing the window in another way does not pass through this commit.
void TPQXVGridForm::ButtonChiudiClick()
{
    if (m_tr->active())
        m_tr->commit();
    accept();
}

// --- reset warning ---------------------------------------------------------------

TAvQXVGrForm::TAvQXVGrForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAvQXVGrForm"));
    setWindowTitle(QStringLiteral("Avviso"));
    resize(435, 401);
    auto *lay = new QVBoxLayout(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardPixmap(QStyle::SP_MessageBoxWarning));
    icon->setAlignment(Qt::AlignCenter);
    lay->addWidget(icon);
    auto *label = new QLabel(QStringLiteral("ATTENZIONE CON QUESTA OPERAZIONE SI PERDONO TUTTE LE PERSONALIZZAZIONI "
                                            "DELL'ASPETTO DELLA GRIGLIA.\nPREMERE ANNULLA SE NON SI STA CAPENDO COSA "
                                            "SI STA FACENDO"),
                             this);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lay->addWidget(label, 1);
    auto *row = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Annulla"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    row->addStretch();
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    lay->addLayout(row);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // The answer is kept in the dialog as well as passed to done(), so the caller can read it
        // from risultato() after the dialog has ended. "Annulla" leaves the initial 2.
        m_result = 1;
        done(1);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(2); });
}

// --- copy dialog -------------------------------------------------------------------

TAcqAspettoDaQXVGridForm::TAcqAspettoDaQXVGridForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAcqAspettoDaQXVGridForm"));
    setWindowTitle(QStringLiteral("Informazione richiesta"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Inserire id utente da cui acquisire aspetto griglia:"), this));
    ComboUtente = new QComboBox(this);
    ComboUtente->setObjectName(QStringLiteral("ComboUtente"));
    lay->addWidget(ComboUtente);
    auto *row = new QHBoxLayout;
    ButtonConferma = new QPushButton(QStringLiteral("Conferma"), this);
    ButtonConferma->setObjectName(QStringLiteral("ButtonConferma"));
    ButtonConferma->setDefault(true);
    ButtonAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    ButtonAnnulla->setObjectName(QStringLiteral("ButtonAnnulla"));
    row->addStretch();
    row->addWidget(ButtonConferma);
    row->addWidget(ButtonAnnulla);
    lay->addLayout(row);
    setFixedSize(sizeHint());
    connect(ButtonConferma, &QPushButton::clicked, this, [this] {
        // Without a user the dialog stays open after the warning, so a result of 1 comes with a
        // chosen user.
        if (utenteScelto().isEmpty()) {
            ui::warning(QStringLiteral("E' necessario inserire l'id utente"));
            return;
        }
        done(1);
    });
    connect(ButtonAnnulla, &QPushButton::clicked, this, [this] { done(2); });
}

// Empty when nothing is selected: the caller sets the index to -1 after filling the list, so no
// user is proposed.
QString TAcqAspettoDaQXVGridForm::utenteScelto() const
{
    return ComboUtente->currentIndex() >= 0 ? ComboUtente->currentText() : QString();
}

} // namespace grid
