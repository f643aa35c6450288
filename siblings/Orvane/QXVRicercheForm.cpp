/*
 * Shows a modal search over one table: a box for each search field above a grid of the matching
 * rows. Typing starts a short timer, and when it fires the query is built again from all the boxes
 * and the grid refilled. The constructor runs the first search itself, then moves to the row the
 * descriptor asks for and restores the window's stored geometry. The list of columns ties the
 * parts together, as its order is that of the SELECT, of the grid and of the lookups for the
 * answer. Closing stores the geometry, and the caller then reads the answer from the selected row.
 */
#include "QXVRicercheForm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The sort comes before this limit, so a larger result shows its first 2000 rows in the current
// order; typing more text brings the others within reach.
constexpr int kMaxRighe = 2000;

QString testoValore(const QVariant &v)
{
    if (v.isNull())
        return QString();
    // Four decimals, then trailing zeros and a bare point are dropped: 12.5 goes from "12.5000" to
    // "12.5", and 100 from "100.0000" to "100". The loop ends once the point is gone, so the zeros
    // of the whole part stay.
    if (v.typeId() == QMetaType::Double) {
        QString s = QString::number(v.toDouble(), 'f', 4);
        while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
            s.chop(1);
        return s;
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}
} // namespace

QXVRicercheForm::QXVRicercheForm(db::Database &archivio, const QXVDescrittore &d, int utente, QWidget *parent)
    : QDialog(parent), m_db(archivio), m_d(d), m_utente(utente)
{
    setObjectName(QStringLiteral("QXVRicercheForm"));
    // What is searched, as the caller says it or as the table is known.
    QString titolo = d.Titolo.isEmpty() ? TitoloRicercaTabella(d.NomeTabella) : d.Titolo;
    if (titolo.isEmpty())
        titolo = QStringLiteral("Ricerca - ") + d.NomeTabella;
    setWindowTitle(titolo);
    resize(640, 420);

    // Search fields come first, then the return fields not already among them: searching A and B
    // and returning B and C gives A, B, C. A return field is therefore always in the grid, which
    // risposta() relies on.
    for (const auto &c : d.CampiRic)
        if (!m_colonne.contains(c.first))
            m_colonne << c.first;
    for (const QString &c : d.CampiRitorno)
        if (!m_colonne.contains(c))
            m_colonne << c;

    auto *layout = new QVBoxLayout(this);
    auto *campi = new QGridLayout;
    int riga = 0;
    for (const auto &c : d.CampiRic) {
        auto *label = new QLabel(c.second, this);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit_") + c.first);
        edit->setClearButtonEnabled(true);
        label->setBuddy(edit);
        // Two label and box pairs per grid row: the fourth field (riga 3) goes to row 1, columns 2
        // and 3.
        campi->addWidget(label, riga / 2, (riga % 2) * 2);
        campi->addWidget(edit, riga / 2, (riga % 2) * 2 + 1);
        edit->installEventFilter(this);
        // Each keystroke restarts the timer, so the query waits for a pause in typing, and the
        // field edited last becomes the sort column. The timer is created further down, which
        // works because textEdited comes only from the user's typing.
        connect(edit, &QLineEdit::textEdited, this, [this, c] {
            m_ordine = c.first;
            m_timer->start();
        });
        m_caselle << edit;
        ++riga;
    }
    layout->addLayout(campi);

    m_model = new QStandardItemModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GridRicerca"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { accept(); });
    layout->addWidget(m_grid, 1);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &QXVRicercheForm::aggiorna);

    // The order matters: the sort column must be set before the first query, and posiziona() can
    // only search rows already loaded.
    m_ordine = d.FocusIniziale;
    aggiorna();
    posiziona();
    if (QLineEdit *e = casella(d.FocusIniziale)) {
        setFocusProxy(e);
        e->setFocus();
    }
    caricaPosizione();
}

QXVRicercheForm::~QXVRicercheForm() = default;

// Finds a box by the object name given in the constructor; null when the field has none, as with
// an empty initial field.
QLineEdit *QXVRicercheForm::casella(const QString &campo) const
{
    for (QLineEdit *e : m_caselle)
        if (e->objectName() == QStringLiteral("Edit_") + campo)
            return e;
    return nullptr;
}

int QXVRicercheForm::righe() const { return m_model->rowCount(); }

