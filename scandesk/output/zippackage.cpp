// minizip entries with every open, read, write and close checked.
#include "zippackage.h"

#include <QDateTime>
#include <QFile>

#include <zip.h>

#include "logging.h"

ZipPackage::ZipPackage(NameStyle style, int nBlockSize) : m_style(style), m_nBlockSize(nBlockSize) {}

ZipPackage::~ZipPackage()
{
    // If Close was never called, the archive is still finished here, without a global comment.
    if (m_zip)
        zipClose(static_cast<zipFile>(m_zip), nullptr);
}

bool ZipPackage::Open(const QString &strZipPath)
{
    // APPEND_STATUS_CREATE starts a new archive at the path. The failure flag is reset so the new
    // package starts clean.
    m_zip = zipOpen64(QFile::encodeName(strZipPath).constData(), APPEND_STATUS_CREATE);
    m_bFailed = m_zip == nullptr;
    return !m_bFailed;
}

bool ZipPackage::Add(const QString &strSource, const QString &strEntry)
{
    if (!m_zip || m_bFailed)
        return false;
    // A name ending in '/' is a folder entry: no source is opened and no data is written for it.
    const bool bFolder = strEntry.endsWith(QLatin1Char('/'));
    const QByteArray name = m_style == Utf8WithLocalTime ? strEntry.toUtf8() : strEntry.toLocal8Bit();
    QFile source(strSource);
    if (!bFolder && !source.open(QIODevice::ReadOnly)) {
        OutputString(QStringLiteral("error in opening %1 for reading").arg(strSource));
        m_bFailed = true;
        return false;
    }

    zip_fileinfo info = {};
    if (m_style == Utf8WithLocalTime) {
        const QDateTime now = QDateTime::currentDateTime();
        info.tmz_date.tm_sec = static_cast<uInt>(now.time().second());
        info.tmz_date.tm_min = static_cast<uInt>(now.time().minute());
        info.tmz_date.tm_hour = static_cast<uInt>(now.time().hour());
        info.tmz_date.tm_mday = static_cast<uInt>(now.date().day());
        // tm_mon counts from 0, as in struct tm, while the year is given in full.
        info.tmz_date.tm_mon = static_cast<uInt>(now.date().month() - 1);
        info.tmz_date.tm_year = static_cast<uInt>(now.date().year());
    }
    // Bit 11 of the general-purpose flags marks the entry name as UTF-8.
    const uLong nFlags = m_style == Utf8WithLocalTime ? (1u << 11) : 0;
    // Zip64 headers are requested only for source files of 0xffffffff bytes or more.
    const int nZip64 = !bFolder && source.size() >= 0xffffffffLL;
    zipFile zf = static_cast<zipFile>(m_zip);
    // -MAX_WBITS asks for raw deflate data without a zlib header, which is how zip entries store
    // compressed data.
    if (zipOpenNewFileInZip4_64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 0, nFlags, nZip64) != ZIP_OK) {
        OutputString(QStringLiteral("error in opening %1 in zipfile").arg(strEntry));
        m_bFailed = true;
        return false;
    }
    bool ok = true;
    if (!bFolder) {
        QByteArray buffer(m_nBlockSize, '\0');
        for (;;) {
            const qint64 n = source.read(buffer.data(), buffer.size());
            if (n < 0) {
                OutputString(QStringLiteral("error in reading %1").arg(strSource));
                ok = false;
                break;
            }
            if (n == 0)
                break;
            if (zipWriteInFileInZip(zf, buffer.constData(), static_cast<unsigned>(n)) != ZIP_OK) {
                OutputString(QStringLiteral("error in writing %1 in the zipfile").arg(strEntry));
                ok = false;
                break;
            }
        }
    }
    // The entry is closed even after a read or write failure, so the archive's structure stays
    // complete for Close.
    if (zipCloseFileInZip(zf) != ZIP_OK) {
        OutputString(QStringLiteral("error in closing %1 in the zipfile").arg(strEntry));
        ok = false;
    }
    // A failure sticks: any later Add returns false at once, and Close reports the failure.
    m_bFailed = !ok;
    return ok;
}

bool ZipPackage::AddAll(const QString &strRoot, const QStringList &entries)
{
    for (const QString &entry : entries) {
        // Each entry's source is found under strRoot by the same relative name. Adding stops at
        // the first failure.
        if (!Add(strRoot + QLatin1Char('/') + entry, entry))
            return false;
    }
    return true;
}

bool ZipPackage::Close()
{
    if (!m_zip)
        return false;
    const bool bClosed = zipClose(static_cast<zipFile>(m_zip), nullptr) == ZIP_OK;
    m_zip = nullptr;
    // m_zip is cleared so the destructor never closes the archive twice. The result is true only
    // when the close worked and no Add failed.
    return bClosed && !m_bFailed;
}
