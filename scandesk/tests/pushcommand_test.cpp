// Push commands from the scan button: each code through the tables of its
// family, the commands that must be dropped without changing anything, and
// the monitor taking a command only when the application is idle and only
// from scanners of families with push commands.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "appglobals.h"
#include "monobj.h"

#include "pushcommand.h"
#include "scanner_sim.h"
#include "scoped_env.h"
#include "uitext.h"
#include "usbtransport.h"

namespace {

// The seven bytes that follow the 0x56 marker, in command order.
struct Cmd {
    unsigned char resolution, color, paper, type, source, merge, flip;
};

// Builds the command as the 0x56 marker followed by the seven Cmd bytes and passes the full read
// length; wPid and the previous preset default to 0 and empty.
bool Translate(const Cmd &c, int nFamily, TPushJob &job, const TPreSetPara &previous = {}, unsigned short wPid = 0)
{
    const unsigned char bytes[PUSH_COMMAND_READ] = {0x56, c.resolution, c.color, c.paper, c.type, c.source, c.merge, c.flip};
    return TranslatePushCommand(bytes, PUSH_COMMAND_READ, nFamily, wPid, previous, job);
}

TEST(PushCommand, CodesBecomeThePresetOfTheirFamilyTable)
{
    struct Case {
        const char *what;
        int nFamily;
        unsigned short wPid;
        Cmd cmd;
        // Expected UI text numbers for resolution, colour, area, file type and source, then the
        // merge and flip-back flags and the gamma and threshold defaults.
        int nResolution, nColor, nArea, nType, nSource;
        bool bMerge, bFlipBack;
        int nGamma, nThreshold;
    } cases[] = {
        {"general, all firsts", 1, 0, {0, 0, 0, 0, 0, 0, 0}, 17, 16, 22, 111, 11, true, false, 18, 72},
        {"general, 200 dpi colour A3 JPEG feeder", 1, 0, {4, 2, 13, 1, 1, 0, 0}, 176, 14, 129, 109, 12, false, false, 18, 72},
        {"general, unlisted paper is A4", 1, 0, {1, 1, 11, 5, 4, 0, 0}, 18, 15, 22, 108, 11, false, false, 18, 72},
        {"general, manual duplex flips back", 9, 0, {2, 0, 25, 7, 2, 0, 0}, 19, 16, 26, 251, 38, true, true, 18, 72},
        {"general, flip byte with any source", 1, 0, {3, 0, 23, 2, 3, 0, 1}, 20, 16, 207, 110, 13, true, true, 18, 72},
        {"general, unknown type is a merged PDF", 1, 0, {0, 0, 99, 42, 9, 0, 0}, 17, 16, 22, 110, 11, true, false, 18, 72},
        {"family 7: type 3 is BMP, own defaults", 7, 0x0308, {0, 0, 0, 3, 0, 0, 0}, 17, 16, 22, 107, 11, false, false, 10, 180},
        {"family 8: type 3 is OFD", 8, 0x0309, {0, 0, 0, 3, 0, 0, 0}, 17, 16, 22, 140, 11, true, false, 10, 180},
        {"family 10 list A: merge byte wins", 10, 0x030b, {0, 0, 0, 2, 0, 0, 0}, 17, 16, 22, 110, 11, false, false, 10, 170},
        {"family 10 list B: merge byte wins", 10, 0x030c, {0, 0, 0, 1, 0, 1, 0}, 17, 16, 22, 109, 11, true, false, 18, 72},
        {"family 11: 1200 dpi A6 auto source", 11, 0x030d, {5, 2, 13, 4, 0, 0, 1}, 21, 14, 29, 107, 141, true, false, 10, 72},
        {"family 11: paper 6 is A4, 200 dpi", 11, 0x030d, {2, 1, 6, 1, 3, 1, 0}, 176, 15, 22, 109, 38, false, false, 10, 72},
    };
    // All bytes 0 in family 1 give texts 17, 16, 22, 111 and 11 with merge on; the two family-10
    // cases differ only in wPid, which changes both the merge rule and the gamma and threshold.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TPushJob job;
        // ASSERT ends this case at once, since a refused command leaves no job to compare.
        ASSERT_TRUE(Translate(c.cmd, c.nFamily, job, {}, c.wPid));
        EXPECT_EQ(job.preset.strResolution, GetString(c.nResolution));
        EXPECT_EQ(job.preset.strColor, GetString(c.nColor));
        EXPECT_EQ(job.preset.strArea, GetString(c.nArea));
        EXPECT_EQ(job.strFileType, GetString(c.nType));
        EXPECT_EQ(job.preset.strSource, GetString(c.nSource));
        EXPECT_EQ(job.preset.bMerge, c.bMerge);
        EXPECT_EQ(job.preset.bFlipBack, c.bFlipBack);
        EXPECT_EQ(job.preset.nGamma, c.nGamma);
        EXPECT_EQ(job.preset.nThreshold, c.nThreshold);
        // A push job never carries a preset name.
        EXPECT_TRUE(job.preset.strName.isEmpty());
    }
}

