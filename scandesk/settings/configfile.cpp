/*
 * Loads and stores the user's configuration as a single big-endian QDataStream record that opens
 * with a version number. WriteConfigFile writes the fields in a fixed order, and ReadConfigFile
 * reads them back in the same order through ConfigReader. ConfigReader stops at the first stream
 * error, over-long text or out-of-range count. A failed load leaves the caller's data unchanged.
 * The TIFF compression field comes last and may be missing, in which case a fresh TConfigData's
 * value stays.
 */
#include "configfile.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include "logging.h"

// Written as the first 32-bit integer of the file and compared on load; a file holding any other
// value is not read.
const int g_nConfigVer = static_cast<int>(0xBFFFFF10u);

namespace {
// Writes a preset's fields in the order ConfigReader::Preset reads them. The integers go out as
// qint32, so their size does not depend on the platform's int.
QDataStream &operator<<(QDataStream &out, const TPreSetPara &para)
{
    return out << para.strName << para.strSource << para.strColor << para.strResolution << para.strArea
               << qint32(para.nGamma) << qint32(para.nThreshold) << para.bLandscape << para.bSkipBlank
               << para.bHalftone << para.bFlipBack;
}

// Reads with checks: every read stops at the first stream error, texts and
// counts have upper bounds.
class ConfigReader {
public:
    explicit ConfigReader(QDataStream &in) : m_in(in) {}

    // Both the reader's own flag and the stream's status must be good, so a range failure and a
    // truncated stream stop reading alike.
    bool Ok() const { return m_bOk && m_in.status() == QDataStream::Ok; }

    void Text(QString &str)
    {
        if (!Ok())
            return;
        m_in >> str;
        // An over-long text is still stored, but it marks the file damaged, and the caller then
        // discards the whole result.
        if (str.size() > kMaxConfigTextChars)
            m_bOk = false;
    }
    void Int(int &n)
    {
        if (!Ok())
            return;
        qint32 v = 0;
        // Reads exactly four bytes, matching the qint32 the writer puts out.
        m_in >> v;
        n = v;
    }
    void Bool(bool &b)
    {
        if (Ok())
            m_in >> b;
    }
    // A count between 0 and nMax; anything else marks the file damaged.
    int Count(int nMax)
    {
        int n = 0;
        Int(n);
        if (n < 0 || n > nMax)
            m_bOk = false;
        // A bad count yields 0, so any loop driven by it runs no times.
        return Ok() ? n : 0;
    }
    void Pair(TTextPair &pair)
    {
        Text(pair.first);
        Text(pair.second);
    }
    void Preset(TPreSetPara &para)
    {
        Text(para.strName);
        Text(para.strSource);
        Text(para.strColor);
        Text(para.strResolution);
        Text(para.strArea);
        Int(para.nGamma);
        Int(para.nThreshold);
        Bool(para.bLandscape);
        Bool(para.bSkipBlank);
        Bool(para.bHalftone);
        Bool(para.bFlipBack);
    }
    void Date(QDate &date)
    {
        if (Ok())
            m_in >> date;
    }

private:
    QDataStream &m_in;
    bool m_bOk = true;
};

void SetUp(QDataStream &stream)
{
    // Writer and reader both pass through SetUp, so both use the same stream format version and
    // byte order whatever the platform.
    stream.setVersion(QDataStream::Qt_5_15);
    stream.setByteOrder(QDataStream::BigEndian);
}
} // namespace

