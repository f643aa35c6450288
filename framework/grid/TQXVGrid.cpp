/*
 * Shows a dataset in a table view and adds sorting by title, searching, printing, queries and a
 * look stored per user. The grid hooks the dataset's open: beforeOpen() reads the stored layout
 * and puts its sort into the statement, the table order or the memory records, and afterOpen()
 * applies titles, widths, colours and positions. SQL data is searched by reopening SQLIniziale
 * with a condition added, while table and memory data are filtered record by record. The layout
 * doubles as the memory of the sort, so a changed sort has to be saved before the data is
 * reopened. While the search dialog is open, m_dialog is set and the search's own order takes the
 * place of the stored one.
 */
#include "framework/grid/TQXVGrid.h"

#include <QScrollBar>

#include <QFontMetrics>

#include <cmath>
#include <map>

#include "framework/grid/QueryTool.h"
#include "framework/grid/TabellaAppoggio.h"
#include "platform/db/TextSize.h"
#include "framework/grid/TQXVGridStampa.h"
#include "framework/grid/TPQXVGridForm.h"
#include "framework/grid/TRQXVGridForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/ui/Interaction.h"

#include <QAction>
#include <QApplication>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStyle>

namespace grid {

namespace {

// Shown when fieldAllowed() refuses a column, both for a title sort and for a search.
const QString kNotIndexed = QStringLiteral(
    "Attenzione: Non è possibile eseguire la ricerca su un campo non indicizzato di una tabella di grandi dimensioni");

// One handler shared by all grids, created at its first use. While it is empty, StampaGriglia()
// opens its own print dialog.
TQXVGrid::PrintHandler &printHandler()
{
    static TQXVGrid::PrintHandler h;
    return h;
}

// The column titles. The view measures every title again each time it lays
// out its geometry (after a reset, a column moved, a title changed), and a
// measure shapes the title's text: over a grid of a hundred columns that is
// most of the cost of opening it. A title's measure depends only on its
// text, its font, the style and the sort indicator: each is taken once.
class Intestazione : public QHeaderView {
public:
    explicit Intestazione(QTableView *view) : QHeaderView(Qt::Horizontal, view)
    {
        // As the view's own header.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    // A size hint or an icon given by the model, or a style sheet, makes the measure depend on
    // more than the title, so the base class does it each time. Otherwise the size is looked up by
    // text and measured only on a miss.
    QSize sectionSizeFromContents(int logical) const override
    {
        const QAbstractItemModel *m = model();
        if (!m || m->headerData(logical, orientation(), Qt::SizeHintRole).isValid() ||
            m->headerData(logical, orientation(), Qt::DecorationRole).isValid() || conFoglioDiStile())
            return QHeaderView::sectionSizeFromContents(logical);
        // The style and font settle when the widget is polished; reading them earlier could file
        // the measure under the wrong key.
        ensurePolished();
        const QVariant carattere = m->headerData(logical, orientation(), Qt::FontRole);
        QHash<QString, QSize> &c = misure(carattere.canConvert<QFont>() ? qvariant_cast<QFont>(carattere) : font());
        const QString testo = m->headerData(logical, orientation(), Qt::DisplayRole).toString();
        auto it = c.constFind(testo);
        if (it != c.cend())
            return *it;
        const QSize s = QHeaderView::sectionSizeFromContents(logical);
        // Bounds the memory taken by titles that keep changing: past 8192 entries the table for
        // this font starts again from empty. The size just measured is put in afterwards, so it
        // survives the clearing.
        if (c.size() > 8192)
            c.clear();
        c.insert(testo, s);
        return s;
    }

private:
    // A style sheet on the way up may change any measure: measured each time.
    bool conFoglioDiStile() const
    {
        // Style sheets apply downwards from the application and from every ancestor, so one found
        // anywhere on that path counts.
        if (!qApp->styleSheet().isEmpty())
            return true;
        for (const QWidget *w = this; w; w = w->parentWidget())
            if (!w->styleSheet().isEmpty())
                return true;
        return false;
    }

    // The measures of the titles by their text, for this style, font,
    // alignment and sort indicator.
    QHash<QString, QSize> &misure(const QFont &f) const
    {
        const QMetaObject *stile = style()->metaObject();
        // Packs three settings into one number: orientation in the low bits, the sort indicator in
        // bit 8, the alignment from bit 16. A horizontal header with centred titles gives
        // 0x840001, and 0x840101 once the indicator is shown.
        const int forma = int(orientation()) | (isSortIndicatorShown() ? 0x100 : 0) | (int(defaultAlignment()) << 16);
        if (!m_misure || stile != m_stile || forma != m_forma || f != m_fonte) {
            // Shared by all headers, so a second grid with the same style, settings and font finds
            // its titles already measured. A std::map keeps its elements in place when others are
            // added, which is why m_misure may hold a pointer to one.
            static std::map<QString, QHash<QString, QSize>> tutte;
            m_stile = stile;
            m_forma = forma;
            m_fonte = f;
            // The separator keeps the three parts of the key apart, so different combinations
            // cannot run together into the same text.
            m_misure = &tutte[QLatin1String(stile->className()) + QLatin1Char('\x1f') +
                              QString::number(forma) + QLatin1Char('\x1f') + f.key()];
        }
        return *m_misure;
    }
    // The table used last and what it was chosen for. While style, settings and font are
    // unchanged, misure() returns it without composing the key again.
    mutable QHash<QString, QSize> *m_misure = nullptr;
    mutable const QMetaObject *m_stile = nullptr;
    mutable int m_forma = 0;
    mutable QFont m_fonte;
};

} // namespace

TQXVGrid::TQXVGrid(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new Intestazione(this));
    m_model = new QXVGridModel(this);
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    // One shot of a second, restarted by typedSearch(): the search runs when the typing pauses,
    // not at each key.
    m_timer.setInterval(1000);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { ui::guard([this] { EseguiRicerca(); }); });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int logical) {
        // The key state is taken at the double click itself. With Ctrl the column joins a sort on
        // several fields, without it the column becomes the only one.
        const bool ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
        ui::guard([&] { ordinaPerTitolo(logical, ctrl); });
    });
}

TQXVGrid::~TQXVGrid()
{
    if (m_ds) {
        m_ds->BeforeOpen = m_savedBefore;
        m_ds->AfterOpen = m_savedAfter;
        if (TipoTabella != 0)
            m_ds->OnFilterRecord = nullptr;
    }
}

void TQXVGrid::setPrintHandler(PrintHandler h)
{
    printHandler() = std::move(h);
}

void TQXVGrid::ChiudiLetturaAspetto() { m_layoutReader.reset(); }

// A database set for the settings wins over that of the data. The result is null when there is
// neither, and then layouts are not read or stored.
db::Database *TQXVGrid::databaseImpostazioni() const
{
    if (DatabaseImpostazioni)
        return DatabaseImpostazioni;
    return m_ds ? &m_ds->database() : nullptr;
}

// --- popup ---------------------------------------------------------------------

void TQXVGrid::buildMenu()
{
    if (m_menu)
        return;
    m_menu = new QMenu(this);
    struct Item {
        QString caption;
        QKeySequence key;
        std::function<void()> run;
    };
    // The order matters: aggiornaMenu() and keyPressEvent() pick the commands by their place in
    // this list, from 0 for the search to 6 for the print.
    const std::vector<Item> items{
        {QStringLiteral("Ricerca su campo Corrente"), QKeySequence(Qt::Key_F5), [this] { RicercaCampoCorrente(); }},
        {QStringLiteral("Annulla ricerca"), QKeySequence(Qt::Key_F6), [this] { AnnullaRicerca(); }},
        {QStringLiteral("Ricerca su chiave "), QKeySequence(Qt::Key_F7), nullptr},
        {QStringLiteral("Query"), QKeySequence(Qt::Key_F8), [this] { ApriQuery(); }},
        {QStringLiteral("Dimezza larghezza colonna"), QKeySequence(Qt::Key_F9), [this] { DimezzaLarghezzaColonna(); }},
        {QStringLiteral("Personalizza Griglia"), QKeySequence(), [this] { PersonalizzaGriglia(); }},
        {QStringLiteral("Stampa"), QKeySequence(), [this] { StampaGriglia(); }},
    };
    for (const Item &it : items) {
        QAction *a = m_menu->addAction(it.caption);
        if (!it.key.isEmpty())
            a->setShortcut(it.key);
        // The actions belong to the menu, not to the grid, so their shortcuts do not fire while
        // the grid has the focus. They serve as labels in the menu; keyPressEvent() does the work.
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setShortcutVisibleInContextMenu(true);
        // An entry without a command is still added, hidden and disabled, so the ones after it
        // keep their numbers.
        if (it.run) {
            auto run = it.run;
            connect(a, &QAction::triggered, this, [run] { ui::guard(run); });
        } else {
            a->setVisible(false);
            a->setEnabled(false);
        }
        m_actions << a;
    }
}