void QXVRicercheForm::aggiorna()
{
    // A direct call, as from the Enter key, also cancels the pending run, so the same search is
    // not repeated.
    m_timer->stop();
    QStringList where;
    QVariantList valori;
    if (m_d.ConFiltro) {
        where << "CAST(" + m_d.FiltroCampo + " AS VARCHAR(100))=?";
        valori << m_d.FiltroValore;
    }
    // Box i belongs to CampiRic[i], as the constructor adds them in step. Values are appended
    // together with their conditions, the filter first, so the bind positions below match the
    // question marks. The cast lets typed text match inside numbers and dates too.
    for (int i = 0; i < m_caselle.size(); ++i) {
        const QString t = m_caselle[i]->text().trimmed();
        if (t.isEmpty())
            continue;
        where << "CAST(" + m_d.CampiRic[i].first + " AS VARCHAR(200)) CONTAINING ?";
        valori << t;
    }
    QString sql = "SELECT FIRST " + QString::number(kMaxRighe) + " " + m_colonne.join(", ") + " FROM " +
                  m_d.NomeTabella;
    if (!where.isEmpty())
        sql += " WHERE " + where.join(" AND ");
    const QString ordine = m_colonne.contains(m_ordine) ? m_ordine : m_colonne.first();
    sql += " ORDER BY " + ordine;

    // clear() drops the headers along with the rows, so they are set again on each search.
    m_model->clear();
    QStringList intestazioni;
    for (const QString &c : m_colonne) {
        QString label = c;
        for (const auto &r : m_d.CampiRic)
            if (r.first == c)
                label = r.second;
        intestazioni << label;
    }
    m_model->setHorizontalHeaderLabels(intestazioni);

    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_db, &tr, db::Sql::Composta(sql));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    q.open();
    while (!q.eof()) {
        QList<QStandardItem *> riga;
        for (int i = 0; i < m_colonne.size(); ++i) {
            auto *item = new QStandardItem(testoValore(q.value(i)));
            item->setData(q.value(i), Qt::UserRole);
            riga << item;
        }
        m_model->appendRow(riga);
        q.next();
    }
    tr.commit();
    m_grid->resizeColumnsToContents();
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
}

// Selects the first loaded row whose displayed text equals all the wanted values, spaces at the
// ends aside. A wanted column that is not in the grid matches no row, and without a match the
// selection stays as aggiorna() left it.
void QXVRicercheForm::posiziona()
{
    if (m_d.Posiziona.isEmpty())
        return;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        bool uguale = true;
        for (const auto &p : m_d.Posiziona) {
            const int c = m_colonne.indexOf(p.first);
            if (c < 0 || m_model->item(r, c)->text().trimmed() != p.second.trimmed()) {
                uguale = false;
                break;
            }
        }
        if (uguale) {
            m_grid->selectRow(r);
            m_grid->scrollTo(m_model->index(r, 0));
            return;
        }
    }
}

// Gives the displayed texts of the return fields, joined in the descriptor's order, for example
// "7;12.5". A null value leaves an empty piece, and no selected row gives an empty string.
QString QXVRicercheForm::risposta() const
{
    const QModelIndexList sel = m_grid->selectionModel() ? m_grid->selectionModel()->selectedRows() : QModelIndexList();
    if (sel.isEmpty())
        return QString();
    const int r = sel.first().row();
    QStringList valori;
    for (const QString &c : m_d.CampiRitorno)
        valori << m_model->item(r, m_colonne.indexOf(c))->text();
    return valori.join(';');
}

bool QXVRicercheForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const int rows = m_model->rowCount();
        const QModelIndexList sel = m_grid->selectionModel()->selectedRows();
        const int cur = sel.isEmpty() ? -1 : sel.first().row();
        // Arrows pressed in a search box move the grid's selection while the focus stays in the
        // box; the grid handles its own. With no selection cur is -1, so Down gives 0 and Up gives
        // -2, which qBound raises to 0.
        if ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) && o != m_grid && rows > 0) {
            const int next = qBound(0, cur + (k->key() == Qt::Key_Down ? 1 : -1), rows - 1);
            m_grid->selectRow(next);
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter pressed before the timer fires would otherwise accept a row of the previous
            // search. The refreshed grid has its first row selected, and that is the one returned.
            if (m_timer->isActive())
                aggiorna();
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Both accept() and reject() end here, so the geometry is stored whichever way the window closes,
// and while it is still shown.
void QXVRicercheForm::done(int r)
{
    salvaPosizione();
    QDialog::done(r);
}

void QXVRicercheForm::caricaPosizione()
{
    try {
        db::Transaction tr(m_db, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(m_db, &tr,
                    "SELECT POSX, POSY, DIMX, DIMY FROM STOPOS1 WHERE CODICEPROGETTO=? AND CODICESITUAZIONE=? AND "
                    "CODICEUTENTE=?");
        q.bind(0, m_d.CodiceProgettoForm);
        q.bind(1, m_d.SituazioneForm);
        q.bind(2, m_utente);
        q.open();
        // Sizes of 100 or less are ignored, so a damaged row cannot open a window too small to
        // use.
        if (!q.eof() && q.asInt("DIMX") > 100 && q.asInt("DIMY") > 100) {
            move(int(q.asInt("POSX")), int(q.asInt("POSY")));
            resize(int(q.asInt("DIMX")), int(q.asInt("DIMY")));
        }
        tr.commit();
    } catch (const db::Error &) {
        // no stored position: the default size stays
    }
}

void QXVRicercheForm::salvaPosizione()
{
    try {
        db::Transaction tr(m_db);
        tr.start();
        db::Query q(m_db, &tr,
                    "UPDATE OR INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, DIMX, "
                    "DIMY) VALUES (?, ?, ?, ?, ?, ?, ?)");
        // The values follow the column order of the statement. x() and y() include the window
        // frame as move() does, while width() and height() exclude it as resize() does, so the
        // stored numbers restore the same place.
        const QVariant v[] = {m_d.CodiceProgettoForm, m_d.SituazioneForm, m_utente, x(), y(), width(), height()};
        for (int i = 0; i < 7; ++i)
            q.bind(i, v[i]);
        q.exec();
        tr.commit();
    } catch (const db::Error &) {
        // a position that cannot be stored is not worth a message
    }
}
