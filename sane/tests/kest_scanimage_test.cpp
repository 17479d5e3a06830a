// Debian's scanimage loading the backend through SANE's dll backend, with
// the simulated scanner on loopback named in kest.conf: the scanner is
// listed, its pages are the simulator's chart, a feeder job gives one file
// per sheet, SANE's own test mode passes, and bad kest.conf lines are
// skipped. Skipped only where scanimage is not installed.
#include <QDir>
#include <QImage>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <csignal>

#include <gtest/gtest.h>

#include <sane/sane.h>

#include "sane_test_env.h"
#include "sim_chart.h"

namespace {
// Each test builds a SaneTestEnv, runs scanimage against it through Run, and checks the output
// kept in m_out and m_err or the image files scanimage wrote; ExpectChart compares those images
// with the chart.
class ScanimageTest : public ::testing::Test {
protected:
    // GTEST_SKIP here stops the test body from running, so every test in this fixture is skipped,
    // not failed, where scanimage is not on the PATH.
    void SetUp() override
    {
        m_strScanimage = QStandardPaths::findExecutable(QStringLiteral("scanimage"));
        if (m_strScanimage.isEmpty())
            GTEST_SKIP() << "scanimage is not installed";
    }

    // Runs scanimage; its exit code (-1 when it crashed or hung).
    int Run(const SaneTestEnv &env, const QStringList &args, const QProcessEnvironment *pEnv = nullptr)
    {
        QProcess scan;
        // The caller's environment, when given, replaces env.Environment(), so a test can add
        // variables such as SANE_DEBUG_KEST on top of it.
        scan.setProcessEnvironment(pEnv ? *pEnv : env.Environment());
        // Running in the output folder makes relative names, such as the batch pattern
        // sheet-%d.png, land where the tests list files.
        scan.setWorkingDirectory(env.OutDir());
        scan.start(m_strScanimage, args);
        // 300000 ms is five minutes; a run that has not ended by then fails this expectation, and
        // whatever it wrote so far is still read below.
        EXPECT_TRUE(scan.waitForFinished(300000));
        m_out = scan.readAllStandardOutput();
        m_err = scan.readAllStandardError();
        // A crash gives -1, which matches neither 0 nor any SANE status a test expects, so it
        // never passes as a normal exit.
        return scan.exitStatus() == QProcess::NormalExit ? scan.exitCode() : -1;
    }

    // The image's pixels are those of chart page nChart, seen through a
    // window whose top left corner is (nLeft, nTop) pixels into the page,
    // checked at the centres of the chart's cells.
    static void ExpectChart(const QImage &image, int nChart, int nDpi, const QString &strMode, int nLeft = 0,
                            int nTop = 0, int nTolerance = 0)
    {
        // A null image means the file was missing or unreadable; a fatal assertion here leaves
        // only this helper, and the calling test goes on.
        ASSERT_FALSE(image.isNull());
        // Samples are one cell apart, nDpi/4 pixels, starting at the centre of the second cell: at
        // 150 dpi the step is 37 and the first sample is at 55.
        const int nCell = nDpi / 4;
        int nChecked = 0;
        // x and y are page coordinates; the loop bounds stop a cell short of the window's right
        // and bottom edges.
        for (int y = nCell + nCell / 2; y < nTop + image.height() - nCell; y += nCell) {
            for (int x = nCell + nCell / 2; x < nLeft + image.width() - nCell; x += nCell) {
                // Samples left of or above the window, or within two pixels of its top left edge,
                // are skipped. At 300 dpi with a 20 mm left edge, nLeft is 236, the step is 75,
                // and x runs 112, 187, 262, so the first column checked is page x 262, image x 26.
                if (x < nLeft + 2 || y < nTop + 2)
                    continue;
                // The expected colour is computed from the chart page number and the page position
                // at nDpi.
                const SimRgb c = SimChartPixel(nChart, x, y, nDpi);
                const int nGrey = SimChartGrey(c);
                const QRgb p = image.pixel(x - nLeft, y - nTop);
                if (strMode == QLatin1String("Color")) {
                    ASSERT_NEAR(qRed(p), c.r, nTolerance) << x << "," << y;
                    ASSERT_NEAR(qGreen(p), c.g, nTolerance) << x << "," << y;
                    ASSERT_NEAR(qBlue(p), c.b, nTolerance) << x << "," << y;
                } else if (strMode == QLatin1String("Gray")) {
                    ASSERT_NEAR(qGray(p), nGrey, nTolerance) << x << "," << y;
                } else {
                    // Lineart pixels must be exactly black or white, split at grey level 128, with
                    // no tolerance.
                    ASSERT_EQ(qGray(p), nGrey >= 128 ? 255 : 0) << x << "," << y;
                }
                ++nChecked;
            }
        }
        // More than four points must be compared, so a window too small for the sampling grid
        // cannot pass without checking anything.
        EXPECT_GT(nChecked, 4);
    }

