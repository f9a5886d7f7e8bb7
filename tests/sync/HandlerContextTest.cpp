// What every face of the session shows: log lines, their colours, the gauges.

#include "sync/HandlerContext.h"

#include "support/TestDatabase.h"
#include "util/ChangeNotifications.h"
#include "util/UserMessages.h"

#include <gtest/gtest.h>

using namespace synchro;

namespace {

TEST(HandlerContextTest, LogLinesCarryDayMonthTwoDigitYearAndTime) {
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(LogLineText(when, QStringLiteral("Exit")), QStringLiteral("[05.03.24 07:08:09] Exit"));
    EXPECT_EQ(LogLineText(QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58)), QString()),
              QStringLiteral("[31.12.31 23:59:58] "));
}

TEST(HandlerContextTest, EachKindHasItsColour) {
    const struct {
        LogKind kind;
        LogColour colour;
    } cases[] = {{LogKind::Normal, {255, 255, 255}},  {LogKind::Refused, {255, 128, 64}},
                 {LogKind::Error, {255, 0, 0}},       {LogKind::ServerInfo, {255, 255, 0}},
                 {LogKind::ServerInfo2, {0, 255, 255}}, {LogKind::Script, {208, 224, 251}}};
    for (const auto& c : cases)
        EXPECT_EQ(ColourOf(c.kind), c.colour) << int(c.kind);
}

// What a context is made of: a database and the session's state around it.
struct ContextParts {
    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database =
        testsupport::openSchemaDatabase(folder.path(QStringLiteral("c.fdb")));
    accounts::TLoginUserInfo user;
    util::RecordingUserMessages messages;
    util::ChangeNotifications notifications;
};

TEST(HandlerContextTest, GaugesCountItemsAndKilobytes) {
    ContextParts parts;
    RecordingHandlerContext context(*parts.database, parts.user, parts.messages, parts.notifications);

    EXPECT_EQ(context.StepsText(), QStringLiteral("0/0"));
    EXPECT_EQ(context.TransferText(), QStringLiteral("0/0 kB"));
    context.SetStepMaximum(3);
    context.StepProgress();
    context.StepProgress();
    EXPECT_EQ(context.StepsText(), QStringLiteral("2/3"));

    context.TransferBegins(10 * 1024 + 500);
    context.TransferAdvanced(2047);
    EXPECT_EQ(context.TransferText(), QStringLiteral("1/10 kB"));

    // Before the next action both gauges start again.
    context.ResetProgress();
    EXPECT_EQ(context.Steps().progress, 0);
    EXPECT_EQ(context.Transfer().progress, 0);
    EXPECT_EQ(context.StepsText(), QStringLiteral("0/0"));

    context.SetActionCaption(QStringLiteral("Přihlašování..."));
    context.SetActionCaption(QStringLiteral("Hotovo."));
    EXPECT_EQ(context.captions,
              (QStringList{QStringLiteral("Přihlašování..."), QStringLiteral("Hotovo.")}));
}

// A face that notes what it was shown: the item counts it repainted with and
// how often it processed its events.
class ShownStepsContext : public RecordingHandlerContext {
public:
    using RecordingHandlerContext::RecordingHandlerContext;
    QStringList shownSteps;
    int eventRounds = 0;

protected:
    void ProgressChanged() override {
        RecordingHandlerContext::ProgressChanged();
        shownSteps << StepsText();
    }
    void ProcessPendingEvents() override { ++eventRounds; }
};

TEST(HandlerContextTest, LongListsShowTheirFirstAndLastItemAndTheCountWhereAFailureStopped) {
    ContextParts parts;
    ShownStepsContext context(*parts.database, parts.user, parts.messages, parts.notifications);

    // 100 000 items counted in a tight loop take a few milliseconds: the face
    // hears of the first and the last, not of each one.
    constexpr int items = 100000;
    context.SetStepMaximum(items);
    context.shownSteps.clear();
    for (int i = 0; i < items; ++i)
        context.StepProgress();
    EXPECT_EQ(context.StepsText(), QStringLiteral("100000/100000"));
    ASSERT_GE(context.shownSteps.size(), 2);
    EXPECT_EQ(context.shownSteps.first(), QStringLiteral("1/100000"));
    EXPECT_EQ(context.shownSteps.last(), QStringLiteral("100000/100000"));
    EXPECT_LT(context.shownSteps.size(), items / 100);
    EXPECT_EQ(context.eventRounds, context.shownSteps.size());

    // A run that stops between two shown moments shows where it stopped.
    context.ResetProgress();
    context.SetStepMaximum(10);
    for (int i = 0; i < 3; ++i)
        context.StepProgress();
    context.ReportHandledFailure(QStringLiteral("Došlo k chybě!"));
    EXPECT_EQ(context.shownSteps.last(), QStringLiteral("3/10"));

    // Without a known maximum every item is shown, as before any count.
    context.ResetProgress();
    context.SetStepMaximum(0);
    context.shownSteps.clear();
    context.StepProgress();
    context.StepProgress();
    EXPECT_EQ(context.shownSteps, (QStringList{QStringLiteral("1/0"), QStringLiteral("2/0")}));
}

} // namespace