// Finds the first quoted name after the first FROM, in any case: SELECT * FROM "CLIENTI" WHERE ...
// gives CLIENTI. The search for the quote starts 4 characters on, past the word itself. A
// statement without FROM, or without a quoted name after it, gives an empty string.
QString TQXVGrid::tabellaDaSql(const QStringList &sql)
{
    const QString text = sql.join(QLatin1Char('\n'));
    const int from = text.toUpper().indexOf(QStringLiteral("FROM"));
    if (from < 0)
        return QString();
    const int q1 = text.indexOf(QLatin1Char('"'), from + 4);
    if (q1 < 0)
        return QString();
    const int q2 = text.indexOf(QLatin1Char('"'), q1 + 1);
    if (q2 < 0)
        return QString();
    return text.mid(q1 + 1, q2 - q1 - 1);
}

void TQXVGrid::aggiornaMenu()
{
    buildMenu();
    const bool open = m_ds && m_ds->isOpen();
    // First everything from 2 on follows the open state, then the lines below take away what does
    // not apply; the reverse order would enable it again. Cancelling a search, at 1, is never
    // disabled here.
    for (int i = 2; i < m_actions.size(); ++i)
        m_actions[i]->setEnabled(open);
    m_actions[2]->setEnabled(false);
    m_actions[0]->setEnabled(AbilitaRicercaCampoCorrente);
    // In-memory records go to the query tool through the work table.
    const bool senzaTabella = TipoTabella == 2   ? NomeTabella.isEmpty() || TabellaAppoggio.isEmpty()
                              : TipoTabella == 0 ? NomeTabella.isEmpty() && tabellaDaSql(SQLIniziale).isEmpty()
                                                 : false;
    if (senzaTabella)
        m_actions[3]->setEnabled(false);
    // Printing exists only for SQL data and needs a table name, so for the other kinds the entry
    // disappears instead of turning grey.
    m_actions[6]->setVisible(TipoTabella == 0);
    if (NomeTabella.isEmpty())
        m_actions[6]->setEnabled(false);
}

void TQXVGrid::contextMenuEvent(QContextMenuEvent *e)
{
    aggiornaMenu();
    m_menu->exec(e->globalPos());
}

void TQXVGrid::keyPressEvent(QKeyEvent *e)
{
    int index = -1;
    switch (e->key()) {
    case Qt::Key_F5: index = 0; break;
    case Qt::Key_F6: index = 1; break;
    case Qt::Key_F8: index = 3; break;
    case Qt::Key_F9: index = 4; break;
    default: break;
    }
    // The keys obey the same conditions as the menu, brought up to date first. The event is
    // accepted even when the command is disabled, so the table does not give the key another
    // meaning.
    if (index >= 0 && e->modifiers() == Qt::NoModifier) {
        aggiornaMenu();
        if (m_actions[index]->isEnabled())
            m_actions[index]->trigger();
        e->accept();
        return;
    }
    // The keys that move among the columns show the column they reach.
    const bool colonne = e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || e->key() == Qt::Key_Home ||
                         e->key() == Qt::Key_End || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    // The previous value is put back rather than false, so a caller that had already asked for
    // column scrolling keeps it.
    const bool prima = m_scorriColonne;
    m_scorriColonne = m_scorriColonne || colonne;
    QTableView::keyPressEvent(e);
    m_scorriColonne = prima;
}

void TQXVGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // The grid lists rows: a new current row (a click, a row located after
    // a refresh or a store) brings the row into view and leaves the columns
    // where the user put them, so the first ones (the dates) stay in sight.
    if (m_scorriColonne || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // The base class scrolls both ways; the horizontal position is saved before and restored
    // after, which leaves only the vertical movement.
    QScrollBar *orizzontale = horizontalScrollBar();
    const int x = orizzontale->value();
    QTableView::scrollTo(index, hint);
    orizzontale->setValue(x);
}

void TQXVGrid::mousePressEvent(QMouseEvent *e)
{
    m_lastPress = e->pos();
    QTableView::mousePressEvent(e);
}

// --- binding -------------------------------------------------------------------

void TQXVGrid::setSorgenteDati(QXVDataset *ds)
{
    if (m_ds) {
        m_ds->BeforeOpen = m_savedBefore;
        m_ds->AfterOpen = m_savedAfter;
        if (TipoTabella != 0)
            m_ds->OnFilterRecord = nullptr;
    }
    m_ds = ds;
    // The kind of data steers most of this class: 0 is SQL, 1 a table, 2 records in memory. It is
    // fixed here, at binding.
    TipoTabella = ds ? int(ds->tipo()) : 0;
    m_ordineMemoria.clear();
    m_savedBefore = nullptr;
    m_savedAfter = nullptr;
    if (ds) {
        // Handlers already on the dataset are saved and called first from the grid's own, so a
        // window can set the statement before beforeOpen() adds the order to it.
        m_savedBefore = ds->BeforeOpen;
        m_savedAfter = ds->AfterOpen;
        ds->BeforeOpen = [this](QXVDataset &d) {
            if (m_savedBefore)
                m_savedBefore(d);
            beforeOpen(d);
        };
        ds->AfterOpen = [this](QXVDataset &d) {
            if (m_savedAfter)
                m_savedAfter(d);
            afterOpen(d);
        };
        // SQL data gets no record filter: its searches go into the statement.
        if (TipoTabella != 0)
            ds->OnFilterRecord = [this](const QXVDataset &d, const std::vector<QVariant> &row) {
                return FiltraRecord(d, row);
            };
    }
    m_model->setDataset(ds);
    if (TabellaAspettoGriglia.isEmpty())
        TabellaAspettoGriglia = QStringLiteral("STOASP1");
    if (TabellaPosizioneFinestre.isEmpty())
        TabellaPosizioneFinestre = QStringLiteral("STOPOS1");
    if (TabellaAspettoGriglie.isEmpty())
        TabellaAspettoGriglie = QStringLiteral("SETGRID");
    // The settings are read now and kept, so Utente, CodiceProgetto and the table names have to be
    // set before the dataset is bound.
    if (db::Database *sdb = databaseImpostazioni()) {
        // A missing settings table or row leaves the defaults: the window opens.
        m_settings = readGridSettings(*sdb, TabellaAspettoGriglie, Utente, CodiceProgetto);
        m_disabilitaMemPos = readDisabilitaMemPosGriglie(*sdb, Utente);
    }
}