    // Found in SetUp; empty only when the test was skipped.
    QString m_strScanimage;
    // Standard output and standard error of the latest Run, replaced by each call.
    QByteArray m_out;
    QByteArray m_err;
};
} // namespace

TEST_F(ScanimageTest, ListsTheConfiguredScanner)
{
    SaneTestEnv env("Kest MF-312", 1, 1);
    ASSERT_TRUE(env.Started());
    ASSERT_EQ(Run(env, {QStringLiteral("-L")}), 0) << m_err.toStdString();
    // DeviceName carries the kest: prefix added by the dll backend; the backend's own names, as
    // used in the in-process tests, are DeviceName().mid(5).
    EXPECT_TRUE(m_out.contains(QStringLiteral("device `%1' is a Kest MF-312").arg(env.DeviceName()).toUtf8()))
        << m_out.toStdString();
    // scanimage -L prints the vendor before the model, so a model name that already starts with
    // Kest must not follow a vendor that is also Kest.
    EXPECT_FALSE(m_out.contains("Kest Kest")) << m_out.toStdString();
    // The same scanner on two lines is one scanner.
    env.WriteConf(env.SimLine() + QLatin1Char('\n') + env.SimLine() + QStringLiteral("   # again\n"));
    ASSERT_EQ(Run(env, {QStringLiteral("-L")}), 0) << m_err.toStdString();
    EXPECT_EQ(m_out.count("device `kest:"), 1) << m_out.toStdString();
}

TEST_F(ScanimageTest, PageIsTheChartInEveryMode)
{
    struct Case {
        const char *pszModel;
        int nFamily;
        const char *pszMode;
        int nDpi;
        double dLeft, dTop, dWidth, dHeight;   // scan window, mm
        int nTolerance;                        // the device's JPEG coding
    } const cases[] = {
        {"Kest MF-312", 1, "Color", 150, 0, 0, 105, 148, 0},
        {"Kest MF-312", 1, "Gray", 100, 0, 0, 105, 148, 0},        // 75 is the nearest offered
        {"Kest MF-312", 1, "Lineart", 300, 20, 30, 60, 40, 0},     // cut from the page
        {"Kest FA-830", 8, "Color", 150, 0, 0, 148, 210, 0},
        {"Kest JT-1140", 11, "Gray", 150, 0, 0, 148, 210, 12},
        {"Kest LX-440C", 4, "Color", 150, 0, 0, 148, 210, 12},
        // HTTP L scanners push pages to the host's fixed port 9201, which
        // tests running side by side cannot share; kest-scan's own tests
        // cover that family on a free port.
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszModel) + " " + c.pszMode);
        SaneTestEnv env(c.pszModel, c.nFamily, 1);
        ASSERT_TRUE(env.Started());
        const QString strFile = env.OutDir() + QStringLiteral("/page.png");
        ASSERT_EQ(Run(env, {QStringLiteral("-d"), env.DeviceName(), QStringLiteral("--format=png"),
                            QStringLiteral("--output-file=%1").arg(strFile), QStringLiteral("--source=Flatbed"),
                            QStringLiteral("--mode=%1").arg(QLatin1String(c.pszMode)),
                            QStringLiteral("--resolution=%1").arg(c.nDpi), QStringLiteral("-l"),
                            QString::number(c.dLeft), QStringLiteral("-t"), QString::number(c.dTop),
                            QStringLiteral("-x"), QString::number(c.dWidth), QStringLiteral("-y"),
                            QString::number(c.dHeight)}),
                  0)
            << m_err.toStdString();
        const QImage image(strFile);
        // The Gray case asks for 100 dpi, which the model does not offer; the backend takes 75, so
        // the size checks and the chart sampling use 75.
        const int nDpi = c.nDpi == 100 ? 75 : c.nDpi;
        // The pixel size is the window in mm times dpi over 25.4, within three pixels: 105 mm at
        // 150 dpi gives 620.1, so anything from 617 to 623 passes.
        EXPECT_NEAR(image.width(), c.dWidth * nDpi / 25.4, 3);
        EXPECT_NEAR(image.height(), c.dHeight * nDpi / 25.4, 3);
        // A one-sheet flatbed job gives chart page 0, offset by the window's corner in pixels: 20
        // mm and 30 mm at 300 dpi give 236 and 354.
        ExpectChart(image, 0, nDpi, QLatin1String(c.pszMode), static_cast<int>(std::lround(c.dLeft * nDpi / 25.4)),
                    static_cast<int>(std::lround(c.dTop * nDpi / 25.4)), c.nTolerance);
        // The job's data folder in tmp must be gone once scanimage has ended.
        EXPECT_EQ(env.DataEntries(), QStringList());
    }
}

