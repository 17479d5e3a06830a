// XPS parts from fixed templates, then the zip in the package's entry order.
#include "xpshelper.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "appglobals.h"
#include "logging.h"
#include "zippackage.h"

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const char kXpsNs[] = "http://schemas.microsoft.com/xps/2005/06";
const char kRelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";

QString Decl() { return QString::fromLatin1(kDecl); }

// XPS lengths are in 1/96 inch. Example: 2480 px at 300 dpi gives 793.60.
QString PageSize(int nPixels, int nDpi)
{
    const float f = static_cast<float>(nPixels) * 96.0f / static_cast<float>(nDpi);
    return QString::number(static_cast<double>(f), 'f', 2);
}

// mkpath creates the folder along with any missing parents, and also returns true when the folder
// already exists. Callers therefore use it to make folders, not just to test for them.
bool CheckDirExist(const QString &strPath)
{
    return QDir().mkpath(strPath);
}

} // namespace

bool WriteTextFile(const QString &strPath, const QByteArray &text)
{
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The flush result must succeed as well, so data still held in the buffer when the disk fills
    // also fails the write.
    const bool ok = file.write(text) == text.size();
    return file.flush() && ok;
}

bool Bmp2Jpeg(const QString &strSource, const QString &strTarget, int nQuality)
{
    QImage image;
    if (!image.load(strSource)) {
        OutputString(QStringLiteral("LoadBmp error"));
        return false;
    }
    RemoveFile(strTarget);
    return image.save(strTarget, "JPEG", nQuality);
}

XpsHelper::XpsHelper(const QString &strPackage, const QString &strWorkBase) : m_strPackage(strPackage)
{
    const QString strBase = strWorkBase.isEmpty() ? QDir::tempPath() : strWorkBase;
    // QTemporaryDir replaces XXXXXX with unique characters, so each helper gets its own folder. If
    // creation fails, m_strWork stays empty and CreateRootFolder refuses to run.
    m_work.reset(new QTemporaryDir(strBase + QStringLiteral("/xps-XXXXXX")));
    if (m_work->isValid())
        m_strWork = m_work->path();
}

XpsHelper::~XpsHelper() = default;

bool XpsHelper::CreateRootFolder()
{
    OutputString(QStringLiteral("CreateRootFolder"));
    // An empty work path would make every later part path relative to the current folder, so it is
    // rejected here first.
    if (m_strWork.isEmpty() || !CheckDirExist(m_strWork))
        return false;
    const QString types = Decl() + QStringLiteral(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
        "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
        "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
        "<Default Extension=\"JPG\" ContentType=\"image/jpeg\"/></Types>");
    if (!WriteTextFile(m_strWork + QStringLiteral("/[Content_Types].xml"), types.toUtf8())) {
        OutputString(QStringLiteral("Content_Types open error"));
        return false;
    }
    // The sequence refers to just one document, Documents/1, which CreateDocFolder writes.
    const QString fdseq = Decl() + QStringLiteral("<FixedDocumentSequence xmlns=\"%1\">"
                                                  "<DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\" />"
                                                  "</FixedDocumentSequence>").arg(QLatin1String(kXpsNs));
    if (!WriteTextFile(m_strWork + QStringLiteral("/FixedDocumentSequence.fdseq"), fdseq.toUtf8())) {
        OutputString(QStringLiteral("FixedDocumentSequence open error"));
        return false;
    }
    return true;
}

bool XpsHelper::CreateResFolder()
{
    const QString strRels = m_strWork + QStringLiteral("/_rels");
    if (!CheckDirExist(strRels))
        return false;
    // The package-level relationship marks the document sequence as the fixed representation that
    // readers open first.
    const QString rels = Decl() + QStringLiteral("<Relationships xmlns=\"%1\">"
                                                 "<Relationship Target=\"/FixedDocumentSequence.fdseq\" Id=\"R0\" "
                                                 "Type=\"%2/fixedrepresentation\" /></Relationships>")
                                      .arg(QLatin1String(kRelsNs), QLatin1String(kXpsNs));
    if (!WriteTextFile(strRels + QStringLiteral("/.rels"), rels.toUtf8())) {
        OutputString(QStringLiteral("open rels false"));
        return false;
    }
    const QString fdseqRels = Decl() + QStringLiteral("<Relationships xmlns=\"%1\"></Relationships>").arg(QLatin1String(kRelsNs));
    if (!WriteTextFile(strRels + QStringLiteral("/FixedDocumentSequence.fdseq.rels"), fdseqRels.toUtf8())) {
        OutputString(QStringLiteral("open fdseq.rels false"));
        return false;
    }
    // The images folder is made now, so AddImg can copy or convert images into it without
    // checking.
    return CheckDirExist(m_strWork + QStringLiteral("/Documents/1/Resources") + QStringLiteral("/Images"));
}

