/*
 * Shows a QXVDataset in a Qt table view. setDataset ties the dataset's signals to the model's
 * resets, row removals and inserts, while data() and headerData() answer straight from the
 * dataset's rows and fields. Titles and colours are kept here by upper-case field name, so they
 * outlast a reopening or a change of dataset. Rows beyond the first batch come when the view calls
 * fetchMore.
 */
#include "framework/grid/QXVGridModel.h"

#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <cmath>

namespace grid {

QXVGridModel::QXVGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void QXVGridModel::setDataset(QXVDataset *ds)
{
    beginResetModel();
    // The old dataset's signals must not reach the model once m_ds points elsewhere.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    m_fallito = false;
    if (ds) {
        connect(ds, &QXVDataset::aboutToOpen, this, [this] {
            m_fallito = false;
            m_nomi.clear();
            // Until opened or closed, the counts are 0 and rowsFetched is ignored: the first batch
            // arrives inside the reset, which already covers it.
            m_resetting = true;
            beginResetModel();
        });
        connect(ds, &QXVDataset::opened, this, [this] {
            leggiNomi();
            // Cleared before endResetModel, since the view asks for the counts as soon as the
            // reset ends.
            m_resetting = false;
            endResetModel();
        });
        connect(ds, &QXVDataset::aboutToClose, this, [this] { beginResetModel(); });
        // Also reached when apriDati fails during open(): it then ends the reset that aboutToOpen
        // began, with no aboutToClose before it.
        connect(ds, &QXVDataset::closed, this, [this] {
            m_nomi.clear();
            m_resetting = false;
            endResetModel();
        });
        // Records read again (a filter, an order): the columns stay, so the
        // view keeps their order, widths and titles.
        connect(ds, &QXVDataset::rowsAboutToBeDropped, this, [this](int count) {
            // Sent while the rows are still there, as beginRemoveRows needs: 200 rows give the
            // range 0 to 199. With no rows the last would be -1, so both calls are left out.
            m_dropping = count > 0;
            if (m_dropping)
                beginRemoveRows(QModelIndex(), 0, count - 1);
        });
        connect(ds, &QXVDataset::rowsDropped, this, [this] {
            m_fallito = false;
            if (m_dropping)
                endRemoveRows();
            m_dropping = false;
        });
        connect(ds, &QXVDataset::rowsFetched, this, [this](int first, int last) {
            if (m_resetting)
                return;
            beginInsertRows(QModelIndex(), first, last);
            endInsertRows();
        });
    }
    // The dataset may be open already, with no opened signal to come.
    leggiNomi();
    endResetModel();
}

void QXVGridModel::leggiNomi()
{
    m_nomi.clear();
    if (!m_ds || !m_ds->isOpen())
        return;
    for (const db::FieldInfo &f : m_ds->fields())
        m_nomi << f.name.toUpper();
}

int QXVGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_ds || !m_ds->isOpen() || m_resetting)
        return 0;
    return m_ds->fetchedCount();
}

int QXVGridModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_ds || !m_ds->isOpen() || m_resetting)
        return 0;
    return int(m_ds->fields().size());
}

// The cached names serve when their number matches the fields; otherwise the name is converted on
// the spot. Empty for a column out of range.
QString QXVGridModel::fieldName(int column) const
{
    if (!m_ds || column < 0 || size_t(column) >= m_ds->fields().size())
        return QString();
    if (m_nomi.size() == qsizetype(m_ds->fields().size()))
        return m_nomi.at(column);
    return m_ds->fields()[size_t(column)].name.toUpper();
}

namespace {
// Amounts as an accountant reads them: thousands grouped, two decimals
// always, the further ones only when they are not zero.
QString amountPattern(int decimali)
{
    // With decimali 4 the pattern is #,##0.00##, so 1234.5 shows two decimals and 1234.5678 all
    // four.
    QString pattern = QStringLiteral("#,##0.") + QString(qMin(decimali, 2), QLatin1Char('0'));
    if (decimali > 2)
        pattern += QString(decimali - 2, QLatin1Char('#'));
    return pattern;
}
} // namespace

// A negative scale holds the number of decimals: -2 gives two. Without one, an Importo uses
// Importo::Decimals and a double goes through floatToStr; a Decimal carries its own count and
// ignores the scale. Null gives empty text, not a zero.
QString QXVGridModel::displayText(const QVariant &v, const db::FieldInfo &f)
{
    if (v.isNull() || !v.isValid())
        return QString();
    const int id = v.typeId();
    if (id == qMetaTypeId<platform::Importo>())
        return v.value<platform::Importo>().format(amountPattern(f.scale < 0 ? -f.scale : platform::Importo::Decimals));
    if (id == qMetaTypeId<db::Decimal>()) {
        const db::Decimal x = v.value<db::Decimal>();
        return fmt::formatDecimal(amountPattern(x.decimals), x.mantissa, x.decimals);
    }
    switch (id) {
    case QMetaType::QDate:
        return fmt::formatDate(v.toDate());
    case QMetaType::QDateTime:
        return fmt::formatDateTime(v.toDateTime(), fmt::settings().shortDateFormat + QStringLiteral(" hh:nn:ss"));
    case QMetaType::Double:
        if (f.scale < 0)
            return fmt::formatFloat(amountPattern(-f.scale), v.toDouble());
        return fmt::floatToStr(v.toDouble());
    default:
        return v.toString();
    }
}