// Makes the window rebuild its statement at each open, with the grid's additions put on top. It
// must follow setSorgenteDati(), which supplies m_ds and would overwrite the handler saved here.
void TQXVGrid::collegaFinestra(std::function<db::Sql()> rebuild)
{
    if (!m_ds)
        return;
    // The window's own handlers: the grid chains them before its own.
    m_savedBefore = [this, rebuild](QXVDataset &d) {
        // During a search the grid reopens the data with a statement of its own; rebuilding it
        // here would throw the search condition away.
        if (m_busy || !rebuild)
            return;
        d.setSql(rebuild());
        // Taken before any search or order is added, so every later reopening can start again from
        // the clean statement.
        SQLIniziale = d.sql();
        // Parameters the window bound to its statement: the grid's own
        // reopenings of SQLIniziale keep them.
        m_baseParams = d.params;
        // The data is not open yet at this point, so this call does not apply a look: it adds a
        // search condition still in force to the rebuilt statement.
        CaricaAspettoGriglia();
    };
    m_ds->BeforeClose = [this](QXVDataset &d) {
        // The look is saved when the user's data closes, but not for the closings inside a search,
        // nor while the layout is being reset or copied, when the old look would overwrite the new
        // one.
        if (!m_busy && d.isOpen() && !AggiornamentoAspettoInCorso)
            SalvaAspettoGriglia();
    };
    // Connected once per grid, however often a window links itself; the handlers above are
    // replaced at each call.
    if (!m_windowLinked) {
        m_windowLinked = true;
        connect(this, &TQXVGrid::inizioRicerca, this, [this] { m_busy = true; });
        connect(this, &TQXVGrid::fineRicerca, this, [this] { m_busy = false; });
    }
}

// An unknown field is passed on with an empty origin; the choice among origin and personalised
// expressions is left to fieldExpression().
QString TQXVGrid::espressioneCampo(const QString &field) const
{
    QString origin;
    if (m_ds) {
        const int i = m_ds->fieldIndex(field);
        if (i >= 0)
            origin = m_ds->fields()[size_t(i)].origin();
    }
    return fieldExpression(field, origin, CampiPersonalizzati, CampiPersonalizzatiDecodifica);
}

int TQXVGrid::colonnaDiCampo(const QString &field) const
{
    return m_ds ? m_ds->fieldIndex(field) : -1;
}

// Needs a settings database, so callers test databaseImpostazioni() first. The store itself is
// built at each call, with the key() of that moment, and only the checked table name is kept
// between calls.
GridLayoutStore TQXVGrid::layoutStore()
{
    db::Database *sdb = databaseImpostazioni();
    Q_ASSERT(sdb);
    // The catalogue check of the layout table is done once per name, and
    // not at all while the layout read is kept prepared.
    if (m_checkedLayoutName != TabellaAspettoGriglia || m_checkedLayoutDb != sdb) {
        m_checkedLayout = LayoutReader::checkedLayoutTable(*sdb, TabellaAspettoGriglia);
        m_checkedLayoutName = TabellaAspettoGriglia;
        m_checkedLayoutDb = sdb;
    }
    return GridLayoutStore(*sdb, TabellaAspettoGriglia, m_checkedLayout, key());
}

std::vector<LayoutRow> TQXVGrid::loadLayout()
{
    GridLayoutStore store = layoutStore();
    if (!store.available())
        return {};
    // The read is prepared once and kept for the grid's next opens.
    db::Database *sdb = databaseImpostazioni();
    // Prepared again only when the database or the table changes. The key is given at each load,
    // so another user or situation needs no new reader.
    if (!m_layoutReader || &m_layoutReader->database() != sdb || m_layoutReader->quoted() != store.quotedTable())
        m_layoutReader = std::make_unique<LayoutReader>(*sdb, store.quotedTable());
    return m_layoutReader->load(key());
}

QSet<QString> TQXVGrid::baseOrigins()
{
    const QString text = SQLIniziale.join(QLatin1Char('\n'));
    // The origins depend only on the text of the base statement, so they are kept until it
    // changes. Without a dataset whatever was known last is returned.
    if (text == m_originsSql || !m_ds)
        return m_origins;
    // Only the description of the base SQL is needed: prepared, not run.
    db::Transaction tr(m_ds->database(), db::TransactionParams::readCommitted());
    db::Query q(m_ds->database(), &tr, db::Sql::Composta(text));
    q.prepare();
    QSet<QString> out;
    for (const db::FieldInfo &f : q.fields())
        if (!f.origin().isEmpty())
            out.insert(f.origin().toUpper());
    // Stored only after the prepare has succeeded, so a failed one is tried again at the next
    // call.
    m_origins = out;
    m_originsSql = text;
    return out;
}

OrderInput TQXVGrid::orderInput()
{
    OrderInput in;
    in.mode = m_mode;
    in.single = m_single;
    in.multi = m_multi;
    for (const QString &p : CampiPersonalizzati)
        in.personalised << p.toUpper();
    in.table = NomeTabella;
    // The origins cost a prepare, so they are fetched only when there is a sort to check. Without
    // a sort the primary key gives the order instead, asked of the catalogue once per table name.
    const bool needOrigins = !m_single.field.isEmpty() || !m_multi.empty();
    if (needOrigins)
        in.baseOrigins = baseOrigins();
    else if (!NomeTabella.isEmpty() && m_ds) {
        if (m_pkTable != NomeTabella) {
            m_pk = m_ds->database().primaryKeyOf(NomeTabella);
            m_pkTable = NomeTabella;
        }
        in.primaryKey = m_pk;
    }
    return in;
}

// Turns the stored sort numbers back into the grid's sort state, the reverse of the encoding done
// in currentLayout(). A single sort is stored as its direction, 1 ascending or 2 descending; a
// sort on several fields gives the rank by size and the direction by sign.
void TQXVGrid::readSort(const std::vector<LayoutRow> &rows)
{
    if (m_mode == SortUndetermined) {
        m_mode = SortSingle;
        // A value beyond 2 in size cannot be a plain direction, so it reveals a sort on several
        // fields. This is decided only once, while the mode is unknown.
        for (const LayoutRow &r : rows)
            if (!r.ordinamento.isNull() && std::llabs(r.ordinamento.toLongLong()) > 2)
                m_mode = SortMulti;
    }
    if (m_mode == SortSingle) {
        m_single = SortEntry();
        // The first row that holds a number decides and ends the loop, even when the number is 0,
        // which means no sort.
        for (const LayoutRow &r : rows) {
            if (r.ordinamento.isNull())
                continue;
            if (r.ordinamento.toLongLong() != 0) {
                m_single.field = r.nomeCampo.toUpper();
                m_single.direction = int(r.ordinamento.toLongLong());
                m_single.expr = fieldExpression(r.nomeCampo, r.origine, CampiPersonalizzati,
                                                CampiPersonalizzatiDecodifica);
                m_single.column = r.posizione;
            }
            break;
        }
    } else {
        std::vector<const LayoutRow *> sorted;
        for (const LayoutRow &r : rows)
            if (!r.ordinamento.isNull())
                sorted.push_back(&r);
        // Rank is the absolute value: stored numbers -20 and 10 come out as 10 first, ascending,
        // then 20, descending.
        std::stable_sort(sorted.begin(), sorted.end(), [](const LayoutRow *a, const LayoutRow *b) {
            return std::llabs(a->ordinamento.toLongLong()) < std::llabs(b->ordinamento.toLongLong());
        });
        m_multi.clear();
        for (const LayoutRow *r : sorted) {
            const qint64 o = r->ordinamento.toLongLong();
            if (o == 0)
                continue;
            SortEntry e;
            e.field = r->nomeCampo.toUpper();
            e.expr = fieldExpression(r->nomeCampo, r->origine, CampiPersonalizzati, CampiPersonalizzatiDecodifica);
            e.column = r->posizione;
            e.direction = o < 1 ? 2 : 1;
            m_multi.push_back(e);
        }
    }
}

// Runs before each open, after the window's handler. It first recovers the sort from the stored
// layout, then passes it on in the form each kind of data understands: index fields, sorted
// records or ORDER BY lines.
void TQXVGrid::beforeOpen(QXVDataset &ds)
{
    m_openLayout.reset();
    if (databaseImpostazioni()) {
        GridLayoutStore store = layoutStore();
        if (store.available()) {
            // Kept for CaricaAspettoGriglia(), which takes it over after the open, so one open
            // reads the layout once.
            m_openLayout = loadLayout();
            readSort(*m_openLayout);
        } else if (m_mode == SortUndetermined) {
            m_mode = SortSingle;
        }
    }
    // A table is read in the order of the sort (its primary key without
    // one); in-memory records are sorted before they are given.
    if (QXVTabella *t = tabella(); t && !m_dialog)
        t->setCampiIndice(campiOrdine());
    if (TipoTabella == 2) {
        // Forgetting the last order forces a new sort: records may have been added since, and an
        // unchanged key would skip them.
        m_ordineMemoria.clear();
        ordinaMemoria();
    }
    // While the search dialog is open EseguiRicerca() has already written an order; a second ORDER
    // BY would break the statement.
    if (TipoTabella == 0 && OrderBy && !m_dialog) {
        const QStringList lines = composeOrderBy(orderInput());
        if (!lines.isEmpty()) {
            QStringList sql = ds.sql();
            sql << lines;
            ds.setRighe(sql, ds.m_where);
        }
    }
}

