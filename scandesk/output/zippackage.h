// Zip packages through minizip: one writer shared by the XPS and OFD
// documents, which differ only in how entry names and times are stored.
#pragma once

#include <QString>
#include <QStringList>

class ZipPackage {
public:
    enum NameStyle {
        Utf8WithLocalTime,   // XPS: UTF-8 names flagged as such, current local time
        Local8BitNoTime,     // OFD: local 8-bit names, all date fields zero
    };

    ZipPackage(NameStyle style, int nBlockSize);
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    bool Open(const QString &strZipPath);
    // Adds the file strSource as entry strEntry (deflate, default level); a
    // name ending in "/" is a folder entry without data. False, logged, on a
    // source that cannot be opened or read or an entry that cannot be
    // written: the package is then not to be used.
    bool Add(const QString &strSource, const QString &strEntry);
    // Adds each entry from the file of the same name below strRoot, in
    // order, stopping at the first failure.
    bool AddAll(const QString &strRoot, const QStringList &entries);
    // Closes the package; false when any step failed or closing failed.
    bool Close();

private:
    void *m_zip = nullptr;
    NameStyle m_style;
    int m_nBlockSize;
    bool m_bFailed = false;
};