TEST_F(ScanimageTest, FeederBatchGivesOneFilePerSheetSide)
{
    struct Case {
        const char *pszModel;
        int nFamily;
        const char *pszSource;
        int nSheets;
        SimFault fault;
        int nFaultPage;
        int nFiles;
        int nExit;              // scanimage exits with the SANE status that ended the batch
        const char *pszError;   // and says it in these words
    } const cases[] = {
        {"Kest MF-312", 1, "ADF", 3, SimFault::None, 0, 3, 0, nullptr},
        {"Kest MF-318", 1, "ADF Duplex", 2, SimFault::None, 0, 4, 0, nullptr},
        {"Kest MF-312", 1, "ADF", 4, SimFault::Jam, 3, 2, SANE_STATUS_JAMMED, "Document feeder jammed"},
        {"Kest MF-312", 1, "ADF", 4, SimFault::NoPaper, 1, 0, SANE_STATUS_NO_DOCS, "Document feeder out of documents"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszModel) + " " + c.pszSource + " fault " + std::to_string(int(c.fault)));
        SimPlay play;
        play.nSheets = c.nSheets;
        play.fault = c.fault;
        play.nFaultPage = c.nFaultPage;
        SaneTestEnv env(c.pszModel, c.nFamily, play);
        ASSERT_TRUE(env.Started());
        // --batch numbers its files from 1 by default, which the file names checked below rely on;
        // -x 210 -y 297 asks for a whole A4 sheet.
        EXPECT_EQ(Run(env, {QStringLiteral("-d"), env.DeviceName(), QStringLiteral("--format=png"),
                            QStringLiteral("--batch=sheet-%d.png"), QStringLiteral("--source=%1").arg(QLatin1String(c.pszSource)),
                            QStringLiteral("--mode=Gray"), QStringLiteral("--resolution=75"), QStringLiteral("-x"),
                            QStringLiteral("210"), QStringLiteral("-y"), QStringLiteral("297")}),
                  c.nExit)
            << m_err.toStdString();
        if (c.pszError) {
            // scanimage prints the status text of the error that ended the batch on standard
            // error.
            EXPECT_TRUE(m_err.contains(c.pszError)) << m_err.toStdString();
        }
        const QStringList files = QDir(env.OutDir()).entryList(QDir::Files, QDir::Name);
        // The count must be exact: a jam at page 3 keeps only the two sheets before it, and no
        // paper at page 1 leaves no file at all.
        ASSERT_EQ(files.size(), c.nFiles) << files.join(QLatin1Char(' ')).toStdString();
        for (int i = 0; i < c.nFiles; ++i) {
            const QString strFile = QStringLiteral("sheet-%1.png").arg(i + 1);
            // File i+1 holds chart page i; with ADF Duplex each side is the next chart page, so
            // two sheets give pages 0 to 3.
            ExpectChart(QImage(env.OutDir() + QLatin1Char('/') + strFile), i, 75, QStringLiteral("Gray"));
        }
        EXPECT_EQ(env.DataEntries(), QStringList());
    }
}

