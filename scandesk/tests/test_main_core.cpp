// Test entry with a Qt core event loop (sockets, timers, queued signals).
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Scan jobs take the scan lock: keep it inside this run.
    QTemporaryDir lockDir;
    qputenv("KEST_SCANDESK_LOCK", QFile::encodeName(lockDir.path() + QStringLiteral("/scan.lock")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
