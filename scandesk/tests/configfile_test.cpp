// "Config.dat": written and read back field for field; damaged files give
// the defaults; an interrupted write leaves the old file whole.
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "configfile.h"
#include "presets.h"

namespace {
// Fills most fields with values other than the defaults, so a field that is not written or not
// read back shows up as a mismatch. The preset name is non-ASCII text. nRows sets the number of
// scanner rows, which lets the killed-writer test vary the file size.
TConfigData Sample(int nRows = 2)
{
    TConfigData data;
    data.strScanner = QStringLiteral("Kest MF-312");
    data.strScannerAddr = QStringLiteral("192.168.7.20");
    for (int i = 0; i < nRows; ++i)
        data.scannerRows << TTextPair(QStringLiteral("Kest MF-318"), QStringLiteral("10.0.0.%1").arg(i));
    data.strPreSet = QString::fromUtf8("彩色文档");
    // Presets 1 to 4 are indexed directly, so DefaultPresets() must return at least five entries;
    // each of them gets one changed value.
    data.presets = DefaultPresets();
    data.presets[1].nGamma = 7;
    data.presets[1].nThreshold = 200;
    data.presets[1].bLandscape = true;
    data.presets[2].bSkipBlank = true;
    data.presets[3].bHalftone = true;
    data.presets[4].bFlipBack = true;
    data.date = QDate(2026, 12, 13);
    data.nFileIndex = 42;
    data.nFolderCount = 7;
    data.nFolderIndex = 3;
    for (int i = 0; i < 5; ++i)
        data.folders << TTextPair(QStringLiteral("folder %1").arg(i), QStringLiteral("/home/u/scans%1").arg(i));
    data.nFormatIndex = 4;
    data.bSelectAll = true;
    data.bOpenFolder = true;
    data.nTiffCompression = 2;
    return data;
}

// Compares field by field rather than as one value, so a failure names the field that did not
// survive. The ASSERT on the preset count returns before the loop can index past the shorter list.
void ExpectSame(const TConfigData &a, const TConfigData &b)
{
    EXPECT_EQ(a.strScanner, b.strScanner);
    EXPECT_EQ(a.strScannerAddr, b.strScannerAddr);
    EXPECT_EQ(a.scannerRows, b.scannerRows);
    EXPECT_EQ(a.strPreSet, b.strPreSet);
    ASSERT_EQ(a.presets.size(), b.presets.size());
    for (int i = 0; i < a.presets.size(); ++i) {
        const TPreSetPara &p = a.presets[i], &q = b.presets[i];
        EXPECT_EQ(p.strName, q.strName);
        EXPECT_EQ(p.strSource, q.strSource);
        EXPECT_EQ(p.strColor, q.strColor);
        EXPECT_EQ(p.strResolution, q.strResolution);
        EXPECT_EQ(p.strArea, q.strArea);
        EXPECT_EQ(p.nGamma, q.nGamma);
        EXPECT_EQ(p.nThreshold, q.nThreshold);
        EXPECT_EQ(p.bLandscape, q.bLandscape);
        EXPECT_EQ(p.bSkipBlank, q.bSkipBlank);
        EXPECT_EQ(p.bHalftone, q.bHalftone);
        EXPECT_EQ(p.bFlipBack, q.bFlipBack);
    }
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.nFileIndex, b.nFileIndex);
    EXPECT_EQ(a.nFolderCount, b.nFolderCount);
    EXPECT_EQ(a.nFolderIndex, b.nFolderIndex);
    EXPECT_EQ(a.folders, b.folders);
    EXPECT_EQ(a.nFormatIndex, b.nFormatIndex);
    EXPECT_EQ(a.bSelectAll, b.bSelectAll);
    EXPECT_EQ(a.bMerge, b.bMerge);
    EXPECT_EQ(a.bOpenFolder, b.bOpenFolder);
    EXPECT_EQ(a.bDeleteAfterSave, b.bDeleteAfterSave);
    EXPECT_EQ(a.nTiffCompression, b.nTiffCompression);
}