void TQXVGrid::afterOpen(QXVDataset &)
{
    ++m_opens;
    // Comes first, since it moves, shows and hides columns and the choice of the current column
    // below depends on the result.
    CaricaAspettoGriglia();
    if (!m_searchField.isEmpty()) {
        const int c = colonnaDiCampo(m_searchField);
        if (c >= 0) {
            // The searched column is shown.
            const bool prima = m_scorriColonne;
            m_scorriColonne = true;
            setCurrentIndex(m_model->index(currentIndex().isValid() ? currentIndex().row() : 0, c));
            m_scorriColonne = prima;
        }
    } else if (m_opens == 1 && currentIndex().isValid()) {
        // A row made current before the stored layout moved the columns:
        // the first open starts at the first column shown.
        const int c = PrimaColonnaVisibile();
        if (currentIndex().column() != c)
            setCurrentIndex(m_model->index(currentIndex().row(), c));
    }
    // When positions are not to be remembered, the situation turns negative once, say from 12 to
    // -12, and the test on > 0 keeps it from flipping back. The look is stored again under the new
    // code straight away.
    if (m_disabilitaMemPos && m_situazione > 0) {
        m_situazione = -m_situazione;
        SalvaAspettoGriglia();
    }
}

// Walks the columns from left to right as shown, since the first field may have been moved or
// hidden. With all columns hidden it falls back on 0.
int TQXVGrid::PrimaColonnaVisibile() const
{
    const QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical >= 0 && !h->isSectionHidden(logical))
            return logical;
    }
    return 0;
}

// --- layouts -------------------------------------------------------------------

std::vector<LayoutRow> TQXVGrid::currentLayout() const
{
    std::vector<LayoutRow> out;
    // Closed data has no columns to describe, so the result is empty.
    if (!m_ds || !m_ds->isOpen())
        return out;
    const QHeaderView *h = horizontalHeader();
    const auto &fields = m_ds->fields();
    for (int v = 0; v < int(fields.size()); ++v) {
        // Rows are produced by place on screen, and logical is the field shown there: if the third
        // field was dragged to the front, v = 0 gives logical = 2.
        const int logical = h->logicalIndex(v);
        if (logical < 0)
            continue;
        const db::FieldInfo &f = fields[size_t(logical)];
        const QString name = f.name.toUpper();
        LayoutRow r;
        r.nomeCampo = name;
        r.posizione = v;
        r.visibile = h->isSectionHidden(logical) ? 0 : 1;
        // A hidden section has size 0. The width it had is taken from m_hiddenWidths, so the
        // column returns as wide as before when it is shown again.
        r.larghezza = r.visibile ? h->sectionSize(logical) : m_hiddenWidths.value(name, h->defaultSectionSize());
        r.nomeColonna = m_model->title(name);
        const QColor c = m_model->columnColor(name);
        r.coloreColonna = c.isValid() ? ColorValue::fromColor(c) : 0;
        r.origine = f.origin().toUpper();
        // The sort is saved as part of each column's row; readSort() reads it back at the next
        // open.
        r.ordinamento = sortEncoding(name, m_mode, m_single, m_multi);
        out.push_back(r);
    }
    return out;
}

void TQXVGrid::SalvaAspettoGriglia()
{
    // Must run while the data is open: once it is closed there is no look left to save, and the
    // stored one stays untouched.
    if (!m_ds || !m_ds->isOpen() || !databaseImpostazioni())
        return;
    layoutStore().store(currentLayout());
}

// Works in two passes. The first puts the columns in place by field name; the second goes by
// position and sets widths, colours and visibility, so it depends on the moves being complete.
void TQXVGrid::applyLayout(const std::vector<LayoutRow> &rows)
{
    QHeaderView *h = horizontalHeader();
    const int count = m_model->columnCount();
    bool mosse = false;
    {
        // The table follows every single move of a column (its geometry
        // again each time): it is told once, after all of them.
        const QSignalBlocker zitto(h);
        for (const LayoutRow &r : rows) {
            const int logical = m_ds->fieldIndex(r.nomeCampo);
            // A stored field that the data no longer has, or a position beyond the columns
            // present, is passed over without disturbing the rest.
            if (logical < 0 || r.posizione < 0 || r.posizione >= count)
                continue;
            if (h->visualIndex(logical) != r.posizione) {
                // With columns A, B, C and stored rows C at 0, A at 1, B at 2, moving C gives C,
                // A, B, and the other two are already in place.
                h->moveSection(h->visualIndex(logical), r.posizione);
                mosse = true;
            }
        }
    }
    if (mosse) {
        // The header's signals were blocked, so the table has not followed the moves and has to be
        // refreshed by hand.
        updateGeometries();
        viewport()->update();
    }
    QHash<QString, QString> titoli;
    for (const LayoutRow &r : rows) {
        if (r.posizione < 0 || r.posizione >= count)
            continue;
        const int logical = h->logicalIndex(r.posizione);
        if (logical < 0)
            continue;
        const QString name = m_model->fieldName(logical);
        if (r.larghezza > 0 && r.visibile != 0 && h->sectionSize(logical) != r.larghezza)
            h->resizeSection(logical, r.larghezza);
        if (!r.nomeColonna.isEmpty())
            titoli.insert(name, r.nomeColonna);
        // 0 is stored for no colour; an invalid QColor puts the column back to the default.
        m_model->setColumnColor(name, r.coloreColonna != 0 ? ColorValue::toColor(r.coloreColonna) : QColor());
        const bool hidden = r.visibile == 0;
        // The width of a hidden column cannot be given to the header without losing it, so it is
        // remembered here for currentLayout().
        if (hidden)
            m_hiddenWidths.insert(name, r.larghezza);
        else
            m_hiddenWidths.remove(name);
        if (h->isSectionHidden(logical) != hidden)
            h->setSectionHidden(logical, hidden);
    }
    m_model->setTitles(titoli);
}

// Without a stored layout each column starts as wide as its title and its
// kind of value need (text up to about forty characters), not all alike.
void TQXVGrid::defaultWidths()
{
    // Done once, so that widths the user has changed since survive a reopening. AspettoBase()
    // clears the flag to have them computed again.
    if (m_defaultWidthsSet || !m_ds)
        return;
    m_defaultWidthsSet = true;
    const QFontMetrics fm(font());
    const int digit = fm.horizontalAdvance(QLatin1Char('0'));
    QHeaderView *h = horizontalHeader();
    const auto &fields = m_ds->fields();
    for (int c = 0; c < m_model->columnCount() && size_t(c) < fields.size(); ++c) {
        const db::FieldInfo &f = fields[size_t(c)];
        int chars = 12;
        switch (f.kind) {
        case db::FieldKind::Text:
            chars = qBound(3, int(db::characters(f)), 40);
            break;
        case db::FieldKind::Timestamp:
            chars = 19;
            break;
        case db::FieldKind::Date:
            chars = 10;
            break;
        case db::FieldKind::SmallInt:
            chars = 6;
            break;
        case db::FieldKind::Integer:
            chars = 9;
            break;
        case db::FieldKind::Decimal:
            chars = f.length <= 2 ? 10 : 12;
            break;
        default:
            break;
        }
        const QString title = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // With digits 7 pixels wide, a date column needs 10 * 7 = 70 and a 50 pixel title needs 50
        // + 14 = 64; the larger plus one digit gives 77. The next line keeps every width between 4
        // and 45 digits, here 28 and 315.
        const int w = qMax(chars * digit, fm.horizontalAdvance(title) + 2 * digit) + digit;
        h->resizeSection(c, qBound(4 * digit, w, 45 * digit));
    }
}

