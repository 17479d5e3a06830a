// The supported-scanner table and its look-ups.
#include <set>

#include <gtest/gtest.h>

#include "scannertable.h"

namespace {
std::vector<TScannerInfo> Rows()
{
    std::vector<TScannerInfo> rows;
    // Rows copies every entry, and the loop runs until it finds an empty model name, so the table
    // must end with such a row.
    for (const TScannerInfo *p = g_ScannerInfo; p->szModel[0] != '\0'; ++p)   // the table ends at an empty row
        rows.push_back(*p);
    return rows;
}
} // namespace

TEST(ScannerTable, CoversEveryFamilyAndCapability)
{
    std::set<int> families, sources;
    bool bA6 = false, bA3 = false;
    std::set<std::pair<int, int>> ids;
    for (const TScannerInfo &row : Rows()) {
        families.insert(row.nFamily);
        sources.insert(row.nSourceCaps);
        bA6 = bA6 || row.bA6;
        bA3 = bA3 || row.bA3;
        // Every row must use the same pair of USB endpoints.
        EXPECT_EQ(row.epIn, 0x82);
        EXPECT_EQ(row.epOut, 0x02);
        // insert reports false on a repeated vendor and product pair, naming the row that repeats
        // it.
        EXPECT_TRUE(ids.insert({row.wVid, row.wPid}).second) << row.szModel;
    }
    // Twelve distinct family numbers whose largest is 11.
    EXPECT_EQ(families.size(), 12u);
    EXPECT_EQ(*families.rbegin(), 11);
    // The set of source capabilities must be exactly these four values, no more and no fewer.
    EXPECT_EQ(sources, (std::set<int>{0, 1, 2, 3}));
    EXPECT_TRUE(bA6);
    EXPECT_TRUE(bA3);
}

TEST(ScannerTable, NoModelNameContainsAnother)
{
    // Replies are matched by substring; the first row found must be the model.
    const auto rows = Rows();
    for (const TScannerInfo &a : rows) {
        for (const TScannerInfo &b : rows) {
            // Rows are told apart by address, so two rows with the same name would fail here as
            // well.
            if (&a != &b) {
                EXPECT_EQ(std::string(a.szModel).find(b.szModel), std::string::npos)
                    << a.szModel << " contains " << b.szModel;
            }
        }
    }
}

TEST(ScannerTable, LookUps)
{
    const TScannerInfo row = Rows().front();
    const QString strName = QString::fromUtf8(row.szModel);
    EXPECT_TRUE(isSuportScanner(strName));
    // The look-up by name is case-sensitive.
    EXPECT_FALSE(isSuportScanner(strName.toUpper()));
    EXPECT_TRUE(isSuportScanner(row.wVid, row.wPid));
    EXPECT_FALSE(isSuportScanner(row.wVid, 0xffff));
    EXPECT_EQ(GetScannerName(row.wVid, row.wPid), strName);
    EXPECT_TRUE(GetScannerName(row.wVid, 0xffff).isEmpty());
    // A reply that contains the model name somewhere inside it yields the bare name from the
    // table.
    EXPECT_EQ(isSuportScanner_L(QStringLiteral("MDL=") + strName + QStringLiteral(" Series")), strName);
    EXPECT_TRUE(isSuportScanner_L(QStringLiteral("nothing known")).isEmpty());

    TScannerInfo info;
    ASSERT_TRUE(GetScannerInfo(strName, info));
    EXPECT_EQ(info.wPid, row.wPid);
    EXPECT_FALSE(GetScannerInfo(QStringLiteral("Unknown"), info));
    // A failed look-up leaves info cleared rather than holding the last row.
    EXPECT_EQ(info.szModel[0], '\0');
    EXPECT_EQ(info.nFamily, 0);
}

TEST(ScannerTable, PushScanAndManualEntryFollowTheFamily)
{
    const QStringList manual = GetManualEntryModels();
    for (const TScannerInfo &row : Rows()) {
        const int f = row.nFamily;
        // Push scan is expected for families 0 and 1 and for every family from 7 up.
        const bool bPush = f == 0 || f == 1 || f >= 7;
        EXPECT_EQ(isSuportPushScan(row.wVid, row.wPid), bPush) << row.szModel;
        if (f == 3) {
            EXPECT_FALSE(manual.contains(QString::fromUtf8(row.szModel))) << row.szModel;
        }
    }
    EXPECT_FALSE(manual.contains(QStringLiteral("Kest SC-220")));   // USB only
    EXPECT_TRUE(manual.contains(QStringLiteral("Kest SC-210")));
    // An unknown product ID never gives push scan.
    EXPECT_FALSE(isSuportPushScan(0x3b1e, 0xffff));
}
