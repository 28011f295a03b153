/*
 * Shows grid rows grouped by the text of one column in a tree view, with a heading row and a
 * footer row per group. GroupModel sits on a GridModel. Ungrouped, it passes rows straight
 * through. Grouped, it places two top-level rows per group, the heading at even row 2g and the
 * footer at 2g+1, and hangs the group's view rows under the heading. It rebuilds whenever the grid
 * model emits contentChanged. DurnakGroupGrid wires the models to the header, delegate, footer bar
 * and an optional indicator strip, sets the vertical scroll range itself and paints heading rows
 * across the full width.
 */
#include "durnak/grid/groupgrid.hpp"

#include <algorithm>

#include <QPainter>
#include <QScrollBar>

#include "common.hpp"
#include "durnak/grid/columnchooser.hpp"
#include "durnak/grid/painting.hpp"

namespace durnak::grid {

namespace {
// Internal id of top-level rows. Child rows store their group index plus one, so id 0 never
// belongs to a child.
constexpr quintptr kTopLevel = 0;

// Orders group keys: nulls first, then two non-string values by QVariant::compare when it can
// order them, and everything else by locale-aware display text.
bool keyLess(const QVariant& a, const QVariant& b, const QString& textA, const QString& textB)
{
    if (a.isNull() != b.isNull())
        return a.isNull();
    if (a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString) {
        const auto order = QVariant::compare(a, b);
        if (order != QPartialOrdering::Unordered)
            return order == QPartialOrdering::Less;
    }
    return QString::localeAwareCompare(textA, textB) < 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// GroupModel

GroupModel::GroupModel(GridModel* source, QObject* parent) : QAbstractItemModel(parent), source_(source)
{
    // The grid model announces every change of rows, values and filters through this one.
    connect(source, &GridModel::contentChanged, this, &GroupModel::rebuild);
}

// The column is not checked here. rebuild groups only for a column within range, and an
// out-of-range column yields no rows at all.
void GroupModel::setGroupColumn(int column)
{
    groupColumn_ = column;
    rebuild();
}

void GroupModel::setGroupSummaries(std::vector<FooterSummary> summaries)
{
    summaries_ = std::move(summaries);
    rebuild();
}

// Groups view rows by display text in the grid's current order, so rows inside a group keep the
// grid's filtering and sorting. The first row with each text supplies the group's key. Groups are
// then stably sorted by key, and each group's footer texts come from detail::footerTexts given the
// summaries and the source rows of its members. This runs inside a model reset; afterReset in the
// grid reapplies the heading spans.
void GroupModel::rebuild()
{
    beginResetModel();
    groups_.clear();
    if (groupColumn_ >= 0 && groupColumn_ < source_->columnCount()) {
        std::vector<Group> groups;
        QHash<QString, std::size_t> byText;
        for (int row = 0; row < source_->rowCount(); ++row) {
            const QString text = source_->displayText(row, groupColumn_);
            auto it = byText.find(text);
            if (it == byText.end()) {
                Group group;
                group.key = source_->rawValue(row, groupColumn_);
                group.text = text;
                it = byText.insert(text, groups.size());
                groups.push_back(std::move(group));
            }
            groups[*it].rows.push_back(row);
        }
        std::stable_sort(groups.begin(), groups.end(),
                         [](const Group& a, const Group& b) { return keyLess(a.key, b.key, a.text, b.text); });
        for (auto& group : groups) {
            std::vector<int> sourceRows;
            sourceRows.reserve(group.rows.size());
            for (int row : group.rows)
                sourceRows.push_back(source_->sourceRow(row));
            group.footer = detail::footerTexts(*source_, summaries_, group.values, &sourceRows);
        }
        groups_ = std::move(groups);
    }
    endResetModel();
}

// Heading text is the group column's header, then " : ", then the group's text, for example "Şehir
// : Ankara".
QString GroupModel::groupText(int group) const
{
    const auto& g = groups_[static_cast<std::size_t>(group)];
    return source_->column(groupColumn_).headerText() + QStringLiteral(" : ") + g.text;
}

QString GroupModel::groupFooterText(int group, int column) const
{
    const auto& footer = groups_[static_cast<std::size_t>(group)].footer;
    return column >= 0 && column < static_cast<int>(footer.size()) ? footer[static_cast<std::size_t>(column)] : QString();
}

// A group's heading is top-level row 2 × group: group 3 is row 6, and its footer is row 7.
QModelIndex GroupModel::groupIndex(int group) const { return index(2 * group, 0); }

// Children carry their heading's group index plus one: a child of top-level row 6 gets id 4.
QModelIndex GroupModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kTopLevel);
    return createIndex(row, column, static_cast<quintptr>(parent.row() / 2 + 1));
}

// Reverses index: id 4 leads back to top-level row (4 - 1) × 2 = 6.
QModelIndex GroupModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    return createIndex(static_cast<int>(child.internalId() - 1) * 2, 0, kTopLevel);
}

