// Converts one raw 600 dpi A4 colour page file with DataObj and prints the
// seconds it took; the data file is consumed as in a scan.
#include "dataobj.h"
#include "uitext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: conversion_bench PAGE.dat\n");
        return 1;
    }
    tagDataHandleInfo info;
    info.nFamily = 1;
    info.nGamma = 18;
    TScanInfo &si = info.scanInfo;
    si.strFile = QFile::decodeName(argv[1]);
    si.strSource = GetString(11);
    si.strColor = GetString(14);
    si.strResolution = GetString(20);
    si.strArea = GetString(22);
    si.nImageWidth = 4960;
    si.nImageHeight = 7016;
    si.nBytesPerPixel = 3;
    si.nReportWidth = 4960;
    si.nReportHeight = 7016;
    si.nDpi = 600;

    DataObj obj;
    bool bAdded = false;
    QObject::connect(&obj, &DataObj::AddImage_sig, [&] { bAdded = true; });
    QElapsedTimer timer;
    timer.start();
    obj.DataHandle(QVariant::fromValue(info));
    const double fSeconds = timer.nsecsElapsed() / 1e9;
    if (!bAdded) {
        std::fprintf(stderr, "conversion_bench: the page was not converted\n");
        return 1;
    }
    std::printf("%.3f\n", fSeconds);
    return 0;
}
