#pragma once

#include "db/Transaction.h"

#include <QFrame>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QTreeWidget;

namespace db {
class Database;
}

namespace views {

// The information panel: a small fixed panel in the top left corner of the MDI
// area (a child of its viewport, not a sub-window) that shows the dates of the
// account's last updates and the balance of its bonus-points account. It is
// disabled, so it never takes the focus, and it refuses the ordinary close, so
// that closing all child windows leaves it; its owner frees it. It must be
// freed before the database it reads.
class TDDatumy : public QFrame {
    Q_OBJECT
public:
    static constexpr int LineHeight = 18;
    static constexpr int HeaderHeight = 16;
    static constexpr int TextColumnWidth = 180;

    // ruId gives the remote account of the session at each refresh.
    TDDatumy(db::Database& database, std::function<int()> ruId, QWidget* parent);

    // Reads the dates and the points balance again and shows them. On a
    // database error the user is told and the previous lines stay.
    void RefreshInfo();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Line {
        QString text;
        QString value;
        int image;
    };
    std::vector<Line> readLines();
    void showLines(const std::vector<Line>& lines);

    db::Database& m_database;
    std::function<int()> m_ruId;
    db::Transaction m_transaction;
    QLabel* m_header;
    QTreeWidget* m_list;
};

} // namespace views