// The previous preset supplies whatever the command does not set.
TEST(PushCommand, UntouchedFieldsKeepTheLastPushValues)
{
    TPreSetPara previous;
    previous.bMerge = true;
    previous.bFlipBack = true;
    previous.bSkipBlank = true;
    previous.strName = QStringLiteral("old");
    TPushJob job;
    // Merge is carried over from previous, while flip-back and skip-blank are cleared and the name
    // is emptied even though previous set them.
    ASSERT_TRUE(Translate({0, 0, 0, 1, 0, 0, 0}, 1, job, previous)); // JPEG names no merge
    EXPECT_TRUE(job.preset.bMerge);
    EXPECT_FALSE(job.preset.bFlipBack);
    EXPECT_FALSE(job.preset.bSkipBlank);
    EXPECT_TRUE(job.preset.strName.isEmpty());
    // Family 11 ignores the flip byte, so previous's true stays; the family-11 case above shows
    // the same byte giving false from an empty previous.
    ASSERT_TRUE(Translate({0, 0, 0, 1, 0, 0, 1}, 11, job, previous)); // family 11 leaves flip-back alone
    EXPECT_TRUE(job.preset.bFlipBack);
}

TEST(PushCommand, BadCommandsAreDroppedAndChangeNothing)
{
    // The file type "untouched" is a sentinel that shows the translation wrote nothing to the job.
    const TPushJob untouched = [] {
        TPushJob j;
        j.strFileType = QStringLiteral("untouched");
        j.preset.bMerge = true;
        return j;
    }();
    struct Case {
        const char *what;
        int nFamily;
        Cmd cmd;
    } cases[] = {
        {"resolution 5", 1, {5, 0, 0, 2, 0, 0, 0}},
        {"colour 3", 1, {0, 3, 0, 2, 0, 0, 0}},
        {"paper card", 1, {0, 0, 6, 2, 0, 0, 0}},
        {"paper ISO B5", 1, {0, 0, 9, 2, 0, 0, 0}},
        {"family 11 resolution 6", 11, {6, 0, 0, 2, 0, 0, 0}},
    };
    // Family 1 refuses resolution 5 and paper 6, which family 11 accepts as 1200 dpi and as A4 in
    // the cases above; family 11 refuses resolution 6.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TPushJob job = untouched;
        EXPECT_FALSE(Translate(c.cmd, c.nFamily, job));
        EXPECT_EQ(job.strFileType, untouched.strFileType);
    }
    // The first array has the wrong marker; the second has the right marker, but its length is
    // passed as one below PUSH_COMMAND_MIN.
    const unsigned char wrongMarker[PUSH_COMMAND_READ] = {0x55, 0, 0, 0, 0, 0, 0, 0};
    const unsigned char shortCmd[PUSH_COMMAND_READ] = {0x56, 0, 0, 0, 0, 0, 0, 0};
    TPushJob job = untouched;
    EXPECT_FALSE(TranslatePushCommand(wrongMarker, PUSH_COMMAND_READ, 1, 0, {}, job));
    EXPECT_FALSE(TranslatePushCommand(shortCmd, PUSH_COMMAND_MIN - 1, 1, 0, {}, job));
    EXPECT_EQ(job.strFileType, untouched.strFileType);
}

} // namespace

