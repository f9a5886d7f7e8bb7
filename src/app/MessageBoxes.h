#pragma once

#include "util/UserMessages.h"

class QWidget;

namespace app {

// The program's message boxes: the standard box of the icon's kind with OK or
// Yes/No, titled with the application's title; "\r" in a text breaks the line.
class MessageBoxes : public util::UserMessages {
public:
    Answer show(Icon icon, const QString& text, Buttons buttons) override;
    // The details go to the box's unfoldable detailed text.
    Answer showDetailed(Icon icon, const QString& text, Buttons buttons,
                        const QString& details) override;

    // The program is ending on a request of the system: the open box ends as
    // if refused (OK, No) and no further box is shown.
    void EndAll();
    bool Ending() const { return m_ending; }

private:
    bool m_ending = false;
};

} // namespace app