bool XpsHelper::CreateDocFolder()
{
    if (!CheckDirExist(m_strWork + QStringLiteral("/Documents")) || !CheckDirExist(m_strWork + QStringLiteral("/Documents/1")))
        return false;
    QString content;
    // The page list is written before any page exists, so m_nPages must already be set. Pages are
    // named 1.fpage up to m_nPages.fpage, which matches the numbering in AddImg.
    for (int n = 1; n <= m_nPages; ++n)
        content += QStringLiteral("<PageContent Source=\"/Documents/1/Pages/%1.fpage\" />").arg(n);
    const QString fdoc = Decl() + QStringLiteral("<FixedDocument xmlns=\"%1\">%2</FixedDocument>").arg(QLatin1String(kXpsNs), content);
    if (!WriteTextFile(m_strWork + QStringLiteral("/Documents/1/FixedDocument.fdoc"), fdoc.toUtf8())) {
        OutputString(QStringLiteral("open FixedDocument false"));
        return false;
    }
    return true;
}

bool XpsHelper::PreMerge(const QList<TImageInfo> &pages)
{
    m_nPages = pages.size();
    m_nCounter = 0;
    // A page count of zero fails before any folder is made. The parts are built in order, and the
    // first failure stops the rest.
    return m_nPages > 0 && CreateRootFolder() && CreateResFolder() && CreateDocFolder();
}

bool XpsHelper::AddImg(const TImageInfo &page)
{
    // The counter is raised before the check, so pages are numbered from 1 in the order of the
    // calls. A call beyond the count set in PreMerge is refused.
    const int n = ++m_nCounter;
    if (n > m_nPages)
        return false;
    const QString strImage = m_strWork + QStringLiteral("/Documents/1/Resources/Images/%1.jpg").arg(n);
    const int nDot = page.strPath.lastIndexOf(QLatin1Char('.'));
    // Only a path ending in exactly ".jpg" is copied as it is. Any other file is converted with
    // quality m_nQuality (80).
    const bool bJpeg = nDot >= 0 && page.strPath.mid(nDot) == QLatin1String(".jpg");
    if (bJpeg ? !QFile::copy(page.strPath, strImage) : !Bmp2Jpeg(page.strPath, strImage, m_nQuality))
        return false;

    const QString strPages = m_strWork + QStringLiteral("/Documents/1/Pages");
    if (!CheckDirExist(strPages))
        return false;
    const int nDpi = GetResolution(page.strResolution);
    // The page's pixel size and its dpi together give the page size in 1/96 inch.
    const QString w = PageSize(page.nWidth, nDpi);
    const QString h = PageSize(page.nHeight, nDpi);
    // The page is a single rectangle path filled with the image. Its Viewbox and Viewport are both
    // the full page size, so the image covers the page exactly.
    QString part = QStringLiteral(
        "<FixedPage Width=\"WidthXXXX\" Height=\"HeightXXXX\" xmlns=\"%1\" xml:lang=\"und\">"
        "<Path Data=\"M 0,0 L WidthXXXX,0 WidthXXXX,HeightXXXX 0,HeightXXXX z\" ><Path.Fill>\t"
        "<ImageBrush ImageSource=\"/Documents/1/Resources/Images/ResourceIDXXXX\" Viewbox=\"0,0,WidthXXXX,HeightXXXX\" "
        "TileMode=\"None\" ViewboxUnits=\"Absolute\" ViewportUnits=\"Absolute\" Viewport=\"0,0,WidthXXXX,HeightXXXX\" />"
        "</Path.Fill></Path></FixedPage>").arg(QLatin1String(kXpsNs));
    part.replace(QStringLiteral("ResourceIDXXXX"), QStringLiteral("%1.JPG").arg(n));
    part.replace(QStringLiteral("WidthXXXX"), w);
    part.replace(QStringLiteral("HeightXXXX"), h);
    const QString strPart = strPages + QStringLiteral("/%1.fpage").arg(n);
    if (!WriteTextFile(strPart, part.toUtf8())) {
        OutputString(QStringLiteral("createPage open %1 false").arg(strPart));
        return false;
    }
    return true;
}