TEST_F(ScanimageTest, SaneTestModePasses)
{
    SaneTestEnv env("Kest MF-312", 1, 1);
    ASSERT_TRUE(env.Started());
    // -T runs scanimage's own checks of the backend's reading instead of writing an image, here at
    // 75 dpi on a 105 by 148 mm window.
    EXPECT_EQ(Run(env, {QStringLiteral("-d"), env.DeviceName(), QStringLiteral("-T"), QStringLiteral("--resolution=75"),
                        QStringLiteral("-x"), QStringLiteral("105"), QStringLiteral("-y"), QStringLiteral("148")}),
              0)
        << m_err.toStdString();
    EXPECT_EQ(env.DataEntries(), QStringList());
}

TEST_F(ScanimageTest, BadConfLinesAreSkippedWithADebugLine)
{
    SaneTestEnv env("Kest MF-312", 1, 1);
    ASSERT_TRUE(env.Started());
    env.WriteConf(QStringLiteral("# scanners\nKest MF-999 10.0.0.1\nKest MF-312\n\n%1\nKest SC-220 10.0.0.2\n%2\n")
                      .arg(env.SimLine(), QString(5000, QLatin1Char('x'))));
    QProcessEnvironment debug = env.Environment();
    // SANE_DEBUG_KEST sets the backend's debug level; its messages go to standard error, and these
    // carry kest.conf:line: prefixes.
    debug.insert(QStringLiteral("SANE_DEBUG_KEST"), QStringLiteral("1"));
    ASSERT_EQ(Run(env, {QStringLiteral("-L")}, &debug), 0) << m_err.toStdString();
    // Skipping the bad lines must not keep the good one from being listed.
    EXPECT_EQ(m_out.count("device `kest:"), 1) << m_out.toStdString();
    EXPECT_TRUE(m_out.contains(env.DeviceName().toUtf8()));
    for (const char *pszLine : {"kest.conf:2:", "kest.conf:3:", "kest.conf:6:", "kest.conf:7: line too long"})
        EXPECT_TRUE(m_err.contains(pszLine)) << pszLine << "\n" << m_err.toStdString();
}

namespace {
// Mean and spread of the grey levels of an image.
void GreyLevels(const QImage &image, double &dMean, double &dSpread)
{
    // The spread is the population standard deviation, found as the mean of the squares minus the
    // square of the mean.
    double dSum = 0, dSquares = 0;
    // A null image gives a count of zero and so NaN results, which fail every comparison made with
    // them.
    const int nCount = image.width() * image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int v = qGray(image.pixel(x, y));
            dSum += v;
            dSquares += double(v) * v;
        }
    }
    dMean = dSum / nCount;
    dSpread = std::sqrt(dSquares / nCount - dMean * dMean);
}
} // namespace

