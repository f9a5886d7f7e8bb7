/*
 * A line edit that searches one field of a data source for the typed text and otherwise shows that
 * field's value in the current row. The data link's signals call showCurrentRow. Typing (when
 * incremental) or leaving the control calls DoLocate, which searches through m_locator or the
 * source, sets m_found and emits OnFound or OnNotFound. m_locating, held by FlagScope during the
 * search, keeps showCurrentRow from overwriting the typed text. FinderListKeys pairs a finder with
 * a list: printable keys pressed in the list go to the finder, and arrow and page keys pressed in
 * the finder go to the list.
 */
#include "widgets/DBFinderEdit.h"

#include "db/DataSource.h"
#include "util/ErrorBoundary.h"
#include "util/UserMessages.h"
#include "widgets/DisplayFormat.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>
#include <stdexcept>

namespace widgets {

namespace {

// Clears a flag when the scope ends, also by an exception.
class FlagScope {
public:
    // Sets the flag on construction and clears it on destruction; copying is deleted, so only one
    // object clears it.
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

bool isEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Holding any of these, Shift included, makes FinderListKeys leave an arrow or page key to the
// finder.
constexpr Qt::KeyboardModifiers ShiftKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The character a key press types (null for keys that type nothing or type
// with Ctrl, Alt or Meta held).
QChar typedCharacter(const QKeyEvent* event) {
    // Only a single printable character counts, so Backspace and Tab, which produce control
    // characters, type nothing here. Shift alone is allowed: Shift+a types 'A'.
    const QString text = event->text();
    if (text.size() != 1 || !text.front().isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QChar();
    return text.front();
}

} // namespace

TDBFinderEdit::TDBFinderEdit(QWidget* parent) : QLineEdit(parent), m_link(new db::DataLink(this)) {
    connect(this, &QLineEdit::textEdited, this, &TDBFinderEdit::userEdited);
    connect(m_link, &db::DataLink::sourceChanged, this, &TDBFinderEdit::showCurrentRow);
    connect(m_link, &db::DataLink::stateChanged, this, &TDBFinderEdit::showCurrentRow);
    connect(m_link, &db::DataLink::dataChanged, this, &TDBFinderEdit::showCurrentRow);
    connect(m_link, &db::DataLink::currentChanged, this, &TDBFinderEdit::showCurrentRow);
    connect(m_link, &db::DataLink::editStateChanged, this, &TDBFinderEdit::showCurrentRow);
    // Run once at construction, so a finder without a source starts empty and disabled.
    showCurrentRow();
}

void TDBFinderEdit::SetDataSource(db::DataSource* source) {
    m_link->setDataSource(source);
    showCurrentRow();
}

void TDBFinderEdit::SetDataField(const QString& fieldName) {
    // Setting the same field again skips the refresh.
    if (m_dataField == fieldName)
        return;
    m_dataField = fieldName;
    showCurrentRow();
}

// Null when there is no query, the query is closed, no field is set, or the field is not in the
// query; callers read null as nothing to show.
const db::FieldDesc* TDBFinderEdit::field() const {
    const db::Query* query = m_link->query();
    if (!query || !query->isOpen() || m_dataField.isEmpty())
        return nullptr;
    const int index = query->fieldIndex(m_dataField);
    return index < 0 ? nullptr : &query->fieldDesc(index);
}

QString TDBFinderEdit::fieldDisplayText() const {
    const db::FieldDesc* desc = field();
    const db::DataSource* source = m_link->dataSource();
    // With no current row (-1), the text is empty.
    if (!desc || source->currentRow() < 0)
        return QString();
    return widgets::displayText(source->fieldValue(m_dataField), desc->kind);
}

void TDBFinderEdit::showCurrentRow() {
    if (m_locating)
        return; // the typed text stays while this finder's search moves the dataset
    const db::DataSource* source = m_link->dataSource();
    // Without a field, or while a row is being inserted, the edit is emptied and disabled. While a
    // row is being edited, it shows the value but stays disabled.
    if (!field() || (source && source->isInserting())) {
        setText(QString());
        setEnabled(false);
        return;
    }
    setText(fieldDisplayText());
    setEnabled(!(source && source->isEditing()));
    // OnFoundElsewhere is emitted only for a visible finder.
    if (isVisible())
        emit OnFoundElsewhere();
}

bool TDBFinderEdit::DoLocate() {
    db::DataSource* source = m_link->dataSource();
    // An empty text returns false without searching and without emitting OnNotFound. A closed
    // source or a missing field throws instead.
    if (!source || !source->isOpen())
        throw std::logic_error("TDBFinderEdit.DoLocate: table must be active");
    if (text().isEmpty()) {
        m_found = false;
        return false;
    }
    if (m_dataField.isEmpty())
        throw std::logic_error("No datafield selected");
    {
        // Moves made by OnFound handlers (a window centring the found row)
        // keep the typed text too.
        FlagScope locating(m_locating);
        // A locator, when set, replaces source->locate and gets the same three arguments.
        m_found = m_locator ? m_locator(m_dataField, text(), m_locateOptions)
                            : source->locate(m_dataField, text(), m_locateOptions);
        if (m_found)
            emit OnFound();
    }
    // This is emitted after the scope has ended, with m_locating false again, so moves made by
    // OnNotFound handlers do update the text.
    if (!m_found)
        emit OnNotFound();
    return m_found;
}

void TDBFinderEdit::Clear() {
    clear();
    // Resetting m_found lets a second Escape pass on to the window.
    m_found = false;
}

void TDBFinderEdit::locateReportingErrors() {
    // Typing and leaving the control both search this way; DoLocate's bool result is dropped.
    util::RunGuarded([this] { DoLocate(); });
}

void TDBFinderEdit::userEdited() {
    if (m_incrementalSearch)
        locateReportingErrors();
}

// Integer fields take digits and signs. Float fields also take '.', the locale's decimal point,
// 'e' and 'E'; for example, ',' passes for a Double under a locale whose decimal point is a comma,
// while 'x' beeps. Without a field, any character passes. Only keystrokes are checked here.
bool TDBFinderEdit::fieldAccepts(QChar c) const {
    const db::FieldDesc* desc = field();
    if (!desc)
        return true;
    const bool sign = c == QLatin1Char('+') || c == QLatin1Char('-');
    switch (desc->kind) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::BigInt:
        return c.isDigit() || sign;
    case db::FieldType::Float:
    case db::FieldType::Double:
    case db::FieldType::Numeric:
        return c.isDigit() || sign || c == QLatin1Char('.') ||
               c == QLocale().decimalPoint().front() || c == QLatin1Char('e') ||
               c == QLatin1Char('E');
    default:
        return true;
    }
}

void TDBFinderEdit::keyPressEvent(QKeyEvent* event) {
    if (isEnterKey(event->key())) {
        event->accept(); // swallowed: no default button fires
        if (m_enterAsTab)
            focusNextChild();
        else
            selectAll();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // The first Escape clears the text and the found state. Once both are already empty, the
        // key is ignored so that it reaches the parent.
        if (text().isEmpty() && !m_found) {
            event->ignore(); // nothing to clear: the window may close
            return;
        }
        event->accept();
        Clear();
        return;
    }
    const QChar typed = typedCharacter(event);
    // A refused character is consumed and beeps, and the text stays unchanged.
    if (!typed.isNull() && !fieldAccepts(typed)) {
        event->accept();
        QApplication::beep();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDBFinderEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    // A left click selects all the text, so the next thing typed replaces it.
    if (event->button() == Qt::LeftButton)
        selectAll();
}

void TDBFinderEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window or a pop-up taking the focus does not leave the control.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // A non-incremental finder searches once, when it is left.
    if (!m_incrementalSearch && m_link->isOpen())
        locateReportingErrors();
    // A found row replaces the typed text with that row's display text. When the search fails and
    // m_mustFind is set, the focus is taken back on a zero timer, after the focus change has
    // finished.
    if (m_found)
        setText(fieldDisplayText());
    else if (m_mustFind)
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void TDBFinderEdit::enterEvent(QEnterEvent* event) {
    QLineEdit::enterEvent(event);
    // Emitted after the base handler has run; leaveEvent does the same for OnMouseExit.
    emit OnMouseEnter();
}

void TDBFinderEdit::leaveEvent(QEvent* event) {
    QLineEdit::leaveEvent(event);
    emit OnMouseExit();
}

// ---- the finder and its list ------------------------------------------------

FinderListKeys::FinderListKeys(TDBFinderEdit* finder, QAbstractItemView* list, char16_t lowestChar)
    : QObject(finder), m_finder(finder), m_list(list), m_lowestChar(lowestChar) {
    finder->installEventFilter(this);
    list->installEventFilter(this);
}

bool FinderListKeys::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are filtered, and only while both the finder and the list exist.
    if (event->type() != QEvent::KeyPress || !m_finder || !m_list)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_list) {
        const QChar typed = typedCharacter(key);
        // A character typed in the list at or above m_lowestChar moves the focus to a cleared
        // finder and is sent on there, so it starts a new search. Returning true keeps the list
        // from handling the key itself.
        if (typed.isNull() || typed.unicode() < m_lowestChar || !m_finder->isEnabled())
            return false;
        m_finder->setFocus(Qt::OtherFocusReason);
        m_finder->Clear();
        // Typed into the finder as if there: it searches as usual.
        QApplication::sendEvent(m_finder, event);
        return true;
    }
    if (watched == m_finder) {
        const int k = key->key();
        const bool moves =
            k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_Up || k == Qt::Key_Down;
        // A move key held with any of ShiftKeys stays in the finder; a plain one moves the list's
        // current row.
        if (!moves || (key->modifiers() & ShiftKeys))
            return false;
        m_list->setFocus(Qt::OtherFocusReason);
        QApplication::sendEvent(m_list, event);
        return true;
    }
    return false;
}

} // namespace widgets
