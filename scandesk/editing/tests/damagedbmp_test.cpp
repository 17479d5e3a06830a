// Damaged or inconsistent page files: every editing operation, and the
// reading of a page for saving, refuses before it reads a pixel, and the
// page, its folder and the backup stay as they were.
#include "bmpfile.h"
#include "bmpfixture.h"
#include "pageedit.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {
// A named change applied to a valid page's bytes before they are written.
struct Damage {
    const char *pszName;
    std::function<void(QByteArray &)> change;
};

// An 8-bit page 21 x 13 (stride 24, pixels at 1078).
const Damage kDamages[] = {
    {"headers cut short", [](QByteArray &b) { b.truncate(40); }},
    {"colour table cut short", [](QByteArray &b) { b.truncate(600); }},
    {"pixels cut short", [](QByteArray &b) { b.chop(1); }},
    {"not BM", [](QByteArray &b) { b[0] = 'X'; }},
    {"information header size", [](QByteArray &b) { Put32(b, 14, 12); }},
    {"zero height", [](QByteArray &b) { Put32(b, 22, 0); }},
    {"top-down height", [](QByteArray &b) { Put32(b, 22, static_cast<quint32>(-13)); }},
    {"zero width", [](QByteArray &b) { Put32(b, 18, 0); }},
    {"width wider than the stride", [](QByteArray &b) { Put32(b, 18, 25); }},
    {"huge width", [](QByteArray &b) { Put32(b, 18, 0x7FFFFFFF); }},
    {"depth 4", [](QByteArray &b) { Put16(b, 28, 4); }},
    {"depth 32", [](QByteArray &b) { Put16(b, 28, 32); }},
    {"depth 1 with an 8-bit table", [](QByteArray &b) { Put16(b, 28, 1); }},
    {"compressed", [](QByteArray &b) { Put32(b, 30, 1); }},
    {"pixel offset", [](QByteArray &b) { Put32(b, 10, 54); }},
    {"image size not rows of the height", [](QByteArray &b) { Put32(b, 34, 24 * 13 + 1); }},
    {"image size beyond the file", [](QByteArray &b) { Put32(b, 34, 0xFFFFFFF0u / 13 * 13); }},
};

// The crop and wipe rectangles lie inside the 21 x 13 page, so only the damage can make these
// operations fail.
const struct Operation {
    const char *pszName;
    std::function<bool(const QString &)> run;
} kOperations[] = {
    {"crop", [](const QString &p) { int w, h; return CropBmp(p, 1, 1, 5, 5, &w, &h); }},
    {"straighten", [](const QString &p) { return StraightenBmp(p, 3); }},
    {"rotate", [](const QString &p) { return RotateBmp(p, Rotate_Clockwise90); }},
    {"rotate 180", [](const QString &p) { return RotateBmp(p, Rotate_180); }},
    {"border wipe", [](const QString &p) { return WipeBmp(p, Wipe_Border, 1, 1, 5, 5); }},
    {"content wipe", [](const QString &p) { return WipeBmp(p, Wipe_Content, 1, 1, 5, 5); }},
    {"read for saving", [](const QString &p) { BmpPage page; return ReadBMP(p, page); }},
};

// Every damage is tried with every operation, 17 times 7 runs, each in a fresh temporary folder.
TEST(DamagedBmpTest, EveryOperationRefusesAndLeavesThePage)
{
    for (const Damage &damage : kDamages) {
        for (const Operation &op : kOperations) {
            QTemporaryDir dir;
            const QString strPath = dir.path() + QStringLiteral("/page.bmp");
            // The base page is 8-bit, 21 x 13, seed 3, as the table's comment assumes.
            QByteArray bytes = MakePageBmp(8, 21, 13, 3);
            damage.change(bytes);
            ASSERT_TRUE(WriteAll(strPath, bytes));
            EXPECT_FALSE(op.run(strPath)) << op.pszName << ": " << damage.pszName;
            // The file must be byte-for-byte what was written, so no partial write or move reached
            // it.
            EXPECT_EQ(ReadAll(strPath), bytes) << op.pszName << ": " << damage.pszName;
            // Only page.bmp may remain in the folder, with no new file beside it and no wipe
            // backup.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.bmp")})
                << op.pszName << ": " << damage.pszName;
        }
    }
}

// Without a page every operation fails and none of them creates a file.
TEST(DamagedBmpTest, MissingPageIsRefused)
{
    QTemporaryDir dir;
    const QString strPath = dir.path() + QStringLiteral("/page.bmp");
    for (const Operation &op : kOperations)
        EXPECT_FALSE(op.run(strPath)) << op.pszName;
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}
} // namespace
