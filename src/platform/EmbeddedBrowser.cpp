/*
 * Reads this process's root status, its sandbox environment and its arguments, and decides from
 * them whether starting the embedded browser would end the program.
 */
#include "platform/EmbeddedBrowser.h"

#include <unistd.h>

namespace platform {

namespace {

const QString NoSandbox = QStringLiteral("--no-sandbox");

} // namespace

BrowserStartConditions CurrentBrowserStartConditions(const QStringList& arguments) {
    BrowserStartConditions conditions;
    conditions.root = geteuid() == 0;
    conditions.sandboxDisabled = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    conditions.chromiumFlags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    conditions.arguments = arguments;
    return conditions;
}

bool BrowserWouldEndTheProgram(const BrowserStartConditions& conditions) {
    if (!conditions.root || conditions.sandboxDisabled)
        return false;
    // The flags are split on spaces, so "--foo --no-sandbox" counts.
    if (conditions.chromiumFlags.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(NoSandbox))
        return false;
    const qsizetype browserArguments =
        conditions.arguments.indexOf(QStringLiteral("--webEngineArgs"));
    // Only arguments after --webEngineArgs reach the browser; without that marker, for example
    // with --no-sandbox as a plain program argument, the result is true.
    return browserArguments < 0 || !conditions.arguments.mid(browserArguments + 1).contains(NoSandbox);
}

} // namespace platform