// Display and tooltip get formatted text, EditRole the raw value. An invalid QVariant leaves the
// choice to the view's defaults.
QVariant QXVGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_ds || !m_ds->isOpen() || index.row() >= m_ds->fetchedCount())
        return QVariant();
    const auto &fields = m_ds->fields();
    if (size_t(index.column()) >= fields.size())
        return QVariant();
    const db::FieldInfo &f = fields[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return displayText(m_ds->row(index.row())[size_t(index.column())], f);
    case Qt::EditRole:
        return m_ds->row(index.row())[size_t(index.column())];
    case Qt::BackgroundRole: {
        const QColor c = m_columnColors.value(f.name.toUpper());
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::TextAlignmentRole: {
        if (f.isNumber())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant QXVGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row numbers start at 1: section 0 shows 1.
    if (orientation != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole)
        return QVariant();
    const QString name = fieldName(section);
    if (name.isEmpty())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_titles.value(name, name);
    case Qt::BackgroundRole: {
        const QColor c = m_titleColors.value(name);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default:
        return QVariant();
    }
}

bool QXVGridModel::canFetchMore(const QModelIndex &parent) const
{
    // allFetched can still be false after the last row, so one more fetchMore may bring nothing.
    return !parent.isValid() && !m_fallito && m_ds && m_ds->isOpen() && !m_ds->allFetched();
}

void QXVGridModel::fetchMore(const QModelIndex &parent)
{
    // The view asks from its own events (a scroll, a layout): a failure of
    // the archive is shown here, once, never thrown into the view.
    if (canFetchMore(parent) && !ui::guard([this] { m_ds->fetchMore(batch); }))
        m_fallito = true;
}

Qt::ItemFlags QXVGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void QXVGridModel::setTitle(const QString &field, const QString &t)
{
    if (m_titles.value(field.toUpper()) == t)
        return;
    m_titles.insert(field.toUpper(), t);
    // While the dataset is closed there are no columns: the title is only stored, and shows at the
    // next open.
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (fieldName(i) == field.toUpper())
            emit headerDataChanged(Qt::Horizontal, i, i);
}

void QXVGridModel::setTitles(const QHash<QString, QString> &titles)
{
    bool cambiato = false;
    for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
        const QString f = it.key().toUpper();
        if (m_titles.value(f) == it.value())
            continue;
        m_titles.insert(f, it.value());
        cambiato = true;
    }
    // One signal for the whole header, however many titles changed.
    const int n = columnCount();
    if (cambiato && n > 0)
        emit headerDataChanged(Qt::Horizontal, 0, n - 1);
}

QString QXVGridModel::title(const QString &field) const
{
    return m_titles.value(field.toUpper(), field.toUpper());
}

void QXVGridModel::setTitleColor(const QString &field, const QColor &c)
{
    // A missing entry reads as an invalid colour, so clearing a field that has none returns here.
    if (m_titleColors.value(field.toUpper()) == c)
        return;
    if (c.isValid())
        m_titleColors.insert(field.toUpper(), c);
    else
        m_titleColors.remove(field.toUpper());
    const int n = columnCount();
    if (n > 0)
        emit headerDataChanged(Qt::Horizontal, 0, n - 1);
}

void QXVGridModel::clearTitleColors()
{
    if (m_titleColors.isEmpty())
        return;
    m_titleColors.clear();
    const int n = columnCount();
    if (n > 0)
        emit headerDataChanged(Qt::Horizontal, 0, n - 1);
}

void QXVGridModel::setColumnColor(const QString &field, const QColor &c)
{
    if (m_columnColors.value(field.toUpper()) == c)
        return;
    if (c.isValid())
        m_columnColors.insert(field.toUpper(), c);
    else
        m_columnColors.remove(field.toUpper());
    // The notice covers all fetched cells, not just the field's column; with no rows or no columns
    // there would be no valid corner index to give.
    const int rows = rowCount(), cols = columnCount();
    if (rows > 0 && cols > 0)
        emit dataChanged(index(0, 0), index(rows - 1, cols - 1), {Qt::BackgroundRole});
}

} // namespace grid