TEST_F(ScanimageTest, BrightnessContrastAndThresholdChangeThePixelsTheirWay)
{
    SaneTestEnv env("Kest MF-312", 1, 1);
    ASSERT_TRUE(env.Started());
    struct Case {
        const char *pszMode;
        const char *pszOption;   // null: the plain scan to compare with
        // These are filled in by the loop, which is why cases is not const.
        double dMean, dSpread;
    } cases[] = {
        {"Gray", nullptr, 0, 0},
        {"Gray", "--brightness=50", 0, 0},
        {"Gray", "--brightness=-50", 0, 0},
        {"Gray", "--contrast=60", 0, 0},
        {"Gray", "--contrast=-60", 0, 0},
        {"Lineart", "--threshold=60", 0, 0},
        {"Lineart", "--threshold=200", 0, 0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszMode) + " " + (c.pszOption ? c.pszOption : ""));
        // Each run overwrites the same file, and the file is read before the next run.
        const QString strFile = env.OutDir() + QStringLiteral("/levels.png");
        QStringList args{QStringLiteral("-d"), env.DeviceName(), QStringLiteral("--format=png"),
                         QStringLiteral("--output-file=%1").arg(strFile), QStringLiteral("--mode=%1").arg(QLatin1String(c.pszMode)),
                         QStringLiteral("--resolution=75"), QStringLiteral("-x"), QStringLiteral("100"),
                         QStringLiteral("-y"), QStringLiteral("100")};
        if (c.pszOption)
            args << QLatin1String(c.pszOption);
        ASSERT_EQ(Run(env, args), 0) << m_err.toStdString();
        GreyLevels(QImage(strFile), c.dMean, c.dSpread);
    }
    // Against the plain scan, brightness of +50 and -50 must move the mean grey more than 20
    // levels up and down, and contrast of +60 and -60 must widen or narrow the spread by more than
    // a fifth.
    const Case &plain = cases[0];
    EXPECT_GT(cases[1].dMean, plain.dMean + 20);
    EXPECT_LT(cases[2].dMean, plain.dMean - 20);
    EXPECT_GT(cases[3].dSpread, plain.dSpread * 1.2);
    EXPECT_LT(cases[4].dSpread, plain.dSpread * 0.8);
    // A higher threshold makes more of the page black.
    EXPECT_LT(cases[6].dMean, cases[5].dMean - 20);

    // Values outside the range are taken at its end, and scanimage is told.
    ASSERT_EQ(Run(env, {QStringLiteral("-d"), env.DeviceName(), QStringLiteral("--brightness=300"), QStringLiteral("-A")}), 0)
        << m_err.toStdString();
    // -A lists every option with its current value in brackets; brightness asked at 300 shows as
    // 100, the top of -100..100, and the run still exits 0.
    EXPECT_TRUE(m_out.contains("--brightness -100..100% (in steps of 1) [100]")) << m_out.toStdString();
}

TEST_F(ScanimageTest, InterruptDuringStartCancelsTheJob)
{
    // A busy scanner keeps sane_start waiting for the first page.
    SimPlay play;
    // Busy keeps the scanner from giving a page, so scanimage stays inside sane_start.
    play.fault = SimFault::Busy;
    SaneTestEnv env("Kest LX-440C", 4, play);
    ASSERT_TRUE(env.Started());
    QProcessEnvironment debug = env.Environment();
    // At debug level 2 the backend writes a line containing started on standard error, which the
    // loop below waits for before interrupting.
    debug.insert(QStringLiteral("SANE_DEBUG_KEST"), QStringLiteral("2"));
    QProcess scan;
    scan.setProcessEnvironment(debug);
    scan.setWorkingDirectory(env.OutDir());
    scan.start(m_strScanimage, {QStringLiteral("-d"), env.DeviceName(), QStringLiteral("--format=png"),
                                QStringLiteral("--output-file=page.png"), QStringLiteral("--resolution=75")});
    ASSERT_TRUE(scan.waitForStarted(60000));
    QByteArray err;
    // Standard error is polled one second at a time until that line shows or scanimage ends on its
    // own.
    while (!err.contains("started") && scan.state() == QProcess::Running) {
        scan.waitForReadyRead(1000);
        err += scan.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("started")) << err.toStdString();
    ::kill(static_cast<pid_t>(scan.processId()), SIGINT);
    // scanimage handles SIGINT by cancelling the scan, so sane_start must end with the cancelled
    // status, printed as Operation was canceled, and not with an I/O error.
    ASSERT_TRUE(scan.waitForFinished(120000));
    err += scan.readAllStandardError();
    EXPECT_TRUE(err.contains("sane_start: Operation was canceled")) << err.toStdString();
    EXPECT_FALSE(err.contains("Error during device I/O")) << err.toStdString();
    // Cancelling inside sane_start must also remove the job's data folder.
    EXPECT_EQ(env.DataEntries(), QStringList());
}

