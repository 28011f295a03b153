/*
 * Presents a dataset as a flat table of configurable columns, with per-column visibility, value
 * filters, sorting and prefix search. source_ supplies the dataset's fields and rows. columns_
 * holds the columns in force, states_ holds their visibility and filter state at the same
 * positions, and bound_ holds each column's source field index or -1. When a filter is set or a
 * sort column is chosen, rowMap_ lists the source rows in view order; otherwise view rows and
 * source rows are the same. Column, filter and source changes rebuild this inside a model reset
 * and emit contentChanged; sort resets without emitting it.
 */
#include "durnak/grid/gridmodel.hpp"

#include <algorithm>

#include "durnak/data/lettercase.hpp"
#include "durnak/data/numberformat.hpp"
#include "durnak/protocol/turkish_order.hpp"

namespace durnak::grid {

namespace {

// Field types that sort, align and export as numbers.
bool numericType(protocol::FieldType type)
{
    using protocol::FieldType;
    switch (type) {
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Float64:
    case FieldType::Currency:
    case FieldType::Bcd:
        return true;
    default:
        return false;
    }
}

} // namespace

// Source resets, value changes and inserted rows come back here either as a full reset or as a
// narrower update.
GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent)
{
    connect(&source_, &QAbstractItemModel::modelReset, this, &GridModel::sourceReset);
    connect(&source_, &QAbstractItemModel::dataChanged, this, &GridModel::sourceDataChanged);
    connect(&source_, &QAbstractItemModel::rowsInserted, this, &GridModel::sourceRowsInserted);
}

GridModel::~GridModel() = default;

// Clears columns_ and states_ first, so rebind rebuilds them from the new declaration and every
// earlier visibility choice and filter is dropped. An empty list switches to automatic columns,
// one per dataset field.
void GridModel::setColumns(GridColumns columns)
{
    beginResetModel();
    declared_ = std::move(columns);
    columns_.clear();
    states_.clear();
    rebind();
    applyFilters();
    endResetModel();
    emit contentChanged();
}

// Builds columns_ and states_ and always refreshes bound_. Automatic columns, with their states,
// are kept as long as the dataset has the same field names in the same order; any other change
// starts fresh states. Declared columns are copied only when the count differs, which is the case
// right after setColumns. A later source reset therefore keeps the visibility and filters the user
// chose.
void GridModel::rebind()
{
    if (declared_.empty()) {
        // Auto columns follow the dataset's fields; states survive while the fields stay.
        GridColumns fresh;
        for (int c = 0; c < source_.columnCount(); ++c) {
            GridColumn column;
            column.name = source_.fieldName(c);
            column.field = column.name;
            fresh.push_back(std::move(column));
        }
        const bool same = fresh.size() == columns_.size()
                          && std::equal(fresh.begin(), fresh.end(), columns_.begin(),
                                        [](const GridColumn& a, const GridColumn& b) { return a.field == b.field; });
        if (!same) {
            columns_ = std::move(fresh);
            states_.assign(columns_.size(), ColumnState{});
        }
    } else if (columns_.size() != declared_.size()) {
        columns_ = declared_;
        states_.clear();
        for (const auto& column : columns_) {
            ColumnState state;
            // Shown means visible and offered, Pinned means visible only, and Offered means
            // offered but hidden; any other value means neither.
            state.visible = column.visibility == Visibility::Shown || column.visibility == Visibility::Pinned;
            state.offered = column.visibility == Visibility::Shown || column.visibility == Visibility::Offered;
            states_.push_back(state);
        }
    }
    bound_.clear();
    // Field positions can move with a new dataset, so the binding is looked up again even when the
    // columns stay the same. An empty field leaves the column unbound.
    for (const auto& column : columns_)
        bound_.push_back(column.field.isEmpty() ? -1 : source_.columnOf(column.field));
}

