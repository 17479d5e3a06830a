// The UI text table and the small shared look-ups.
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "appglobals.h"
#include "uitext.h"

TEST(UiText, RowsAreNumberedAndCarryTheApplicationTexts)
{
    // Checks on every row the header's rule that nIndex equals the row's position.
    for (int n = 0; n < UI_TEXT_COUNT; ++n)
        ASSERT_EQ(g_UiText[n].nIndex, n);
    EXPECT_EQ(GetString(0), QString::fromUtf8("扫描仪:"));
    EXPECT_EQ(GetString(17), QStringLiteral("75  dpi"));
    EXPECT_EQ(GetString(85), QString::fromUtf8(" 文档进纸器堵塞。 "));
    EXPECT_EQ(GetString(150), QString::fromUtf8("创建文件失败，请检查是否权限不足。\r\n"));
    EXPECT_EQ(GetString(167), QString::fromUtf8("数据清除中...\t\t\t"));
    EXPECT_EQ(GetString(215), QString::fromUtf8("输入的名称不合法,字符中不能包含下列字符：\\/*?\"<>|，请更改后重试！"));
    EXPECT_EQ(GetString(299), QString::fromUtf8("无"));
    // Row 300 lies inside the table but is empty, while -1 and UI_TEXT_COUNT lie outside it; both
    // cases give an empty string.
    EXPECT_TRUE(GetString(300).isEmpty());
    EXPECT_TRUE(GetString(-1).isEmpty());
    EXPECT_TRUE(GetString(UI_TEXT_COUNT).isEmpty());
}

TEST(Lookups, PaperSizesByText)
{
    const struct { int nText, nWidth, nHeight; } cases[] = {
        {22, 210, 297}, {25, 216, 297}, {27, 216, 356}, {29, 105, 148}, {129, 297, 420},
    };
    for (const auto &c : cases) {
        int w = 0, h = 0;
        // Paper sizes are looked up by the displayed text, not by its number.
        GetPaperSize(GetString(c.nText), w, h);
        EXPECT_EQ(w, c.nWidth) << c.nText;
        EXPECT_EQ(h, c.nHeight) << c.nText;
    }
    int w = 0, h = 0;
    // A text not in the table falls back to 210 by 297.
    GetPaperSize(QStringLiteral("B0"), w, h);
    EXPECT_EQ(w, 210);
    EXPECT_EQ(h, 297);
}

TEST(Lookups, ResolutionsByText)
{
    const struct { int nText, nDpi; } cases[] = {
        {17, 75}, {18, 150}, {19, 300}, {20, 600}, {21, 1200}, {128, 400}, {176, 200},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetResolution(GetString(c.nText)), c.nDpi) << c.nText;
    // Matching is exact: a text with one blank fewer than the table's falls back to 300.
    EXPECT_EQ(GetResolution(QStringLiteral("75 dpi")), 300);   // one blank: not the table's text
}

TEST(Lookups, AddressTests)
{
    // The cases fix the edges. All-zero and all-ones addresses of either kind are refused, as are
    // out-of-range octets, three-part forms, host names, non-hex digits and the empty string. A
    // zone suffix and an IPv4-mapped IPv6 form are accepted.
    const struct { const char *pszText; bool bIp; } cases[] = {
        {"192.168.1.20", true},
        {"10.0.0.255", true},
        {"0.0.0.0", false},
        {"255.255.255.255", false},
        {"192.168.1.256", false},
        {"192.168.1", false},
        {"scanner.local", false},
        {"fe80::1%eth0", true},
        {"2001:db8::42", true},
        {"::ffff:192.168.1.2", true},
        {"0000:0000:0000:0000:0000:0000:0000:0000", false},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
        {"2001:db8::g1", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsIpAddress(QString::fromLatin1(c.pszText)), c.bIp) << c.pszText;
    // A dotted IPv4 text is not IPv6, although IsIpAddress accepts it.
    EXPECT_FALSE(IsIpv6Address(QStringLiteral("192.168.1.20")));
}

TEST(Lookups, Memset0LeavesZeros)
{
    unsigned char buf[64];
    std::fill(std::begin(buf), std::end(buf), 0xAB);
    memset0(buf, 0, sizeof(buf));
    for (unsigned char c : buf)
        ASSERT_EQ(c, 0);
    // A null pointer with a nonzero count must return without writing anything.
    memset0(nullptr, 0, 10);
}
