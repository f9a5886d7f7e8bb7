#include "util/ProgramValues.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Settings come from the test program's own folder, never from a file that
    // happens to lie beside it; a test that needs settings writes this file.
    const QTemporaryDir settings;
    util::SetIniFilePath(settings.filePath(QStringLiteral("vitrant.ini")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
