#pragma once

#include <QSettings>
#include <QString>

namespace testsupport {

// Every settings file the code under test opens (user and system, native and
// INI) lies in the test's own folder, never in the machine's.
inline void KeepSettingsIn(const QString& folder) {
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, folder);
}

} // namespace testsupport
