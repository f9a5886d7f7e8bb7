/*
 * Shows a query's rows in a table view and keeps the view's current cell and the data source's
 * current row in step both ways. DBGrid owns a QueryModel and a GridDelegate: the delegate paints
 * the cells, opens line editors that start the row's edit, and turns Enter and Escape in them into
 * a post or cancel through the grid. Changes of the data link's row or edit state call
 * showCurrentRow, which sets m_syncing so that the view's resulting row change does not travel
 * back to the dataset through userMovedTo. Clicking a title re-sorts by rewriting the query's
 * ORDER BY line, and column order, widths and visibility are saved to and restored from QSettings.
 */
#include "DBGrid.h"

#include "db/StoredProc.h"
#include "util/ErrorBoundary.h"
#include "util/UserMessages.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace widgets {

// Only the last SQL line is examined: it is replaced when, trimmed, it starts with "order by" in
// any case, and otherwise the new line is appended. For example, {"SELECT * FROM T", "order by
// NAME"} with CODE descending ends as {"SELECT * FROM T", " ORDER BY CODE DESC"}; an empty list
// just gets the line.
void SetOrderByLine(QStringList& sql, const QString& fieldName, bool descending) {
    QString line = QStringLiteral(" ORDER BY ") + db::checkedIdentifier(fieldName);
    if (descending)
        line += QStringLiteral(" DESC");
    if (!sql.isEmpty() &&
        sql.last().trimmed().startsWith(QLatin1String("order by"), Qt::CaseInsensitive))
        sql.last() = line;
    else
        sql.append(line);
}

