// Straightens (3 degrees) and rotates (a quarter turn) an A4 colour page at
// 600 dpi as a page file, beside Qt doing the same with
// QImage::transformed: load the BMP, transform, save the BMP. Prints the
// best of three runs of each and the ratio (ours / Qt; below 1 is faster).
#include "pageedit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTransform>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {
const int kWidth = 4960;
const int kHeight = 7016;
const int kRuns = 3;

// White paper with text-like bars, a colour ramp and a noisy block.
QImage MakePage()
{
    QImage page(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y) {
        uchar *p = page.scanLine(y);
        for (int x = 0; x < kWidth; ++x, p += 3) {
            for (int c = 0; c < 3; ++c) {
                int v = 255;
                if (y > 300 && y < 2500)
                    v = ((y / 60) % 2 == 0 && (x / 25) % 7 != 0 && y % 60 < 40) ? 0 : 255;
                else if (y >= 2500 && y < 4000)
                    v = (x * 255 / kWidth + c * 60) & 255;
                else if (y >= 4000 && y < 6000 && x < 3500)
                    v = (x * 7 + y * 3 + c * 91 + ((x * y) >> 7)) & 255;
                p[c] = static_cast<uchar>(v);
            }
        }
    }
    return page;
}

double BestSeconds(const std::function<void()> &prepare, const std::function<bool()> &run)
{
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        if (!run()) {
            std::fprintf(stderr, "pageedit_bench: the operation failed\n");
            std::exit(1);
        }
        best = qMin(best, timer.nsecsElapsed() * 1e-9);
    }
    return best;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString strPage = dir.path() + QStringLiteral("/page.bmp");
    const QString strWork = dir.path() + QStringLiteral("/work.bmp");
    const QString strQt = dir.path() + QStringLiteral("/qt.bmp");
    if (!MakePage().save(strPage, "BMP")) {
        std::fprintf(stderr, "pageedit_bench: cannot write %s\n", qPrintable(strPage));
        return 1;
    }
    const auto copyPage = [&] {
        QFile::remove(strWork);
        QFile::copy(strPage, strWork);
    };
    const auto qtTransform = [&](qreal dDegree) {
        return QImage(strPage).transformed(QTransform().rotate(dDegree)).save(strQt, "BMP");
    };

    std::printf("A4 colour page at 600 dpi (%d x %d), best of %d, file to file\n", kWidth, kHeight, kRuns);
    const struct {
        const char *pszName;
        std::function<bool()> ours;
        qreal dQtDegree;
    } cases[] = {
        {"straighten 3 degrees", [&] { return StraightenBmp(strWork, 3); }, 3},
        {"rotate 90 degrees", [&] { return RotateBmp(strWork, Rotate_CounterClockwise90); }, -90},
    };
    for (const auto &c : cases) {
        const double dOurs = BestSeconds(copyPage, c.ours);
        const double dQt = BestSeconds([] {}, [&] { return qtTransform(c.dQtDegree); });
        std::printf("%-22s ours %6.3f s   QImage::transformed %6.3f s   ratio %.2f\n", c.pszName, dOurs, dQt, dOurs / dQt);
    }
    return 0;
}