// Only heading rows (even rows, column 0) have children; footer rows and cells to the right have
// none.
int GroupModel::rowCount(const QModelIndex& parent) const
{
    if (groupColumn_ < 0)
        return parent.isValid() ? 0 : source_->rowCount();
    if (!parent.isValid())
        return static_cast<int>(groups_.size()) * 2;
    if (parent.internalId() != kTopLevel || parent.row() % 2 != 0 || parent.column() != 0)
        return 0;
    return static_cast<int>(groups_[static_cast<std::size_t>(parent.row() / 2)].rows.size());
}

int GroupModel::columnCount(const QModelIndex&) const { return source_->columnCount(); }

// Ungrouped, every call goes straight to the grid model. Heading and footer rows answer the
// row-type, source-row and position roles themselves and show text only in DisplayRole: the
// heading in column 0, the footer per column. Children map to their flat view row, with
// PositionRole giving their row within the group.
QVariant GroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (groupColumn_ < 0)
        return source_->data(source_->index(index.row(), index.column()), role);
    if (index.internalId() == kTopLevel) {
        const int group = index.row() / 2;
        const bool header = index.row() % 2 == 0;
        if (role == RowTypeRole)
            return static_cast<int>(header ? RowType::GroupHeader : RowType::GroupFooter);
        if (role == SourceRowRole)
            return -1;
        if (role == PositionRole)
            return 0;
        if (role != Qt::DisplayRole)
            return {};
        if (header)
            return index.column() == 0 ? QVariant(groupText(group)) : QVariant();
        return groupFooterText(group, index.column());
    }
    const auto& rows = groups_[static_cast<std::size_t>(index.internalId() - 1)].rows;
    const int flat = rows[static_cast<std::size_t>(index.row())];
    if (role == PositionRole)
        return index.row();
    return source_->data(source_->index(flat, index.column()), role);
}

QVariant GroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return source_->headerData(section, orientation, role);
}

// Footer rows cannot be selected.
Qt::ItemFlags GroupModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (groupColumn_ >= 0 && index.internalId() == kTopLevel && index.row() % 2 == 1)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;  // footer rows
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------------------------------------
// DurnakGroupGrid

// The indicator strip beside the viewport: one cell per shown row, at the row's height.
class DurnakGroupGrid::RowIndicator : public QWidget {
public:
    // Starts hidden; setIndicatorVisible shows it.
    explicit RowIndicator(DurnakGroupGrid* grid) : QWidget(grid), grid_(grid) { hide(); }

    // Width in pixels; updateGeometries reserves it as the viewport's left margin.
    int stripWidth = 12;

protected:
    // Walks the shown rows from the top of the viewport downward, expanded children included, and
    // paints one cell per row at that row's height. The current row is marked when both its row
    // number and its parent match. Rows are measured in the first visible column, and painting
    // stops once a row starts below the strip.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const GridStyle& style = grid_->gridStyle();
        painter.fillRect(rect(), style.indicator.background);
        const int first = grid_->header()->logicalIndexAt(0);
        const QModelIndex current = grid_->currentIndex();
        QModelIndex row = grid_->indexAt(QPoint(1, 0));
        for (; row.isValid(); row = grid_->indexBelow(row)) {
            const QRect r = grid_->visualRect(row.siblingAtColumn(std::max(0, first)));
            if (r.top() > height()) break;
            paintIndicatorCell(&painter, QRect(0, r.top(), width(), r.height()), style,
                               current.isValid() && row.row() == current.row() && row.parent() == current.parent());
        }
    }

private:
    DurnakGroupGrid* grid_;
};

