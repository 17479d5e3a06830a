// Test entry with widgets on Qt's offscreen platform (or the platform the
// caller chose, such as xcb under Xvfb).
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Scan jobs take the scan lock: keep it inside this run.
    QTemporaryDir lockDir;
    qputenv("KEST_SCANDESK_LOCK", QFile::encodeName(lockDir.path() + QStringLiteral("/scan.lock")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
