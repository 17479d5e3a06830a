// Push command layout: byte 0 the marker 0x56, then resolution, colour,
// paper, file type and source codes, a merge code and a flip-back code.
// Family 11 has tables of its own; every other family shares the general ones.
#include "pushcommand.h"

#include <algorithm>
#include <iterator>

#include "logging.h"
#include "uitext.h"

namespace {

constexpr unsigned char kMarker = 0x56;
constexpr int kError = -1;

// One translation table: UI text numbers by code, and what any other code gives.
struct CodeTable {
    const int *pTexts;
    int nCount;
    int nOther;

    int Text(unsigned char code) const { return code < nCount ? pTexts[code] : nOther; }
};

template <int N>
constexpr CodeTable Table(const int (&texts)[N], int nOther)
{
    return {texts, N, nOther};
}

const int kResolution[] = {17, 18, 19, 20, 176};
const int kResolution11[] = {17, 18, 176, 19, 20, 21};
const int kColor[] = {16, 15, 14};
// Paper codes without a row of their own are A4 (22).
const int kPaper[] = {22, 23, 23, 24, 25, 26, kError, 27, 28, kError, 29, 22, 22, 129,
                      178, 179, 177, 22, 22, 22, 208, 209, 210, 207, 24, 26};
const int kPaper11[] = {22, 23, 22, 24, 25, 26, 22, 27, 28, 22, 22, 22, 22, 29};
const int kSource[] = {11, 12, 38, 13, 11, 13};
const int kSource11[] = {141, 11, 12, 38, 13, 13};

// File types: the UI text, and whether the type sets the merge flag.
struct FileType {
    int nText;
    bool bMerge;
};
const FileType kFileType[] = {{111, true}, {109, false}, {110, true}, {140, true},
                              {140, true}, {108, false}, {111, true}, {251, true}};
const FileType kFileType11[] = {{111, true}, {109, false}, {110, true}, {140, true},
                                {107, true}, {108, false}, {110, true}, {110, true}};
const FileType kOtherFileType = {110, true};
const FileType kFamily7Code3 = {107, false};

constexpr int kManualDuplexText = 38;

// Family-10 models whose command carries the merge choice in byte 6; those of
// the first list also scan with their own gamma and threshold.
const unsigned short kMergeListA[] = {0x030b, 0x0310};
const unsigned short kMergeListB[] = {0x030c};

bool Listed(const unsigned short *begin, const unsigned short *end, unsigned short wPid)
{
    return std::find(begin, end, wPid) != end;
}

bool Translate(const CodeTable &table, unsigned char code, const char *pszError, QString &strText)
{
    const int nText = table.Text(code);
    if (nText == kError) {
        OutputString(QString::fromLatin1(pszError), 0);
        return false;
    }
    strText = GetString(nText);
    return true;
}

} // namespace

bool TranslatePushCommand(const unsigned char *pCmd, int nLen, int nFamily, unsigned short wPid,
                          const TPreSetPara &previous, TPushJob &job)
{
    if (nLen < PUSH_COMMAND_MIN) {
        OutputString(QStringLiteral("push command too short: %1 bytes").arg(nLen), 0);
        return false;
    }
    if (pCmd[0] != kMarker) {
        OutputString(QStringLiteral("data[0] != 0x56"), 0);
        return false;
    }
    const bool b11 = nFamily == 11;
    TPushJob out;
    out.preset = previous;
    TPreSetPara &p = out.preset;
    const unsigned char paper = pCmd[3];
    const char *pszPaperError = paper == 6 ? "paper error: card" : "paper error: ISO B5";
    if (!Translate(b11 ? Table(kResolution11, kError) : Table(kResolution, kError), pCmd[1], "Resolution error",
                   p.strResolution) ||
        !Translate(Table(kColor, kError), pCmd[2], "color error", p.strColor) ||
        !Translate(b11 ? Table(kPaper11, 22) : Table(kPaper, 22), paper, pszPaperError, p.strArea))
        return false;

    const unsigned char type = pCmd[4];
    const FileType *pTypes = b11 ? kFileType11 : kFileType;
    FileType fileType = type < std::size(kFileType) ? pTypes[type] : kOtherFileType;
    if (nFamily == 7 && type == 3)
        fileType = kFamily7Code3;
    out.strFileType = GetString(fileType.nText);
    if (fileType.bMerge)
        p.bMerge = true;

    const int nSource = (b11 ? Table(kSource11, 11) : Table(kSource, 11)).Text(pCmd[5]);
    p.strSource = GetString(nSource);

    p.strName.clear();
    p.bLandscape = false;
    p.bSkipBlank = false;
    p.bHalftone = false;
    p.nThreshold = 72;
    p.nGamma = 18;
    if (b11) {
        p.nGamma = 10;
    } else {
        const bool bListA = nFamily == 10 && Listed(std::begin(kMergeListA), std::end(kMergeListA), wPid);
        const bool bListB = nFamily == 10 && Listed(std::begin(kMergeListB), std::end(kMergeListB), wPid);
        if (bListA || bListB)
            p.bMerge = pCmd[6] == 1;
        if (bListA) {
            p.nGamma = 10;
            p.nThreshold = 170;
        } else if (nFamily == 7 || nFamily == 8) {
            p.nGamma = 10;
            p.nThreshold = 180;
        }
        p.bFlipBack = nSource == kManualDuplexText || pCmd[7] == 1;
    }
    job = out;
    return true;
}