TEST_F(ScanimageTest, EveryModelOffersInSaneWhatKestScanAccepts)
{
    // Every network model in kest.conf (no scanner needs to answer: the
    // options are read without a job), against kest-scan's own offers.
    SaneTestEnv env("Kest MF-312", 1, 1);
    ASSERT_TRUE(env.Started());
    QProcess caps;
    caps.start(QStringLiteral(KEST_SCAN_BIN), {QStringLiteral("--capabilities")});
    ASSERT_TRUE(caps.waitForFinished(60000));
    struct Offers {
        QMap<QString, QMap<QString, QString>> dpis;   // source -> mode -> "75|150"
        QMap<QString, QPair<int, int>> size;          // source -> largest width, height
    };
    QMap<QString, Offers> models;
    QStringList network;
    // Lines are tab-separated, as in kCaps: model lines list transports in field 3, resolutions
    // lines give model, source, mode and a comma list, and area lines give model, source, name,
    // width and height in mm.
    for (const QString &strLine : QString::fromUtf8(caps.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = strLine.split(QLatin1Char('\t'));
        if (f.at(0) == QLatin1String("model") && f.at(3).contains(QLatin1String("network")))
            network << f.at(1);
        else if (f.at(0) == QLatin1String("resolutions"))
            models[f.at(1)].dpis[f.at(2)][f.at(3)] = f.at(4).split(QLatin1Char(',')).join(QLatin1Char('|'));
        else if (f.at(0) == QLatin1String("area")) {
            QPair<int, int> &size = models[f.at(1)].size[f.at(2)];
            // Width and height are maximised separately: A4 at 210 by 297 and Letter at 216 by 279
            // give 216 by 297, which need not be the size of any single area.
            size = {std::max(size.first, f.at(4).toInt()), std::max(size.second, f.at(5).toInt())};
        }
    }
    ASSERT_GE(network.size(), 10);
    QString strConf;
    for (int i = 0; i < network.size(); ++i)
        strConf += QStringLiteral("%1 127.0.0.1:%2\n").arg(network[i]).arg(i + 1);
    env.WriteConf(strConf);
    const struct {
        const char *pszWord, *pszSane;
    } kSources[] = {{"flatbed", "Flatbed"}, {"feeder", "ADF"}, {"duplex", "ADF Duplex"}};
    const struct {
        const char *pszWord, *pszSane;
    } kModes[] = {{"colour", "Color"}, {"grey", "Gray"}, {"bw", "Lineart"}};
    for (int i = 0; i < network.size(); ++i) {
        SCOPED_TRACE(network[i].toStdString());
        const Offers &offers = models.value(network[i]);
        const QString strDevice = QStringLiteral("kest:127.0.0.1:%1").arg(i + 1);
        QStringList sources;
        for (const auto &s : kSources) {
            // A source is offered when the model has any resolutions line for it, in the order
            // flatbed, feeder, duplex.
            if (offers.dpis.contains(QLatin1String(s.pszWord)))
                sources << QLatin1String(s.pszSane);
        }
        // With -d, --help also prints the device's options, where the source list appears joined
        // by |.
        ASSERT_EQ(Run(env, {QStringLiteral("-d"), strDevice, QStringLiteral("--help")}), 0) << m_err.toStdString();
        EXPECT_TRUE(m_out.contains(QStringLiteral("--source %1 [").arg(sources.join(QLatin1Char('|'))).toUtf8()))
            << m_out.toStdString();
        for (const auto &s : kSources) {
            if (!offers.dpis.contains(QLatin1String(s.pszWord)))
                continue;
            const QPair<int, int> size = offers.size.value(QLatin1String(s.pszWord));
            for (const auto &m : kModes) {
                SCOPED_TRACE(std::string(s.pszSane) + " " + m.pszSane);
                ASSERT_EQ(Run(env, {QStringLiteral("-d"), strDevice, QStringLiteral("--source=%1").arg(QLatin1String(s.pszSane)),
                                    QStringLiteral("--mode=%1").arg(QLatin1String(m.pszSane)), QStringLiteral("--help")}),
                          0)
                    << m_err.toStdString();
                // Resolutions joined by | match scanimage's listing of a word list, for example
                // 75|150|300.
                const QString strDpis = offers.dpis.value(QLatin1String(s.pszWord)).value(QLatin1String(m.pszWord));
                EXPECT_TRUE(m_out.contains(QStringLiteral("--resolution %1dpi [").arg(strDpis).toUtf8())) << m_out.toStdString();
                // The window ranges run from 0 to the largest width and height among the source's
                // areas, whatever the mode.
                EXPECT_TRUE(m_out.contains(QStringLiteral("-x 0..%1mm [").arg(size.first).toUtf8())) << m_out.toStdString();
                EXPECT_TRUE(m_out.contains(QStringLiteral("-y 0..%1mm [").arg(size.second).toUtf8())) << m_out.toStdString();
            }
        }
    }
}
