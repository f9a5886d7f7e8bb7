#pragma once

#include "views/OrderedItems.h"
#include "widgets/WindowContext.h"

#include <QHash>
#include <QWidget>
#include <memory>

class QAction;
class QSettings;
class QToolBar;

namespace widgets {
class DBGrid;
}

namespace views {

// "Nevydané položky": the items the supplier keeps on record for the account
// as ordered and not yet delivered, yellow when held in the supplier's records,
// teal text for discount items. The list is read again whenever the window
// becomes active and whenever the ordered-items update stored new items.
class TFEvidPol : public QWidget {
    Q_OBJECT
public:
    explicit TFEvidPol(const widgets::WindowContext& context, QWidget* parent = nullptr);
    ~TFEvidPol() override;

    // The size the window opens at: a frame that places it (an MDI area) takes
    // the size from here, not from an earlier resize(). Wide enough for every
    // column of the list as wide as the font made it.
    QSize sizeHint() const override;

    OrderedItems& data() { return *m_data; }
    QToolBar* ToolBar() const { return m_toolBar; }
    widgets::DBGrid* RxDBGrid1() const { return m_grid; }
    // A command by its name (DataSetFirst, DataSetPrior, DataSetNext,
    // DataSetLast, Refresh), or null.
    QAction* action(const QString& name) const { return m_actions.value(name); }

    // "Refreš": reads the items again, staying on the current one.
    void Refresh();
    void UpdateActions();

    void SaveSettings(QSettings& settings) const;
    void RestoreSettings(QSettings& settings);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBar();
    QWidget* buildLegend();

    widgets::WindowContext m_context;
    std::unique_ptr<OrderedItems> m_data;
    QToolBar* m_toolBar = nullptr;
    widgets::DBGrid* m_grid = nullptr;
    QHash<QString, QAction*> m_actions;
    bool m_closing = false;
    bool m_openedUnseen = false; // read by the opening, not yet activated
};

} // namespace views
