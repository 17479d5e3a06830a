// The debug log is switched by the flag file, read on every call.
#include <QFile>
#include <QRegularExpression>

#include "datapath.h"
#include "logging.h"
#include "scandesk_test_env.h"

using LogTest = TempHomeTest;

// Between calls only the flag file is rewritten, so every OutputString has to read it again. The
// key matches in any letter case, leading spaces and words after the value are accepted, and a
// removed file turns the log off.
TEST_F(LogTest, FlagFileSwitchesTheLogWithoutRestart)
{
    WriteFlagFile("");
    OutputString(QStringLiteral("empty flag file"));
    EXPECT_FALSE(QFile::exists(DataFolder() + QStringLiteral("/scandeskLog.txt")));

    WriteFlagFile("oPeNdEbUg=TRUE\n");
    OutputString(QStringLiteral("first line"));
    // Nothing at level 0 reaches the log even while the flag is on, since "level zero" is absent
    // from the expected messages.
    OutputString(QStringLiteral("level zero"), 0);

    WriteFlagFile("OpenDebug=false");
    OutputString(QStringLiteral("switched off"));

    WriteFlagFile("  OpenDebug=true   trailing words");
    OutputString(QStringLiteral("second line"));

    QFile::remove(DataFolder() + QStringLiteral("/scandesk.conf"));
    OutputString(QStringLiteral("flag file gone"));

    const QString strLog = ReadLog();
    const QRegularExpression line(
        QStringLiteral("^Debug: \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)\\t(.*)\\r$"));
    QStringList messages;
    for (const QString &strLine : strLog.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto match = line.match(strLine);
        ASSERT_TRUE(match.hasMatch()) << strLine.toStdString();
        messages << match.captured(1);
    }
    EXPECT_EQ(messages, QStringList({QStringLiteral("first line"), QStringLiteral("second line")}));
}

TEST_F(LogTest, HexLinesAndLogFileIsPrivate)
{
    OutputString_Hex(QByteArray("\x00\x1f\xab\xff", 4));
    // Each byte is written as two lowercase hex digits followed by a space, and the line ends in
    // CR LF.
    EXPECT_TRUE(ReadLog().contains(QStringLiteral("\t00 1f ab ff \r\n")));
    // Neither group nor others may read the log.
    EXPECT_EQ(QFile::permissions(DataFolder() + QStringLiteral("/scandeskLog.txt")) &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              0);
}

TEST_F(LogTest, NewFlagFileIsEmptySoLoggingStartsOff)
{
    QFile::remove(DataFolder() + QStringLiteral("/scandesk.conf"));
    // A newly created flag file is empty, so logging stays off until the key is written into it.
    CreateLogFlagFile();
    QFile flag(DataFolder() + QStringLiteral("/scandesk.conf"));
    ASSERT_TRUE(flag.exists());
    EXPECT_EQ(flag.size(), 0);
    EXPECT_FALSE(IsLogEnabled());
}
