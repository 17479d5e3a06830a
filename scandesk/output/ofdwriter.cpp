// OFD parts from fixed templates, IDs from one counter, then the zip.
#include "ofdwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "appglobals.h"
#include "jpegfile.h"
#include "logging.h"
#include "xpshelper.h"
#include "zippackage.h"

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const char kOfdNs[] = "http://www.ofdspec.org/2016";

QString Millimetres(int nPixels, int nDpi)
{
    // Pixels over dots per inch gives inches, times 25.4 gives millimetres: 2480 pixels at 300 dpi
    // give about 209.973, written with five decimals.
    const float f = static_cast<float>(nPixels) / static_cast<float>(nDpi) * 25.4f;
    return QString::number(static_cast<double>(f), 'f', 5);
}

// Media name of a page: its file name with ".bmp" turned into ".jpeg".
QString MediaName(const TImageInfo &page)
{
    // Only the file name is kept; it names both the file written under Res and the MediaFile
    // entry, so the two agree.
    QString strName = QFileInfo(page.strPath).fileName();
    if (strName.endsWith(QLatin1String(".bmp")))
        strName = strName.left(strName.size() - 4) + QStringLiteral(".jpeg");
    return strName;
}

// The steps must run in the order WriteOfdDocument calls them: CreateDoc0Folder resets the ID
// counter that CreatePageFolder continues, and ZipFileToOfd lists the files the earlier steps
// wrote. m_pages is a reference, so the page list must outlive the builder.
class OfdBuilder {
public:
    OfdBuilder(const QList<TImageInfo> &pages, const QString &strRoot) : m_pages(pages), m_strRoot(strRoot) {}

    bool CreateRootFolder()
    {
        if (!QDir().mkpath(m_strRoot)) {
            OutputString(QStringLiteral("dir.mkpath() false"));
            return false;
        }
        // The root part points at Doc_0/Document.xml, which CreateDoc0Folder writes next.
        const QString ofd = QLatin1String(kDecl) + QStringLiteral(
            "<ofd:OFD xmlns:ofd=\"%1\" Version=\"1.1\" DocType=\"OFD\"><ofd:DocBody><ofd:DocInfo>"
            "<ofd:Creator>VeloraOFDCreator</ofd:Creator><ofd:CreatorVersion>1.0.1</ofd:CreatorVersion>"
            "</ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>").arg(QLatin1String(kOfdNs));
        if (!WriteTextFile(m_strRoot + QStringLiteral("/OFD.xml"), ofd.toUtf8())) {
            OutputString(QStringLiteral("open false"));
            return false;
        }
        return true;
    }