// Draws the row colours of the hook also on the selected row, and ticks as two
// black strokes instead of a check box. Opens the cells' editors, which start
// the data source's edit, and turns Enter and Escape in them into a post and a
// cancel of the row.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // The editor open now (null when none).
    QWidget* openEditor() const { return m_editor; }
    // Whether the last value handed to the model was refused.
    bool lastValueRefused() const { return m_refused; }

    // Selected cells that have a row background are drawn unselected, so the background shows.
    // Cells with a decoration or wrapped text go through the style's full item drawing, and the
    // rest take the faster single-layout path. A Checked cell then gets the tick drawn over it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if ((opt.state & QStyle::State_Selected) && index.data(Qt::BackgroundRole).isValid()) {
            // Drawn as an ordinary cell in the row's own background, so that the
            // style does not shade it as a selection.
            opt.state &= ~QStyle::State_Selected;
            // With no row foreground, the text keeps the selection's text colour, so the selected
            // row still reads as selected on its own background.
            if (!index.data(Qt::ForegroundRole).isValid())
                opt.palette.setBrush(QPalette::Text,
                                     option.palette.brush(QPalette::HighlightedText));
        }
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        if (opt.features & (QStyleOptionViewItem::HasCheckIndicator |
                            QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText))
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        else
            drawTextCell(painter, opt, style, widget);
        if (index.data(Qt::CheckStateRole).toInt() != Qt::Checked)
            return;
        // The three points make a tick around the cell's centre: from 2 left and 1 below, down to
        // 1 right and 4 below, then up to 7 right and 2 above. It is drawn with a 2-pixel black
        // pen and no antialiasing.
        const QPoint c = option.rect.center();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(Qt::black, 2));
        const QPoint points[] = {
            {c.x() - 2, c.y() + 1}, {c.x() + 1, c.y() + 4}, {c.x() + 7, c.y() - 2}};
        painter->drawPolyline(points, 3);
        painter->restore();
    }

    // A cell of one line of text drawn as the style draws an item, but with its
    // text laid out once: the style measures the text for every part of the
    // item it places, which is most of what painting a grid costs.
    static void drawTextCell(QPainter* painter, const QStyleOptionViewItem& opt, QStyle* style,
                             const QWidget* widget) {
        // Clipping keeps the panel, the elided text and the focus frame inside the cell.
        painter->save();
        painter->setClipRect(opt.rect);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        // The colour group follows the cell's state: Disabled if the cell is not enabled, else
        // Normal when the window is active and Inactive when not.
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                : QPalette::Inactive;
        const bool selected = opt.state & QStyle::State_Selected;
        if (!opt.text.isEmpty()) {
            painter->setPen(
                opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            painter->setFont(opt.font);
            // The text is inset on both sides by the style's focus-frame margin plus one pixel,
            // and it is elided to the width that remains.
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
            const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
            const QString text = opt.fontMetrics.elidedText(opt.text, opt.textElideMode, textRect.width());
            painter->drawText(textRect,
                              int(QStyle::visualAlignment(opt.direction, opt.displayAlignment)) |
                                  Qt::TextSingleLine,
                              text);
        }
        // The focus frame is drawn as for keyboard focus, on the highlight colour when selected
        // and the window colour otherwise.
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor =
                opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }

    // Only cells that carry a check state are handled here, and a cell the model does not mark
    // checkable swallows nothing. A toggle comes from a left-button release inside the cell or
    // from Space, and it writes the opposite state: a Checked cell is set Unchecked, anything else
    // Checked. The result is whatever the model's setData returns.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (!index.data(Qt::CheckStateRole).isValid())
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        if (!(model->flags(index) & Qt::ItemIsUserCheckable))
            return false;
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            toggle = mouse->button() == Qt::LeftButton &&
                     option.rect.contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            toggle = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
        }
        if (!toggle)
            return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

    // Editors open only for the grid's own model. None and Tick columns get none, since ticks
    // toggle through editorEvent.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        QueryModel* model = m_grid->queryModel();
        if (index.model() != model)
            return nullptr;
        const CellEditor kind = model->cellEditor(index.column());
        if (kind == CellEditor::None || kind == CellEditor::Tick)
            return nullptr;
        // Another row still waits for its post (the grid is leaving it): no
        // editor before that, as the post reads the rows again.
        const db::DataSource* source = model->dataSource();
        if (source && source->isEditing() && index.row() != model->editedRow())
            return nullptr;
        // Editing a cell edits the row: the data source goes into edit state
        // (or the editor does not open).
        if (!model->startRowEdit(index.row()))
            return nullptr;
        // Every editor is a frameless QLineEdit. A password editor falls through to the text case,
        // so it gets the same length limit.
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        switch (kind) {
        case CellEditor::Password:
            edit->setEchoMode(QLineEdit::Password);
            edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
            [[fallthrough]];
        case CellEditor::Text:
            if (const int limit = model->maxLength(index.column()); limit > 0)
                edit->setMaxLength(limit);
            break;
        case CellEditor::WholeNumber:
            // Whole numbers accept an optional sign followed by at most 19 digits.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[+-]?[0-9]{0,19}")), edit));
            edit->setAlignment(Qt::AlignRight);
            break;
        case CellEditor::Number:
            edit->setAlignment(Qt::AlignRight);
            break;
        default:
            break;
        }
        // Kept so that commitOpenEditor can reach the open editor. The QPointer clears itself if
        // the editor is deleted.
        m_editor = edit;
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        // Filled once: the row's values change under an open editor only by
        // what the editor itself hands over.
        if (!edit || edit->property(LoadedProperty).toBool())
            return;
        // The flag lives on the editor widget, so each new editor is filled exactly once, on its
        // first call.
        edit->setProperty(LoadedProperty, true);
        const QueryModel* model = m_grid->queryModel();
        const QVariant value = index.data(Qt::EditRole);
        switch (model->cellEditor(index.column())) {
        case CellEditor::Password:
            edit->clear(); // a new password is typed, the stored one is never shown
            break;
        case CellEditor::WholeNumber:
            edit->setText(value.isValid() ? QString::number(value.toLongLong()) : QString());
            break;
        case CellEditor::Number:
            // Up to 15 significant digits are shown, in the current locale, so 0.5 appears as
            // "0,5" where the decimal sign is a comma.
            edit->setText(value.isValid() ? QLocale().toString(value.toDouble(), 'g', 15)
                                          : QString());
            break;
        default:
            edit->setText(value.toString());
            break;
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        // Reset before anything else, so a non-line editor or an untouched password counts as
        // accepted.
        m_refused = false;
        if (!edit)
            return;
        // An untouched password field keeps the stored password.
        if (edit->echoMode() == QLineEdit::Password && !edit->isModified())
            return;
        // A false return from the model marks the value as refused. Enter then keeps the editor
        // open, and commitOpenEditor leaves it open too.
        m_refused = !model->setData(index, edit->text(), Qt::EditRole);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Only the editor being destroyed is forgotten, so a newer open editor stays known.
        if (m_editor == editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // No check box is drawn for any cell; paint draws its own tick instead. When a selected
        // cell has a row foreground, that colour becomes its highlighted text colour.
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QVariant foreground = index.data(Qt::ForegroundRole);
        if ((option->state & QStyle::State_Selected) && foreground.isValid())
            option->palette.setBrush(QPalette::HighlightedText, foreground.value<QBrush>());
    }

    // Enter first commits: commitData reaches setModelData synchronously, so m_refused is current
    // when it is checked. A refused value keeps the editor open and eats the key. An accepted one
    // closes the editor and posts the row. Escape closes without committing and cancels the row's
    // edit.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit commitData(editor);
                if (m_refused)
                    return true; // the editor stays with what the user typed
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_grid->postEdit();
                return true;
            }
            if (key == Qt::Key_Escape) {
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_grid->cancelEdit();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    static constexpr const char* LoadedProperty = "gridEditorLoaded";
    DBGrid* m_grid;
    // Both fields are mutable because the const overrides createEditor, destroyEditor and
    // setModelData update them.
    mutable QPointer<QWidget> m_editor;
    mutable bool m_refused = false;
};

