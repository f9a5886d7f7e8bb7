#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;


namespace widgets {

class DBGrid;

// The dialog in which the user chooses which columns of a grid are visible
// and in which order. It lists the grid's columns by title, checked when
// visible; "OK" applies the list's order and checks to the grid, "Cancel"
// leaves the grid as it was.
class Tgridcolumn_setup : public QDialog {
    Q_OBJECT
public:
    explicit Tgridcolumn_setup(DBGrid& grid, QWidget* parent = nullptr);

    // Opens the dialog modally for the grid; true when the user chose "OK".
    static bool Execute(DBGrid& grid, QWidget* parent = nullptr);

    void moveSelectedUp();
    void moveSelectedDown();
    // Applies the list to the grid (what "OK" does before closing).
    void apply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void moveSelected(int step);

    DBGrid& m_grid;
    QListWidget* m_list;
    QPushButton* m_up;
    QPushButton* m_down;
};

} // namespace widgets