// A name match in any column wins over a field match, and both comparisons ignore case. Returns -1
// when nothing matches.
int GridModel::columnIndex(const QString& nameOrField) const
{
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].name.compare(nameOrField, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (!columns_[c].field.isEmpty() && columns_[c].field.compare(nameOrField, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    return -1;
}

void GridModel::setDataSet(data::TClientDataSet* dataSet)
{
    source_.setDataSet(dataSet);  // resets through sourceReset
}

// A new locale changes the display texts that filters compare against, so the filtered rows are
// rebuilt, without a model reset.
void GridModel::setLocale(const QLocale& locale)
{
    source_.setLocale(locale);
    applyFilters();
    emit contentChanged();
}

bool GridModel::isVisible(int column) const
{
    return column >= 0 && column < columnCount() && states_[static_cast<std::size_t>(column)].visible;
}

bool GridModel::isOffered(int column) const
{
    return column >= 0 && column < columnCount() && states_[static_cast<std::size_t>(column)].offered;
}

// Emits no signal when the column is out of range or the value is unchanged.
void GridModel::setVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount() || states_[static_cast<std::size_t>(column)].visible == visible)
        return;
    states_[static_cast<std::size_t>(column)].visible = visible;
    emit visibilityChanged(column);
}

void GridModel::setOffered(int column, bool offered)
{
    if (column < 0 || column >= columnCount() || states_[static_cast<std::size_t>(column)].offered == offered)
        return;
    states_[static_cast<std::size_t>(column)].offered = offered;
    emit visibilityChanged(column);
}

// Sets offered before visible; each emits visibilityChanged only if its value actually changes.
void GridModel::setVisibility(int column, Visibility visibility)
{
    setOffered(column, visibility == Visibility::Shown || visibility == Visibility::Offered);
    setVisible(column, visibility == Visibility::Shown || visibility == Visibility::Pinned);
}

// Maps a source row to its view row, or returns -1 when the row is filtered out or out of range.
// Without a sort, rowMap_ is in ascending source order, so a binary search is enough; a sorted map
// needs a linear scan. Example: a filtered rowMap_ of {2, 5, 9} gives 1 for source row 5 and -1
// for 6.
int GridModel::rowOfSource(int sourceRow) const
{
    if (!mapped_)
        return sourceRow >= 0 && sourceRow < rows_ ? sourceRow : -1;
    if (sortColumn_ >= 0) {
        const auto it = std::find(rowMap_.begin(), rowMap_.end(), sourceRow);
        return it != rowMap_.end() ? static_cast<int>(it - rowMap_.begin()) : -1;
    }
    const auto it = std::lower_bound(rowMap_.begin(), rowMap_.end(), sourceRow);
    return it != rowMap_.end() && *it == sourceRow ? static_cast<int>(it - rowMap_.begin()) : -1;
}

// Looks up a dataset field by name, independent of the grid's columns; returns -1 without an
// active dataset.
int GridModel::fieldColumn(const QString& field) const
{
    auto* ds = source_.dataSet();
    return ds && ds->Active() ? ds->FieldIndex(field) : -1;
}

// row is a view row and is translated to its source row before reading. Unbound columns and rows
// outside the view give an empty QVariant.
QVariant GridModel::rawValue(int row, int column) const
{
    const int src = sourceColumn(column);
    auto* ds = source_.dataSet();
    if (src < 0 || !ds || row < 0 || row >= rows_)
        return {};
    return ds->value(sourceRow(row), src);
}

QString GridModel::displayText(int row, int column) const
{
    const int src = sourceColumn(column);
    auto* ds = source_.dataSet();
    if (src < 0 || !ds || row < 0 || row >= rows_)
        return {};
    return ds->displayText(sourceRow(row), src, source_.locale());
}

// Unlike rawValue, sourceRow here is a dataset row and field can be any dataset field, shown or
// not.
QVariant GridModel::sourceValue(int sourceRow, const QString& field) const
{
    const int src = fieldColumn(field);
    return src < 0 ? QVariant() : source_.dataSet()->value(sourceRow, src);
}

QString GridModel::sourceDisplayText(int sourceRow, const QString& field) const
{
    const int src = fieldColumn(field);
    return src < 0 ? QString() : source_.dataSet()->displayText(sourceRow, src, source_.locale());
}

bool GridModel::isNumeric(int column) const
{
    const int src = sourceColumn(column);
    return src >= 0 && numericType(source_.dataSet()->fieldDef(src).type);
}

