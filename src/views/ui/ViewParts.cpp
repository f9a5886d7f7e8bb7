/*
 * Builds read-only list grids whose column widths are grown to fit their titles and sample values,
 * adds first, previous, next and last actions bound to a data source, and enables those actions
 * from the source's current row. ListGrid widens its copy of the columns before handing them to
 * the grid. AddNavigation stores each action in the map under its command name, and
 * UpdateNavigation finds the actions again by those same names, so the two lists of names must
 * stay in step.
 */
#include "views/ui/ViewParts.h"

#include "db/DataSource.h"
#include "util/ErrorBoundary.h"
#include "widgets/DBGrid.h"
#include "widgets/ImageList.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>
#include <QLabel>
#include <QToolBar>

namespace views {

// Widths only grow. Example: a title 60 px wide with the money sample 80 px gives max(74, 94) =
// 94, and a column already 100 px wide keeps 100.
void WidenToFit(QList<widgets::GridColumn>& columns, const QFontMetrics& metrics) {
    // The widest value of each format, in digits of the same width.
    static const QHash<QString, QString> samples{
        {QStringLiteral("dd.mm.yyyy"), QStringLiteral("00.00.0000")},
        {QStringLiteral("dd.mm.yyyy hh:nn"), QStringLiteral("00.00.0000 00:00")},
        {MoneyFormat, QStringLiteral("000 000,00")},
    };
    constexpr int Padding = 14;
    for (widgets::GridColumn& c : columns) {
        int needed = metrics.horizontalAdvance(c.title) + Padding;
        // Formats without a sample, such as text or whole numbers, are sized by their title alone.
        const auto sample = samples.find(c.displayFormat);
        if (sample != samples.end())
            needed = std::max(needed, metrics.horizontalAdvance(*sample) + Padding);
        c.width = std::max(c.width, needed);
    }
}

widgets::DBGrid* ListGrid(QWidget* parent, const char* name, db::DataSource* source,
                          QList<widgets::GridColumn> columns) {
    auto* grid = new widgets::DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    // Titles are drawn bold: measure with the header's font.
    QFont titleFont = grid->horizontalHeader()->font();
    titleFont.setBold(true);
    // The columns were taken by value, so widening them leaves the caller's list as it was.
    WidenToFit(columns, QFontMetrics(titleFont));
    grid->setColumns(columns);
    grid->setRowSelect(true);
    grid->setReadOnly(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setDataSource(source);
    return grid;
}

void AddNavigation(QWidget* owner, QToolBar* toolBar, db::DataSource* source,
                   QHash<QString, QAction*>& actions) {
    struct Navigation {
        const char* name;
        const char* picture;
        const char* caption;
        // The row move is called through this member pointer, and its bool result is dropped by
        // the action.
        bool (db::DataSource::*move)();
    };
    const Navigation navigation[] = {
        {"DataSetFirst", "First", "První záznam", &db::DataSource::first},
        {"DataSetPrior", "Prior", "Předchozí záznam", &db::DataSource::prior},
        {"DataSetNext", "Next", "Další záznam", &db::DataSource::next},
        {"DataSetLast", "Last", "Poslední záznam", &db::DataSource::last},
    };
    for (const Navigation& n : navigation) {
        const QString name = QString::fromLatin1(n.name);
        auto* action = new QAction(widgets::CommandIcon(QString::fromLatin1(n.picture)),
                                   QString::fromUtf8(n.caption), owner);
        action->setObjectName(name);
        // The source pointer and the member pointer are captured by value, so the table on the
        // stack may go away; the move runs inside util::RunGuarded.
        QObject::connect(action, &QAction::triggered, owner, [source, move = n.move] {
            util::RunGuarded([&] { (source->*move)(); });
        });
        owner->addAction(action);
        toolBar->addAction(action);
        actions.insert(name, action);
    }
}

void UpdateNavigation(const db::DataSource& source, const QHash<QString, QAction*>& actions) {
    const db::Query* query = source.query();
    // Rows exist only when the source is open, has a query and has a current row.
    const bool rows = source.isOpen() && query && query->currentRow() >= 0;
    const bool atFirst = !rows || query->currentRow() == 0;
    // The last row counts as last only once every row is fetched. With 50 fetched and more to
    // come, row 49 still leaves Next and Last enabled. With no rows, all four actions are
    // disabled.
    const bool atLast =
        !rows || (query->allFetched() && query->currentRow() == query->fetchedCount() - 1);
    auto set = [&](const char* name, bool on) {
        // Names missing from the map are skipped.
        if (QAction* a = actions.value(QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    set("DataSetFirst", !atFirst);
    set("DataSetPrior", !atFirst);
    set("DataSetNext", !atLast);
    set("DataSetLast", !atLast);
}

} // namespace views
