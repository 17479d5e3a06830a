// Saves that cannot succeed: a folder without write permission, a full file
// system, names that look like shell syntax or climb folders. Each ends in a
// clear status, leaves no half-written file, runs no command and keeps the
// pages.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "autosave.h"
#include "appglobals.h"
#include "output_fixtures.h"
#include "saveimagethread.h"
#include "uitext.h"

namespace {

// Writes two noise pages into the data folder before each test and detaches every tmpfs it mounted
// afterwards; m_out is the folder the saves aim at.
class SaveFailuresTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE(m_out.isValid());
        // Noise: no output format makes these pages small.
        QImage noise(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, QRandomGenerator::global()->generate());
        m_pages = {WritePage(DataFolder() + QStringLiteral("/p1.bmp"), noise, 24, 300),
                   WritePage(DataFolder() + QStringLiteral("/p2.bmp"), noise, 8, 300)};
    }

    void TearDown() override
    {
        // MNT_DETACH unmounts lazily, so teardown does not wait on a mount something still holds
        // open.
        for (const QString &strMount : m_mounts)
            umount2(QFile::encodeName(strMount).constData(), MNT_DETACH);
        TempHomeTest::TearDown();
    }

    // Every choice asks for pages to be deleted after saving, so ExpectPagesKept shows that a
    // failed save leaves them in place; the file name is always "doc".
    SaveChoice Choice(int nFormat, bool bMerge, const QString &strFolder) const
    {
        SaveChoice choice;
        choice.strFolder = strFolder;
        choice.strFormat = GetString(nFormat);
        choice.bMerge = bMerge;
        choice.bDeleteAfter = true;
        choice.strFileName = QStringLiteral("doc");
        return choice;
    }

    // Mounts a file system of the given size (read-only when nKiB is 0) in
    // a mount namespace of this test process, so that nothing outlives it.
    bool MountSmall(const QString &strPath, int nKiB)
    {
        // Mounting needs root; a new mount namespace plus making "/" recursively private keeps the
        // tmpfs from propagating outside. Any failed step returns false and the caller skips the
        // test.
        if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0
            || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        // The size is at least 16 KiB: nKiB 64 gives "size=64k", while 0 gives "size=16k" mounted
        // read-only.
        const QByteArray options = QByteArray("size=") + QByteArray::number(qMax(nKiB, 16)) + "k";
        if (mount("tmpfs", QFile::encodeName(strPath).constData(), "tmpfs", nKiB == 0 ? MS_RDONLY : 0, options.constData()) != 0)
            return false;
        // Recorded so TearDown detaches it.
        m_mounts << strPath;
        return true;
    }

    void ExpectPagesKept() const
    {
        for (const TImageInfo &page : m_pages)
            EXPECT_TRUE(QFile::exists(page.strPath)) << page.strPath.toStdString();
    }

    QTemporaryDir m_out;
    QList<TImageInfo> m_pages;
    ScriptedPrompter m_prompter;
    // Mount points made by MountSmall, in the order they were mounted.
    QStringList m_mounts;
};