// True for columns marked whole, for numeric columns and for date or time columns. False for
// columns out of range and for other unbound columns.
bool GridModel::keepsWhole(int column) const
{
    if (column < 0 || column >= columnCount()) return false;
    if (this->column(column).whole || isNumeric(column)) return true;
    const int src = sourceColumn(column);
    if (src < 0) return false;
    const auto type = source_.dataSet()->fieldDef(src).type;
    return type == protocol::FieldType::Date || type == protocol::FieldType::DateTime || type == protocol::FieldType::Time;
}

// ---------------------------------------------------------------------------------------------
// Filters

bool GridModel::passes(int sourceRow, int skipColumn) const
{
    // A row passes when, for every filtered column other than skipColumn, its display text is in
    // that column's chosen set. Unbound columns test the empty string. An empty chosen set lets no
    // row through.
    auto* ds = source_.dataSet();
    for (std::size_t c = 0; c < states_.size(); ++c) {
        const auto& filter = states_[c].filter;
        if (!filter || static_cast<int>(c) == skipColumn)
            continue;
        const int src = bound_[c];
        const QString text = src < 0 ? QString() : ds->displayText(sourceRow, src, source_.locale());
        if (!filter->contains(text))
            return false;
    }
    return true;
}

// Rebuilds rowMap_ and rows_ from the filters and the sort column. rowMap_ is filled in ascending
// source order and only then sorted, which rowOfSource relies on when no sort is set. Without
// filters or a sort, the map stays empty with its memory released, and rows_ is the source row
// count.
void GridModel::applyFilters()
{
    const int total = source_.rowCount();
    const bool any = std::any_of(states_.begin(), states_.end(), [](const ColumnState& s) { return s.filter.has_value(); });
    rowMap_.clear();
    rowMap_.shrink_to_fit();
    filtered_ = any && source_.dataSet();
    // Drops a sort column left over from a longer column list.
    if (sortColumn_ >= columnCount())
        sortColumn_ = -1;
    mapped_ = (filtered_ || sortColumn_ >= 0) && source_.dataSet();
    if (mapped_) {
        for (int r = 0; r < total; ++r)
            if (!filtered_ || passes(r, -1))
                rowMap_.push_back(r);
        // Trimming after the fill keeps the map at its final size, which memoryBytes counts.
        rowMap_.shrink_to_fit();
        applySort();
        rows_ = static_cast<int>(rowMap_.size());
    } else {
        rows_ = total;
    }
}

// Sorts rowMap_ by the sort column. Nulls come first in ascending order, numbers compare as
// doubles, strings compare by precomputed keys, and other types use QVariant::compare, falling
// back to locale-aware display text when that cannot order them. Stable sorting keeps equal rows
// in source order in both directions, because descending swaps the arguments rather than reversing
// the result.
void GridModel::applySort()
{
    auto* ds = source_.dataSet();
    const int src = sortColumn_ >= 0 ? sourceColumn(sortColumn_) : -1;
    if (!ds || src < 0)
        return;
    const bool numeric = isNumeric(sortColumn_);
    const QLocale locale = source_.locale();
    // Texts in the Turkish alphabet (Çelik before Demir), whatever the workstation's locale;
    // each row's key made once.
    const auto type = ds->fieldDef(src).type;
    const bool text = type == protocol::FieldType::String || type == protocol::FieldType::WideString;
    std::vector<std::string> keys;
    if (text) {
        // keys is indexed by source row, so it is sized for the whole dataset but filled only for
        // rows in the map.
        keys.resize(static_cast<std::size_t>(ds->RecordCount()));
        for (std::int32_t r : rowMap_)
            keys[static_cast<std::size_t>(r)] = protocol::turkishSortKey(ds->displayText(r, src, locale).toStdString());
    }
    auto less = [&](std::int32_t a, std::int32_t b) {
        const QVariant va = ds->value(a, src), vb = ds->value(b, src);
        // A null sorts before any value; two nulls count as equal.
        if (va.isNull() != vb.isNull())
            return va.isNull();
        if (va.isNull())
            return false;
        if (numeric)
            return va.toDouble() < vb.toDouble();
        if (text)
            return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
        const auto order = QVariant::compare(va, vb);
        if (va.typeId() != QMetaType::QString && order != QPartialOrdering::Unordered)
            return order == QPartialOrdering::Less;
        return QString::localeAwareCompare(ds->displayText(a, src, locale), ds->displayText(b, src, locale)) < 0;
    };
    if (sortOrder_ == Qt::AscendingOrder)
        std::stable_sort(rowMap_.begin(), rowMap_.end(), less);
    else
        std::stable_sort(rowMap_.begin(), rowMap_.end(), [&](std::int32_t a, std::int32_t b) { return less(b, a); });
}

