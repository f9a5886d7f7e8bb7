#pragma once

// What the statistics queries run for their held texts. The held texts (the
// ones the window edits and shows) compare months as MESIC+(ROK*100), which no
// index can serve, and group or DISTINCT over every statistics row of the
// period before the first row comes out. Over years of statistics of
// thousands of goods that takes seconds; the executed forms give the same
// fields and rows in the same order through the indexes:
// - every period also limits ROK to the period's years (an index range);
// - the goods list in name order walks the goods by their name index and sums
//   each listed goods' rows by the goods' index, row by row as the list is
//   read; in any other order it sums the period's rows per goods first;
// - the manufacturers to choose from are those with any goods row in the
//   period (EXISTS), not a DISTINCT over all of them.
// A held text that is not in the form the statistics window writes (an
// unknown section content, a changed line) runs as it stands.

#include "views/Statistics.h"

#include <QString>
#include <QStringList>

namespace views {

// The equivalent text to run for the held text of the query, or an empty text
// to run the held text itself. The ROK limit assumes months (MESIC) from 0 to
// 99, as the statistics hold them (1 to 12).
QString StatisticsExecutedText(StatQuery query, const QStringList& held);

} // namespace views