    bool CreateDoc0Folder()
    {
        const QString strDoc = m_strRoot + QStringLiteral("/Doc_0");
        if (!QDir().mkpath(strDoc))
            return false;
        // IDs run media 1..n, then pages n+1..2n; CreatePageFolder then gives each page two more,
        // for its layer and its image object.
        m_nId = 1;
        QString media;
        for (const TImageInfo &page : m_pages) {
            media += QStringLiteral("<ofd:MultiMedia ID=\"%1\" Type=\"Image\" Format=\"JPG\"><ofd:MediaFile>%2</ofd:MediaFile></ofd:MultiMedia>")
                         .arg(m_nId++).arg(MediaName(page).toHtmlEscaped());
        }
        QString pageElements;
        for (int j = 0; j < m_pages.size(); ++j)
            pageElements += QStringLiteral("<ofd:Page ID=\"%1\" BaseLoc=\"Pages/Page_%2/Content.xml\"/>").arg(m_nId++).arg(j);
        // m_nId is 2n+1 here, so this is 4n, the last ID CreatePageFolder hands out: with 3 pages,
        // media 1–3, pages 4–6, layers and objects 7–12, MaxUnitID 12.
        const int nMaxUnitId = m_nId + 2 * m_pages.size() - 1;

        QString res = QLatin1String(kDecl) + QStringLiteral("<ofd:Res xmlns:ofd=\"%1\" BaseLoc=\"Res\"><ofd:MultiMedias>"
                                                            "<XXXXMultiMediaXXXX></ofd:MultiMedias></ofd:Res>").arg(QLatin1String(kOfdNs));
        // The placeholder is swapped for the collected MultiMedia elements, one per page in page
        // order.
        res.replace(QStringLiteral("<XXXXMultiMediaXXXX>"), media);
        QString doc = QLatin1String(kDecl) + QStringLiteral(
            "<ofd:Document xmlns:ofd=\"%1\"><ofd:CommonData><XXXXMaxUnitIDXXXX><ofd:PageArea>"
            "<ofd:PhysicalBox>0 0 WidthXXXX HeightXXXX</ofd:PhysicalBox></ofd:PageArea>"
            "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes></ofd:CommonData><ofd:Pages><XXXXPageIDXXXX></ofd:Pages>"
            "</ofd:Document>").arg(QLatin1String(kOfdNs));
        doc.replace(QStringLiteral("<XXXXMaxUnitIDXXXX>"), QStringLiteral("<ofd:MaxUnitID>%1</ofd:MaxUnitID>").arg(nMaxUnitId));
        // The document-wide page area is fixed at 210 by 297; each page's own box, from its pixels
        // and resolution, is set in CreatePageFolder.
        doc.replace(QStringLiteral("WidthXXXX"), QStringLiteral("210"));
        doc.replace(QStringLiteral("HeightXXXX"), QStringLiteral("297"));
        doc.replace(QStringLiteral("<XXXXPageIDXXXX>"), pageElements);
        // DocumentRes.xml is written first; if that fails, Document.xml is not attempted.
        return WriteTextFile(strDoc + QStringLiteral("/DocumentRes.xml"), res.toUtf8())
               && WriteTextFile(strDoc + QStringLiteral("/Document.xml"), doc.toUtf8());
    }

    bool CreateResFolder(const std::function<void(int)> &onPage, const std::atomic<bool> *pCancel)
    {
        const QString strRes = m_strRoot + QStringLiteral("/Doc_0") + QStringLiteral("/Res");
        if (!QDir().mkpath(strRes))
            return false;
        for (int j = 0; j < m_pages.size(); ++j) {
            // Cancel is checked only before each page, so a conversion in progress finishes first;
            // a cancel returns false like any failure.
            if (pCancel && *pCancel)
                return false;
            const TImageInfo &page = m_pages[j];
            const QString strMedia = strRes + QLatin1Char('/') + MediaName(page);
            // A .jpg page is copied byte for byte; any other file goes through SaveAsJpeg into the
            // name MediaName gives, so a .bmp source lands as .jpeg.
            const bool ok = page.strPath.endsWith(QLatin1String(".jpg")) ? QFile::copy(page.strPath, strMedia)
                                                                          : SaveAsJpeg(page.strPath, strMedia, 75);
            if (!ok)
                return false;
            // onPage gets the zero-based index after that page's media file exists.
            if (onPage)
                onPage(j);
        }
        return true;
    }

    bool CreatePagesFolder()
    {
        const QString strPages = m_strRoot + QStringLiteral("/Doc_0") + QStringLiteral("/Pages");
        if (!QDir().mkpath(strPages))
            return false;
        for (int j = 0; j < m_pages.size(); ++j) {
            if (!CreatePageFolder(strPages, j))
                return false;
        }
        return true;
    }

