/*
 * Builds the preview's tool bar from a set of callbacks for printing, export, zoom, fitting and
 * stepping through pages. It also creates a label between the backward and forward steps, which it
 * hands back through pageLabel. Each action gets an object name, an icon from widgets::CommandIcon
 * and, where given, a shortcut.
 */
#include "PreviewToolBar.h"

#include "widgets/ImageList.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

namespace reports {

QToolBar* MakePreviewToolBar(QWidget* owner, const PreviewCommands& commands,
                             QLabel*& pageLabel) {
    auto* toolBar = new QToolBar(owner);
    toolBar->setObjectName(QStringLiteral("ToolBarPreview"));
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each action's triggered signal calls the stored callback, with the tool bar as the
    // connection's context; an empty key sequence leaves the shortcut unset.
    auto add = [toolBar](const QString& name, const QString& text, const QString& picture,
                         const QKeySequence& key, const std::function<void()>& slot) {
        QAction* action = toolBar->addAction(widgets::CommandIcon(picture), text);
        action->setObjectName(name);
        if (!key.isEmpty())
            action->setShortcut(key);
        QObject::connect(action, &QAction::triggered, toolBar, [slot] { slot(); });
        return action;
    };
    // The page steps show only their pictures; their names are in the tool tips.
    auto step = [toolBar](QAction* action) {
        // widgetForAction only finds the button once the action is added, so step takes add's
        // result; the cast skips a widget that is not a tool button.
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    };
    add(QStringLiteral("Print"), QStringLiteral("Tisk"), QStringLiteral("Print"),
        QKeySequence::Print, commands.print);
    add(QStringLiteral("Export"), QStringLiteral("Export"), QStringLiteral("Export"),
        QKeySequence::SaveAs, commands.exportFile);
    toolBar->addSeparator();
    add(QStringLiteral("ZoomIn"), QStringLiteral("Přiblížit"), QStringLiteral("ZoomIn"),
        QKeySequence::ZoomIn, commands.zoomIn);
    add(QStringLiteral("ZoomOut"), QStringLiteral("Oddálit"), QStringLiteral("ZoomOut"),
        QKeySequence::ZoomOut, commands.zoomOut);
    add(QStringLiteral("FitWidth"), QStringLiteral("Na šířku"), QStringLiteral("FitWidth"),
        QKeySequence(), commands.fitWidth);
    add(QStringLiteral("FitPage"), QStringLiteral("Celá stránka"), QStringLiteral("FitPage"),
        QKeySequence(), commands.fitPage);
    toolBar->addSeparator();
    step(add(QStringLiteral("FirstPage"), QStringLiteral("První stránka"), QStringLiteral("First"),
             QKeySequence(Qt::CTRL | Qt::Key_Home), commands.firstPage));
    step(add(QStringLiteral("PriorPage"), QStringLiteral("Předchozí stránka"),
             QStringLiteral("Prior"), QKeySequence(Qt::Key_PageUp), commands.priorPage));
    // addWidget puts the label between the previous and next steps, so it sits among the page
    // controls.
    pageLabel = new QLabel(owner);
    pageLabel->setObjectName(QStringLiteral("PageLabel"));
    toolBar->addWidget(pageLabel);
    step(add(QStringLiteral("NextPage"), QStringLiteral("Další stránka"), QStringLiteral("Next"),
             QKeySequence(Qt::Key_PageDown), commands.nextPage));
    step(add(QStringLiteral("LastPage"), QStringLiteral("Poslední stránka"), QStringLiteral("Last"),
             QKeySequence(Qt::CTRL | Qt::Key_End), commands.lastPage));
    return toolBar;
}

} // namespace reports
