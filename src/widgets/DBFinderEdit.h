#pragma once

#include "db/DataLink.h"
#include "db/Query.h"

#include <QLineEdit>
#include <QPointer>
#include <functional>

class QAbstractItemView;

namespace widgets {

// An edit line bound to a dataset through a data source: while the user types
// it moves the dataset to the first row whose field DataField begins with the
// typed text (case-insensitively by default), and otherwise it shows that
// field's value in the current row. The typed text stays while the finder's own
// search (and whatever its OnFound handlers do) moves the dataset; any other
// move shows the new row's value.
//
// The length of the text is limited with QLineEdit::setMaxLength.
class TDBFinderEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool AutoClear READ AutoClear WRITE SetAutoClear)
    Q_PROPERTY(bool EnterAsTab READ EnterAsTab WRITE SetEnterAsTab)
    Q_PROPERTY(bool IncrementalSearch READ IncrementalSearch WRITE SetIncrementalSearch)
    Q_PROPERTY(int LocateOptions READ LocateOptions WRITE SetLocateOptions)
    Q_PROPERTY(bool MustFind READ MustFind WRITE SetMustFind)
public:
    explicit TDBFinderEdit(QWidget* parent = nullptr);

    db::DataSource* DataSource() const { return m_link->dataSource(); }
    void SetDataSource(db::DataSource* source);
    // The field searched and shown; may change at any time (shows the new field).
    const QString& DataField() const { return m_dataField; }
    void SetDataField(const QString& fieldName);

    bool AutoClear() const { return m_autoClear; }
    void SetAutoClear(bool on) { m_autoClear = on; }
    // Enter moves the focus to the next control (else it selects the text).
    bool EnterAsTab() const { return m_enterAsTab; }
    void SetEnterAsTab(bool on) { m_enterAsTab = on; }
    // Search after every edit (else when the focus leaves the control).
    bool IncrementalSearch() const { return m_incrementalSearch; }
    void SetIncrementalSearch(bool on) { m_incrementalSearch = on; }
    // db::LocateOption flags; default: case-insensitive prefix match.
    int LocateOptions() const { return m_locateOptions; }
    void SetLocateOptions(int options) { m_locateOptions = options; }
    // The focus cannot leave the control while its last search failed.
    bool MustFind() const { return m_mustFind; }
    void SetMustFind(bool on) { m_mustFind = on; }

    // The result of the last search.
    bool Found() const { return m_found; }

    // How a search moves the dataset: given the field, the typed text and the
    // locate options, make the first matching row current and tell whether
    // there was one. Without it the data source's locate walks the rows; a
    // list too long for that finds its row in the database.
    using Locator = std::function<bool(const QString& field, const QString& text, int options)>;
    void SetLocator(Locator locator) { m_locator = std::move(locator); }

    // Searches now with the current text and returns whether a row was found.
    // Throws std::logic_error when the dataset is closed ("TDBFinderEdit.DoLocate:
    // table must be active") or no field is set ("No datafield selected").
    bool DoLocate();
    // Empties the text and forgets the last search.
    void Clear();

signals:
    void OnFound();
    void OnNotFound();
    // The current row changed by something other than this finder's search.
    void OnFoundElsewhere();
    void OnMouseEnter();
    void OnMouseExit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showCurrentRow();
    void userEdited();
    void locateReportingErrors();
    const db::FieldDesc* field() const; // null when the open dataset has no such field
    QString fieldDisplayText() const;
    bool fieldAccepts(QChar c) const;

    db::DataLink* m_link;
    QString m_dataField;
    bool m_autoClear = false;
    bool m_enterAsTab = false;
    bool m_incrementalSearch = true;
    int m_locateOptions = db::LocateCaseInsensitive | db::LocatePartialKey;
    bool m_mustFind = false;
    bool m_found = false;
    bool m_locating = false; // this finder's search is moving the dataset
    Locator m_locator;
};

// The keyboard bond between a finder and the list it searches: a printable key
// typed in the list moves the focus to the finder and starts its text with that
// character; Page Up, Page Down, Up and Down pressed in the finder without
// Shift, Ctrl or Alt move the focus to the list and act there.
class FinderListKeys : public QObject {
    Q_OBJECT
public:
    // Characters below lowestChar (32 = the blank) stay with the list.
    FinderListKeys(TDBFinderEdit* finder, QAbstractItemView* list, char16_t lowestChar = 32);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TDBFinderEdit> m_finder;
    QPointer<QAbstractItemView> m_list;
    char16_t m_lowestChar;
};

} // namespace widgets
