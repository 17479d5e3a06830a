// The scan lock file in a shared folder.
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "filelocker.h"

TEST(FileLocker, ExcludesASecondHolderAndKeepsTheFile)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/.lock"));
    FileLocker first(path.constData());
    FileLocker second(path.constData());
    // trylock returns 0 when it takes the lock, and nonzero while another holder has it.
    ASSERT_EQ(first.trylock(), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);   // every user's instance shares it
    EXPECT_NE(second.trylock(), 0);
    EXPECT_EQ(first.unlock(), 0);
    // Unlocking keeps the file, so the next holder reuses it instead of creating a new one.
    EXPECT_TRUE(QFile::exists(QFile::decodeName(path)));
    EXPECT_EQ(second.trylock(), 0);
    EXPECT_EQ(second.unlock(), 0);
}

TEST(FileLocker, PlantedLinkIsNotFollowed)
{
    QTemporaryDir dir;
    const QString strTarget = dir.path() + QStringLiteral("/victim");
    {
        QFile victim(strTarget);
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("keep");
        // The target is made 0600, so a lock taken through the link that changed its mode would
        // show in the check at the end.
        victim.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QString strLock = dir.path() + QStringLiteral("/.lock");
    ASSERT_TRUE(QFile::link(strTarget, strLock));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/absent"), dir.path() + QStringLiteral("/.dangling")));

    FileLocker viaLink(QFile::encodeName(strLock).constData());
    // lock() through the link returns -1 instead of opening the target.
    EXPECT_EQ(viaLink.lock(), -1);
    FileLocker viaDangling(QFile::encodeName(dir.path() + QStringLiteral("/.dangling")).constData());
    EXPECT_EQ(viaDangling.trylock(), -1);

    // The dangling link must not be followed to create its missing target.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/absent")));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(strTarget).constData(), &st), 0);
    // The target keeps its 0600 mode, so it was not opened and changed through the link.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
