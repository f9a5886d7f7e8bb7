/*
 * Checks platform::BrowserWouldEndTheProgram against a table of start conditions: whether the
 * process runs as root, whether the sandbox is turned off by its own setting, the Chromium flag
 * string and the command line. Each row states the expected outcome, and a failing row prints its
 * inputs.
 */
#include "platform/EmbeddedBrowser.h"

#include <gtest/gtest.h>

namespace {

// Only root with the sandbox on (no variable, no --no-sandbox the browser
// reads) would end the program.
TEST(EmbeddedBrowserTest, OnlyRootWithTheSandboxOnWouldEndTheProgram) {
    // One combination of inputs; ends is the result BrowserWouldEndTheProgram must give for it.
    struct Case {
        bool root;
        bool sandboxDisabled;
        const char* flags;
        QStringList arguments;
        bool ends;
    };
    const QStringList plain = {QStringLiteral("vitrant")};
    const QStringList browserArgs = {QStringLiteral("vitrant"), QStringLiteral("--webEngineArgs"),
                                     QStringLiteral("--no-sandbox")};
    // Before --webEngineArgs (or without it) the browser does not read it.
    const QStringList ownArgs = {QStringLiteral("vitrant"), QStringLiteral("--no-sandbox")};
    // The flag rows show that flags are matched as whole words: "--no-sandboxes" does not count as
    // --no-sandbox, so that root row still ends the program.
    const Case cases[] = {
        {false, false, "", plain, false},
        {true, false, "", plain, true},
        {true, true, "", plain, false},
        {true, false, "--disable-gpu --no-sandbox", plain, false},
        {true, false, "--disable-gpu --no-sandboxes", plain, true},
        {true, false, "", browserArgs, false},
        {true, false, "", ownArgs, true},
    };
    for (const Case& c : cases) {
        platform::BrowserStartConditions conditions;
        conditions.root = c.root;
        conditions.sandboxDisabled = c.sandboxDisabled;
        conditions.chromiumFlags = QString::fromLatin1(c.flags);
        conditions.arguments = c.arguments;
        EXPECT_EQ(platform::BrowserWouldEndTheProgram(conditions), c.ends)
            << c.root << c.sandboxDisabled << c.flags << " "
            << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