// Returns an empty array when the file cannot be opened, and callers compare that like any other
// content.
QByteArray ReadAll(const QString &strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate makes a short damaged image fully replace a longer good file. The ASSERT inside this
// void helper returns only from the helper, so the caller goes on.
void WriteRaw(const QString &strPath, const QByteArray &bytes)
{
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class ConfigFileTest : public ::testing::Test {
protected:
    // Each test gets a fresh QTemporaryDir, so one test's file is never seen by another.
    QString Path() const { return m_dir.path() + QStringLiteral("/Config.dat"); }
    // A damaged file must fail and leave the caller's record as it was.
    void ExpectRejected(const QByteArray &bytes, const std::string &strWhat)
    {
        WriteRaw(Path(), bytes);
        TConfigData data;
        // The sentinel shows whether a failed read had already written part of its result into the
        // caller's record.
        data.strPreSet = QStringLiteral("untouched");
        EXPECT_FALSE(ReadConfigFile(Path(), data)) << strWhat;
        EXPECT_EQ(data.strPreSet, QStringLiteral("untouched")) << strWhat;
    }
    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(ConfigFileTest, WrittenAndReadBackFieldForField)
{
    const TConfigData written = Sample();
    // ASSERTs on the write and the read keep ExpectSame from comparing against a record that was
    // never filled.
    ASSERT_TRUE(WriteConfigFile(Path(), written));
    TConfigData read;
    ASSERT_TRUE(ReadConfigFile(Path(), read));
    ExpectSame(written, read);

    // The layout is Qt's 5.15 stream: version first, big-endian.
    const QByteArray bytes = ReadAll(Path());
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("bfffff10"));
    // Only five folders are kept however many the combo had.
    TConfigData fewer = Sample();
    // The count and the list are cut to two together. Reading into the same `read` record that
    // held five folders checks that the reader replaces the list rather than appending to it.
    fewer.nFolderCount = 2;
    fewer.folders = fewer.folders.mid(0, 2);
    ASSERT_TRUE(WriteConfigFile(Path(), fewer));
    ASSERT_TRUE(ReadConfigFile(Path(), read));
    ExpectSame(fewer, read);
    // Writing over an existing file must leave Config.dat alone in the folder.
    EXPECT_FALSE(QDir(m_dir.path()).entryList(QDir::Files).size() > 1) << "no temporary file left";
}

TEST_F(ConfigFileTest, FileWithoutTheTiffCompressionReadsAsUncompressed)
{
    ASSERT_TRUE(WriteConfigFile(Path(), Sample()));
    const QByteArray good = ReadAll(Path());
    TConfigData read;
    // The last four bytes of the good file are the compression field (Sample sets 2), and each
    // case swaps them for another tail. An empty tail is the older layout. Values the reader does
    // not know read as 0: 7 and -1 both give 0, while 1 gives 1.
    const struct { QByteArray tail; int nExpected; } cases[] = {
        {QByteArray(), 0},                              // the older layout
        {QByteArray::fromHex("00000001"), 1},
        {QByteArray::fromHex("00000007"), 0},           // unknown values: none
        {QByteArray::fromHex("ffffffff"), 0},
    };
    for (const auto &c : cases) {
        WriteRaw(Path(), good.left(good.size() - 4) + c.tail);
        ASSERT_TRUE(ReadConfigFile(Path(), read)) << c.tail.toHex().constData();
        EXPECT_EQ(read.nTiffCompression, c.nExpected) << c.tail.toHex().constData();
        // The field before the tail must still read as Sample's 4, showing that the new tail did
        // not shift the earlier fields.
        EXPECT_EQ(read.nFormatIndex, 4);
    }
}

TEST_F(ConfigFileTest, DamagedFilesGiveTheDefaults)
{
    ASSERT_TRUE(WriteConfigFile(Path(), Sample()));
    const QByteArray good = ReadAll(Path());

    ExpectRejected(QByteArray(), "empty");
    // The TIFF compression, last, is optional: a file that ends before it
    // is whole, one that ends inside it is not.
    const int nWithoutCompression = good.size() - 4;
    // Every prefix length from 1 to size-1 is tried except the one that stops just before the
    // compression field. For a file of N bytes the skipped prefix is N-4, which is a complete
    // older-layout file.
    for (int n = 1; n < good.size(); ++n) {    // every field boundary and every point between
        if (n != nWithoutCompression)
            ExpectRejected(good.left(n), "truncated at " + std::to_string(n));
    }

    QByteArray foreign = good;
    // Only byte 3 changes, so the rest of the file stays valid and the rejection comes from the
    // version word alone.
    foreign[3] = 0x11;
    ExpectRejected(foreign, "other version");

    // Counts: scanner rows right after the two scanner texts, presets after
    // the rows and the current preset name.
    QDataStream probe(good);
    // Uses the same stream version as the writer, so after the version and the two scanner texts
    // the device position is the offset of the row count. Computing it keeps the test independent
    // of the texts' lengths.
    probe.setVersion(QDataStream::Qt_5_15);
    qint32 nVersion;
    QString strSkip;
    probe >> nVersion >> strSkip >> strSkip;
    const int nRowCountAt = static_cast<int>(probe.device()->pos());
    for (const char *pszCount : {"7fffffff", "ffffffff", "000003e9"}) {
        QByteArray forged = good;
        // The four count bytes are replaced in place, so the size of the file is unchanged and
        // only the count is wrong.
        forged.replace(nRowCountAt, 4, QByteArray::fromHex(pszCount));
        ExpectRejected(forged, std::string("row count ") + pszCount);
    }
    // A text claiming more bytes than the file holds, and one over the bound.
    QByteArray longText = good;
    // Offset 4 is the length prefix of the first text, right after the version. The forged length
    // is far beyond the bytes the file holds.
    longText.replace(4, 4, QByteArray::fromHex("7ffffffe"));
    ExpectRejected(longText, "text length");
    TConfigData hugeName = Sample();
    // The writer accepts a text one character over kMaxConfigTextChars, but the reader must refuse
    // it, so the bound is enforced on reading.
    hugeName.strScanner = QString(kMaxConfigTextChars + 1, QLatin1Char('x'));
    ASSERT_TRUE(WriteConfigFile(Path(), hugeName));
    TConfigData data;
    EXPECT_FALSE(ReadConfigFile(Path(), data));

    // A file one byte over kMaxConfigFileBytes must be refused by its size alone.
    ExpectRejected(QByteArray(kMaxConfigFileBytes + 1, '\0'), "oversized file");
    // The fixed seed 15 makes the noise the same on every run, so a failure can be reproduced.
    // Lengths run from 1 to 4095 bytes. Odd rounds copy the good file's first four bytes, so the
    // parser gets past the version check and into the fields.
    QRandomGenerator random(15);
    for (int i = 0; i < 200; ++i) {
        QByteArray noise(static_cast<int>(random.bounded(1, 4096)), '\0');
        for (char &c : noise)
            c = static_cast<char>(random.bounded(256));
        if (i % 2)
            noise.replace(0, 4, good.left(4));   // past the version check
        ExpectRejected(noise, "random " + std::to_string(i));
    }
    // A path that does not exist must fail as well.
    EXPECT_FALSE(ReadConfigFile(m_dir.path() + QStringLiteral("/missing.dat"), data));
}

TEST_F(ConfigFileTest, KilledWriterLeavesTheOldFileWhole)
{
    // A writer rewrites the file without pause and is killed at varying
    // moments; every file it leaves behind reads back whole.
    ASSERT_TRUE(WriteConfigFile(Path(), Sample()));
    // Each round waits longer before the kill: 2000 + nRound*1500 µs, from 2 ms in round 0 to 30.5
    // ms in round 19. The kills therefore land at different points of different writes.
    for (int nRound = 0; nRound < 20; ++nRound) {
        const pid_t pid = ::fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            // The child never leaves this loop and ends only by the SIGKILL, so the assertions
            // below run only in the parent. Row counts cycle from 200 to 499, so the file size
            // changes from one write to the next.
            for (int i = 0;; ++i)
                WriteConfigFile(Path(), Sample(200 + i % 300));
        }
        ::usleep(static_cast<useconds_t>(2000 + nRound * 1500));
        ::kill(pid, SIGKILL);
        // waitpid reaps the child before the file is read, so no write can still be running while
        // the parent reads.
        int nStatus = 0;
        ::waitpid(pid, &nStatus, 0);
        TConfigData data;
        ASSERT_TRUE(ReadConfigFile(Path(), data)) << "round " << nRound;
        // Every complete file has at least two rows (2 from the first write, 200 or more from the
        // child). A record with fewer rows is neither of them.
        EXPECT_GE(data.scannerRows.size(), 2);
    }
}
