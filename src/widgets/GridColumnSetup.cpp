/*
 * A modal tool dialog that edits a grid's column order and visibility through a checkable list.
 * The constructor copies each column's title, visibility and field name into a list item. The up
 * and down buttons move the current item. "OK" runs apply, which rebuilds the grid's columns in
 * the list's order, and only then accepts. The grid is touched only in apply, so "Cancel" or
 * closing the window leaves it unchanged.
 */
#include "widgets/GridColumnSetup.h"

#include "widgets/DBGrid.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace widgets {

namespace {
// Each list item keeps its column's field name in this role; apply uses it as the key to find the
// column again.
constexpr int FieldNameRole = Qt::UserRole;
}

Tgridcolumn_setup::Tgridcolumn_setup(DBGrid& grid, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_grid(grid),
      m_list(new QListWidget(this)), m_up(new QPushButton(this)), m_down(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Nastavení sloupců gridu"));
    setModal(true);

    m_list->setObjectName(QStringLiteral("ColumnList"));
    for (const widgets::GridColumn& column : grid.columns()) {
        auto* item = new QListWidgetItem(column.shownTitle(), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(column.visible ? Qt::Checked : Qt::Unchecked);
        item->setData(FieldNameRole, column.fieldName);
    }
    // With a row selected from the start, the move buttons work at once.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);

    m_up->setObjectName(QStringLiteral("MoveUpButton"));
    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_down->setObjectName(QStringLiteral("MoveDownButton"));
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    connect(m_up, &QPushButton::clicked, this, &Tgridcolumn_setup::moveSelectedUp);
    connect(m_down, &QPushButton::clicked, this, &Tgridcolumn_setup::moveSelectedDown);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // apply runs before accept, so the grid already has its new columns when exec returns in
    // Execute.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* moves = new QVBoxLayout;
    moves->addWidget(m_up);
    moves->addWidget(m_down);
    moves->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(m_list);
    body->addLayout(moves);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
    resize(260, 320);
}

bool Tgridcolumn_setup::Execute(DBGrid& grid, QWidget* parent) {
    Tgridcolumn_setup dialog(grid, parent);
    return dialog.exec() == QDialog::Accepted;
}

void Tgridcolumn_setup::showEvent(QShowEvent* event) {
    // Centres the dialog on the available area of the screen it is on before the base class shows
    // it; with no screen it stays where it is.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void Tgridcolumn_setup::moveSelectedUp() {
    moveSelected(-1);
}

void Tgridcolumn_setup::moveSelectedDown() {
    moveSelected(1);
}

void Tgridcolumn_setup::moveSelected(int step) {
    const int row = m_list->currentRow();
    const int target = row + step;
    // Moving the first item up or the last item down, or moving with nothing selected, does
    // nothing.
    if (row < 0 || target < 0 || target >= m_list->count())
        return;
    // takeItem hands the item over without deleting it, so its check state and field name travel
    // with it, and the selection follows it to its new row.
    QListWidgetItem* item = m_list->takeItem(row);
    m_list->insertItem(target, item);
    m_list->setCurrentRow(target);
}

void Tgridcolumn_setup::apply() {
    // A copy is edited and set back in one call, so the grid receives all changes at once.
    QList<widgets::GridColumn> columns = m_grid.columns();
    if (columns.isEmpty())
        return;
    for (int i = 0; i < m_list->count() && i < columns.size(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        const int found = widgets::FindColumnIndex(columns, item->data(FieldNameRole).toString());
        columns[found].visible = item->checkState() == Qt::Checked;
        // After step i the first i+1 columns are in list order. Example: columns A, B, C with the
        // list C, A, B. C moves from 2 to 0, and then A is found at 1 and B at 2, already in
        // place.
        columns.move(found, i);
    }
    m_grid.setColumns(columns);
}

} // namespace widgets
