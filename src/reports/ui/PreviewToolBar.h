#pragma once

#include <QString>
#include <functional>

class QLabel;
class QToolBar;
class QWidget;

namespace reports {

// What the buttons of a preview's tool bar do.
struct PreviewCommands {
    std::function<void()> print, exportFile;
    std::function<void()> zoomIn, zoomOut, fitWidth, fitPage;
    std::function<void()> firstPage, priorPage, nextPage, lastPage;
};

// The tool bar every preview shows: print and export, zoom and fit, and the
// page steps around the page label (which the preview keeps up to date).
QToolBar* MakePreviewToolBar(QWidget* owner, const PreviewCommands& commands,
                             QLabel*& pageLabel);

} // namespace reports