// The view shows groups_, not the grid model, so columns, filters and sorting are set on model_
// while rows reach the view through groups_; header, delegate and footer all read style_.
DurnakGroupGrid::DurnakGroupGrid(QWidget* parent)
    : QTreeView(parent),
      model_(new GridModel(this)),
      groups_(new GroupModel(model_, this)),
      delegate_(new CellDelegate(model_, &style_, this)),
      header_(new GridHeader(model_, &style_, this)),
      footer_(new FooterBar(header_, &style_, this)),
      indicator_(new RowIndicator(this))
{
    setHeader(header_);
    setModel(groups_);
    setItemDelegate(delegate_);
    header_->setFilterButtons(false);
    header_->setStretchLastSection(false);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setDefaultSectionSize(100);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Uniform heights match updateGeometries, which computes the scroll range as the shown row
    // count times rowHeight_.
    setUniformRowHeights(true);
    // No branch decoration or indentation, because heading rows draw their own marker in drawRow.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setAllColumnsShowFocus(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFont(gridFont(13));
    footer_->setFont(font());
    detail::applyContentColour(viewport(), style_);
    delegate_->setRowHeight(rowHeight_);

    // After each regrouping, the heading spans and column visibility have to be reapplied.
    connect(groups_, &QAbstractItemModel::modelReset, this, &DurnakGroupGrid::afterReset);
    connect(model_, &GridModel::visibilityChanged, this, [this] { detail::applyVisibility(header_, *model_); });
    connect(model_, &GridModel::contentChanged, this, &DurnakGroupGrid::recomputeFooter);
    // The footer and the indicator sit outside the viewport but follow its contents, so they
    // repaint on scrolling.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, indicator_, qOverload<>(&QWidget::update));
    connect(this, &QTreeView::expanded, indicator_, qOverload<>(&QWidget::update));
    connect(this, &QTreeView::collapsed, indicator_, qOverload<>(&QWidget::update));
    connect(header_, &GridHeader::chooserRequested, this, [this] { showColumnChooser(); });
}

DurnakGroupGrid::~DurnakGroupGrid() = default;

void DurnakGroupGrid::setIndicatorVisible(bool visible)
{
    indicator_->setVisible(visible);
    updateGeometries();
}

void DurnakGroupGrid::setIndicatorWidth(int width)
{
    indicator_->stripWidth = width;
    updateGeometries();
}

QWidget* DurnakGroupGrid::indicator() const { return indicator_; }

void DurnakGroupGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    indicator_->update();
}

ColumnChooser* DurnakGroupGrid::columnChooser()
{
    if (!chooser_)
        chooser_ = new ColumnChooser(model_, this);
    return chooser_;
}

void DurnakGroupGrid::showColumnChooser()
{
    columnChooser()->refresh();
    chooser_->show();
    chooser_->raise();
}

void DurnakGroupGrid::setColumns(GridColumns columns)
{
    model_->setColumns(std::move(columns));
    detail::applyVisibility(header_, *model_);
}

// Nested calls count up, and updates stay off until the matching last endUpdate. Example: begin,
// begin, end leaves them off; the second end turns them back on and lays out again. An endUpdate
// without a begin does nothing.
void DurnakGroupGrid::beginUpdate()
{
    if (updateDepth_++ == 0)
        setUpdatesEnabled(false);
}

void DurnakGroupGrid::endUpdate()
{
    if (updateDepth_ == 0 || --updateDepth_ > 0)
        return;
    setUpdatesEnabled(true);
    updateGeometries();
    viewport()->update();
}

void DurnakGroupGrid::setColumnVisibility(const QString& nameOrField, Visibility visibility)
{
    model_->setVisibility(model_->columnIndex(nameOrField), visibility);
}

std::vector<int> DurnakGroupGrid::visibleColumns() const { return detail::visibleInOrder(header_, *model_); }

// Hides the grouping column before grouping, since each heading already shows its value. An empty
// or unknown name ungroups, but a column hidden earlier stays hidden.
void DurnakGroupGrid::setGroupBy(const QString& nameOrField)
{
    const int column = nameOrField.isEmpty() ? -1 : model_->columnIndex(nameOrField);
    if (column >= 0)
        model_->setVisible(column, false);
    groups_->setGroupColumn(column);
}

void DurnakGroupGrid::setGroupSummaries(std::vector<FooterSummary> summaries)
{
    groups_->setGroupSummaries(std::move(summaries));
}

// Grand-total summaries, computed now and again on every contentChanged.
void DurnakGroupGrid::setFooterSummaries(std::vector<FooterSummary> summaries)
{
    summaries_ = std::move(summaries);
    recomputeFooter();
}

void DurnakGroupGrid::recomputeFooter()
{
    footer_->setTexts(detail::footerTexts(*model_, summaries_, footerValues_));
}

// Looks the column up by name or field and returns its footer text, or an empty string when the
// column is unknown.
QString DurnakGroupGrid::footerText(const QString& nameOrField) const
{
    const int column = model_->columnIndex(nameOrField);
    const auto& texts = footer_->texts();
    return column >= 0 && column < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(column)] : QString();
}

// Heading rows are spanned so their text runs across all columns.
void DurnakGroupGrid::afterReset()
{
    detail::applyVisibility(header_, *model_);
    for (int g = 0; g < groups_->groupCount(); ++g)
        setFirstColumnSpanned(2 * g, QModelIndex(), true);
}

void DurnakGroupGrid::collapseAllGroups() { collapseAll(); }

