/*
 * Parses kest-scan's command line by looking up each --name in kOptions, whose rows pair an option
 * with its value placeholder, its help text and an apply function that writes into
 * KestScanOptions. ParseKestScanOptions sets the default UI texts, applies the arguments in order,
 * and then, for a scan, checks the required options, the model name, what the model offers and the
 * device and save combinations, stopping at the first error. The Word tables translate both ways:
 * SetText turns a typed word into a UI text, and KestScanWord turns a UI text back into its word.
 * KestScanUsage builds the help text from the same rows.
 */
#include "kestscan_options.h"

#include <cmath>

#include "deviceaddress.h"
#include "familytable.h"
#include "kestscan_capabilities.h"
#include "kestscan_offers.h"
#include "kestscan_stream.h"
#include "ocrsave.h"
#include "scannertable.h"
#include "uitext.h"

namespace {
using Apply = bool (*)(KestScanOptions &, const QString &);

// One option. apply receives the options and the value (empty for a switch) and returns false to
// have the value reported as bad. pszValue both marks an option that takes a value and serves as
// the placeholder shown in errors and help.
struct OptionRow {
    const char *pszName;
    const char *pszValue;    // null for a switch
    const char *pszHelp;
    Apply apply;
};

// Words of an option's value and the UI text each stands for.
struct Word {
    const char *pszWord;
    int nText;
};

const Word kSources[] = {{"flatbed", 11}, {"feeder", 12}, {"duplex", 13}, {"manual-duplex", 38}};
// Several words may share one text, such as colour/color and grey/gray; typing either sets the
// same text, and WordOf maps the text back to the first of them.
const Word kModes[] = {{"colour", 14}, {"color", 14}, {"grey", 15}, {"gray", 15}, {"bw", 16}, {"halftone", 206}};
const Word kResolutions[] = {{"75", 17}, {"150", 18}, {"200", 176}, {"300", 19}, {"400", 128}, {"600", 20}, {"1200", 21}};
const Word kAreas[] = {{"A4", 22},        {"A5", 23},       {"A6", 29},        {"A3", 129},       {"JIS-B4", 207},
                       {"JIS-B5", 24},    {"JIS-B6", 208},  {"flatbed", 25},   {"Letter", 26},    {"Legal", 27},
                       {"Folio", 28},     {"8K", 178},      {"Big16K", 179},   {"Big16K-long", 177}, {"Statement", 209},
                       {"Ledger", 210}};

// Compares each row's GetString text exactly and case-sensitively on every call; the first
// matching row gives the word.
template <size_t N>
QString WordOf(const Word (&words)[N], const QString &strText)
{
    for (const Word &w : words) {
        if (GetString(w.nText) == strText)
            return QLatin1String(w.pszWord);
    }
    return QString();
}

// The match ignores case, and strText is written only on a match, so a refused word leaves the
// earlier or default text in place.
template <size_t N>
bool SetText(const Word (&words)[N], const QString &strValue, QString &strText)
{
    for (const Word &w : words) {
        if (strValue.compare(QLatin1String(w.pszWord), Qt::CaseInsensitive) == 0) {
            strText = GetString(w.nText);
            return true;
        }
    }
    return false;
}

// "usb" in any case becomes the fixed address "USB", which CheckDeviceOptions compares against.
// Otherwise SplitDeviceAddress parses the value, and a port of 0 from it leaves nPort unchanged.
bool SetDevice(KestScanOptions &o, const QString &v)
{
    if (v.compare(QLatin1String("usb"), Qt::CaseInsensitive) == 0) {
        o.strAddress = QStringLiteral("USB");
        return true;
    }
    quint16 nPort = 0;
    if (!SplitDeviceAddress(v, o.strAddress, nPort))
        return false;
    if (nPort)
        o.nPort = nPort;
    return true;
}

// Any whole number is taken here: whether the model offers it is checked
// with the other settings, and the refusal names the values it does offer.
bool SetResolution(KestScanOptions &o, const QString &v)
{
    // A listed word gives its UI text. Any other whole number becomes text of the form "N dpi", so
    // "250" becomes "250 dpi", and CheckOffered later decides whether the model has it.
    if (SetText(kResolutions, v, o.para.strResolution))
        return true;
    bool bOk = false;
    const int nDpi = v.toInt(&bOk);
    o.para.strResolution = QStringLiteral("%1 dpi").arg(nDpi);
    return bOk && nDpi > 0;
}

bool SetGamma(KestScanOptions &o, const QString &v)
{
    bool bOk = false;
    const double g = v.toDouble(&bOk);
    // toDouble takes "nan" and "inf", which pass no range test of their own.
    if (!bOk || !std::isfinite(g) || g < 0.1 || g > 9.9)
        return false;
    // Gamma is kept in tenths, rounded, so 1.8 becomes 18 and the accepted range maps to 1 through
    // 99.
    o.para.nGamma = static_cast<int>(std::lround(g * 10));
    return true;
}

bool SetThreshold(KestScanOptions &o, const QString &v)
{
    bool bOk = false;
    const int t = v.toInt(&bOk);
    o.para.nThreshold = t;
    // Only values from 0 to 255 inclusive are accepted; a value that is not a number fails through
    // bOk.
    return bOk && t >= 0 && t <= 255;
}

bool SetFormat(KestScanOptions &o, const QString &v)
{
    // The stored word is the table's lower-case spelling, so "PNG" is kept as "png";
    // CheckSaveOptions and IsDocumentFormat compare against these spellings case-sensitively.
    static const char *const kFormats[] = {"bmp", "png", "jpeg", "tiff", "pdf", "xps", "ofd", "txt"};
    for (const char *pszFormat : kFormats) {
        if (v.compare(QLatin1String(pszFormat), Qt::CaseInsensitive) == 0) {
            o.strFormat = QLatin1String(pszFormat);
            return true;
        }
    }
    return false;
}

bool SetPagePort(KestScanOptions &o, const QString &v)
{
    bool bOk = false;
    o.nPagePort = v.toInt(&bOk);
    // Port 0 passes, and the help text says it means any free port; a negative value is refused.
    return bOk && o.nPagePort >= 0 && o.nPagePort <= 65535;
}

// TIFF pages come only from a SOAP scanner on the network; empty when that fits.
QString CheckDeviceOptions(const KestScanOptions &o)
{
    TScannerInfo info;
    // --soap-tiff passes only with a network address, a model that GetScannerInfo knows, and a
    // family whose FamilyRoute network driver is Net_L. An unknown model is refused before info is
    // read.
    if (o.bSoapTiff && (o.strAddress == QLatin1String("USB") || !GetScannerInfo(o.strModel, info) ||
                        FamilyRoute(info.nFamily).netDriver != ScanDriver::Net_L))
        return QStringLiteral("--soap-tiff needs a network scanner of a SOAP family");
    return QString();
}

// Errors of options that only show together; empty when they fit.
QString CheckSaveOptions(KestScanOptions &o)
{
    // Without --format, --ocr defaults the format to pdf, which is why o is non-const. This must
    // come first, because every check below reads the filled-in format.
    if (!o.strOcr.isEmpty() && o.strFormat.isEmpty())
        o.strFormat = QStringLiteral("pdf");
    if (o.strFormat == QLatin1String("txt") && o.strOcr.isEmpty())
        return QStringLiteral("--format txt needs --ocr LANGUAGE");
    if (!o.strOcr.isEmpty() && o.strFormat != QLatin1String("pdf") && o.strFormat != QLatin1String("txt"))
        return QStringLiteral("--ocr writes pdf or txt, not %1").arg(o.strFormat);
    // This also rules out --stream with --ocr: the step above filled in a format for --ocr, so a
    // non-empty strFormat catches it.
    if (o.bStream && (!o.strFormat.isEmpty() || o.bMerge))
        return QStringLiteral("--stream writes raw rows: no --format, --merge or --ocr");
    if (o.bStream && !o.strOutput.isEmpty())
        return QStringLiteral("--stream writes to standard output: no --output");
    // A separate flag is needed because an explicit "none" equals the default compression, yet it
    // must still be refused without --format tiff.
    if (o.bTiffCompressionGiven && o.strFormat != QLatin1String("tiff"))
        return QStringLiteral("--tiff-compression needs --format tiff");
    if (o.bMerge && !IsDocumentFormat(o.strFormat))
        return QStringLiteral("--merge needs --format tiff, pdf, xps, ofd or txt");
    return QString();
}

// Row order is the order of the --help listing. Switches (null pszValue) receive an empty value.
const OptionRow kOptions[] = {
    {"help", nullptr, "this text", [](KestScanOptions &o, const QString &) {
         o.action = KestScanOptions::Action::Help;
         return true;
     }},
    {"list", nullptr, "list the supported models: name, family code, usb/network", [](KestScanOptions &o, const QString &) {
         o.action = KestScanOptions::Action::List;
         return true;
     }},
    {"discover", nullptr, "list the scanners USB and network discovery find now", [](KestScanOptions &o, const QString &) {
         o.action = KestScanOptions::Action::Discover;
         return true;
     }},
    {"capabilities", nullptr, "list each model's sources, resolutions and areas, and the USB scanners (below)",
     [](KestScanOptions &o, const QString &) {
         o.action = KestScanOptions::Action::Capabilities;
         return true;
     }},
    {"wait-button", nullptr, "serve the scan buttons of the USB scanners: each job a device asks for is scanned "
                             "and saved as it asks, in a folder of its own under --output, until stopped",
     [](KestScanOptions &o, const QString &) {
         o.action = KestScanOptions::Action::WaitButton;
         return true;
     }},
    {"model", "NAME", "the scanner's model, as --list shows it", [](KestScanOptions &o, const QString &v) {
         o.strModel = v;
         return !v.isEmpty();
     }},
    {"device", "ADDRESS[:PORT]|usb", "where the scanner is (the port only for simulators)", SetDevice},
    {"source", "flatbed|feeder|duplex|manual-duplex", "document source (flatbed)",
     [](KestScanOptions &o, const QString &v) { return SetText(kSources, v, o.para.strSource); }},
    {"mode", "colour|grey|bw|halftone", "colour mode (colour)", [](KestScanOptions &o, const QString &v) {
         // bHalftone follows each --mode given, so a later --mode grey clears an earlier halftone.
         o.para.bHalftone = v.compare(QLatin1String("halftone"), Qt::CaseInsensitive) == 0;
         return SetText(kModes, v, o.para.strColor);
     }},
    {"resolution", "75|150|200|300|400|600|1200", "resolution in dpi, one the model offers (300)", SetResolution},
    {"area", "A4|A5|A6|A3|Letter|Legal|...", "scan area (A4); also JIS-B4/B5/B6, Folio, 8K, Big16K, "
                                              "Big16K-long, Statement, Ledger, flatbed",
     [](KestScanOptions &o, const QString &v) { return SetText(kAreas, v, o.para.strArea); }},
    {"landscape", nullptr, "exchange the area's width and height", [](KestScanOptions &o, const QString &) {
         o.para.bLandscape = true;
         return true;
     }},
    {"skip-blank", nullptr, "leave out blank pages", [](KestScanOptions &o, const QString &) {
         o.para.bSkipBlank = true;
         return true;
     }},
    {"gamma", "G", "gamma 0.1 to 9.9 (1.8)", SetGamma},
    {"threshold", "T", "black-and-white threshold 0 to 255 (72)", SetThreshold},
    {"rotate", "90|180|270", "turn each page clockwise",
     [](KestScanOptions &o, const QString &v) { return ParsePageEditOption(QStringLiteral("rotate"), v, o.edit, nullptr); }},
    {"straighten", "DEGREES", "turn each page by -45 to 45 degrees, positive clockwise",
     [](KestScanOptions &o, const QString &v) { return ParsePageEditOption(QStringLiteral("straighten"), v, o.edit, nullptr); }},
    {"crop", "X,Y,W,H", "keep this part of each page, in millimetres from its top left",
     [](KestScanOptions &o, const QString &v) { return ParsePageEditOption(QStringLiteral("crop"), v, o.edit, nullptr); }},
    {"wipe-border", "MM", "make a border this wide white on each page", [](KestScanOptions &o, const QString &v) {
         return ParsePageEditOption(QStringLiteral("wipe-border"), v, o.edit, nullptr);
     }},
    {"format", "bmp|png|jpeg|tiff|pdf|xps|ofd|txt", "file type of the pages (bmp; txt only with --ocr)", SetFormat},
    {"tiff-compression", "none|deflate|lzw",
     "TIFF pages as they are (none), or compressed without loss: 1-bit pages CCITT Group 4, grey and colour "
     "pages Deflate or LZW",
     [](KestScanOptions &o, const QString &v) {
         o.bTiffCompressionGiven = true;
         return TiffCompressionOf(v, o.tiffCompression);
     }},
    {"merge", nullptr, "one file for all pages, FOLDER/scan.EXT (tiff, pdf, xps, ofd, txt)",
     [](KestScanOptions &o, const QString &) {
         o.bMerge = true;
         return true;
     }},
    {"ocr", "eng|chi_sim|eng+chi_sim", "recognise the text: a searchable PDF, or plain text with --format txt",
     [](KestScanOptions &o, const QString &v) {
         o.strOcr = v;
         return IsOcrLanguage(v);
     }},
    {"stream", nullptr, "write the pages as raw rows on standard output (below), no --output",
     [](KestScanOptions &o, const QString &) {
         o.bStream = true;
         return true;
     }},
    {"page-port", "PORT", "test aid: the port HTTP L scanners push pages to (9201; 0 any free one)", SetPagePort},
    {"soap-tiff", nullptr, "test aid: SOAP scanners send TIFF pages, as for a scan started at the device",
     [](KestScanOptions &o, const QString &) {
         o.bSoapTiff = true;
         return true;
     }},
    {"output", "FOLDER", "folder of the page files, made when missing", [](KestScanOptions &o, const QString &v) {
         o.strOutput = v;
         return !v.isEmpty();
     }},
};

// Matches the name without its leading dashes, exactly and case-sensitively; returns null for an
// unknown name.
const OptionRow *FindOption(const QString &strName)
{
    for (const OptionRow &row : kOptions) {
        if (strName == QLatin1String(row.pszName))
            return &row;
    }
    return nullptr;
}
} // namespace

