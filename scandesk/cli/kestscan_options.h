// The command line of kest-scan: one table of options, each row naming the
// option, its value and how it changes the job, so that new options are one
// row each.
#pragma once

#include <QString>
#include <QStringList>

#include "pageeditplan.h"
#include "scantypes.h"
#include "tifffile.h"

struct KestScanOptions {
    enum class Action { Scan, List, Discover, Capabilities, Help, WaitButton };
    Action action = Action::Scan;
    QString strModel;
    QString strAddress;          // "USB" or the network address
    quint16 nPort = 0;           // a test or simulator port given with --device (0: the family's own)
    QString strOutput;           // folder of the page files
    TPreSetPara para;            // the job's settings as UI texts
    TPageEditPlan edit;          // edits made to each page before it is saved
    QString strFormat;           // --format word; empty: one BMP per page side
    bool bMerge = false;         // one document for all pages
    QString strOcr;              // OCR language; empty: no text recognition
    TiffCompression tiffCompression = TiffCompression::None;   // --tiff-compression
    bool bTiffCompressionGiven = false;
    bool bStream = false;        // pages as raw rows on standard output, no files
    // Test aids for simulators on loopback:
    int nPagePort = -1;          // port the host listens on for HTTP L pages (-1: the standard 9201)
    bool bSoapTiff = false;      // SOAP pages as TIFF, as a scan started at the device asks them
};

// Parses argv (without the program name); false with a one-line reason.
bool ParseKestScanOptions(const QStringList &args, KestScanOptions &options, QString &strError);

// Whether a --format word names a type that holds several pages in one file.
bool IsDocumentFormat(const QString &strFormat);

// The --help text.
QString KestScanUsage();

// The command-line word of a UI text of --source, --mode, --resolution or
// --area ("feeder" for the feeder's text); empty when it has none.
QString KestScanWord(const QString &strOption, const QString &strText);