// The grid owns its model and delegate as children. The vertical header is hidden and rows are one
// font line plus 6 pixels high.
DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), m_model(new QueryModel(this)), m_delegate(new GridDelegate(this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Only cells the model marks editable open an editor.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // With tab navigation off, Tab moves the focus out of the grid instead of from cell to cell.
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    // The sort indicator stays hidden until setTitleSorting turns it on.
    horizontalHeader()->setSortIndicatorShown(false);

    // A reset of the model's columns lays the header out again; model edit errors go through
    // reportError.
    connect(m_model, &QueryModel::columnsReset, this, &DBGrid::layOutColumns);
    connect(m_model, &QueryModel::tickToggled, this, &DBGrid::tickToggled);
    connect(m_model, &QueryModel::editError, this, &DBGrid::reportError);
    db::DataLink* link = m_model->dataLink();
    // The view follows the dataset. When the data link is about to update the record, the open
    // editor's text is first handed to the row, so that it is part of the post.
    connect(link, &db::DataLink::currentChanged, this, &DBGrid::showCurrentRow);
    connect(link, &db::DataLink::editStateChanged, this, &DBGrid::showCurrentRow);
    connect(link, &db::DataLink::updatingRecord, this, &DBGrid::commitOpenEditor);
    // The last valid column is remembered, so that showCurrentRow can return to it after the
    // current index was cleared.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_lastColumn = current.column();
            });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { userMovedTo(current); });
    // Widths the user drags are stored in the model's columns. Changes made by layOutColumns and
    // zero widths, such as those of hidden sections, are not stored.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (!m_layingOut && width > 0)
                    m_model->setColumnWidth(column, width);
            });
    // The model's order is taken only after the header has finished its move, because taking it
    // lays the header out again.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (!m_layingOut)
            QMetaObject::invokeMethod(this, &DBGrid::takeHeaderOrder, Qt::QueuedConnection);
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_titleSorting)
            sortByTitle(column);
    });
}

// The view is placed on the new source's current row straight away.
void DBGrid::setDataSource(db::DataSource* source) {
    m_model->setDataSource(source);
    showCurrentRow();
}

namespace {

// A single scale that every grid in the process applies when fitting column widths; 1.0 leaves
// widths unchanged.
double gridWidthScale = 1.0;

} // namespace

double FontWidthScale(const QFont& font) {
    const double designed = 5.0; // the average character of the 8-point font, in pixels
    // The average over the letters and digits the grids show, not the font's
    // nominal figure, which leaves out how wide its digits are.
    const QString characters =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // This averages over the 62 letters and digits. For example, an advance of 372 pixels gives an
    // average of 6 and a scale of 1.2. Fonts narrower than the design width give 1.0, so widths
    // only grow.
    const double average = QFontMetricsF(font).horizontalAdvance(characters) / characters.size();
    return std::max(1.0, average / designed);
}

void SetGridWidthScale(double scale) {
    // A zero or negative scale falls back to 1.0.
    gridWidthScale = scale > 0 ? scale : 1.0;
}

double GridWidthScale() {
    return gridWidthScale;
}

