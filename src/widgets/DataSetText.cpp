/*
 * Turns the rows of a db::Query into lines of field display texts, and puts such text on the
 * system clipboard. Each public entry point first checks DataSetIsEmpty and then hands the work to
 * rowsToStrings. That function resolves the field list, writes an optional title line and reads
 * rows by index from the query's buffer, fetching more as needed. Each value goes through
 * displayText with the format the FieldPresentation holds for its field. CopyGridToClipboard
 * builds the field list and the presentation from a grid's columns and then goes through
 * CopyDataSetToClipboard.
 */
#include "widgets/DataSetText.h"

#include "db/Query.h"
#include "widgets/DBGrid.h"
#include "widgets/DisplayFormat.h"

#include <QClipboard>
#include <QGuiApplication>

namespace widgets {

// Both maps are keyed by the upper-cased name, so "Price" and "PRICE" share one entry, and a
// second set for either replaces the first label and format.
void FieldPresentation::set(const QString& fieldName, const QString& label, const QString& format) {
    labels.insert(fieldName.toUpper(), label);
    formats.insert(fieldName.toUpper(), format);
}

QString FieldPresentation::label(const QString& fieldName) const {
    // An unknown field is labelled with the name exactly as it was passed in, not upper-cased.
    return labels.value(fieldName.toUpper(), fieldName);
}

QString FieldPresentation::format(const QString& fieldName) const {
    // An empty format makes displayText fall back to the type's default text.
    return formats.value(fieldName.toUpper());
}

bool DataSetIsEmpty(db::Query* dataSet) {
    return !dataSet || !dataSet->isOpen() || dataSet->isEmpty();
}

QStringList SplitFieldNames(const QString& text) {
    QStringList names;
    // SkipEmptyParts drops ";;", but a part made only of blanks survives it, and only the trim
    // shows that it is empty: "A; ;B;" gives A and B.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

namespace {

// The dataset's rows from startRow on as lines, read from its row buffer (the
// cursor does not move; rows not fetched yet are fetched).
void rowsToStrings(db::Query& dataSet, int startRow, const QString& fieldList,
                   const QString& separator, int maxCount, QStringList& target, int titleKind,
                   const FieldPresentation& presentation) {
    QStringList names = SplitFieldNames(fieldList);
    if (names.isEmpty())
        names = dataSet.fieldNames();
    if (names.isEmpty())
        return;
    std::vector<int> fields;
    // Names are resolved before target is cleared, so a name the dataset lacks throws out of here
    // and leaves the caller's lines untouched.
    for (const QString& name : names)
        fields.push_back(dataSet.fieldIndexOrThrow(name));

    target.clear();
    if (titleKind == 1) {
        target << names.join(separator);
    } else if (titleKind == 2) {
        QStringList labels;
        for (const QString& name : names)
            labels << presentation.label(name);
        target << labels.join(separator);
    }
    int count = 0;
    // count counts data rows only, so the title line comes on top: maxCount 2 with a title kind
    // gives three lines. A negative startRow is read as 0.
    for (int row = std::max(0, startRow); maxCount < 0 || count < maxCount; ++row, ++count) {
        // When the row lies past the buffer, up to 256 more rows are fetched; a fetch that brings
        // none ends the walk.
        if (row >= dataSet.fetchedCount() && dataSet.fetchMore(256) == 0)
            break;
        QStringList texts;
        for (size_t i = 0; i < fields.size(); ++i) {
            // The format is found by the name as written in the list; the lookup ignores letter
            // case.
            texts << widgets::displayText(dataSet.valueAt(row, fields[i]),
                                          dataSet.fieldDesc(fields[i]).kind,
                                          presentation.format(names[int(i)]));
        }
        target << texts.join(separator);
    }
}

} // namespace

void DataSetToStrings(db::Query* dataSet, const QString& fieldList, const QString& separator,
                      int maxCount, QStringList& target, int titleKind,
                      const FieldPresentation& presentation) {
    if (DataSetIsEmpty(dataSet))
        return;
    rowsToStrings(*dataSet, dataSet->currentRow(), fieldList, separator, maxCount, target,
                  titleKind, presentation);
}

void CopyTextToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void CopyDataSetToClipboard(db::Query* dataSet, const QString& fieldList, const QString& separator,
                            int titleKind, const FieldPresentation& presentation) {
    if (DataSetIsEmpty(dataSet))
        return;
    QStringList lines;
    // Unlike DataSetToStrings, this starts at row 0 and has no row limit, wherever the current row
    // is.
    rowsToStrings(*dataSet, 0, fieldList, separator, -1, lines, titleKind, presentation);
    QString text;
    // Every line, the last one too, ends with "\n".
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    CopyTextToClipboard(text);
}

void CopyGridToClipboard(DBGrid& grid) {
    widgets::QueryModel* model = grid.queryModel();
    QStringList fields;
    FieldPresentation presentation;
    // Columns are taken in grid order; a fieldIndex below 0 means the model has no field for that
    // column.
    for (int i = 0; i < grid.columns().size(); ++i) {
        const widgets::GridColumn& column = grid.columns()[i];
        // A password never leaves the grid, not even masked.
        if (!column.visible || column.password || model->fieldIndex(i) < 0)
            continue;
        fields << column.fieldName;
        presentation.set(column.fieldName, column.shownTitle(), column.displayFormat);
    }
    // Without this check, an empty list would make rowsToStrings copy all of the dataset's fields.
    if (fields.isEmpty())
        return;
    // Title kind 2 takes its titles from the presentation, which holds each column's shown title.
    CopyDataSetToClipboard(model->query(), fields.join(QLatin1Char(';')), QStringLiteral("\t"), 2,
                           presentation);
}

} // namespace widgets
