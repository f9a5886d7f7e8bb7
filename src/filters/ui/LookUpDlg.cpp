/*
 * Builds a tool window that lists one text column of a code-list query in a read-only grid, with a
 * quick-search line under it. It keeps the key and text of whichever row is current when the
 * dialog ends. The grid and the finder both read through the one data source over the owned query,
 * so a search moves the grid's current row. SetQuery must run before Preselect or showing, because
 * it opens the query and resolves the two field names the later steps need.
 */
#include "filters/ui/LookUpDlg.h"

#include "widgets/DBFinderEdit.h"
#include "db/Database.h"
#include "widgets/DBGrid.h"
#include "widgets/DisplayFormat.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace filters {

namespace {

// These are looked up through requireField, so every later access uses the query's own spelling of
// them.
const QString KeyField = QStringLiteral("KOD");
const QString TextField = QStringLiteral("POPIS");

// The name under which the query has the field, whatever letter case the
// caller wrote; throws when it has none.
QString requireField(const db::Query& query, const QString& name) {
    const int index = query.fieldIndex(name);
    if (index < 0)
        throw db::DbError(QStringLiteral("Seznam nemá pole %1.").arg(name));
    return query.fieldDesc(index).name;
}

// Only these kinds have a length that can cap the search line; for any other kind SetQuery falls
// back to 32767.
bool isText(db::FieldType kind) {
    return kind == db::FieldType::Text || kind == db::FieldType::FixedText;
}

} // namespace

TLookUpDlg::TLookUpDlg(db::Database& database, QWidget* parent)
    : QDialog(parent),
      m_query(std::make_unique<db::Query>(database, database.defaultTransaction())),
      m_source(m_query.get()) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(320, 420);

    m_grid = new widgets::DBGrid(this);
    m_grid->setObjectName(QStringLiteral("GridLookUp"));
    m_grid->setRowSelect(true);
    m_grid->setReadOnly(true);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Grid and finder share m_source, so moving in one moves the other.
    m_grid->setDataSource(&m_source);

    auto* label = new QLabel(QStringLiteral("Rychlé hledání:"), this);
    m_finder = new widgets::TDBFinderEdit(this);
    m_finder->setObjectName(QStringLiteral("EditFind"));
    m_finder->SetDataSource(&m_source);
    label->setBuddy(m_finder);
    new widgets::FinderListKeys(m_finder, m_grid, u' ');

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(label);
    searchRow->addWidget(m_finder, 1);
    searchRow->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(searchRow);
    // Tab goes from the grid to the finder, then to OK.
    setTabOrder(m_grid, m_finder);
    setTabOrder(m_finder, m_ok);
}

TLookUpDlg::~TLookUpDlg() {
    // m_source is a member and is destroyed before the QWidget base deletes the child grid and
    // finder, so both are detached here while it still exists.
    m_grid->setDataSource(nullptr);
    m_finder->SetDataSource(nullptr);
}

void TLookUpDlg::SetQuery(const QString& sqlText, const QString& caption) {
    setWindowTitle(caption);
    // The same query object is reused on each call; it is closed first so that the views drop the
    // old rows before the SQL text changes.
    m_source.close();
    m_query->setSql(sqlText);
    m_source.open();
    // The names are resolved only after opening, because they come from the open query's field
    // descriptions. A missing field throws with the list already open.
    m_keyField = requireField(*m_query, KeyField);
    m_textField = requireField(*m_query, TextField);

    widgets::GridColumn column;
    column.fieldName = m_textField;
    // A single column shows the text; the key is never displayed.
    m_grid->setColumns({column});

    m_finder->SetDataField(m_textField);
    const db::FieldDesc& text = m_query->fieldDesc(m_query->fieldIndex(m_textField));
    // A text POPIS of length 40 caps the line at 40 characters. A numeric POPIS, or a length of 0,
    // gives 32767.
    m_finder->setMaxLength(isText(text.kind) && text.length > 0 ? int(text.length) : 32767);
}

bool TLookUpDlg::Preselect(const QVariant& key) {
    // This also returns false without moving when SetQuery has not run or failed before resolving
    // the key.
    if (!m_query->isOpen() || key.isNull() || m_keyField.isEmpty())
        return false;
    return m_source.locate(m_keyField, key);
}

void TLookUpDlg::takeChosenRow() {
    // Both are reset first, so an unopened or empty list leaves a null key and empty text rather
    // than an earlier choice.
    m_chosenKey = QVariant();
    m_chosenText.clear();
    if (!m_query->isOpen() || m_query->currentRow() < 0 || m_keyField.isEmpty())
        return;
    m_chosenKey = m_query->value(m_keyField);
    const int text = m_query->fieldIndex(m_textField);
    // The value is formatted by widgets::displayText for the field's kind, not returned raw.
    m_chosenText = widgets::displayText(m_query->value(text), m_query->fieldDesc(text).kind);
}

void TLookUpDlg::done(int result) {
    takeChosenRow(); // OK, Escape and the close button all end here
    QDialog::done(result);
}

void TLookUpDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring runs after the base show, when the frame size is known. Without a screen the window
    // stays where it was placed.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Focus starts in the grid, so arrow keys move through the list at once.
    m_grid->setFocus(Qt::OtherFocusReason);
}

} // namespace filters
