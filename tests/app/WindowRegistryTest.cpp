/*
 * Tests the window registry on a bare MDI area. Commands are declared, or registered with a window
 * spec and a factory. Open creates one window per command and reuses it afterwards. Modal specs
 * run as dialogs that are freed when they end, and work-only commands run through RunWork. Every
 * failure surfaces as WindowRegistryError. The last test checks that the program's own registry
 * declares each window and feature command of the command table.
 */
#include "app/CommandTable.h"
#include "app/WindowRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace app;

namespace {

// OrderEntry derives from Catalog, so a lookup by window type could take an order window for a
// catalogue. One test below checks that the registry keeps the two commands apart.
class Catalog : public QWidget {};
class OrderEntry : public Catalog {}; // a catalogue window too
class Dialog : public QDialog {};

class WindowRegistryTest : public ::testing::Test {
protected:
    // The registry is built over the fixture's area. Members are built in declaration order, so
    // the area exists before the registry receives it.
    WindowRegistryTest() : registry(area, context()) {}
    static widgets::WindowContext context() {
        widgets::WindowContext c;
        // runCommand answers true only for "Known", which lets a factory check that it was handed
        // this very context.
        c.runCommand = [](const QString& name) { return name == QLatin1String("Known"); };
        return c;
    }
    static WindowSpec spec(const char* windowClass, const char* caption = "") {
        WindowSpec s;
        s.windowClass = QString::fromLatin1(windowClass);
        s.caption = QString::fromUtf8(caption);
        return s;
    }
    QMdiArea area;
    WindowRegistry registry;
};

TEST_F(WindowRegistryTest, UnknownOrNotBuiltWindowIsAnError) {
    // The command is neither declared nor registered, so Open throws.
    EXPECT_THROW(registry.Open(QStringLiteral("NoSuchCommand")), WindowRegistryError);
    // Declare records a spec without a factory, so the command is known but cannot be opened.
    registry.Declare(QStringLiteral("OpenStats"), spec("TFStats"));
    EXPECT_TRUE(registry.IsDeclared(QStringLiteral("OpenStats")));
    EXPECT_FALSE(registry.CanOpen(QStringLiteral("OpenStats")));
    try {
        registry.Open(QStringLiteral("OpenStats"));
        FAIL() << "a declared window without its class opened";
    } catch (const WindowRegistryError& e) {
        // The user is told in Czech, by the command's caption, without class names.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Příkaz „Statistiky prodejů“ v této verzi programu zatím není "
                                 "k dispozici."));
    }
    EXPECT_THROW(registry.RunWork(QStringLiteral("OpenStats")), WindowRegistryError);
    // No failed open leaves a sub-window behind.
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(WindowRegistryTest, OneWindowPerCommandGivenTheContext) {
    int made = 0;
    registry.Register<Catalog>(QStringLiteral("OpenZbozi"), spec("TFZbozi", "Zboží"),
                               [&](const widgets::WindowContext& c) {
                                   ++made;
                                   EXPECT_TRUE(c.runCommand(QStringLiteral("Known")));
                                   return new Catalog;
                               });
    // The second Open returns the existing window without calling the factory again. The spec's
    // caption becomes the window title.
    QWidget* first = registry.Open(QStringLiteral("OpenZbozi"));
    QWidget* second = registry.Open(QStringLiteral("OpenZbozi"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Zboží"));
    EXPECT_EQ(registry.FindOpen(QStringLiteral("OpenZbozi")), first);
    EXPECT_EQ(area.subWindowList().size(), 1);
}

// A factory that finds nothing to show (it told the user why) opens nothing,
// as a child window or as a dialog, and is asked again next time.
TEST_F(WindowRegistryTest, FactoryThatDeclinesOpensNothing) {
    // Both passes register the same command again. The new counter of the second pass reaches 2
    // only if the new registration replaces the first.
    for (const bool modal : {false, true}) {
        WindowSpec s = spec("TFOnlineServices");
        s.modal = modal;
        int asked = 0;
        registry.Register<Catalog>(QStringLiteral("ActionRunOnlineServices"), s,
                                   [&](const auto&) -> Catalog* {
                                       ++asked;
                                       return nullptr;
                                   });
        // A null from the factory is not remembered: each Open calls the factory again, and
        // FindOpen keeps returning null.
        EXPECT_EQ(registry.Open(QStringLiteral("ActionRunOnlineServices")), nullptr) << modal;
        EXPECT_EQ(registry.Open(QStringLiteral("ActionRunOnlineServices")), nullptr) << modal;
        EXPECT_EQ(asked, 2) << modal;
        EXPECT_TRUE(area.subWindowList().isEmpty()) << modal;
        EXPECT_EQ(registry.FindOpen(QStringLiteral("ActionRunOnlineServices")), nullptr);
    }
}

TEST_F(WindowRegistryTest, CatalogueIsNotTakenFromTheOrderEntryWindow) {
    WindowSpec entry = spec("TFObjZbozi");
    registry.Register<OrderEntry>(QStringLiteral("OpenObjZbo"), entry, [](const auto&) {
        auto* w = new OrderEntry;
        w->setWindowTitle(QStringLiteral("Objednávání"));
        return w;
    });
    registry.Register<Catalog>(QStringLiteral("OpenZbozi"), spec("TFZbozi", "Zboží"),
                               [](const auto&) { return new Catalog; });
    QWidget* order = registry.Open(QStringLiteral("OpenObjZbo"));
    QWidget* catalog = registry.Open(QStringLiteral("OpenZbozi"));
    // Both windows are open at once. The catalogue command must get its own Catalog and not the
    // OrderEntry, although that is a Catalog too.
    EXPECT_NE(order, catalog);
    EXPECT_EQ(dynamic_cast<OrderEntry*>(catalog), nullptr);
    EXPECT_EQ(registry.FindOpen(QStringLiteral("OpenZbozi")), catalog);
    EXPECT_EQ(registry.FindOpen(QStringLiteral("OpenObjZbo")), order);
}

TEST_F(WindowRegistryTest, MaximisedWindowAndModalDialogFreedWhenItEnds) {
    WindowSpec maximised = spec("TFAkt");
    maximised.maximised = true;
    registry.Register<Catalog>(QStringLiteral("Transfer"), maximised,
                               [](const auto&) { return new Catalog; });
    QWidget* transfer = registry.Open(QStringLiteral("Transfer"));
    ASSERT_NE(transfer, nullptr);
    // The spec's maximised flag is applied to the MDI sub-window, which is the only one in the
    // area.
    EXPECT_TRUE(area.subWindowList().first()->isMaximized());

    WindowSpec modal = spec("TDOffAkt", "Offline aktualizace");
    modal.modal = true;
    // The QPointer turns null when the dialog is deleted; that is how the test sees the dialog
    // freed.
    QPointer<QDialog> shown;
    registry.Register<Dialog>(QStringLiteral("ActionOffAkt"), modal, [&](const auto&) {
        auto* d = new Dialog;
        shown = d;
        // The callback is queued on the dialog, so it runs once the dialog's modal loop is
        // running. It checks that the dialog is modal and titled with the spec's caption, then
        // accepts it so that Open can return.
        QTimer::singleShot(0, d, [d] {
            EXPECT_TRUE(d->isModal() || d->windowModality() != Qt::NonModal);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Offline aktualizace"));
            d->accept();
        });
        return d;
    });
    // A modal command returns null from Open, as its dialog is already gone, and it adds no
    // sub-window beside the maximised one.
    EXPECT_EQ(registry.Open(QStringLiteral("ActionOffAkt")), nullptr);
    EXPECT_TRUE(shown.isNull()); // freed when it ended
    EXPECT_EQ(area.subWindowList().size(), 1);
}

TEST_F(WindowRegistryTest, WorkOfAFeatureRuns) {
    int runs = 0;
    registry.RegisterWork(QStringLiteral("ActionExpFavorites"),
                          [&](const widgets::WindowContext&) { ++runs; });
    // The work runs its function once and opens no window, so Open on the same command throws.
    registry.RunWork(QStringLiteral("ActionExpFavorites"));
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(registry.Open(QStringLiteral("ActionExpFavorites")), WindowRegistryError);
}

// Each command that opens a window or runs a feature's work is known to the
// program's registry with the class of its window.
TEST_F(WindowRegistryTest, ProgramRegistryKnowsEveryWindowCommand) {
    RegisterProgramWindows(registry);
    // Only commands that open a window or run a feature need a registry entry; commands with any
    // other effect are skipped.
    for (const Command& c : Commands()) {
        if (c.effect != Effect::Window && c.effect != Effect::Feature)
            continue;
        SCOPED_TRACE(c.name.toStdString());
        // ASSERT rather than EXPECT, because the next line dereferences Spec; an undeclared
        // command stops this pass first.
        ASSERT_TRUE(registry.IsDeclared(c.name));
        EXPECT_FALSE(registry.Spec(c.name)->windowClass.isEmpty());
    }
    EXPECT_TRUE(registry.IsDeclared(QStringLiteral("OpenObjZbo"))); // opened after its question
    EXPECT_EQ(registry.Spec(QStringLiteral("OpenZbozi"))->caption, QStringLiteral("Zboží"));
    EXPECT_TRUE(registry.Spec(QStringLiteral("Transfer"))->maximised);
    EXPECT_TRUE(registry.Spec(QStringLiteral("ActionOffAkt"))->modal);
}

} // namespace
