// Choosing the data folder: only a private folder of the user is accepted.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "appglobals.h"
#include "datapath.h"

namespace {
class DataPathTest : public ::testing::Test {
protected:
    // HOME points into a temporary folder, so the fallback data folder is created there. Each test
    // starts with the shared folder as the candidate.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        g_bSDKWeb = false;
        m_strShared = m_home.path() + QStringLiteral("/shared");
        g_strFolderName = m_strShared;
    }
    void TearDown() override
    {
        // Restores HOME and clears the globals that CreateDataPath sets, so the next test starts
        // empty.
        qputenv("HOME", m_oldHome);
        g_strDataPath.clear();
        g_strOpenDebugTxt.clear();
    }

    // lstat reports a link's own mode rather than its target's. The mask keeps the permission bits
    // together with the setuid, setgid and sticky bits.
    static mode_t Mode(const QString &strPath)
    {
        struct stat st;
        EXPECT_EQ(::lstat(QFile::encodeName(strPath).constData(), &st), 0) << strPath.toStdString();
        return st.st_mode & 07777;
    }
    // mkdir's mode is reduced by the umask, while chmod sets the bits exactly, for example 01777
    // for a sticky folder that everyone can write.
    static void MakeFolder(const QString &strPath, mode_t mode)
    {
        ASSERT_EQ(::mkdir(QFile::encodeName(strPath).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(strPath).constData(), mode), 0);
    }
    QString HomeFolder() const { return m_home.path() + QStringLiteral("/.com.velora.scandesk"); }

    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QString m_strShared;
};
} // namespace

TEST_F(DataPathTest, PerUserFolderInStickySharedFolder)
{
    MakeFolder(m_strShared, 01777);
    ASSERT_TRUE(CreateDataPath());
    EXPECT_EQ(g_strDataPath, m_strShared + QLatin1Char('/') + g_strUserName);
    EXPECT_EQ(Mode(g_strDataPath), 0700u);
    EXPECT_EQ(g_strOpenDebugTxt, g_strDataPath + QStringLiteral("/scandesk.conf"));
}

TEST_F(DataPathTest, UnsafeOrMissingSharedFolderFallsBackToHome)
{
    // Missing; writable by all but not sticky; writable by its group, not sticky.
    for (const mode_t mode : {mode_t(0), mode_t(0777), mode_t(0770)}) {
        // Mode 0 leaves the folder missing. The chmod below then fails on the absent path, and its
        // result is ignored.
        if (mode && !QFileInfo::exists(m_strShared))
            MakeFolder(m_strShared, mode);
        ::chmod(QFile::encodeName(m_strShared).constData(), mode);
        g_strFolderName = m_strShared;
        ASSERT_TRUE(CreateDataPath());
        EXPECT_EQ(g_strDataPath, HomeFolder());
        EXPECT_EQ(Mode(HomeFolder()), 0700u);
        // On fallback the folder name is rewritten to the name of the home folder.
        EXPECT_EQ(g_strFolderName, QStringLiteral(".com.velora.scandesk"));
        EXPECT_FALSE(QFileInfo::exists(m_strShared + QLatin1Char('/') + g_strUserName));
    }
}

TEST_F(DataPathTest, ExistingFolderNeedsOwnerAndNoWriteByOthers)
{
    MakeFolder(m_strShared, 01777);
    ASSERT_TRUE(CreateDataPath());
    const QString strCreated = g_strDataPath;

    ::chmod(QFile::encodeName(strCreated).constData(), 0770);
    g_strFolderName = m_strShared;
    ASSERT_TRUE(CreateDataPath());
    EXPECT_EQ(g_strDataPath, HomeFolder()) << "group-writable folder accepted";

    // Both candidates unusable: the home folder itself is never taken.
    ::chmod(QFile::encodeName(HomeFolder()).constData(), 0777);
    g_strFolderName = m_strShared;
    g_strDataPath.clear();
    EXPECT_FALSE(CreateDataPath());
    EXPECT_TRUE(g_strDataPath.isEmpty());
    // The home folder itself is not used as the data folder when both candidates fail.
    EXPECT_FALSE(QFile::exists(m_home.path() + QStringLiteral("/scandesk.conf")));
}

TEST_F(DataPathTest, LinkPlantedUnderTheFolderNameIsRefused)
{
    QTemporaryDir other;
    // The link stands where the home folder would be created.
    ASSERT_TRUE(QFile::link(other.path(), HomeFolder()));
    g_strFolderName = m_strShared;
    EXPECT_FALSE(CreateDataPath());
    // Nothing may be created inside the link's target.
    EXPECT_TRUE(QDir(other.path()).isEmpty());
}

TEST_F(DataPathTest, FolderOfAnotherUserIsRefused)
{
    // Giving the folder to another user's ids with chown needs root.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give a folder away";
    MakeFolder(HomeFolder(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(HomeFolder()).constData(), 65534, 65534), 0);
    EXPECT_FALSE(CreateDataPath());
}
