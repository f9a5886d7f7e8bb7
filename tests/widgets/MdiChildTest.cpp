/*
 * Checks how ShowMdiChild finds or makes the subwindow of an MDI area holding a widget of the
 * asked type. An open window of the same type and caption is shown and activated again; without a
 * caption a window of a derived type also serves, but a base-type window never serves a derived
 * type, and a derived window with another caption is not taken for the base. A factory, when
 * given, is called only when a new widget is made, and closing a window deletes it.
 */
#include "widgets/MdiChild.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Neither class declares Q_OBJECT, so both report QLabel's meta-object and only their C++ types
// tell them apart.
class CatalogWindow : public QLabel {};
// Like the order entry window: derived from the catalog window, without Q_OBJECT.
class OrderWindow : public CatalogWindow {};

// The widget's parent is the QMdiSubWindow that wraps it in the area.
QMdiSubWindow* subWindowOf(QWidget* widget) {
    return qobject_cast<QMdiSubWindow*>(widget->parentWidget());
}

class ShowMdiChildTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The area is shown so that activation and visibility are real.
        area.resize(800, 600);
        area.show();
    }

    QMdiArea area;
};

TEST_F(ShowMdiChildTest, SecondCallReturnsTheSameWindowAndActivatesIt) {
    auto* first = widgets::ShowMdiChild<CatalogWindow>(area, QStringLiteral("Sortiment"));
    auto* other = widgets::ShowMdiChild<QLabel>(area, QStringLiteral("Jiné okno"));
    // other is made last, so it is the active window before the second call.
    ASSERT_EQ(area.activeSubWindow(), subWindowOf(other));

    auto* second = widgets::ShowMdiChild<CatalogWindow>(area, QStringLiteral("Sortiment"));

    EXPECT_EQ(first, second);
    EXPECT_EQ(area.subWindowList().size(), 2);
    EXPECT_EQ(area.activeSubWindow(), subWindowOf(first));
    EXPECT_TRUE(subWindowOf(first)->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Sortiment"));
}

TEST_F(ShowMdiChildTest, DerivedWindowWithAnotherCaptionIsNotTakenForTheBase) {
    auto* order = widgets::ShowMdiChild<OrderWindow>(area, QStringLiteral("Objednávka"));

    auto* catalog = widgets::ShowMdiChild<CatalogWindow>(area, QStringLiteral("Sortiment"));

    EXPECT_NE(static_cast<CatalogWindow*>(order), catalog);
    EXPECT_EQ(dynamic_cast<OrderWindow*>(catalog), nullptr);
    EXPECT_EQ(area.subWindowList().size(), 2);
}

TEST_F(ShowMdiChildTest, BaseInstanceIsNotTakenForTheDerivedClass) {
    auto* catalog = widgets::ShowMdiChild<CatalogWindow>(area);

    auto* order = widgets::ShowMdiChild<OrderWindow>(area);

    EXPECT_NE(catalog, static_cast<CatalogWindow*>(order));
    EXPECT_EQ(area.subWindowList().size(), 2);
}

TEST_F(ShowMdiChildTest, WithoutCaptionADerivedInstanceServesTheBaseClass) {
    auto* order = widgets::ShowMdiChild<OrderWindow>(area, QStringLiteral("Objednávka"));

    auto* found = widgets::ShowMdiChild<CatalogWindow>(area);

    EXPECT_EQ(found, static_cast<CatalogWindow*>(order));
    EXPECT_EQ(found->windowTitle(), QStringLiteral("Objednávka"));
    EXPECT_EQ(area.subWindowList().size(), 1);
}

TEST_F(ShowMdiChildTest, FactoryMakesTheWindowOnlyWhenNoneIsOpen) {
    int made = 0;
    auto factory = [&] {
        ++made;
        return new CatalogWindow;
    };

    widgets::ShowMdiChild<CatalogWindow>(area, QString(), true, factory);
    widgets::ShowMdiChild<CatalogWindow>(area, QString(), true, factory);

    EXPECT_EQ(made, 1);
}

TEST_F(ShowMdiChildTest, RestoreFlagBringsAMinimisedWindowBack) {
    auto* window = widgets::ShowMdiChild<CatalogWindow>(area);
    subWindowOf(window)->showMinimized();

    // With the restore flag false the window stays minimised.
    widgets::ShowMdiChild<CatalogWindow>(area, QString(), false);
    EXPECT_TRUE(subWindowOf(window)->isMinimized());

    widgets::ShowMdiChild<CatalogWindow>(area, QString(), true);
    EXPECT_FALSE(subWindowOf(window)->isMinimized());
    EXPECT_TRUE(subWindowOf(window)->isVisible());
}

TEST_F(ShowMdiChildTest, ClosingFreesTheWindowAndTheNextCallMakesANewOne) {
    QPointer<CatalogWindow> closed = widgets::ShowMdiChild<CatalogWindow>(area);
    QPointer<QMdiSubWindow> closedSubWindow = subWindowOf(closed);

    // The new call comes before the deferred deletion runs, so the closed window, not yet deleted,
    // must not be taken again.
    closedSubWindow->close();
    auto* fresh = widgets::ShowMdiChild<CatalogWindow>(area);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(closedSubWindow.isNull());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList().first()->widget(), fresh);
}

} // namespace
