#pragma once

#include "db/DataSource.h"
#include "db/Query.h"

#include <QDialog>
#include <QVariant>
#include <memory>

class QPushButton;

namespace db {
class Database;
}
namespace widgets {
class DBGrid;
class TDBFinderEdit;
}

namespace filters {

// Picks one row of a code list: a query with the fields KOD (the key) and POPIS
// (the text shown), listed by POPIS with a quick search on it. However the
// dialog ends (OK, Escape, the window's close button), the row current at that
// moment is the chosen one.
class TLookUpDlg : public QDialog {
    Q_OBJECT
public:
    // The list is read on the database's default transaction.
    explicit TLookUpDlg(db::Database& database, QWidget* parent = nullptr);
    ~TLookUpDlg() override;

    // Opens the list and shows the caption. The search line takes at most as
    // many characters as POPIS holds. Throws db::DbError for a failing query or
    // one without KOD or POPIS (names in any letter case).
    void SetQuery(const QString& sqlText, const QString& caption);
    // Moves to the row whose KOD equals the key; false (and no move) when none does.
    bool Preselect(const QVariant& key);

    // The current row's KOD and POPIS when the dialog ended; null and empty
    // when the list had no rows.
    QVariant ChosenKey() const { return m_chosenKey; }
    QString ChosenText() const { return m_chosenText; }

    widgets::DBGrid* Grid() const { return m_grid; }
    widgets::TDBFinderEdit* Finder() const { return m_finder; }
    QPushButton* OkButton() const { return m_ok; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void takeChosenRow();

    std::unique_ptr<db::Query> m_query;
    db::DataSource m_source;
    QString m_keyField;
    QString m_textField;
    QVariant m_chosenKey;
    QString m_chosenText;

    widgets::DBGrid* m_grid;
    widgets::TDBFinderEdit* m_finder;
    QPushButton* m_ok;
};

} // namespace filters