// An out-of-range column clears the sort. Nothing happens when the column and order are already in
// force, or when the sort is off and stays off, whatever the order.
void GridModel::sort(int column, Qt::SortOrder order)
{
    const int wanted = column >= 0 && column < columnCount() ? column : -1;
    if (wanted == sortColumn_ && (wanted < 0 || order == sortOrder_))
        return;
    beginResetModel();
    sortColumn_ = wanted;
    sortOrder_ = order;
    applyFilters();
    endResetModel();
}

// Lists the distinct display texts a filter on this column can offer. Only rows that pass the
// other columns' filters count, so one filter narrows the choices of the next. The raw value of
// the first row with each text decides its place: blanks first, then numeric or typed order, then
// locale-aware text order. Example: 10, null and 2 in a numeric column give the null's text, then
// 2, then 10.
QStringList GridModel::filterValues(int column) const
{
    auto* ds = source_.dataSet();
    const int src = column >= 0 && column < columnCount() ? sourceColumn(column) : -1;
    if (!ds || src < 0)
        return {};
    QSet<QString> seen;
    std::vector<std::pair<QVariant, QString>> values;
    const int total = source_.rowCount();
    for (int r = 0; r < total; ++r) {
        if (!passes(r, column))
            continue;
        QString text = ds->displayText(r, src, source_.locale());
        if (seen.contains(text))
            continue;
        seen.insert(text);
        values.emplace_back(ds->value(r, src), std::move(text));
    }
    const bool numeric = isNumeric(column);
    std::sort(values.begin(), values.end(), [numeric](const auto& a, const auto& b) {
        // Blanks first, then by value for numbers and dates, by text otherwise.
        if (a.first.isNull() != b.first.isNull())
            return a.first.isNull();
        if (numeric)
            return a.first.toDouble() < b.first.toDouble();
        const auto order = QVariant::compare(a.first, b.first);
        if (a.first.typeId() != QMetaType::QString && order != QPartialOrdering::Unordered)
            return order == QPartialOrdering::Less;
        return QString::localeAwareCompare(a.second, b.second) < 0;
    });
    QStringList result;
    result.reserve(static_cast<qsizetype>(values.size()));
    for (auto& value : values)
        result.push_back(std::move(value.second));
    return result;
}

// values replaces the column's chosen set. An empty list is still a filter and hides every row.
// Out-of-range columns are ignored.
void GridModel::setFilter(int column, const QStringList& values)
{
    if (column < 0 || column >= columnCount())
        return;
    beginResetModel();
    states_[static_cast<std::size_t>(column)].filter = QSet<QString>(values.begin(), values.end());
    applyFilters();
    endResetModel();
    emit filterChanged();
    emit contentChanged();
}

// Does nothing, with no reset and no signals, when the column has no filter.
void GridModel::clearFilter(int column)
{
    if (!isFiltered(column))
        return;
    beginResetModel();
    states_[static_cast<std::size_t>(column)].filter.reset();
    applyFilters();
    endResetModel();
    emit filterChanged();
    emit contentChanged();
}

void GridModel::clearFilters()
{
    if (std::none_of(states_.begin(), states_.end(), [](const ColumnState& s) { return s.filter.has_value(); }))
        return;
    beginResetModel();
    for (auto& state : states_)
        state.filter.reset();
    applyFilters();
    endResetModel();
    emit filterChanged();
    emit contentChanged();
}

bool GridModel::isFiltered(int column) const
{
    return column >= 0 && column < columnCount() && states_[static_cast<std::size_t>(column)].filter.has_value();
}

// ---------------------------------------------------------------------------------------------
// Search