void DurnakGroupGrid::expandAllGroups() { expandAll(); }

void DurnakGroupGrid::setGridStyle(const GridStyle& style)
{
    style_ = style;
    detail::applyContentColour(viewport(), style_);
    header_->viewport()->update();
    footer_->update();
    viewport()->update();
}

void DurnakGroupGrid::setDataRowHeight(int height)
{
    rowHeight_ = height;
    delegate_->setRowHeight(height);
    doItemsLayout();
}

void DurnakGroupGrid::setHeaderHeight(int height)
{
    header_->setHeight(height);
    updateGeometries();
}

void DurnakGroupGrid::setFooterVisible(bool visible)
{
    footerVisible_ = visible;
    footer_->setVisible(visible);
    updateGeometries();
}

// Recomputes column widths through detail::applyWeights from the widget width, the font metrics
// and the footer texts.
void DurnakGroupGrid::KolonGenislikleri()
{
    const detail::PaintLock lock(this);  // no repainting while the widths change
    detail::applyWeights(header_, *model_, width(), fontMetrics(), footer_->texts());
}

void DurnakGroupGrid::bestFit()
{
    detail::bestFit(header_, *model_, fontMetrics(), QFontMetrics(style_.header.font), 24);
}

void DurnakGroupGrid::placeFooter()
{
    footer_->placeUnder(viewport()->geometry(), frameWidth(), footerVisible_);
}

// Runs the tree view's own layout, then reserves margins for the footer below and the indicator on
// the left, places the header and indicator beside the strip, and replaces the vertical range.
// inGeometry_ stops nested calls from running this again while it is under way.
void DurnakGroupGrid::updateGeometries()
{
    if (inGeometry_)
        return;
    inGeometry_ = true;
    QTreeView::updateGeometries();
    const int footerHeight = footerVisible_ ? FooterBar::kHeight : 0;
    const int indicatorWidth = indicator_->isHidden() ? 0 : indicator_->stripWidth;
    const QMargins margins = viewportMargins();
    if (margins.bottom() != footerHeight || margins.left() != indicatorWidth)
        setViewportMargins(indicatorWidth, margins.top(), margins.right(), footerHeight);
    if (indicatorWidth > 0) {
        // The tree view lays its header out from a left margin of 0: the header follows the
        // viewport past the strip.
        const QRect vp = viewport()->geometry();
        const int headerHeight = header_->isHidden() ? 0 : header_->height();
        header_->setGeometry(vp.left(), vp.top() - headerHeight, vp.width(), headerHeight);
        indicator_->setGeometry(vp.left() - indicatorWidth, vp.top(), indicatorWidth, vp.height());
        indicator_->update();
    }
    // Shown rows: every group and footer row plus the rows of expanded groups.
    int shown = groups_->rowCount();
    for (int g = 0; g < groups_->groupCount(); ++g)
        if (isExpanded(groups_->groupIndex(g)))
            shown += static_cast<int>(groups_->groupRows(g).size());
    // The range assumes uniform rows. Example: 3 groups, one of them expanded with 10 rows, make 6
    // + 10 = 16 rows; at 24 px that is 384, so a 300-px viewport gives a range of 84. With no
    // groups, shown is just the top-level row count.
    verticalScrollBar()->setRange(0, std::max(0, shown * rowHeight_ - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    placeFooter();
    inGeometry_ = false;
}

// Data and footer rows draw as usual. Heading rows are painted here across the viewport width: the
// background, a triangle pointing down when expanded and right when collapsed, bold text from 20
// px in, and a grid line at the bottom.
void DurnakGroupGrid::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (static_cast<RowType>(index.data(RowTypeRole).toInt()) != RowType::GroupHeader) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // Group rows span the width, with an expand marker in front of the text.
    const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
    painter->fillRect(row, style_.group.background);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(style_.group.text);
    const QPointF c(10, row.center().y() + 0.5);
    if (isExpanded(index))
        painter->drawPolygon(QPolygonF{{c.x() - 4, c.y() - 2}, {c.x() + 4, c.y() - 2}, {c.x(), c.y() + 3}});
    else
        painter->drawPolygon(QPolygonF{{c.x() - 2, c.y() - 4}, {c.x() + 3, c.y()}, {c.x() - 2, c.y() + 4}});
    painter->restore();
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(style_.group.text);
    painter->drawText(row.adjusted(20, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->setPen(style_.gridLine);
    painter->drawLine(row.bottomLeft(), row.bottomRight());
}

// Left empty so no branch lines or expand arrows are drawn; drawRow paints the group marker
// instead.
void DurnakGroupGrid::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {}

} // namespace durnak::grid