GridColumn DBGrid::fitted(GridColumn column) const {
    // The widthFitted flag makes fitting happen only once per column, so columns that pass through
    // setColumns again are not scaled twice. Columns without a width, or any column when the scale
    // is 1.0, are returned as given.
    if (column.widthFitted || gridWidthScale == 1.0 || column.width <= 0)
        return column;
    column.widthFitted = true;
    // For example, width 80 at scale 1.25 becomes 100, and it grows further if the bold title
    // needs more room.
    column.width = qRound(column.width * gridWidthScale);
    // The title stays whole, measured as the header measures it: bold (the
    // current column's title is drawn bold), with room for the sort marker.
    const QHeaderView* header = horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.text = column.title.isEmpty() ? column.fieldName : column.title;
    QFont bold = header->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    const QSize contents =
        header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // The section height is added as room for the sort marker, and the header margin is added on
    // top of the measured contents.
    const int titleWidth = contents.width() + contents.height() + margin;
    column.width = std::max(column.width, titleWidth);
    return column;
}

void DBGrid::setColumns(const QList<GridColumn>& columns) {
    QList<GridColumn> list;
    for (const GridColumn& column : columns)
        list << fitted(column);
    // Each column is fitted before the whole list goes to the model.
    m_model->setColumns(list);
}

void DBGrid::addColumn(const GridColumn& column) {
    // The new column is appended to the model's current list. Columns already fitted keep their
    // widths because of the widthFitted flag.
    QList<GridColumn> list = m_model->columns();
    list << fitted(column);
    m_model->setColumns(list);
}

void DBGrid::setRowSelect(bool on) {
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // The current cell is set again, so that the new selection behaviour takes effect on the
    // current row.
    showCurrentRow();
}

bool DBGrid::rowSelect() const {
    return selectionBehavior() == QAbstractItemView::SelectRows;
}

void DBGrid::setReadOnly(bool on) {
    m_model->setReadOnly(on);
}

void DBGrid::layOutColumns() {
    // While m_layingOut is set, the resize and move handlers do not write back into the model.
    m_layingOut = true;
    QHeaderView* header = horizontalHeader();
    const QList<GridColumn>& list = m_model->columns();
    for (int i = 0; i < list.size(); ++i) {
        // Each logical section is moved to its visual position in model order, so the header order
        // ends up matching the model's order. Hidden columns keep whatever width they had.
        if (header->visualIndex(i) != i)
            header->moveSection(header->visualIndex(i), i);
        setColumnHidden(i, !list[i].visible);
        if (list[i].visible)
            setColumnWidth(i, list[i].width);
    }
    m_layingOut = false;
    showSortMarker();
    showCurrentRow();
}

void DBGrid::takeHeaderOrder() {
    QHeaderView* header = horizontalHeader();
    const QList<GridColumn>& list = m_model->columns();
    QList<GridColumn> reordered;
    // The list is built in the order the header now shows. For example, visual order 2, 0, 1
    // becomes the list [c2, c0, c1].
    for (int visual = 0; visual < list.size(); ++visual)
        reordered << list[header->logicalIndex(visual)];
    m_model->setColumns(reordered); // lays the header out again in this order
}

void DBGrid::showCurrentRow() {
    db::DataSource* source = dataSource();
    // The model's rows are brought in line with the dataset first, so that the current row can be
    // mapped to a model row.
    m_model->syncFetchedRows();
    // While inserting, the model's inserted row is current; otherwise the query row is mapped to
    // its model row. No source gives -1.
    const int row = !source                 ? -1
                    : source->isInserting() ? m_model->insertedRow()
                                            : m_model->modelRowOf(source->currentRow());
    // While m_syncing is set, userMovedTo ignores the row change this causes in the view.
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else {
        // The current column is kept, then the last remembered one, then the first visible column.
        // If every column is hidden, no current index is set.
        int column = currentIndex().isValid() ? currentIndex().column() : m_lastColumn;
        if (column < 0 || column >= m_model->columnCount() || isColumnHidden(column)) {
            column = 0;
            while (column < m_model->columnCount() && isColumnHidden(column))
                ++column;
        }
        if (column < m_model->columnCount()) {
            const QModelIndex index = m_model->index(row, column);
            setCurrentIndex(index);
            scrollTo(index);
        }
    }
    m_syncing = false;
}