bool ParseKestScanOptions(const QStringList &args, KestScanOptions &options, QString &strError)
{
    // The defaults are set on every call before the arguments are read: the UI texts of flatbed,
    // colour, 300 and A4 from the Word tables' numbers, matching the defaults named in the help.
    options.para.strName = QStringLiteral("kest-scan");
    options.para.strSource = GetString(11);
    options.para.strColor = GetString(14);
    options.para.strResolution = GetString(19);
    options.para.strArea = GetString(22);
    for (int i = 0; i < args.size(); ++i) {
        const QString &strArg = args.at(i);
        // There are no positional arguments: a bare word is accepted only as the value consumed by
        // the option before it.
        if (!strArg.startsWith(QLatin1String("--"))) {
            strError = QStringLiteral("unexpected argument: %1").arg(strArg);
            return false;
        }
        const int nEq = strArg.indexOf(QLatin1Char('='));
        // The name runs from after "--" to before the first "=". For "--area=A4", nEq is 6 and
        // mid(2, 4) gives "area"; without "=", the rest of the argument is the name.
        const QString strName = strArg.mid(2, nEq < 0 ? -1 : nEq - 2);
        const OptionRow *row = FindOption(strName);
        if (!row) {
            strError = QStringLiteral("unknown option: --%1").arg(strName);
            return false;
        }
        QString strValue;
        if (row->pszValue) {
            // A value comes either after "=" (and may be empty, as in "--output=") or as the next
            // argument. The next argument is taken whatever it looks like, so "--output --stream"
            // sets the folder to "--stream".
            if (nEq >= 0) {
                strValue = strArg.mid(nEq + 1);
            } else if (i + 1 < args.size()) {
                strValue = args.at(++i);
            } else {
                strError = QStringLiteral("--%1 needs a value: %2").arg(strName, QLatin1String(row->pszValue));
                return false;
            }
        } else if (nEq >= 0) {
            strError = QStringLiteral("--%1 takes no value").arg(strName);
            return false;
        }
        // Options apply in the order given, so a repeat overwrites the earlier value; the first
        // refusal stops parsing.
        if (!row->apply(options, strValue)) {
            strError = QStringLiteral("bad value for --%1: %2 (expected %3)")
                           .arg(strName, strValue, QLatin1String(row->pszValue));
            return false;
        }
    }
    if (options.action == KestScanOptions::Action::WaitButton && options.strOutput.isEmpty()) {
        strError = QStringLiteral("--wait-button needs --output FOLDER");
        return false;
    }
    // Actions other than a scan need nothing more, so they skip the model and device checks.
    if (options.action != KestScanOptions::Action::Scan)
        return true;
    for (const auto &[pszName, strValue] : {std::pair{"model", options.strModel}, std::pair{"device", options.strAddress},
                                            std::pair{"output", options.strOutput}}) {
        // --stream excuses only --output. The checks run in the order model, device, output, so
        // the first missing option is the one named.
        if (strValue.isEmpty() && !(options.bStream && QLatin1String(pszName) == QLatin1String("output"))) {
            strError = QStringLiteral("--%1 is required (see --help)").arg(QLatin1String(pszName));
            return false;
        }
    }
    // A suggestion is added only when NearestModel finds a name close enough.
    if (!isSuportScanner(options.strModel)) {
        const QString strNearest = NearestModel(options.strModel);
        strError = QStringLiteral("unknown model \"%1\"%2; kest-scan --list names the models")
                       .arg(options.strModel, strNearest.isEmpty() ? QString()
                                                                    : QStringLiteral(" (did you mean \"%1\"?)").arg(strNearest));
        return false;
    }
    // The checks run in turn and the first non-empty message wins. CheckSaveOptions runs last and
    // may still fill in the pdf format.
    strError = CheckOffered(options);
    if (strError.isEmpty())
        strError = CheckDeviceOptions(options);
    if (strError.isEmpty())
        strError = CheckSaveOptions(options);
    return strError.isEmpty();
}