namespace {

// The monitor's decision on a command read from a scanner.
TEST(PushMonitor, TakesACommandOnlyWhenIdleAndNoPushSaveRuns)
{
    // 1 is idle and 0 is scanning; the monitor holds only a pointer, so the changes the test makes
    // between calls are seen on the next command.
    std::atomic<int> state{1};
    MonObj monitor;
    monitor.SetScanState(&state);
    QSignalSpy taken(&monitor, &MonObj::PushScan_sig);
    // Resolution 2, colour 1, type 2 with source 1 and merge 1 become a merged PDF (text 110) from
    // the feeder (text 12).
    const unsigned char pdfFeeder[PUSH_COMMAND_READ] = {0x56, 2, 1, 0, 2, 1, 0, 0};
    const QString strModel = QStringLiteral("Kest MF-312");

    // A taken command returns true and emits the model and the translated TPushJob.
    EXPECT_TRUE(monitor.HandleCommand(strModel, pdfFeeder, PUSH_COMMAND_READ));
    ASSERT_EQ(taken.size(), 1);
    EXPECT_EQ(taken[0][0].toString(), strModel);
    const TPushJob job = taken[0][1].value<TPushJob>();
    EXPECT_EQ(job.strFileType, GetString(110));
    EXPECT_EQ(job.preset.strSource, GetString(12));
    EXPECT_TRUE(job.preset.bMerge);

    state = 0; // scanning
    EXPECT_FALSE(monitor.HandleCommand(strModel, pdfFeeder, PUSH_COMMAND_READ));
    state = 1;
    // Global flag, so it is set back to false at once to leave the next checks and other tests
    // unaffected.
    g_bPushScanSaving = true;
    EXPECT_FALSE(monitor.HandleCommand(strModel, pdfFeeder, PUSH_COMMAND_READ));
    g_bPushScanSaving = false;
    // A model outside the table is refused even with a valid command.
    EXPECT_FALSE(monitor.HandleCommand(QStringLiteral("Unknown 1"), pdfFeeder, PUSH_COMMAND_READ));
    EXPECT_EQ(taken.size(), 1);

    // A JPEG job names no merge: the flag of the last taken command holds.
    const unsigned char jpeg[PUSH_COMMAND_READ] = {0x56, 2, 1, 0, 1, 0, 0, 0};
    // This JPEG command has merge byte 0, yet the job keeps merge on, so the monitor uses the last
    // taken command's preset as previous.
    EXPECT_TRUE(monitor.HandleCommand(strModel, jpeg, PUSH_COMMAND_READ));
    ASSERT_EQ(taken.size(), 2);
    EXPECT_TRUE(taken[1][1].value<TPushJob>().preset.bMerge);
}

// One polling pass over a simulated USB scanner whose button was pressed:
// a family with push commands has its press read and taken; a family
// without them is passed by, whatever its device offers.
TEST(PushMonitor, PollsOnlyScannersOfFamiliesWithPushCommands)
{
    struct Case {
        const char *pszModel;
        int nFamily;
        bool bPolled;
    } const cases[] = {
        {"Kest MF-312", 1, true},  {"Kest JT-1140", 11, true}, {"Kest LX-420", 2, false},
        {"Kest KB-530", 3, false}, {"Kest LX-440C", 4, false},
    };
    // One idle state is shared by every case.
    std::atomic<int> state{1};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszModel);
        // Each case starts from the test defaults and queues one button press at time 0 carrying
        // the PDF-feeder command.
        ScannerSimOptions options = ScannerSimOptions::ForTests();
        options.strModel = c.pszModel;
        options.nFamily = c.nFamily;
        options.bUsb = true;
        options.pushes.push_back({0, {0x56, 2, 1, 0, 2, 1, 0, 0}});
        ScannerSim sim(options);
        std::string strError;
        ASSERT_TRUE(sim.Start(strError)) << strError;
        // Points the USB transport at this simulator's TCP port for the case; the variable is
        // restored when the scope ends.
        const ScopedEnv socket(kUsbSocketEnv, ("127.0.0.1:" + std::to_string(sim.TcpPort())).c_str());
        MonObj monitor;
        monitor.SetScanState(&state);
        QSignalSpy taken(&monitor, &MonObj::PushScan_sig);
        // A single polling pass: families 1 and 11 read and take the press, families 2, 3 and 4
        // emit nothing.
        monitor.Poll();
        ASSERT_EQ(taken.size(), c.bPolled ? 1 : 0);
        if (c.bPolled) {
            EXPECT_EQ(taken[0][0].toString(), QLatin1String(c.pszModel));
        }
    }
}

} // namespace
