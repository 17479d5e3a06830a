// XPS packages: the parts of a fixed document with one JPEG image per page,
// built in a private work folder and packed with minizip.
#pragma once

#include <QList>
#include <QScopedPointer>
#include <QString>

#include "scantypes.h"

class QTemporaryDir;

class XpsHelper {
public:
    // strPackage: the .xps file to write. The parts are built in a fresh
    // private folder made inside strWorkBase (the system's temporary folder
    // when empty), never in the user's folder.
    XpsHelper(const QString &strPackage, const QString &strWorkBase);
    ~XpsHelper();

    // Page count := list size; writes the root parts, the relationship parts
    // and the fixed document. False at the first failure.
    bool PreMerge(const QList<TImageInfo> &pages);
    // Adds the next page: its image and its page part.
    bool AddImg(const TImageInfo &page);
    // Page relationship parts, packing, removal of the work folder.
    bool EndMerge();
    // The whole sequence for one page.
    bool SaveAsSignleXPS(const TImageInfo &page);

    bool ZipFileToXPS();
    void ClearCache();

private:
    bool CreateRootFolder();
    bool CreateResFolder();
    bool CreateDocFolder();
    bool CreatePagesResFolder();

    QString m_strPackage;
    QScopedPointer<QTemporaryDir> m_work;
    QString m_strWork;       // W
    int m_nPages = 0;
    int m_nCounter = 0;
    int m_nQuality = 80;
};

// Loads a page with the toolkit's image reader and writes it as JPEG.
bool Bmp2Jpeg(const QString &strSource, const QString &strTarget, int nQuality);

// Writes the text to a new file; false when it cannot be written whole.
bool WriteTextFile(const QString &strPath, const QByteArray &text);