void DBGrid::userMovedTo(const QModelIndex& current) {
    db::DataSource* source = dataSource();
    // Moves made by showCurrentRow, and moves while there is no source, leave the dataset alone.
    if (m_syncing || !source || !current.isValid())
        return;
    if (source->isEditing()) {
        if (current.row() == m_model->editedRow())
            return;
        // Leaving the edited row posts it. Not from inside the view's handling
        // of the move: the post reads the rows again.
        const int target = current.row();
        QMetaObject::invokeMethod(
            this, [this, target] { leaveEditedRow(target); }, Qt::QueuedConnection);
        return;
    }
    const int row = m_model->queryRowOf(current.row());
    // A row that has no query row, or one that is already current, needs no move.
    if (row < 0 || row == source->currentRow())
        return;
    m_syncing = true;
    try {
        source->moveTo(row);
    } catch (const std::exception& e) {
        m_syncing = false;
        reportError(QString::fromUtf8(e.what()));
        return;
    }
    m_syncing = false;
}

void DBGrid::leaveEditedRow(int targetRow) {
    db::DataSource* source = dataSource();
    if (!source)
        return;
    // The target is mapped before the post, while the model still holds the edited row.
    int target = m_model->queryRowOf(targetRow);
    if (source->isEditing()) {
        // The user went back to the edited row while the call was queued, so nothing is posted.
        if (targetRow == m_model->editedRow())
            return;
        // While inserting, rows below the inserted one move up by one. For example, with the
        // insert at model row 3, a click on row 5 targets row 4.
        if (source->isInserting() && targetRow > m_model->insertedRow())
            target = targetRow - 1;
        try {
            source->post();
        } catch (const std::exception& e) {
            reportError(QString::fromUtf8(e.what()));
            // A failed post is reported and the dataset does not move.
            showCurrentRow(); // back on the edited row
            return;
        }
    }
    if (target >= 0) {
        m_syncing = true;
        try {
            source->moveTo(target);
        } catch (const std::exception& e) {
            reportError(QString::fromUtf8(e.what()));
        }
        m_syncing = false;
    }
    // The view is placed on whatever row the dataset ended on, including after a failed move.
    showCurrentRow();
}

void DBGrid::postEdit() {
    db::DataSource* source = dataSource();
    if (!source || !source->isEditing())
        return;
    try {
        source->post();
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    }
    showCurrentRow();
}

void DBGrid::cancelEdit() {
    db::DataSource* source = dataSource();
    if (!source || !source->isEditing())
        return;
    // Cancelling drops the row's changes and puts the view back on the dataset's current row.
    source->cancel();
    showCurrentRow();
}