    bool ZipFileToOfd(const QString &strPackage)
    {
        // Each folder and file the earlier steps created is listed, folders with a trailing slash,
        // and AddAll reads them relative to m_strRoot.
        QStringList entries = {QStringLiteral("Doc_0/"), QStringLiteral("Doc_0/Document.xml"),
                               QStringLiteral("Doc_0/DocumentRes.xml"), QStringLiteral("Doc_0/Pages/")};
        for (int j = 0; j < m_pages.size(); ++j)
            entries << QStringLiteral("Doc_0/Pages/Page_%1/").arg(j) << QStringLiteral("Doc_0/Pages/Page_%1/Content.xml").arg(j);
        entries << QStringLiteral("Doc_0/Res/");
        for (const TImageInfo &page : m_pages)
            entries << QStringLiteral("Doc_0/Res/") + MediaName(page);
        entries << QStringLiteral("OFD.xml");

        ZipPackage zip(ZipPackage::Local8BitNoTime, 10485760);
        if (!zip.Open(strPackage))
            return false;
        zip.AddAll(m_strRoot, entries);
        // The result of Close decides success, so a package that fails while finishing counts as a
        // failure.
        return zip.Close();
    }

private:
    bool CreatePageFolder(const QString &strPages, int j)
    {
        const QString strFolder = QStringLiteral("%1/Page_%2").arg(strPages).arg(j);
        if (!QDir().mkpath(strFolder))
            return false;
        const TImageInfo &page = m_pages[j];
        const int nDpi = GetResolution(page.strResolution);
        QString content = QLatin1String(kDecl) + QStringLiteral(
            "<ofd:Page xmlns:ofd=\"%1\"><ofd:Area><ofd:PhysicalBox>0 0 WidthXXXX HeightXXXX</ofd:PhysicalBox></ofd:Area>"
            "<ofd:Content><ofd:Layer ID=\"LayerIDXXXX\" Type=\"Body\"><ofd:ImageObject ID=\"ObjIDXXXX\" "
            "CTM=\"WidthXXXX 0 0 HeightXXXX 0 0\" Boundary=\"0 0 WidthXXXX HeightXXXX\" ResourceIDXXXX/>"
            "</ofd:Layer></ofd:Content></ofd:Page>").arg(QLatin1String(kOfdNs));
        // ResourceID j+1 is the MultiMedia ID CreateDoc0Folder gave page j, since media IDs
        // started at 1 in page order.
        content.replace(QStringLiteral("ResourceIDXXXX"), QStringLiteral("ResourceID=\"%1\"").arg(j + 1));
        // The CTM scales the unit image square to the page size in millimetres, so the picture
        // fills the whole box.
        content.replace(QStringLiteral("WidthXXXX"), Millimetres(page.nWidth, nDpi));
        content.replace(QStringLiteral("HeightXXXX"), Millimetres(page.nHeight, nDpi));
        // Layer and object IDs continue from the page IDs, two per page, in page order.
        content.replace(QStringLiteral("LayerIDXXXX"), QString::number(m_nId++));
        content.replace(QStringLiteral("ObjIDXXXX"), QString::number(m_nId++));
        return WriteTextFile(strFolder + QStringLiteral("/Content.xml"), content.toUtf8());
    }

    const QList<TImageInfo> &m_pages;
    QString m_strRoot;   // V
    // One counter shared by CreateDoc0Folder and CreatePageFolder, so IDs never repeat within the
    // package.
    int m_nId = 1;
};

} // namespace

bool WriteOfdDocument(const QList<TImageInfo> &pages, const QString &strPackage, const QString &strWorkBase,
                      const std::function<void(int)> &onPage, const std::atomic<bool> *pCancel)
{
    // An empty list is refused before any folder is made.
    if (pages.isEmpty())
        return false;
    // QTemporaryDir fills the XXXXXX with a unique suffix and removes the folder and everything
    // under it when work goes out of scope, after the zip is closed; with no work base the system
    // temp folder is used.
    QTemporaryDir work((strWorkBase.isEmpty() ? QDir::tempPath() : strWorkBase) + QStringLiteral("/ofd-XXXXXX"));
    if (!work.isValid())
        return false;
    OfdBuilder builder(pages, work.path() + QStringLiteral("/doc"));
    // The && chain stops at the first failing step, and nothing touches strPackage before
    // ZipFileToOfd.
    return builder.CreateRootFolder() && builder.CreateDoc0Folder() && builder.CreateResFolder(onPage, pCancel)
           && builder.CreatePagesFolder() && builder.ZipFileToOfd(strPackage);
}