// Does one of two things. On open data it applies the stored look and brings the order into line
// with it; on closed SQL data it adds the search condition in force, which is how
// collegaFinestra() uses it before an open.
void TQXVGrid::CaricaAspettoGriglia()
{
    if (!m_ds)
        return;
    if (m_ds->isOpen()) {
        std::vector<LayoutRow> rows;
        // The layout read by beforeOpen() is used up here. Later calls for the same open, as after
        // the personalisation window, read the stored rows again and so see its changes.
        if (m_openLayout) {
            rows = std::move(*m_openLayout);
            m_openLayout.reset();
        } else if (databaseImpostazioni()) {
            rows = loadLayout();
        }
        if (rows.empty())
            defaultWidths();
        applyLayout(rows);
        if (QXVTabella *t = tabella()) {
            // The order of the sort, unless a search orders by its field.
            if (!m_dialog) {
                const auto ordine = campiOrdine();
                // The data is read again only when the order really differs, which also saves a
                // second read straight after an open.
                if (ordine != t->campiIndice()) {
                    t->setCampiIndice(ordine);
                    t->rileggi();
                }
            }
            QStringList campi;
            // All indexes are flattened into one list, {A, B} and {C} into A;B;C, so a field
            // counts as indexed wherever it stands in an index.
            for (const QStringList &indice : t->indici())
                campi << indice;
            CampiIndicizzati = campi.join(QLatin1Char(';'));
        } else if (TipoTabella == 2 && ordinaMemoria()) {
            // Reached only when ordinaMemoria() has in fact rearranged the records.
            m_ds->rileggi();
        }
        colourTitles();
    } else if (TipoTabella == 0 && !m_searchLine.isEmpty()) {
        QStringList sql = m_ds->sql();
        sql << m_searchLine;
        m_ds->setRighe(sql, m_ds->m_where);
        for (auto it = m_searchParams.cbegin(); it != m_searchParams.cend(); ++it)
            m_ds->params.insert(it.key(), it.value());
    }
}

