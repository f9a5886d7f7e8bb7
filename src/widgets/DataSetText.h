#pragma once

// Datasets as lines of text, and copies of datasets and grids to the clipboard.

#include <QHash>
#include <QString>
#include <QStringList>

namespace db {
class Query;
}

namespace widgets {

class DBGrid;

// How fields are shown: a display label and a display format per field name
// (any letter case). A field without an entry is labelled by its name and
// shown in its type's default text.
struct FieldPresentation {
    QHash<QString, QString> labels;
    QHash<QString, QString> formats;

    void set(const QString& fieldName, const QString& label, const QString& format = QString());
    QString label(const QString& fieldName) const;
    QString format(const QString& fieldName) const;
};

// True when the dataset is missing, closed, or open without rows.
bool DataSetIsEmpty(db::Query* dataSet);

// The field names of a ";"-separated list, each trimmed.
QStringList SplitFieldNames(const QString& text);

// Replaces the target's lines with the dataset's rows from the current row on,
// at most maxCount rows (negative: all), one line per row of the fields' display
// texts joined by the separator. The fields are those of the list or, when it
// names none, all of the dataset's. Title kind 1 puts a first line of field
// names, 2 one of display labels. Does nothing to an empty dataset. The
// dataset's current row stays where it was; controls hear nothing of the walk.
void DataSetToStrings(db::Query* dataSet, const QString& fieldList, const QString& separator,
                      int maxCount, QStringList& target, int titleKind,
                      const FieldPresentation& presentation = FieldPresentation());

// Puts the text on the clipboard.
void CopyTextToClipboard(const QString& text);

// All rows of the dataset, each line ended by a line break, on the clipboard
// (nothing when it is empty).
void CopyDataSetToClipboard(db::Query* dataSet, const QString& fieldList, const QString& separator,
                            int titleKind,
                            const FieldPresentation& presentation = FieldPresentation());

// The grid's visible columns whose field its dataset has (passwords left out),
// in column order, titled by the column titles and shown in the columns'
// display formats, tab-separated, on the clipboard; nothing when no column
// qualifies.
void CopyGridToClipboard(DBGrid& grid);

} // namespace widgets
