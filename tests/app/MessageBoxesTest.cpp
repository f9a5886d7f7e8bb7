/*
 * Tests app::MessageBoxes by letting each call open its real modal box and inspecting it from
 * inside. Before each blocking call, a zero-delay timer is queued. It fires once the box's modal
 * loop runs, finds the box through QApplication::activeModalWidget(), records or clicks, and then
 * closes it so the call returns. SeenBox carries what was read back to the test body.
 */
#include "app/MessageBoxes.h"
#include "app/QtTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <utility>

namespace {

struct SeenBox {
    bool seen = false;
    QString text;
    QString detailedText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Reads the box the next call opens and closes it with OK.
void watchNextBox(SeenBox& seen) {
    // Must be queued before the call that opens the box. If no QMessageBox is active when the
    // timer fires, seen stays false and the test's assertion fails.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.seen = true;
        seen.text = box->text();
        seen.detailedText = box->detailedText();
        seen.icon = box->icon();
        box->done(QMessageBox::Ok);
    });
}

TEST(MessageBoxesTest, DetailsBecomeTheBoxsDetailedText) {
    app::MessageBoxes boxes;
    SeenBox seen;
    watchNextBox(seen);
    // Calls through the util::UserMessages interface, so the box is reached the way other code
    // reaches it.
    util::UserMessages& messages = boxes;
    EXPECT_EQ(messages.showDetailed(util::UserMessages::Icon::Error, QStringLiteral("Chyba\rdruhý řádek"),
                                    util::UserMessages::Buttons::Ok,
                                    QStringLiteral("Kódy:\n12\n987")),
              util::UserMessages::Answer::Ok);
    ASSERT_TRUE(seen.seen);
    // The carriage return in the message is expected to be shown as a plain line break.
    EXPECT_EQ(seen.text, QStringLiteral("Chyba\ndruhý řádek"));
    EXPECT_EQ(seen.detailedText, QStringLiteral("Kódy:\n12\n987"));
    // Icon::Error is expected to map to QMessageBox::Critical.
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

TEST(MessageBoxesTest, PlainMessagesHaveNoDetails) {
    app::MessageBoxes boxes;
    SeenBox seen;
    watchNextBox(seen);
    boxes.information(QStringLiteral("Hotovo."));
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, QStringLiteral("Hotovo."));
    EXPECT_TRUE(seen.detailedText.isEmpty());
    EXPECT_EQ(seen.icon, QMessageBox::Information);
}

// Enter takes the default button: Yes for an ordinary question, No where No
// is the safe answer.
TEST(MessageBoxesTest, QuestionsTakeTheirDefaultAnswerOnEnter) {
    using Buttons = util::UserMessages::Buttons;
    using Answer = util::UserMessages::Answer;
    for (const auto& [buttons, expected] :
         {std::pair{Buttons::YesNo, Answer::Yes}, std::pair{Buttons::YesNoDefaultNo, Answer::No}}) {
        app::MessageBoxes boxes;
        bool seen = false;
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Without a default button, seen stays false and the EXPECT_TRUE below fails.
            if (!box || !box->defaultButton())
                return;
            seen = true;
            box->defaultButton()->click();
        });
        EXPECT_EQ(
            boxes.show(util::UserMessages::Icon::Warning, QStringLiteral("Odeslat?"), buttons),
            expected);
        EXPECT_TRUE(seen);
    }
}

// Qt's standard buttons speak Czech once the program loaded Qt's translations:
// a question answered with "[ANO] ... [NE]" offers "Ano" and "Ne".
TEST(MessageBoxesTest, AQuestionOffersCzechButtons) {
    // Installed before the box is created, so its standard buttons are built with the Czech texts.
    ASSERT_TRUE(app::InstallQtCzechTranslations());
    app::MessageBoxes boxes;
    QStringList buttons;
    QTimer::singleShot(0, [&buttons] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text().remove(QLatin1Char('&'));
        box->done(QMessageBox::No);
    });
    // Closing with No makes confirm return false.
    EXPECT_FALSE(boxes.confirm(QStringLiteral("Přejete si ukončit aplikaci?")));
    // Sorted because the order of buttons follows the platform's layout, not the call.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Ano"), QStringLiteral("Ne")}));

    const struct {
        QDialogButtonBox::StandardButton button;
        const char* text;
    } standard[] = {{QDialogButtonBox::Cancel, "Storno"},
                    {QDialogButtonBox::Yes, "Ano"},
                    {QDialogButtonBox::No, "Ne"},
                    {QDialogButtonBox::Ok, "OK"}};
    // Checks each standard button's translated text directly on a QDialogButtonBox, with no modal
    // loop involved.
    for (const auto& s : standard) {
        QDialogButtonBox box(s.button);
        EXPECT_EQ(box.button(s.button)->text().remove(QLatin1Char('&')), QString::fromUtf8(s.text));
    }
}

} // namespace
