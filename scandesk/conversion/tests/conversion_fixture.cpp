// Page records, data files and a synchronous conversion for the tests.
#include "conversion_fixture.h"

#include "uitext.h"

#include <QDir>
#include <QFile>

tagDataHandleInfo ConversionTest::Page(int nFamily, int nColourText, int w, int h) const
{
    // Data type 1, threshold 128 and gamma 10 are what every test starts from; texts 11, 19 and 22
    // set the source, resolution and area.
    tagDataHandleInfo info;
    info.nFamily = nFamily;
    info.nDataType = 1;
    info.nThreshold = 128;
    info.nGamma = 10;
    TScanInfo &si = info.scanInfo;
    si.strSource = GetString(11);
    si.strColor = GetString(nColourText);
    si.strResolution = GetString(19);
    si.strArea = GetString(22);
    si.nImageWidth = w;
    si.nImageHeight = h;
    // Only colour text 14 gives 3 bytes a pixel; every other text gives one byte.
    si.nBytesPerPixel = nColourText == 14 ? 3 : 1;
    si.nReportWidth = w;
    si.nReportHeight = h;
    si.nDpi = 300;
    return info;
}

QString ConversionTest::WriteData(const QByteArray &bytes, const QString &strName) const
{
    const QString strPath = m_dir.filePath(strName + QStringLiteral(".dat"));
    // The QFile closes when it leaves scope, so the bytes are on disk before the path is returned;
    // a failed open fails the test but still returns the path.
    QFile file(strPath);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return strPath;
}

Converted ConversionTest::Convert(const tagDataHandleInfo &info) const
{
    Converted out;
    DataObj obj;
    // The handlers capture out by reference; obj is destroyed before out is returned, so none of
    // them can run later.
    QObject::connect(&obj, &DataObj::AddImage_sig,
                     [&](const QVariant &v) { out.pages.push_back(v.value<tagTImageInfo>()); });
    QObject::connect(&obj, &DataObj::ConvertFailed_sig, [&](const QString &s) { out.failed << s; });
    QObject::connect(&obj, &DataObj::SendEmpty_sig, [&] { ++out.nEmpty; });
    obj.DataHandle(QVariant::fromValue(info));
    return out;
}

QStringList ConversionTest::Files() const
{
    return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name);
}

QImage LoadPage(const tagTImageInfo &page)
{
    QImage image(page.strPath);
    EXPECT_FALSE(image.isNull()) << page.strPath.toStdString();
    return image;
}
