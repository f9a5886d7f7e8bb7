#pragma once

#include "filters/Conditions.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QAction;
class QComboBox;
class QListWidget;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace db {
class Database;
}

namespace filters {

// "Definice filtru": the user composes the conditions of one condition set from
// its field definitions, sets operators, values and connectives, and keeps the
// list under names of his own. "OK" stores it as the user's "DEFAULT" filter,
// which the lists apply with their filter command; any other way out stores
// nothing.
//
// A list window either shows the dialog loaded with "DEFAULT" (Edit) or, to
// apply the filter, takes the SQL lines of the stored "DEFAULT" without any
// dialog (SavedFilterLines in the filters core); both lines go into the
// window's "filtr" section and start with the leading connective.
class TFiltrDlg : public QDialog {
    Q_OBJECT
public:
    // The set's definitions are read and listed, the first one selected. The
    // saved filters are those of the local user `user` (LuId).
    TFiltrDlg(db::Database& database, int sada, int user, QWidget* parent = nullptr,
              const QString& leadingAndOr = QStringLiteral("AND"));
    ~TFiltrDlg() override;

    // Shows the dialog for a set, loaded with the user's "DEFAULT" filter;
    // true when it ended with "OK" (the filter is then stored).
    static bool Edit(db::Database& database, int sada, int user, QWidget* parent = nullptr);

    // Clears the conditions and loads the user's saved filter of that name in
    // this set, when there is one.
    void LoadSaved(const QString& name);
    // The conditions' SQL lines (none for an empty list).
    QStringList SqlLines() const { return m_conditions->SqlLines(); }

    TConditions& Conditions() { return *m_conditions; }
    int User() const { return m_user; }

    // Controls, for the window's tests.
    QListWidget* DefinitionList() const { return m_definitions; }
    QTableWidget* Grid() const { return m_grid; }
    QComboBox* OperatorBox(int row) const;
    QComboBox* AndOrBox(int row) const;
    QToolButton* ValueButton(int row) const;
    QComboBox* SavedFilters() const { return m_saved; }
    QAction* PridejAction() const { return m_pridej; }
    QAction* MeziAction() const { return m_mezi; }
    QMenu* DatumDefMenu() const { return m_datumDef; }
    QAction* DeleteAction() const { return m_delete; }
    QAction* DuplicateAction() const { return m_duplicate; }
    QAction* ZrusAction() const { return m_zrus; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum GridColumn { ColPole, ColOperator, ColHodnota, ColAndOr, ColumnCount };

    const TCondSet* currentDefinition() const;
    void definitionChanged();
    // Adds conditions for the selected definition: (operator text, value) each;
    // an empty operator text stands for the first operator of the kind.
    void addForDefinition(const std::vector<std::pair<QString, QVariant>>& conditions);
    void addDateDef(DateDef which);
    void refreshGrid();
    void refreshRow(int row);
    void editValue(int row);
    void gridMenu(const QPoint& position);
    // A right click on a cell's control opens the grid's menu for that cell.
    void forwardContextMenu(QWidget* cellControl);

    // Saved filters.
    void reopenSaved(const QString& select);
    int selectedSavedId() const;
    QString selectedSavedName() const;
    // Stores the conditions (after dropping those without a value); a failure
    // is rolled back and the dialog goes on with what it shows.
    void saveQuietly(int id, const QString& name);
    void load();
    void save();
    void saveNew();
    void removeSaved();
    void copyText();
    void confirm();

    db::Database& m_database;
    int m_user;
    std::unique_ptr<TConditions> m_conditions;

    QListWidget* m_definitions;
    QTableWidget* m_grid;
    QComboBox* m_saved;
    QAction* m_pridej;
    QAction* m_mezi;
    QMenu* m_datumDef;
    QMenu* m_definitionMenu;
    QAction* m_delete;
    QAction* m_duplicate;
    QMenu* m_gridMenu;
    QAction* m_zrus;
};

} // namespace filters
