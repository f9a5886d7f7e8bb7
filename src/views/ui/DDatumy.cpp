/*
 * Builds the information panel from a header label and a two-column list, both repainted so that
 * they look enabled although the panel is disabled. RefreshInfo runs readLines inside RunGuarded,
 * and only on success passes the lines to showLines. readLines reads the account's dates from
 * GET_DATUMY and the points balance from USER_REMOTE on the panel's own read-committed
 * transaction, all inside one TransactionScope. showLines then rebuilds the list and resizes the
 * panel to its lines. The constructor refreshes once, and any later refresh is left to whoever
 * holds the panel.
 */
#include "views/ui/DDatumy.h"

#include "widgets/ImageList.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/TransactionScope.h"
#include "util/ErrorBoundary.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace views {

namespace {

const QColor ListBackground(0xdd, 0xee, 0xff);
const QColor HeaderBackground(0x3a, 0x6e, 0xa5);
constexpr int ValueColumnMinWidth = 110; // "dd.mm.yyyy hh:nn" and some air

// The panel is disabled only so that it never takes the focus or becomes the
// active child window; it should still read like an enabled one.
void keepEnabledLook(QWidget* widget) {
    // Each colour role's Active colour is copied into the Disabled group, so setEnabled(false)
    // changes nothing the user can see.
    QPalette palette = widget->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = static_cast<QPalette::ColorRole>(role);
        palette.setColor(QPalette::Disabled, colorRole, palette.color(QPalette::Active, colorRole));
    }
    widget->setPalette(palette);
}

// Lines of a fixed height, drawn like those of an enabled list (with their
// icons in colour) although the panel is disabled.
class InfoLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row gets LineHeight, the same value showLines multiplies by the line count to size the
    // panel; if the two differed, rows would be cut off or leave a gap.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(TDDatumy::LineHeight);
        return size;
    }

protected:
    // Adding State_Enabled makes the style draw the text and icon in their enabled look, even
    // though the list itself is disabled.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state |= QStyle::State_Enabled;
    }
};

} // namespace

TDDatumy::TDDatumy(db::Database& database, std::function<int()> ruId, QWidget* parent)
    : QFrame(parent), m_database(database), m_ruId(std::move(ruId)),
      m_transaction(database, db::TransactionKind::ReadCommitted) {
    setObjectName(QStringLiteral("DDatumy"));
    setWindowTitle(QStringLiteral("Informace"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);

    m_header = new QLabel(QStringLiteral("  Informace"), this);
    m_header->setObjectName(QStringLiteral("LabelInformace"));
    // The two frame lines are taken off the header, so the header together with the frame fills
    // exactly HeaderHeight; with a line width of 1 the label is 14 px.
    m_header->setFixedHeight(HeaderHeight - 2 * lineWidth());
    m_header->setAutoFillBackground(true);
    QPalette headerPalette = m_header->palette();
    headerPalette.setColor(QPalette::Window, HeaderBackground);
    headerPalette.setColor(QPalette::WindowText, Qt::white);
    m_header->setPalette(headerPalette);
    QFont headerFont = m_header->font();
    headerFont.setBold(true);
    m_header->setFont(headerFont);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListViewInfo"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setIconSize(QSize(16, 16));
    // The delegate is parented to the list, so it is freed with it.
    m_list->setItemDelegate(new InfoLineDelegate(m_list));
    m_list->header()->setStretchLastSection(true);
    // This is the minimum width; showLines widens the column when a text from the database needs
    // more.
    m_list->setColumnWidth(0, TextColumnWidth);
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, ListBackground);
    m_list->setPalette(listPalette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_list);

    // The palettes are fixed on all three widgets, then the panel is disabled so that it never
    // takes the focus.
    keepEnabledLook(this);
    keepEnabledLook(m_header);
    keepEnabledLook(m_list);
    setEnabled(false);

    // Before any line is read the panel is just the header: 180 + 110 + 2 × 1 = 292 px wide and 16
    // px high.
    setFixedSize(TextColumnWidth + ValueColumnMinWidth + 2 * frameWidth(), HeaderHeight);
    move(5, 5);
    RefreshInfo();
}

void TDDatumy::RefreshInfo() {
    std::vector<Line> lines;
    // RunGuarded returns false when readLines throws; showLines is then skipped, so the previous
    // lines stay.
    if (util::RunGuarded([&] { lines = readLines(); }))
        showLines(lines);
}

std::vector<TDDatumy::Line> TDDatumy::readLines() {
    // The account is asked for at each refresh, so a change of account is picked up by the next
    // refresh.
    const int ruId = m_ruId();
    std::vector<Line> lines;
    {
        // The scope covers both queries and ends at the closing brace, after they are closed.
        db::TransactionScope scope(m_transaction);
        db::Query dates(m_database, m_transaction);
        dates.setSql(QStringLiteral("select * from GET_DATUMY(:ru_id)"));
        dates.setParam(QStringLiteral("ru_id"), ruId);
        db::Query points(m_database, m_transaction);
        points.setSql(QStringList{QStringLiteral("select VIP_FREE from USER_REMOTE"),
                                  QStringLiteral("where id=:ru_id")});
        points.setParam(QStringLiteral("ru_id"), ruId);

        dates.open();
        points.open();
        for (bool more = dates.first(); more; more = dates.next()) {
            const QVariant date = dates.value(QStringLiteral("DATUM"));
            // A null DATUM shows as "není"; otherwise the date and time are formatted.
            lines.push_back({dates.value(QStringLiteral("TEXT")).toString(),
                             date.isNull()
                                 ? QStringLiteral("není")
                                 : date.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")),
                             widgets::ImgCalendar});
        }
        // When USER_REMOTE has no row for the account, or VIP_FREE is null, the balance shows as
        // "0".
        const QVariant balance =
            points.first() ? points.value(QStringLiteral("VIP_FREE")) : QVariant();
        lines.push_back({QStringLiteral("Zůstatek na bodovém účtě"),
                         balance.isNull() ? QStringLiteral("0") : balance.toString(),
                         widgets::ImgPoints});
        dates.close();
        points.close();
    }
    return lines;
}

void TDDatumy::showLines(const std::vector<Line>& lines) {
    // clear deletes the old items before the new ones are added.
    m_list->clear();
    for (const Line& line : lines) {
        auto* item = new QTreeWidgetItem(m_list, QStringList{line.text, line.value});
        item->setIcon(0, widgets::SmallImage(line.image));
    }
    // The text column is 180 px unless a text needs more: the texts come from
    // the database and are not cut off.
    const QAbstractItemView* view = m_list; // the column hint is public there
    // The text column is 180 px, or wider if the list's size hint for it is larger; for example a
    // hint of 200 gives 200.
    const int textWidth = std::max(TextColumnWidth, view->sizeHintForColumn(0));
    const int valueWidth = std::max(ValueColumnMinWidth, view->sizeHintForColumn(1));
    m_list->setColumnWidth(0, textWidth);
    // Three dates plus the balance line give 4 × 18 + 16 = 88 px.
    setFixedSize(textWidth + valueWidth + 2 * frameWidth(),
                 static_cast<int>(lines.size()) * LineHeight + HeaderHeight);
}

void TDDatumy::closeEvent(QCloseEvent* event) {
    // Only the owner frees the panel (at logout); closing all windows leaves it.
    event->ignore();
}

} // namespace views