void DBGrid::commitOpenEditor() {
    QWidget* editor = m_delegate->openEditor();
    if (!editor)
        return;
    // While this flag is set, a value refused during the commit reaches reportError, which refuses
    // the record, so the post fails.
    m_committingForPost = true;
    commitData(editor); // a refused value refuses the post (see reportError)
    m_committingForPost = false;
    // A refused value keeps the editor open with the user's text.
    if (!m_delegate->lastValueRefused())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DBGrid::reportError(const QString& message) {
    db::DataSource* source = dataSource();
    // During a post's commit, the error goes to the data source as the reason the record is
    // refused; otherwise it is shown to the user.
    if (m_committingForPost && source)
        source->refuseRecord(message); // the post fails with it, the caller shows it
    else
        util::userMessages().error(message);
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    db::DataSource* source = dataSource();
    // When the row is being edited but no cell editor is open, Enter posts and Escape cancels.
    // With an editor open, the delegate's event filter handles these keys.
    if (source && source->isEditing() && state() != QAbstractItemView::EditingState) {
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            postEdit();
            return;
        }
        if (key == Qt::Key_Escape) {
            event->accept();
            cancelEdit();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::setTitleSorting(bool on) {
    m_titleSorting = on;
    horizontalHeader()->setSortIndicatorShown(on);
    horizontalHeader()->setSectionsClickable(true);
    showSortMarker();
}

bool DBGrid::isSortable(int column) const {
    if (column < 0 || column >= m_model->columnCount())
        return false;
    // A predicate that was set decides alone. Otherwise the column needs a query field that is not
    // a blob or text blob.
    if (m_sortable)
        return m_sortable(m_model->columns()[column]);
    const int field = m_model->fieldIndex(column);
    if (field < 0)
        return false;
    const db::FieldType kind = m_model->query()->fieldDesc(field).kind;
    return kind != db::FieldType::Blob && kind != db::FieldType::TextBlob;
}

void DBGrid::sortByTitle(int column) {
    if (!isSortable(column)) {
        showSortMarker(); // the header moved its marker on the click
        return;
    }
    const GridColumn target = m_model->columns()[column];
    // The order turns descending only when the clicked field is the current sort field (compared
    // case-insensitively) and that sort is ascending. For example, NAME ascending, then NAME
    // clicked, gives descending; a further click gives ascending, and a click on CODE gives
    // ascending.
    const bool descending =
        !m_sortDescending && target.fieldName.compare(m_sortField, Qt::CaseInsensitive) == 0;
    const bool sorted = util::RunGuarded([&] {
        if (m_sorter)
            m_sorter(*this, target, descending);
        else
            sortByOrderByLine(*this, target, descending);
    });
    // When the sort fails, the header shows the last sort's marker again.
    if (!sorted) {
        showSortMarker();
        return;
    }
    setSortMarker(target.fieldName, descending);
}

void DBGrid::sortByOrderByLine(DBGrid& grid, const GridColumn& column, bool descending) {
    db::DataSource* source = grid.dataSource();
    // Without a source or a query there is nothing to sort, and the marker is still set by
    // sortByTitle.
    if (!source || !source->query())
        return;
    QStringList sql = source->query()->sql();
    SetOrderByLine(sql, column.fieldName, descending);
    source->reopenWithSql(sql);
}

void DBGrid::setSortMarker(const QString& fieldName, bool descending) {
    // sortChanged is emitted only when the field or the direction differs from the last sort.
    const bool changed = fieldName != m_sortField || descending != m_sortDescending;
    m_sortField = fieldName;
    m_sortDescending = descending;
    showSortMarker();
    if (changed)
        emit sortChanged(fieldName, descending);
}

void DBGrid::showSortMarker() {
    // The column is -1 when no sort field is set or the field is not shown, which leaves the
    // header without a marker.
    const int column = m_sortField.isEmpty() ? -1 : columnIndexOf(columns(), m_sortField);
    horizontalHeader()->setSortIndicator(column, m_sortDescending ? Qt::DescendingOrder
                                                                  : Qt::AscendingOrder);
}

namespace {
QString key(const QString& gridName, const char* name) {
    const QString entry = QString::fromLatin1(name);
    // An unnamed grid uses the plain entry name; a grid named lines uses "lines/ColumnOrder".
    return gridName.isEmpty() ? entry : gridName + QLatin1Char('/') + entry;
}
} // namespace

void DBGrid::saveLayout(QSettings& settings, const QString& windowClass) const {
    QStringList order;
    QStringList widths;
    // Order and widths are parallel lists by position, so the i-th width belongs to the i-th field
    // name.
    for (const GridColumn& column : columns()) {
        order << column.fieldName;
        widths << QString::number(column.width);
    }
    settings.beginGroup(windowClass);
    settings.setValue(key(objectName(), "ColumnOrder"), order);
    settings.setValue(key(objectName(), "ColumnWidths"), widths);
    settings.endGroup();

    // Visibility lives in its own group, named by joining the window class, the grid name and
    // "Visibility" without separators, with one 1 or 0 per field name.
    settings.beginGroup(windowClass + objectName() + QStringLiteral("Visibility"));
    for (const GridColumn& column : columns())
        settings.setValue(column.fieldName, column.visible ? 1 : 0);
    settings.endGroup();
}

void DBGrid::restoreLayout(QSettings& settings, const QString& windowClass) {
    QList<GridColumn> remaining = columns();
    // A grid without columns has nothing to restore.
    if (remaining.isEmpty())
        return;
    settings.beginGroup(windowClass);
    const QStringList order = settings.value(key(objectName(), "ColumnOrder")).toStringList();
    const QStringList widths = settings.value(key(objectName(), "ColumnWidths")).toStringList();
    settings.endGroup();

    QList<GridColumn> restored;
    // Saved names come first, in saved order, and names no longer among the columns are skipped. A
    // missing or non-positive width keeps the column's current width.
    for (int i = 0; i < order.size(); ++i) {
        const int found = columnIndexOf(remaining, order[i]);
        if (found < 0)
            continue;
        GridColumn column = remaining.takeAt(found);
        const int width = i < widths.size() ? widths[i].toInt() : 0;
        if (width > 0)
            column.width = width;
        restored << column;
    }
    // Columns that were not saved follow, in their current order.
    restored << remaining;

    settings.beginGroup(windowClass + objectName() + QStringLiteral("Visibility"));
    for (GridColumn& column : restored)
        column.visible = settings.value(column.fieldName, 1).toInt() == 1;
    settings.endGroup();
    setColumns(restored);
}

} // namespace widgets
