#pragma once

// Pieces the overview windows share: read-only list grids, the legend under a
// list, and the navigation commands of a list's tool bar.

#include "widgets/QueryModel.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

class QAction;
class QFontMetrics;
class QLabel;
class QToolBar;
class QWidget;

namespace db {
class DataSource;
}
namespace widgets {
class DBGrid;
}

namespace views {

const QString MoneyFormat = QStringLiteral("### ### ### ##0.00");

// The widths were chosen for a smaller screen font than this platform's: a
// column is widened so that its title and a value of its display format are
// not cut (a layout the user saved still wins).
void WidenToFit(QList<widgets::GridColumn>& columns, const QFontMetrics& metrics);

// A read-only grid over the data source that selects whole rows, its columns
// widened to fit.
widgets::DBGrid* ListGrid(QWidget* parent, const char* name, db::DataSource* source,
                          QList<widgets::GridColumn> columns);

// First, previous, next and last row of the data source, with the program's
// pictures, added to the tool bar and to `actions` (by their command names
// DataSetFirst, DataSetPrior, DataSetNext, DataSetLast); `owner` owns them.
void AddNavigation(QWidget* owner, QToolBar* toolBar, db::DataSource* source,
                   QHash<QString, QAction*>& actions);
// Enables the navigation commands for the data source's current row.
void UpdateNavigation(const db::DataSource& source, const QHash<QString, QAction*>& actions);

} // namespace views