QString KestScanUsage()
{
    QString strText = QStringLiteral(
        "usage: kest-scan --list | --discover | --capabilities | --wait-button --output FOLDER\n"
        "       kest-scan --model NAME --device ADDRESS[:PORT]|usb [options] --output FOLDER|--stream\n"
        "Scans one job and writes one BMP per page side into FOLDER, named in page order\n"
        "(page-001.bmp, ...), or the pages in the --format asked for, each page edited first\n"
        "(rotate, straighten, crop, wipe the border, in that order). No file is replaced: when a\n"
        "name is taken, every name of the job gets its number (page-001-2.bmp, scan-2.pdf).\n"
        "Progress goes to standard error, and the closing line names the files written. A save\n"
        "that fails, or a job stopped by SIGINT, SIGTERM or SIGHUP, keeps the scanned pages as\n"
        "BMP in FOLDER (unedited after a stop) and names them. The exit status is 0 when the job\n"
        "ends well, 2 for a bad command line or a setting the model does not offer (nothing is\n"
        "sent; the line names what it offers), 17 when stopped, otherwise the job's status code.\n\n");
    for (const OptionRow &row : kOptions) {
        const QString strLeft = QStringLiteral("  --%1%2").arg(QLatin1String(row.pszName),
                                                               row.pszValue ? QLatin1Char(' ') + QLatin1String(row.pszValue) : QString());
        // An option too long for the column gets its text on the next line.
        const int nColumn = 44;
        // A left part of up to 42 characters is padded to 44, leaving at least two spaces before
        // its text. "  --source flatbed|feeder|duplex|manual-duplex" has 46 characters, so its
        // text starts on the next line, indented 44 spaces.
        strText += strLeft.size() < nColumn - 1 ? strLeft.leftJustified(nColumn)
                                                : strLeft + QLatin1Char('\n') + QString(nColumn, QLatin1Char(' '));
        strText += QLatin1String(row.pszHelp) + QLatin1Char('\n');
    }
    strText += QStringLiteral(
        "\nTest aid: with the environment setting KEST_SCAN_USB_SOCKET=HOST:PORT, --device usb\n"
        "reaches no USB device: the USB transfers travel over a TCP connection to HOST:PORT,\n"
        "where `kest-scansim --family CODE --usb --port PORT` plays the scanner's USB side.\n"
        "KEST_SCAN_READ_TIMEOUT_MS=MS shortens how long a read waits for the scanner.\n");
    return strText + QLatin1Char('\n') + StreamFormatHelp() + CapabilitiesHelp();
}

// An unknown option name, or a text found in no row, gives an empty word; Words in the offers
// check drops such texts.
QString KestScanWord(const QString &strOption, const QString &strText)
{
    if (strOption == QLatin1String("source"))
        return WordOf(kSources, strText);
    if (strOption == QLatin1String("mode"))
        return WordOf(kModes, strText);
    if (strOption == QLatin1String("resolution"))
        return WordOf(kResolutions, strText);
    if (strOption == QLatin1String("area"))
        return WordOf(kAreas, strText);
    return QString();
}

// These are the formats --merge accepts; bmp, png and jpeg are left out.
bool IsDocumentFormat(const QString &strFormat)
{
    for (const char *pszFormat : {"tiff", "pdf", "xps", "ofd", "txt"}) {
        if (strFormat == QLatin1String(pszFormat))
            return true;
    }
    return false;
}
