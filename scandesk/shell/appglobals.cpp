/*
 * Defines the process-wide settings with their start values, plus small helpers: paper and
 * resolution lookups by UI text, a timed sleep, address checks, file removal and buffer clearing.
 * g_strFolderName is set during static initialisation from the environment and may later be
 * replaced by CreateDataPath. The lookups compare against GetString, so they need the UI texts
 * loaded.
 */
#include "appglobals.h"

#include <QFile>
#include <QRegularExpression>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "uitext.h"

// The package's shared folder of per-user data folders. Test runs name
// another one in KEST_SCANDESK_SHARED_DATA so that they never use a real one.
static QString SharedDataFolder()
{
    // An unset or empty variable selects the built-in folder.
    const QByteArray folder = qgetenv("KEST_SCANDESK_SHARED_DATA");
    return folder.isEmpty() ? QStringLiteral("/opt/apps/com.ke-st.kest-printer/files/data")
                            : QString::fromLocal8Bit(folder);
}

QString g_strFolderName = SharedDataFolder();
QString g_strProcessName = QStringLiteral("kest_scandesk");
QString g_strTitle = QString::fromUtf8("Kest扫描应用软件");
QString g_strIconName = QStringLiteral(":/res/res/oem_kest_scan.png");
QString g_strDataPath;
QString g_strOpenDebugTxt;
QString g_strUserName;
QString g_strHostName;
QString g_strCurPrinterNm;
bool g_bShowMainWindow = true;
bool g_bSDKWeb = false;
QString g_strSavePathSDKWeb;
// Atomic so that reads and writes from different threads are well defined.
std::atomic<bool> g_bPushScanSaving{false};

const char *const kIpv4Pattern =
    "((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])[\\.]){3}"
    "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])";

const char *const kIpv6Pattern =
    "(([0-9a-fA-F]{1,4}:){7,7}[0-9a-fA-F]{1,4}|([0-9a-fA-F]{1,4}:){1,7}:|"
    "([0-9a-fA-F]{1,4}:){1,6}:[0-9a-fA-F]{1,4}|([0-9a-fA-F]{1,4}:){1,5}(:[0-9a-fA-F]{1,4}){1,2}|"
    "([0-9a-fA-F]{1,4}:){1,4}(:[0-9a-fA-F]{1,4}){1,3}|([0-9a-fA-F]{1,4}:){1,3}(:[0-9a-fA-F]{1,4}){1,4}|"
    "([0-9a-fA-F]{1,4}:){1,2}(:[0-9a-fA-F]{1,4}){1,5}|[0-9a-fA-F]{1,4}:((:[0-9a-fA-F]{1,4}){1,6})|"
    ":((:[0-9a-fA-F]{1,4}){1,7}|:)|::(ffff(:0{1,4}){0,1}:){0,1}((25[0-5]|(2[0-4]|1{0,1}[0-9]){0,1}[0-9]).){3,3}"
    "(25[0-5]|(2[0-4]|1{0,1}[0-9]){0,1}[0-9])|([0-9a-fA-F]{1,4}:){1,4}:((25[0-5]|(2[0-4]|1{0,1}[0-9]){0,1}[0-9]).){3,3}"
    "(25[0-5]|(2[0-4]|1{0,1}[0-9]){0,1}[0-9]))(%[0-9a-z]{1,50}){0,1}";

QString GetWindowTitle()
{
    return g_strTitle;
}

void GetPaperSize(const QString &strName, int &nWidth, int &nHeight)
{
    static const struct { int nText, nWidth, nHeight; } kPapers[] = {
        {22, 210, 297}, {23, 148, 210}, {24, 182, 257}, {25, 216, 297}, {26, 216, 279},
        {27, 216, 356}, {28, 216, 330}, {29, 105, 148}, {129, 297, 420},
    };
    // Default size, also row 22's; example: row 27 gives 216 by 356.
    nWidth = 210;
    nHeight = 297;
    for (const auto &paper : kPapers) {
        if (GetString(paper.nText) == strName) {
            nWidth = paper.nWidth;
            nHeight = paper.nHeight;
            return;
        }
    }
}

int GetResolution(const QString &strText)
{
    static const struct { int nText, nDpi; } kResolutions[] = {
        {17, 75}, {18, 150}, {19, 300}, {20, 600}, {21, 1200}, {128, 400}, {176, 200},
    };
    for (const auto &res : kResolutions) {
        if (GetString(res.nText) == strText)
            return res.nDpi;
    }
    // Fallback equals row 19's value.
    return 300;
}

void Sleep(int ms)
{
    // A private condition variable that nobody notifies: a plain timed wait.
    static std::mutex mutex;
    static std::condition_variable cond;
    // Every sleeper shares this lock, but wait_until releases it while waiting, so concurrent
    // calls do not queue behind each other.
    std::unique_lock<std::mutex> lock(mutex);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Loops over spurious wake-ups until the steady-clock deadline, so wall-clock changes do not
    // shorten it; zero or negative ms returns at once.
    while (cond.wait_until(lock, until) != std::cv_status::timeout) {
    }
}

static bool WholeMatch(const char *pattern, const QString &strText)
{
    // anchoredPattern requires the whole text to match, not a substring; the expression is
    // compiled on each call.
    const QRegularExpression re(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
    return re.match(strText).hasMatch();
}

bool IsIpv6Address(const QString &strText)
{
    // These two full-length spellings are refused before the pattern is tried.
    if (strText == QLatin1String("0000:0000:0000:0000:0000:0000:0000:0000") ||
        strText == QLatin1String("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"))
        return false;
    return WholeMatch(kIpv6Pattern, strText);
}

bool IsIpAddress(const QString &strText)
{
    if (strText == QLatin1String("0.0.0.0") || strText == QLatin1String("255.255.255.255"))
        return false;
    // IPv4 is tried first; anything else falls through to the IPv6 test.
    if (WholeMatch(kIpv4Pattern, strText))
        return true;
    return IsIpv6Address(strText);
}

bool RemoveFile(const QString &strPath)
{
    return QFile::remove(strPath);
}

void memset0(void *pBuffer, int, unsigned long nLength)
{
    // A null buffer is ignored; nLength counts bytes.
    if (!pBuffer)
        return;
    // Whole-buffer stores (page bitmaps run to hundreds of MB); the barrier
    // after each pass keeps the compiler from dropping stores to a buffer
    // about to be freed.
    std::memset(pBuffer, 0x01, nLength);
    asm volatile("" : : "r"(pBuffer) : "memory");
    std::memset(pBuffer, 0x00, nLength);
    asm volatile("" : : "r"(pBuffer) : "memory");
}