// A missing folder gives status 124 before anything is written; a folder that cannot be written
// gives 195 for each of five formats, and nothing is created in it.
TEST_F(SaveFailuresTest, MissingOrUnwritableFolderIsRefusedBeforeWriting)
{
    EXPECT_EQ(RunBatch(Choice(110, true, m_out.path() + QStringLiteral("/nowhere")), m_pages, m_prompter).nStart, 124);

    const QString strLocked = m_out.path() + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkdir(strLocked));
    // Root writes through permission bits; a read-only mount stops it too.
    if (geteuid() == 0) {
        // If the read-only mount cannot be made the test is skipped, since a plain folder would
        // not stop root.
        if (!MountSmall(strLocked, 0))
            GTEST_SKIP() << "no read-only folder can be made here";
    } else {
        // The owner may read and list the folder but not create entries in it.
        ASSERT_TRUE(QFile::setPermissions(strLocked, QFile::ReadOwner | QFile::ExeOwner));
    }
    for (int nFormat : {107, 109, 110, 140, 251})
        EXPECT_EQ(RunBatch(Choice(nFormat, true, strLocked), m_pages, m_prompter).nStart, 195) << nFormat;
    EXPECT_TRUE(QDir(strLocked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    ExpectPagesKept();
}

// The 64 KiB file system is mounted over the folder; each case must start, end with -1 and text
// 262, count no page as saved and leave the folder empty, hidden temporary files included.
TEST_F(SaveFailuresTest, FullFileSystemLeavesNoPartialFile)
{
    const QString strSmall = m_out.path() + QStringLiteral("/small");
    ASSERT_TRUE(QDir().mkdir(strSmall));
    if (!MountSmall(strSmall, 64))
        GTEST_SKIP() << "no small file system can be mounted here";
    // Each output is larger than the file system.
    const struct { int nFormat; bool bMerge; bool bPush; } cases[] = {
        {107, false, false}, {108, false, false}, {110, true, false}, {111, true, true},
        {111, false, false}, {140, true, false}, {251, true, false},
    };
    // bPush goes to RunBatch; the format 111 case runs both merged with push and per page without
    // it.
    for (const auto &c : cases) {
        const BatchOutcome outcome = RunBatch(Choice(c.nFormat, c.bMerge, strSmall), m_pages, m_prompter, c.bPush);
        ASSERT_EQ(outcome.nStart, SaveBatch::Started) << c.nFormat;
        EXPECT_EQ(outcome.nResult, -1) << c.nFormat;
        EXPECT_EQ(SaveResultText(outcome.nResult), 262);
        EXPECT_TRUE(outcome.saved.isEmpty()) << c.nFormat;
        EXPECT_TRUE(QDir(strSmall).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << c.nFormat << ": " << QDir(strSmall).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString();
    }
    ExpectPagesKept();
}

// CheckMergeName returns 0 for an accepted name, 174 for an empty one, and 215 for path
// separators, wildcards, quotes, angle brackets, pipes, newlines and the names "." and "..".
TEST_F(SaveFailuresTest, MergedNameChecks)
{
    const QString strFolder = m_out.path();
    const struct { const char *name; int nText; } cases[] = {
        {"", 174}, {"a/b", 215}, {"a\\b", 215}, {"a*", 215}, {"what?", 215}, {"say \"hi\"", 215},
        {"<x>", 215}, {"a|b", 215}, {".", 215}, {"..", 215}, {"line\nbreak", 215}, {"ok name", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckMergeName(QString::fromUtf8(c.name), strFolder), c.nText) << c.name;
    // The limit counts the folder path too: with a 30-character folder a 220-character name passes
    // and 221 gives 216, so folder plus name may be at most 250 characters.
    EXPECT_EQ(CheckMergeName(QString(251 - strFolder.size(), QLatin1Char('n')), strFolder), 216);
    EXPECT_EQ(CheckMergeName(QString(250 - strFolder.size(), QLatin1Char('n')), strFolder), 0);
}

// Each name is saved as a merged file named by the text as given plus ".pdf", and no "pwned" file
// appears in the working or output folder, so nothing in the name was run.
TEST_F(SaveFailuresTest, ShellLikeNamesAreJustNames)
{
    const QString strFolder = m_out.path();
    for (const char *name : {"$(touch pwned)", "x; touch pwned", "`touch pwned`", "it's"}) {
        SaveChoice choice = Choice(110, true, strFolder);
        choice.strFileName = QString::fromUtf8(name);
        const BatchOutcome outcome = RunBatch(choice, m_pages, m_prompter);
        EXPECT_EQ(outcome.nResult, 1) << name;
        EXPECT_TRUE(QFile::exists(strFolder + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".pdf"))) << name;
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(strFolder + QStringLiteral("/pwned")));
}

// EmbeddedSaveChoice takes format, merge and file name from the path: ".pdf" gives format 110,
// merged, name "scan" and language "chi_sim+eng"; ".jpg" gives format 109 per page. It returns
// false for a path with no usable name, no extension, an unlisted extension or a bare folder.
TEST_F(SaveFailuresTest, EmbeddedSavePathMustNameAFolderFormatAndName)
{
    SaveChoice choice;
    ASSERT_TRUE(EmbeddedSaveChoice(m_out.path() + QStringLiteral("/scan.pdf"), choice));
    EXPECT_EQ(choice.strFormat, GetString(110));
    EXPECT_TRUE(choice.bMerge);
    EXPECT_EQ(choice.strFileName, QStringLiteral("scan"));
    EXPECT_EQ(choice.strLang, QStringLiteral("chi_sim+eng"));
    ASSERT_TRUE(EmbeddedSaveChoice(m_out.path() + QStringLiteral("/scan.jpg"), choice));
    EXPECT_EQ(choice.strFormat, GetString(109));
    EXPECT_FALSE(choice.bMerge);
    for (const char *bad : {"/..", "/.pdf", "/scan.exe", "/scan", "/"})
        EXPECT_FALSE(EmbeddedSaveChoice(m_out.path() + QLatin1String(bad), choice)) << bad;

    // Embedded mode names the pages after the command line's file.
    ASSERT_TRUE(EmbeddedSaveChoice(m_out.path() + QStringLiteral("/scan.png"), choice));
    // g_strSavefileArr is cleared first so it holds only this batch's paths; two pages saved as
    // PNG become scan.png and scan_1.png.
    SaveBatch batch(&m_prompter, g_strDataPath);
    QSignalSpy done(&batch, &SaveBatch::finished_sig);
    g_strSavefileArr.clear();
    ASSERT_EQ(batch.Start(choice, m_pages, false, true), SaveBatch::Started);
    ASSERT_TRUE(WaitForSignals(done, 1, 60000));
    EXPECT_EQ(g_strSavefileArr, (QStringList{m_out.path() + QStringLiteral("/scan.png"), m_out.path() + QStringLiteral("/scan_1.png")}));
}

// With manual duplex the backs come after the fronts in reverse, so f1 f2 f3 b3 b2 b1 is reordered
// by pairing front i with the i-th back from the end; without it the first page stays first.
TEST_F(SaveFailuresTest, PushScanOrderInterleavesManualDuplexBacks)
{
    QList<TImageInfo> pages;
    for (const char *name : {"f1", "f2", "f3", "b3", "b2", "b1"}) {
        TImageInfo page;
        page.strPath = QLatin1String(name);
        pages << page;
    }
    QStringList order;
    for (const TImageInfo &page : PushScanSaveOrder(pages, true))
        order << page.strPath;
    EXPECT_EQ(order, (QStringList{QStringLiteral("f1"), QStringLiteral("b1"), QStringLiteral("f2"), QStringLiteral("b2"),
                                  QStringLiteral("f3"), QStringLiteral("b3")}));
    EXPECT_EQ(PushScanSaveOrder(pages, false).first().strPath, QStringLiteral("f1"));
    // The file name comes from the first page, p1.bmp, without its extension.
    const SaveChoice choice = PushScanSaveChoice(QStringLiteral("/f"), GetString(111), true, false, true, m_pages);
    EXPECT_EQ(choice.strFileName, QStringLiteral("p1"));
    EXPECT_EQ(choice.strLang, QStringLiteral("chi_sim+eng"));
}

} // namespace