bool TQXVGrid::isIndexed(const QString &field) const
{
    QStringList names = CampiIndicizzati.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString n : names) {
        n.remove(QLatin1Char(' '));
        if (n.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Searching or sorting is allowed on a small table, when the settings say always, on records in
// memory, or on an indexed field. One of the four is enough.
bool TQXVGrid::fieldAllowed(const QString &field) const
{
    return TabellaPiccola || m_settings.searchAlways || TipoTabella == 2 || isIndexed(field);
}

// Starts from uncoloured titles and paints the indexed fields first and the sorted ones last, so a
// field that is both shows the sort colour.
void TQXVGrid::colourTitles()
{
    m_model->clearTitleColors();
    if (!m_ds || !m_ds->isOpen())
        return;
    for (const auto &f : m_ds->fields())
        if (isIndexed(f.name))
            m_model->setTitleColor(f.name, m_settings.indexed);
    if (m_mode == SortMulti) {
        for (size_t k = 0; k < m_multi.size(); ++k) {
            // The first sort field, the second and those after it have three different colours, so
            // their rank can be seen.
            QColor c = k == 0 ? m_settings.sortField : k == 1 ? ColorValue::toColor(11842803) : ColorValue::toColor(7841023);
            m_model->setTitleColor(m_multi[k].field, c);
        }
    } else if (!m_single.field.isEmpty()) {
        m_model->setTitleColor(m_single.field, m_settings.sortField);
    }
}

void TQXVGrid::reopen(const QStringList &sql, const QVariantMap &params)
{
    // Each reopening starts from a given statement and from the window's own parameters, so
    // nothing of an earlier search is left over. A search parameter replaces a base one of the
    // same name.
    m_ds->close();
    m_ds->setRighe(sql, m_ds->m_where);
    m_ds->params = m_baseParams;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        m_ds->params.insert(it.key(), it.value());
    m_ds->open();
}

// --- title sort ----------------------------------------------------------------

bool TQXVGrid::ordinaPerTitolo(int column, bool ctrl)
{
    if (!m_ds || !m_ds->isOpen() || column < 0 || column >= m_model->columnCount())
        return false;
    // The new sort is worked out on copies. The members change only after fieldAllowed() has
    // agreed, further down.
    int mode = m_mode == SortUndetermined ? SortSingle : m_mode;
    SortEntry single = m_single;
    std::vector<SortEntry> multi = m_multi;
    // Ctrl turns a single sort into the first entry of a sort on several fields. Without Ctrl the
    // change goes the other way and the first entry survives.
    if (ctrl && mode == SortSingle) {
        mode = SortMulti;
        multi.clear();
        if (!single.field.isEmpty())
            multi.push_back(single);
    } else if (!ctrl && mode == SortMulti) {
        mode = SortSingle;
        single = multi.empty() ? SortEntry() : multi.front();
        multi.clear();
    }
    const QString field = m_model->fieldName(column);
    if (mode == SortSingle) {
        // Repeated double clicks on one title give 1, 2, 1: ascending, descending, ascending.
        // Another column starts at 1.
        const int dir = (single.field == field && single.direction == 1) ? 2 : 1;
        single.field = field;
        single.expr = espressioneCampo(field);
        single.column = column;
        single.direction = dir;
    } else {
        // A field already in the list turns its direction and keeps its rank; a new one goes to
        // the end, ascending.
        auto it = std::find_if(multi.begin(), multi.end(), [&](const SortEntry &e) { return e.field == field; });
        if (it != multi.end()) {
            it->direction = it->direction == 1 ? 2 : 1;
        } else {
            SortEntry e;
            e.field = field;
            e.expr = espressioneCampo(field);
            e.column = column;
            e.direction = 1;
            multi.push_back(e);
        }
    }
    // A refused sort is not remembered: the state changes only once allowed.
    if (!fieldAllowed(field)) {
        ui::warning(kNotIndexed);
        return false;
    }
    m_mode = mode;
    m_single = mode == SortSingle ? single : SortEntry();
    m_multi = mode == SortMulti ? multi : std::vector<SortEntry>();
    // Must come before the data is read again: beforeOpen() and CaricaAspettoGriglia() take the
    // sort from the stored layout and would bring the old one back.
    SalvaAspettoGriglia();
    if (TipoTabella != 0) {
        if (QXVTabella *t = tabella()) {
            t->setCampiIndice(campiOrdine());
            t->rileggi();
            CaricaAspettoGriglia();
        } else {
            ordinaMemoria();
            m_ds->rileggi();
        }
        const int c = colonnaDiCampo(field);
        if (c >= 0 && m_model->rowCount() > 0)
            setCurrentIndex(m_model->index(0, c));
        colourTitles();
        return true;
    }
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    // Starts from the base statement plus the search in force. The ORDER BY is not added here:
    // beforeOpen() appends it from the new sort.
    QStringList sql = SQLIniziale;
    if (!m_searchLine.isEmpty())
        sql << m_searchLine;
    // Without a stored layout the sort is not read back at open: keep it.
    const int keepMode = m_mode;
    const SortEntry keepSingle = m_single;
    const auto keepMulti = m_multi;
    const bool busy = m_busy;
    m_busy = true; // the window's handler must not rebuild the search away
    // Puts m_busy back also when reopen() throws; left at true it would keep the window from ever
    // rebuilding its statement.
    struct Restore {
        bool &flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_busy, busy};
    reopen(sql, m_searchParams);
    if (databaseImpostazioni() && !layoutStore().available()) {
        m_mode = keepMode;
        m_single = keepSingle;
        m_multi = keepMulti;
    }
    const int c = colonnaDiCampo(field);
    if (c >= 0 && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(std::min(row, m_model->rowCount() - 1), c));
    colourTitles();
    return true;
}

// --- commands ------------------------------------------------------------------

void TQXVGrid::AnnullaRicerca()
{
    if (!m_ds)
        return;
    emit inizioRicerca();
    // The end signal goes out on every return and on an exception, so a window linked through
    // m_busy is always released.
    struct End {
        TQXVGrid *g;
        ~End() { emit g->fineRicerca(); }
    } end{this};
    SalvaAspettoGriglia();
    if (QXVTabella *t = tabella()) {
        // The filter goes off and the order returns from the searched field to the grid's own sort
        // before the table is read again.
        m_ds->Filtered = false;
        t->setCampiIndice(campiOrdine());
        t->rileggi();
        CaricaAspettoGriglia();
        return;
    }
    if (TipoTabella == 2) {
        m_ds->Filtered = false;
        m_ds->rileggi();
        return;
    }
    // Cleared before the reopening, or the next title sort would bring the cancelled condition
    // back.
    m_searchLine.clear();
    m_searchParams.clear();
    reopen(SQLIniziale, {});
}

// SQL data returns to SQLIniziale, because beforeOpen() has written its ORDER BY into the
// dataset's lines and would add another to them. The other kinds hold no statement of the grid's
// and are simply closed and opened.
void TQXVGrid::riapriDati()
{
    if (TipoTabella == 0) {
        reopen(SQLIniziale, {});
        return;
    }
    m_ds->close();
    m_ds->open();
}

// The sort state as index fields, direction 2 meaning descending. An empty result is valid: the
// table then falls back on its primary key.
std::vector<QXVTabella::CampoIndice> TQXVGrid::campiOrdine() const
{
    std::vector<QXVTabella::CampoIndice> out;
    if (m_mode == SortMulti) {
        for (const SortEntry &e : m_multi)
            out.push_back({e.field, e.direction == 2});
    } else if (!m_single.field.isEmpty()) {
        out.push_back({m_single.field, m_single.direction == 2});
    }
    return out;
}

// Sorts the records in memory by the grid's sort and returns true only if they were sorted now, so
// callers know whether a new read is worthwhile. No sort, or the same one as last time, gives
// false.
bool TQXVGrid::ordinaMemoria()
{
    QXVMemoria *m = memoria();
    if (!m)
        return false;
    QStringList campi;
    bool discendente = false;
    if (m_mode == SortMulti) {
        for (const SortEntry &e : m_multi)
            campi << e.field;
        // ordinaSuCampi() has one direction for all fields, so that of the first sort field is
        // used: A descending and B ascending sorts both downwards, under the key "A;B DESC".
        discendente = !m_multi.empty() && m_multi.front().direction == 2;
    } else if (!m_single.field.isEmpty()) {
        campi << m_single.field;
        discendente = m_single.direction == 2;
    }
    if (campi.isEmpty())
        return false;
    const QString chiave = campi.join(QLatin1Char(';')) + (discendente ? QStringLiteral(" DESC") : QString());
    if (chiave == m_ordineMemoria)
        return false;
    m->ordinaSuCampi(campi.join(QLatin1Char(';')), discendente);
    m_ordineMemoria = chiave;
    return true;
}

void TQXVGrid::ApriQuery()
{
    QueryTool *tool = queryTool();
    if (!tool) {
        ui::warning(queryToolMissingText());
        return;
    }
    if (!m_ds)
        return;
    // Gives the window a chance to act before the tool reads the table.
    if (PrimaDellaLetturaTabella)
        PrimaDellaLetturaTabella();
    QueryToolRequest r;
    r.database = &m_ds->database();
    r.transaction = &m_ds->transaction();
    // The name set on the grid comes first; without one it is taken from the base statement.
    r.table = NomeTabella.isEmpty() ? tabellaDaSql(SQLIniziale) : NomeTabella;
    r.programFolder = DirectoryBin;
    r.iniSection = Ditta;
    r.runAtOnce = false;
    r.user = Utente;
    if (QXVTabella *t = tabella()) {
        r.table = t->NomeTabella();
        // For tables and memory records the tool is opened without a user, which resets r.user to
        // 0; SQL data passes Utente on.
        tool->MostraQuerySenzaUtente(r);
        return;
    }
    if (TipoTabella == 2) {
        // The records as the grid shows them, committed in the work table
        // the tool then reads.
        CopiaInTabellaAppoggio(m_ds->database(), TabellaAppoggio, *m_ds);
        r.table = TabellaAppoggio.trimmed().toUpper();
        tool->MostraQuerySenzaUtente(r);
        return;
    }
    tool->MostraQuery(r);
}

void TQXVGrid::DimezzaLarghezzaColonna()
{
    const int c = currentIndex().isValid() ? currentIndex().column() : -1;
    if (c < 0)
        return;
    setColumnWidth(c, columnWidth(c) / 2);
}

void TQXVGrid::StampaGriglia()
{
    if (TipoTabella != 0) {
        ui::warning(QStringLiteral("Funzionalità non disponibile per questo tipo di vista"));
        return;
    }
    if (PrimaDellaLetturaTabella)
        PrimaDellaLetturaTabella();
    // The print is given the key of the stored layout, not the look itself, so what is on screen
    // has to be stored first.
    SalvaAspettoGriglia();
    PrintRequest r;
    r.project = CodiceProgetto;
    // The code the layout was just stored under: the print shows the
    // columns as the grid shows them, also while the user's layouts last
    // only as long as the window.
    r.situation = situazioneMemorizzata();
    r.user = Utente;
    r.table = NomeTabella;
    r.sql = m_ds ? m_ds->sqlText() : QString();
    r.binDir = DirectoryBin;
    r.settings = databaseImpostazioni();
    // A registered handler replaces the whole dialog below.
    if (printHandler()) {
        printHandler()(*this, r);
        return;
    }
    // The print job lives while its dialog is open; its end removes the
    // generated project.
    TQXVGridStampa job(this);
    job.CodiceProgetto = r.project;
    job.CodiceSituazione = r.situation;
    job.Utente = r.user;
    job.NomeTabella = r.table;
    job.SQL = r.sql;
    job.DirectoryBin = r.binDir;
    job.Database = r.settings;
    job.Dati = m_ds;
    // Declared after the job it points to, so it is destroyed before it.
    TStQXVGridForm form(this, &job);
    ui::execModal(&form);
}

// --- search ----------------------------------------------------------------------

void TQXVGrid::RicercaCampoCorrente()
{
    if (!m_ds || !m_ds->isOpen())
        return;
    emit inizioRicerca();
    struct End {
        TQXVGrid *g;
        ~End()
        {
            emit g->fineRicerca();
        }
    } end{this};
    // Without a current cell the search goes to the column shown at the far left, whichever field
    // that is.
    const int column = currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
    const QString field = m_model->fieldName(column);
    if (field.isEmpty())
        return;
    // Table and in-memory data are filtered record by record: any field.
    if (TipoTabella == 0 && !fieldAllowed(field)) {
        ui::warning(kNotIndexed);
        return;
    }
    // Saved by hand because the search sets m_busy in a linked window, and the handler that saves
    // at closing then does nothing.
    SalvaAspettoGriglia();
    m_searchField = field;
    m_searchExpr = espressioneCampo(field);
    // A copy, since the searches started from the dialog reopen the data and replace its fields.
    const db::FieldInfo info = m_ds->fields()[size_t(column)];
    const FieldCategory cat = categoryOf(info.kind);

    auto *dlg = new TRQXVGridForm(this);
    // From here until it is cleared, m_dialog marks a search in progress: opens leave the stored
    // sort out, and FiltraRecord() reads the text from the dialog itself.
    m_dialog = dlg;
    dlg->EditGenerica->setEnabled(TipoTabella == 0);
    // Stored position and options.
    db::Database *sdb = databaseImpostazioni();
    std::optional<SearchDialogState> st;
    if (sdb)
        st = loadSearchState(*sdb, TabellaPosizioneFinestre, key());
    // The stored position and options are put back; at the first use the dialog is centred on the
    // primary screen. This happens before the signals are connected, so restoring the options
    // cannot start a search.
    if (st) {
        dlg->move(st->posX, st->posY);
        dlg->setTipoRicerca(st->info3);
        dlg->EditUpper->setChecked(st->info4 == 1);
        dlg->setOrdinamento(st->info1);
    } else if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        dlg->move(g.center() - QPoint(dlg->width() / 2, dlg->height() / 2));
    }
    // The record filter compares every field as text: the text box for all.
    if (TipoTabella == 0) {
        if (cat == FieldCategory::Numeric)
            dlg->soloTipiNumerici();
        else if (isDateCategory(cat))
            dlg->modoData();
        else if (cat == FieldCategory::Blob)
            dlg->EditUpper->setEnabled(false);
    }
    dlg->setFont(font());
    dlg->setWindowTitle(QStringLiteral("Ricerca su ") + m_model->title(field));

    // Typing goes through the timer, while Enter searches at once and then closes the dialog.
    connect(dlg, &TRQXVGridForm::testoCambiato, this, [this] { ui::guard([this] { typedSearch(); }); });
    connect(dlg, &TRQXVGridForm::invio, this, [this, dlg] {
        ui::guard([this] { EseguiRicerca(); });
        dlg->accept();
    });
    connect(dlg, &TRQXVGridForm::annulla, this, [this] { ui::guard([this] { resetSearchFromDialog(); }); });
    connect(dlg, &TRQXVGridForm::esegui, this, [this] { ui::guard([this] { RicercaGenerica(); }); });

    ui::execModal(dlg);

    m_timer.stop();
    // Everything is read from the dialog before it is deleted. An option with nothing chosen, -1,
    // is stored as 0.
    SearchDialogState now;
    now.posX = dlg->x();
    now.posY = dlg->y();
    now.info3 = std::max(0, dlg->tipoRicerca());
    now.info1 = std::max(0, dlg->ordinamento());
    now.info4 = dlg->EditUpper->isChecked() ? 1 : 0;
    // The filter still needs these after the dialog has gone, because further rows are read and
    // tested as the user scrolls.
    m_lastText = dlg->EditStringa->text();
    m_lastUpper = dlg->EditUpper->isChecked();
    m_lastType = dlg->tipoRicerca();
    // Cleared before the deletion, so that no handler finds a pointer to a destroyed dialog.
    m_dialog = nullptr;
    delete dlg;
    if (sdb)
        ui::guard([&] { saveSearchState(*sdb, TabellaPosizioneFinestre, key(), now); });
    // A filter keeps its field and text until F6.
    if (TipoTabella == 0) {
        // For SQL data the search is already part of the statement, so the field is no longer
        // needed and the stored look is applied again.
        m_searchField.clear();
        CaricaAspettoGriglia();
    }
}

void TQXVGrid::typedSearch()
{
    if (m_settings.timer) {
        // Each change starts the second over: keys at 0, 0.4 and 0.8 seconds lead to one search at
        // 1.8.
        m_timer.stop();
        m_timer.start();
    } else {
        EseguiRicerca();
    }
}

// Shows all rows again while the dialog stays open. Unlike AnnullaRicerca() it saves no layout and
// leaves the order of a table or of the records as the search set it.
void TQXVGrid::resetSearchFromDialog()
{
    m_timer.stop();
    if (TipoTabella != 0) {
        m_ds->Filtered = false;
        m_ds->rileggi();
        return;
    }
    m_searchLine.clear();
    m_searchParams.clear();
    reopen(SQLIniziale, {});
}

// Turns the dialog's choices into a condition and reopens the data with it. Input that is
// incomplete or refused returns before anything is changed, and a statement the database rejects
// is undone in the handler at the end.
void TQXVGrid::EseguiRicerca()
{
    m_timer.stop();
    TRQXVGridForm *dlg = m_dialog;
    // The timer may still fire when the dialog has gone; there is then nothing to search for.
    if (!dlg || !m_ds)
        return;
    if (TipoTabella != 0) {
        filtraDati(*dlg);
        return;
    }
    const int column = colonnaDiCampo(m_searchField);
    if (column < 0)
        return;
    const db::FieldInfo info = m_ds->fields()[size_t(column)];
    const FieldCategory cat = categoryOf(info.kind);

    SearchInput in;
    in.expr = m_searchExpr;
    in.category = cat;
    in.upper = dlg->EditUpper->isChecked();
    in.type = std::max(0, dlg->tipoRicerca());
    in.conjunction = conjunctionFor(SQLIniziale);
    if (isDateCategory(cat)) {
        const QString t1 = dlg->EditData1->text().trimmed();
        const QString t2 = dlg->EditData2->text().trimmed();
        const QDate d1 = fmt::strToDate(t1);
        const QDate d2 = fmt::strToDate(t2);
        // On a date and time column the search waits for all 10 characters: 01/02/24 has 8 and is
        // passed over without a message, since the user may still be typing.
        if (cat == FieldCategory::DateTime && (!d1.isValid() || t1.size() != 10))
            return; // an incomplete date leaves the data as it is
        const QString colonna = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        if (!t1.isEmpty() && !d1.isValid()) {
            ui::warning(QStringLiteral("Attenzione: \"%1\" non è una data valida per la colonna \"%2\".").arg(t1, colonna));
            return;
        }
        if (!t2.isEmpty() && !d2.isValid()) {
            ui::warning(QStringLiteral("Attenzione: \"%1\" non è una data valida per la colonna \"%2\".").arg(t2, colonna));
            return;
        }
        in.from = d1;
        in.to = d2;
        // For dates the two limits say everything, so the type chosen for text does not apply.
        in.type = SearchGreaterEqual;
    } else {
        in.text = dlg->EditStringa->text();
        // A numeric column compared with ">=" takes a number typed as the
        // grid shows it (decimal comma, thousands dots, or the keypad's
        // point); anything else is refused by name and the rows stay as
        // they are.
        if (cat == FieldCategory::Numeric && in.type != SearchContains && !in.text.trimmed().isEmpty()) {
            const std::optional<QString> numero = platform::Importo::canonicalTyped(in.text);
            if (!numero) {
                const QString colonna = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
                ui::warning(QStringLiteral("Attenzione: la colonna \"%1\" contiene numeri: \"%2\" non è un numero.")
                                .arg(colonna, in.text));
                return;
            }
            in.text = *numero;
        }
    }
    // A snapshot of the statement, its parameters and the search in force, taken before any of
    // them changes, for the return in the catch below.
    const QStringList sqlPrima = m_ds->sql();
    const QVariantMap parametriPrima = m_ds->params;
    const QVariantMap ricercaPrima = m_searchParams;
    const QString lineaPrima = m_searchLine;
    const SqlFragment cond = searchCondition(in);
    QStringList sql = SQLIniziale;
    if (!cond.isEmpty()) {
        sql << cond.lines;
        const int order = dlg->ordinamento();
        // An order chosen in the dialog sorts by the searched field; otherwise the grid's own sort
        // is kept. Either has to be written here, because beforeOpen() adds none while the dialog
        // is open.
        if (order == OrderAscending || order == OrderDescending)
            sql << searchOrderLines(m_searchExpr, cat, in.upper, order);
        else
            sql << searchKeepOrder(orderInput(), OrderBy);
        // Only the condition is remembered, without the order lines, so that a title sort can add
        // a different order to it.
        m_searchLine = cond.lines.join(QLatin1Char(' '));
        m_searchParams = cond.params;
    } else {
        // An empty condition ends the search: the base statement is reopened as it is.
        m_searchLine.clear();
        m_searchParams.clear();
    }
    try {
        reopen(sql, m_searchParams);
    } catch (const db::Error &e) {
        // A value the database refuses for the column (a number beyond its
        // range): the rows before the search come back, and the user is
        // told which column refused what.
        const QString colonna = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // The members go back first, so that they match the statement reopened below.
        m_searchLine = lineaPrima;
        m_searchParams = ricercaPrima;
        ui::guard([&] {
            m_ds->close();
            m_ds->setRighe(sqlPrima, m_ds->m_where);
            m_ds->params = parametriPrima;
            m_ds->open();
        });
        ui::warning(QStringLiteral("Attenzione: la colonna \"%1\" non accetta il valore di ricerca \"%2\".\n%3")
                        .arg(colonna, in.text, e.message()));
    }
}

// Searches table and memory data by reading it again under FiltraRecord(). A table is also put in
// ascending order of the searched field; records in memory are sorted only if the dialog asks for
// it.
void TQXVGrid::filtraDati(TRQXVGridForm &dlg)
{
    if (QXVTabella *t = tabella()) {
        // The table in the order of the searched field, from the first
        // record that passes.
        m_ds->Filtered = true;
        t->setCampiIndice({{m_searchField, false}});
        t->rileggi();
    } else {
        if (dlg.EditStringa->text().isEmpty()) {
            m_ds->Filtered = false;
        } else {
            m_ds->Filtered = true;
            const int order = dlg.ordinamento();
            if (order == OrderAscending || order == OrderDescending) {
                memoria()->ordinaSuCampi(m_searchField, order == OrderDescending);
                // The records are now in the search's order, not the grid's. Clearing the key
                // makes the next ordinaMemoria() sort them again.
                m_ordineMemoria.clear();
            }
        }
        m_ds->rileggi();
    }
    const int c = colonnaDiCampo(m_searchField);
    if (c >= 0 && m_model->rowCount() > 0) {
        const bool prima = m_scorriColonne;
        // The search goes to the first row found and, unlike an ordinary change of row, also
        // scrolls sideways to the searched column.
        m_scorriColonne = true;
        setCurrentIndex(m_model->index(0, c));
        m_scorriColonne = prima;
    }
    // With the dialog open this applies the look but leaves the table in the order of the search.
    if (TipoTabella == 1)
        CaricaAspettoGriglia();
}

// Decides whether a record passes the filter. The comparison is made on the text the grid
// displays, so a search matches what the user sees. A record passes only if the searched field is
// known and has a value in the row.
bool TQXVGrid::FiltraRecord(const QXVDataset &ds, const std::vector<QVariant> &row) const
{
    if (m_searchField.isEmpty())
        return false;
    const int i = ds.fieldIndex(m_searchField);
    if (i < 0 || size_t(i) >= row.size())
        return false;
    // The open dialog gives the live text and options; afterwards the copies kept when it closed
    // take over.
    QString text = m_dialog ? m_dialog->EditStringa->text() : m_lastText;
    const bool upper = m_dialog ? m_dialog->EditUpper->isChecked() : m_lastUpper;
    const int type = m_dialog ? m_dialog->tipoRicerca() : m_lastType;
    QString value = QXVGridModel::displayText(row[size_t(i)], ds.fields()[size_t(i)]);
    if (upper) {
        value = value.toUpper();
        text = text.toUpper();
    }
    switch (type) {
    case SearchContains: return value.contains(text);
    case SearchBeginsWith: return value.startsWith(text);
    // A comparison of text, not of numbers: against "10" the value "9" passes, because the
    // character 9 comes after 1.
    default: return value.compare(text) >= 0;
    }
}

void TQXVGrid::RicercaGenerica()
{
    TRQXVGridForm *dlg = m_dialog;
    if (!dlg || !m_ds)
        return;
    // The matching end signal comes from RicercaCampoCorrente(), which is still waiting for the
    // dialog this was started from.
    emit inizioRicerca();
    SalvaAspettoGriglia();
    QStringList origins;
    for (const auto &f : m_ds->fields())
        origins << f.origin();
    const SqlFragment g = genericSearch(SQLIniziale, origins, dlg->EditStringa->text());
    QStringList sql = SQLIniziale;
    sql << g.lines;
    // The condition on all fields is not remembered, so later reopenings start from the base
    // statement alone.
    m_searchLine.clear();
    m_searchParams.clear();
    reopen(sql, g.params);
}

// --- personalisation -------------------------------------------------------------

void TQXVGrid::PersonalizzaGriglia()
{
    db::Database *sdb = databaseImpostazioni();
    if (!sdb)
        return;
    // The window reads the stored rows, so the look on screen is stored before it opens.
    SalvaAspettoGriglia();
    auto *form = new TPQXVGridForm(this, TabellaAspettoGriglia, CodiceProgetto, Utente, m_situazione, *sdb);
    // AspettoBase() and AcquisisciAspettoDa() run from buttons of this window and reach it through
    // m_personal, to empty it before they replace the rows and fill it afterwards.
    m_personal = form;
    QFont f = font();
    if (f.pointSizeF() > 10)
        f.setPointSizeF(10);
    form->setFont(f);
    form->setWindowTitle(QStringLiteral("Personalizzazione Griglia"));
    form->onAspettoBase = [this] { AspettoBase(); };
    form->onAcquisisciDa = [this] { AcquisisciAspettoDa(); };
    ui::execModal(form);
    m_personal = nullptr;
    delete form;
    // Brings what was changed in the window onto the grid.
    CaricaAspettoGriglia();
}

void TQXVGrid::AspettoBase()
{
    auto *warn = new TAvQXVGrForm(this);
    const int r = ui::execModal(warn);
    // Either the dialog's result or its own record of the answer counts as consent.
    const bool ok = r == 1 || warn->risultato() == 1;
    delete warn;
    if (!ok)
        return;
    // While set, the handler collegaFinestra() puts on closing does not save, so the close below
    // cannot store the old look over the reset. The struct clears it also on an exception.
    AggiornamentoAspettoInCorso = true;
    struct End {
        bool &flag;
        ~End() { flag = false; }
    } end{AggiornamentoAspettoInCorso};
    // The window's uncommitted edits are rolled back first, since the reset touches the same
    // stored rows.
    if (m_personal)
        m_personal->chiudiDati();
    layoutStore().reset(TabellaPosizioneFinestre);
    m_hiddenWidths.clear();
    // Back to undetermined, so the next open decides the kind of sort afresh from what is stored.
    m_mode = SortUndetermined;
    m_single = SortEntry();
    m_multi.clear();
    if (m_ds) {
        m_ds->close();
        horizontalHeader()->reset();
        m_searchLine.clear();
        m_searchParams.clear();
        riapriDati();
        // The base look, as at the first open: default titles, colours and
        // visibility, each column as wide as its title and values need.
        for (int c = 0; c < m_model->columnCount(); ++c) {
            const QString name = m_model->fieldName(c);
            m_model->setTitle(name, name);
            m_model->setColumnColor(name, QColor());
            horizontalHeader()->setSectionHidden(c, false);
        }
        m_defaultWidthsSet = false;
        defaultWidths();
    }
    // Stores the base look just built. It needs the data open again, and the window must reload
    // only after it.
    SalvaAspettoGriglia();
    if (m_personal)
        m_personal->CaricaGriglia();
}

void TQXVGrid::AcquisisciAspettoDa()
{
    GridLayoutStore store = layoutStore();
    QStringList users;
    for (int u : store.otherUsers())
        users << QString::number(u);
    auto *dlg = new TAcqAspettoDaQXVGridForm(this);
    dlg->setFont(font());
    dlg->ComboUtente->addItems(users);
    // Nothing is preselected, so a confirmation always follows a choice.
    dlg->ComboUtente->setCurrentIndex(-1);
    const int r = ui::execModal(dlg);
    const QString chosen = dlg->utenteScelto();
    delete dlg;
    if (r != 1 || chosen.isEmpty())
        return;
    AggiornamentoAspettoInCorso = true;
    struct End {
        bool &flag;
        ~End() { flag = false; }
    } end{AggiornamentoAspettoInCorso};
    // The window's pending edits would hold the rows the copy replaces.
    if (m_personal)
        m_personal->chiudiDati();
    try {
        store.copyFrom(chosen.toInt());
    } catch (const db::Error &e) {
        // After a failed copy the grid keeps its look, and the window, emptied above, is filled
        // again from the stored rows.
        ui::error(e.message());
        if (m_personal)
            m_personal->CaricaGriglia();
        return;
    }
    if (m_ds) {
        // The copied layout may hold another kind of sort. Reopening then reads and applies it all
        // through beforeOpen() and afterOpen().
        m_mode = SortUndetermined;
        m_searchLine.clear();
        m_searchParams.clear();
        riapriDati();
    }
    if (m_personal)
        m_personal->CaricaGriglia();
}

} // namespace grid