bool XpsHelper::CreatePagesResFolder()
{
    const QString strRels = m_strWork + QStringLiteral("/Documents/1/Pages/_rels");
    if (!CheckDirExist(strRels))
        return false;
    for (int n = 1; n <= m_nPages; ++n) {
        // The first arg fills %1 and %2. The second arg then fills %3, the lowest marker still
        // left, with the page number.
        const QString rels = Decl() + QStringLiteral("<Relationships xmlns=\"%1\">"
                                                     "<Relationship Target=\"/Documents/1/Resources/Images/%3.JPG\" Id=\"R0\" "
                                                     "Type=\"%2/required-resource\" /></Relationships>")
                                          .arg(QLatin1String(kRelsNs), QLatin1String(kXpsNs)).arg(n);
        const QString strPath = strRels + QStringLiteral("/%1.fpage.rels").arg(n);
        if (!WriteTextFile(strPath, rels.toUtf8())) {
            OutputString(QStringLiteral("open %1 fail").arg(strPath));
            return false;
        }
    }
    return true;
}

bool XpsHelper::ZipFileToXPS()
{
    // The zip entry order is fixed here. Folder entries end with '/', and ZipPackage stores them
    // as empty folders. Every page number from 1 to m_nPages must have its part, image and
    // relationship file in the work folder.
    QStringList entries = {QStringLiteral("Documents/"), QStringLiteral("_rels/"), QStringLiteral("_rels/.rels"),
                           QStringLiteral("_rels/FixedDocumentSequence.fdseq.rels"), QStringLiteral("Documents/1/"),
                           QStringLiteral("Documents/1/FixedDocument.fdoc"), QStringLiteral("Documents/1/Pages/")};
    for (int n = 1; n <= m_nPages; ++n)
        entries << QStringLiteral("Documents/1/Pages/%1.fpage").arg(n);
    entries << QStringLiteral("Documents/1/Resources/") << QStringLiteral("Documents/1/Resources/Images/");
    for (int n = 1; n <= m_nPages; ++n)
        entries << QStringLiteral("Documents/1/Resources/Images/%1.jpg").arg(n);
    entries << QStringLiteral("Documents/1/Pages/_rels/");
    for (int n = 1; n <= m_nPages; ++n)
        entries << QStringLiteral("Documents/1/Pages/_rels/%1.fpage.rels").arg(n);
    entries << QStringLiteral("[Content_Types].xml") << QStringLiteral("FixedDocumentSequence.fdseq");

    // Names are stored as UTF-8 with the current local time, and sources are read in 16 KiB
    // blocks.
    ZipPackage zip(ZipPackage::Utf8WithLocalTime, 16384);
    if (!zip.Open(m_strPackage))
        return false;
    // A failed entry leaves the package marked failed, so Close returns false even though AddAll's
    // own result is not checked here.
    zip.AddAll(m_strWork, entries);
    return zip.Close();
}

bool XpsHelper::EndMerge()
{
    // Packing happens only when as many pages were added as PreMerge counted. The work folder is
    // removed whether or not it succeeds.
    const bool ok = m_nCounter == m_nPages && CreatePagesResFolder() && ZipFileToXPS();
    ClearCache();
    return ok;
}

bool XpsHelper::SaveAsSignleXPS(const TImageInfo &page)
{
    // ClearCache runs here as well, because a failure in PreMerge or AddImg never reaches the
    // cleanup inside EndMerge.
    const bool ok = PreMerge({page}) && AddImg(page) && EndMerge();
    ClearCache();
    return ok;
}

void XpsHelper::ClearCache()
{
    // A QDir built from an empty path refers to the current folder, so only a real work folder is
    // removed.
    if (!m_strWork.isEmpty())
        QDir(m_strWork).removeRecursively();
}