bool ReadConfigFile(const QString &strPath, TConfigData &data)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        OutputString(QStringLiteral("LoadConfig: open file false"));
        return false;
    }
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxConfigFileBytes) {
        OutputString(QStringLiteral("LoadConfig: file too large, %1 bytes").arg(file.size()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    QDataStream in(bytes);
    SetUp(in);
    ConfigReader reader(in);

    int nVersion = 0;
    reader.Int(nVersion);
    // An empty or truncated file fails here as well, since the read leaves the stream in error.
    if (!reader.Ok() || nVersion != g_nConfigVer) {
        OutputString(QStringLiteral("LoadConfig: not a configuration of this version"));
        return false;
    }
    TConfigData read;
    reader.Text(read.strScanner);
    reader.Text(read.strScannerAddr);
    // Each loop rechecks Ok, so a failure partway through stops it rather than appending empty
    // rows.
    for (int i = 0, n = reader.Count(kMaxScannerRows); i < n && reader.Ok(); ++i) {
        TTextPair row;
        reader.Pair(row);
        read.scannerRows << row;
    }
    reader.Text(read.strPreSet);
    for (int i = 0, n = reader.Count(kMaxPresets); i < n && reader.Ok(); ++i) {
        TPreSetPara para;
        reader.Preset(para);
        read.presets << para;
    }
    reader.Date(read.date);
    reader.Int(read.nFileIndex);
    // Any non-negative folder count is accepted, but at most kMaxStoredFolders entries follow it
    // in the file, just as the writer stores them.
    read.nFolderCount = reader.Count(INT32_MAX);
    reader.Int(read.nFolderIndex);
    for (int i = 0, n = qMin<int>(read.nFolderCount, kMaxStoredFolders); i < n && reader.Ok(); ++i) {
        TTextPair folder;
        reader.Pair(folder);
        read.folders << folder;
    }
    reader.Int(read.nFormatIndex);
    reader.Bool(read.bSelectAll);
    reader.Bool(read.bMerge);
    reader.Bool(read.bOpenFolder);
    reader.Bool(read.bDeleteAfterSave);
    // Files that end before the compression field load with the default. A value outside 0 to
    // kMaxTiffCompression is replaced by 0.
    if (reader.Ok() && !in.atEnd()) {
        reader.Int(read.nTiffCompression);
        if (read.nTiffCompression < 0 || read.nTiffCompression > kMaxTiffCompression)
            read.nTiffCompression = 0;
    }
    if (!reader.Ok()) {
        OutputString(QStringLiteral("LoadConfig: damaged file, the defaults apply"));
        return false;
    }
    // Parsing into a local and assigning only at the end means a failed load never leaves partly
    // read data in the caller's record.
    data = read;
    return true;
}

bool WriteConfigFile(const QString &strPath, const TConfigData &data)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous configuration in place.
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly)) {
        OutputString(QStringLiteral("SaveConfig: open file false"));
        return false;
    }
    QDataStream out(&file);
    SetUp(out);
    out << qint32(g_nConfigVer) << data.strScanner << data.strScannerAddr << qint32(data.scannerRows.size());
    for (const TTextPair &row : data.scannerRows)
        out << row.first << row.second;
    out << data.strPreSet << qint32(data.presets.size());
    for (const TPreSetPara &para : data.presets)
        out << para;
    // The file holds min(count, kMaxStoredFolders) entries: a count the
    // entries cannot back is lowered to the entries at hand.
    const int nStored = qMin<int>(qMin<int>(data.nFolderCount, kMaxStoredFolders), data.folders.size());
    // If the cap were 100: a count of 3 with 2 entries stores 2 entries with count 2, while a
    // count of 500 with 500 entries stores 100 entries but keeps count 500. A negative count is
    // written as 0.
    const int nCount = nStored < kMaxStoredFolders ? nStored : qMax(0, data.nFolderCount);
    out << data.date << qint32(data.nFileIndex) << qint32(nCount) << qint32(data.nFolderIndex);
    for (int i = 0; i < nStored; ++i)
        out << data.folders[i].first << data.folders[i].second;
    out << qint32(data.nFormatIndex) << data.bSelectAll << data.bMerge << data.bOpenFolder << data.bDeleteAfterSave
        << qint32(data.nTiffCompression);
    // When the stream status shows a failed write, commit is skipped, and QSaveFile then discards
    // its temporary file.
    if (out.status() != QDataStream::Ok || !file.commit()) {
        OutputString(QStringLiteral("SaveConfig: write failed"));
        return false;
    }
    return true;
}

void ResetConfigFile(const QString &strPath)
{
    QFile config(strPath);
    // Truncates rather than deletes, so the file stays; the next load of the empty file fails the
    // version read, and the defaults apply.
    if (config.exists())
        config.resize(0);
}
