/*
 * Runs work a user started inside a try block and sends any exception that escapes to the
 * program-wide message sink, so the failure ends that work with false.
 */
#include "util/ErrorBoundary.h"

#include "util/UserMessages.h"

#include <exception>

namespace util {

QString ErrorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

bool RunGuarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        userMessages().error(ErrorText(error));
    } catch (...) {
        userMessages().error(QStringLiteral("Neočekávaná chyba."));
    }
    return false;
}

} // namespace util