int GridModel::findPrefix(int column, const QString& text, int fromRow) const
{
    // Finds the first view row from fromRow onward, wrapping round, whose display text starts with
    // text, ignoring case through UpperCase. fromRow is clamped into the rows: with 5 rows and
    // fromRow 3 the rows are tried as 3, 4, 0, 1, 2, and fromRow 9 starts at 4. Returns -1 for
    // empty text, no rows, an unbound column or no match.
    auto* ds = source_.dataSet();
    const int src = column >= 0 && column < columnCount() ? sourceColumn(column) : -1;
    if (!ds || src < 0 || rows_ == 0 || text.isEmpty())
        return -1;
    const QLocale locale = source_.locale();
    const QString wanted = data::UpperCase(text, locale);
    const int start = std::clamp(fromRow, 0, rows_ - 1);
    for (int i = 0; i < rows_; ++i) {
        const int row = (start + i) % rows_;
        const QString cell = ds->displayText(sourceRow(row), src, locale);
        if (cell.size() >= text.size() && data::UpperCase(cell.left(text.size()), locale) == wanted)
            return row;
    }
    return -1;
}

// Estimates memory from the vectors' capacities times their element sizes; storage that the
// elements point to, such as strings and filter sets, is not counted.
std::size_t GridModel::memoryBytes() const
{
    return sizeof(*this) + rowMap_.capacity() * sizeof(std::int32_t) + bound_.capacity() * sizeof(int)
           + states_.capacity() * sizeof(ColumnState) + columns_.capacity() * sizeof(GridColumn)
           + declared_.capacity() * sizeof(GridColumn);
}

// ---------------------------------------------------------------------------------------------
// Model

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// DisplayRole is empty for unbound columns, and EditRole gives the raw value. A column's own
// horizontal alignment wins; otherwise numbers go right and everything else left, always centred
// vertically.
QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (sourceColumn(index.column()) < 0)
            return {};
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return rawValue(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const auto& column = columns_[static_cast<std::size_t>(index.column())];
        Qt::Alignment horizontal = column.alignment & Qt::AlignHorizontal_Mask;
        if (!horizontal)
            horizontal = isNumeric(index.column()) ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    // The column's rowHint receives the source row. An empty hint falls back to durumAciklama for
    // Durum columns.
    case Qt::ToolTipRole:
        if (const auto& hint = column(index.column()).rowHint) {
            const QString text = hint(*this, sourceRow(index.row()));
            if (!text.isEmpty())
                return text;
        }
        if (column(index.column()).kind == CellKind::Durum) {
            const QVariant value = rawValue(index.row(), index.column());
            return value.isNull() ? QVariant() : QVariant(durumAciklama(value.toInt()));
        }
        return {};
    // Custom roles give the dataset row behind the view row, the view row itself, and the marker
    // that this is a data row.
    case SourceRowRole:
        return sourceRow(index.row());
    case PositionRole:
        return index.row();
    case RowTypeRole:
        return static_cast<int>(RowType::Data);
    default:
        return {};
    }
}

// Horizontal headers give only their text; other roles return nothing instead of the base class
// defaults.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        if (role == Qt::DisplayRole)
            return column(section).headerText();
        return {};
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Cells are enabled and selectable but never editable.
Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Rebinding here keeps states when the columns still match, so filters and visibility survive a
// reload with the same fields.
void GridModel::sourceReset()
{
    beginResetModel();
    rebind();
    applyFilters();
    endResetModel();
    emit contentChanged();
}

// Without a row map, view rows equal source rows, so only the columns bound to the changed fields
// are announced, with the rows clamped to the current row count. A field shown in two columns is
// announced for both.
void GridModel::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (mapped_) {
        // A changed value may let a row in or out of the filter, or move it.
        sourceReset();
        return;
    }
    for (std::size_t c = 0; c < bound_.size(); ++c) {
        const int src = bound_[c];
        if (src >= topLeft.column() && src <= bottomRight.column() && rows_ > 0)
            emit dataChanged(index(std::min(topLeft.row(), rows_ - 1), static_cast<int>(c)),
                             index(std::min(bottomRight.row(), rows_ - 1), static_cast<int>(c)));
    }
    emit contentChanged();
}

// Rows appended at the end of an unmapped view are inserted in place; anything else causes a
// reset. Example: with rows_ at 10, an insert of rows 10 to 12 sets rows_ to 13.
void GridModel::sourceRowsInserted(const QModelIndex&, int first, int last)
{
    if (mapped_ || first != rows_) {
        sourceReset();
        return;
    }
    beginInsertRows(QModelIndex(), first, last);
    rows_ = last + 1;
    endInsertRows();
    emit contentChanged();
}

} // namespace durnak::grid
