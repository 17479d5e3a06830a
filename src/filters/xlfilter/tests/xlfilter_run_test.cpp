// Runs the real xlfilter program the way CUPS does, with the real
// kest-xlbackend behind it, on the shared test PDFs. The backend's output
// (the PCL XL stream) is read back with the independent reader and each page
// compared with the engine's own rendering of it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cups/ppd.h>

#include "child_processes.h"
#include "filter_run.h"
#include "kest_paths.h"
#include "kest_render.h"
#include "pclxl_reader.h"
#include "print_reference.h"
#include "side_channel_stub.h"
#include "temp_dir.h"
#include "test_files.h"
#include "velora_print_pclxl.h"
#include "velora_printer.h"

namespace {

// A generated PPD of a model of the given series, of a product that reads
// the stream masked or of one that reads it as written.
std::string ppd_for(velora_model_series series, bool masked = false)
{
    DIR *dir = opendir(KEST_PPD_BUILD_DIR);
    if (!dir)
        return "";
    std::string found;
    while (dirent *e = readdir(dir)) {
        std::string path = std::string(KEST_PPD_BUILD_DIR) + "/" + e->d_name;
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".ppd") != 0)
            continue;
        ppd_file_t *ppd = ppdOpenFile(path.c_str());
        if (!ppd)
            continue;
        const velora_product_properties *row =
            ppd->shortnickname ? query_velora_product_properties_by_shortnickname(ppd->shortnickname)
                               : nullptr;
        ppdClose(ppd);
        if (row && row->model_series == series &&
            is_need_xor(row->internal_capabilities_enable) == masked) {
            found = path;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The PPD of any product of the series.
std::string any_ppd_for(velora_model_series series)
{
    std::string ppd = ppd_for(series);
    return ppd.empty() ? ppd_for(series, true) : ppd;
}

// The choices a PPD offers for an option.
std::vector<std::string> ppd_choices(const std::string &path, const char *keyword)
{
    std::vector<std::string> out;
    ppd_file_t *ppd = ppdOpenFile(path.c_str());
    if (!ppd)
        return out;
    if (ppd_option_t *o = ppdFindOption(ppd, keyword))
        for (int i = 0; i < o->num_choices; ++i)
            out.push_back(o->choices[i].choice);
    ppdClose(ppd);
    return out;
}

struct Job {
    int status = -1;
    std::vector<uint8_t> stream;
    std::string log;
    double seconds = 0;
};

class Xlfilter : public testing::Test {
protected:
    void SetUp() override
    {
        // A backend the filter leaves behind becomes this test's child.
        ASSERT_TRUE(adopt_orphans());
        char tmpl[] = "/tmp/xlfilter-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        tmp_ = root_ + "/tmp";
        mkdir(tmp_.c_str(), 0700);
        // The package as installed, below a staging root.
        link_fixed(KEST_BACKEND_PATH, KEST_XLBACKEND_BIN);
        link_fixed(KEST_PDFSCALE_PATH, KEST_PDFSCALE_BUILD);
        link_fixed(KEST_GS, KEST_GS);
        link_fixed(KEST_PDFTOPDF, KEST_PDFTOPDF);
        ppd_ = ppd_for(model_brell);
        ASSERT_FALSE(ppd_.empty()) << "no PPD of the brell series in " << KEST_PPD_BUILD_DIR;
    }
    void TearDown() override
    {
        ASSERT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0);
    }

    void link_fixed(const char *fixed, const char *target)
    {
        std::string path = root_ + fixed;
        ASSERT_EQ(system(("mkdir -p \"$(dirname '" + path + "')\"").c_str()), 0);
        ASSERT_EQ(symlink(target, path.c_str()), 0) << path;
    }

    std::string fixed_path(const char *fixed) const { return root_ + fixed; }

    // Starts the filter (or, with `program`, args[0] in its place); its
    // stdout is where the backend writes.
    std::unique_ptr<FilterProcess> start(const std::vector<std::string> &args, const std::string &stdin_file,
                                         const std::string &ppd = "", bool program = false)
    {
        return std::make_unique<FilterProcess>(invocation(args, stdin_file, ppd, program));
    }

    FilterInvocation invocation(const std::vector<std::string> &args, const std::string &stdin_file,
                                const std::string &ppd = "", bool program = false)
    {
        FilterInvocation call;
        call.program = program ? args[0] : KEST_XLFILTER_BIN;
        call.args = args;
        call.env = {{"KEST_STAGING_ROOT", root_},
                    {"PPD", ppd.empty() ? ppd_ : ppd},
                    {"DEVICE_URI", "socket://127.0.0.1:9100"},
                    {"TMPDIR", tmp_},
                    {"CUPS_SERVER", root_ + "/no-scheduler.sock"}};
        if (!stdin_file.empty())
            call.stdin_file = stdin_file;
        return call;
    }

    static Job finish(FilterProcess &process)
    {
        const FilterResult r = process.wait();
        Job job;
        job.status = r.status;
        job.seconds = r.seconds;
        job.stream.assign(r.output.begin(), r.output.end());
        job.log = r.log;
        return job;
    }

    Job run(const std::string &pdf, const std::string &options, bool from_stdin = false,
            const std::string &ppd = "", const std::string &copies = "1")
    {
        return finish(*start(filter_args("kest-queue", "31", "alice", "report", copies, options,
                                         from_stdin ? "" : pdf),
                             from_stdin ? pdf : "", ppd));
    }

    // Nothing of the job is left in the temporary folder.
    void expect_no_temp_files(const std::string &what)
    {
        EXPECT_EQ(folder_entries(tmp_), std::vector<std::string>{}) << what;
    }

    std::string root_, tmp_, ppd_;
};

void expect_document_printed(const Job &job, const std::string &pdf, int pages, kest_colour colour,
                             int step = 1)
{
    ASSERT_EQ(job.status, 0) << job.log;
    EXPECT_EQ(compare_stream_pages(job.stream, pdf, pages, 600, colour, step), "");
    EXPECT_NE(job.log.find("PAGE: total " + std::to_string(pages) + "\n"), std::string::npos);
}

TEST_F(Xlfilter, EveryKindOfDocumentPrints)
{
    struct Case {
        const char *name;
        int pages;
        const char *options;
        kest_colour colour;
    } cases[] = {
        {"text.pdf", 3, "ColorModel=Grayscale", kest_colour_grey},
        {"vector.pdf", 2, "ColorModel=Grayscale", kest_colour_grey},
        {"photo.pdf", 1, "ColorModel=Grayscale", kest_colour_grey}, // a mono queue
        {"landscape.pdf", 2, "ColorModel=Grayscale", kest_colour_grey},
        {"rotate90.pdf", 2, "ColorModel=Grayscale", kest_colour_grey},
        {"mixed.pdf", 5, "ColorModel=Grayscale", kest_colour_grey},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Job job = run(fixture(c.name), c.options);
        expect_document_printed(job, fixture(c.name), c.pages, c.colour);
        expect_no_temp_files(c.name);
    }
}

// The log lines CUPS takes for errors of the job.
std::string error_lines(const std::string &log)
{
    std::string found;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        end = end == std::string::npos ? log.size() : end + 1;
        if (log.compare(at, 6, "ERROR:") == 0)
            found += log.substr(at, end - at);
        at = end;
    }
    return found;
}

TEST_F(Xlfilter, GoodJobLogsNoError)
{
    // Behind CUPS' socket backend the device id comes late, and may not come
    // at all: the backend first asks the device over SNMP, which a device
    // need not answer.
    struct Case {
        const char *what;
        cups_sc_status_t status;
        int delay_ms;
    } cases[] = {
        {"a device without SNMP", CUPS_SC_STATUS_IO_ERROR, 1500},
        {"a backend that gave up", CUPS_SC_STATUS_TIMEOUT, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SideChannelStub backend(c.status, "", std::chrono::milliseconds(c.delay_ms));
        Job job = run(fixture("text.pdf"), "ColorModel=Grayscale");
        expect_document_printed(job, fixture("text.pdf"), 3, kest_colour_grey);
        EXPECT_GE(backend.requests(), 1) << "the filter never asked for the device id";
        EXPECT_EQ(error_lines(job.log), "");
    }
}

TEST_F(Xlfilter, ColourQueuePrintsRgbAndKeepsTheDeviceAwake)
{
    // A colour device of a series that gets the keep-alive message; its
    // address is on loopback, so the message stays on this machine.
    std::string ppd = ppd_for(model_elki);
    ASSERT_FALSE(ppd.empty());
    Job job = run(fixture("photo.pdf"), "ColorModel=Color", false, ppd);
    expect_document_printed(job, fixture("photo.pdf"), 1, kest_colour_rgb);
    EXPECT_NE(job.log.find("DEBUG: Current ip addr: 127.0.0.1\n"), std::string::npos) << job.log;
    EXPECT_NE(job.log.find("DEBUG: Thread_status: "), std::string::npos);
}

TEST_F(Xlfilter, MaskedStreamForAProductThatReadsItMasked)
{
    // The device of this product unmasks every byte it receives: the job
    // header included, nothing of the stream may reach it as written.
    std::string ppd = ppd_for(model_brell, true);
    ASSERT_FALSE(ppd.empty()) << "no PPD of a brell product with masking";
    Job job = run(fixture("vector.pdf"), "ColorModel=Grayscale", false, ppd);
    ASSERT_EQ(job.status, 0) << job.log;
    pclxl::Stream as_written;
    EXPECT_FALSE(pclxl::parse(job.stream, as_written));
    std::vector<uint8_t> unmasked = pclxl::unmask(job.stream);
    ASSERT_GE(unmasked.size(), 9u);
    EXPECT_EQ(std::string(unmasked.begin(), unmasked.begin() + 9), "\x1b%-12345X");
    EXPECT_EQ(compare_stream_pages(unmasked, fixture("vector.pdf"), 2, 600, kest_colour_grey), "");

    // kest-preview says the stream is masked and writes the copy viewers
    // read; for the unmasked stream it writes none.
    TempDir dir;
    write_file(dir.file("masked.bin"), std::string(job.stream.begin(), job.stream.end()));
    write_file(dir.file("plain.bin"), std::string(unmasked.begin(), unmasked.end()));
    for (const char *name : {"masked", "plain"}) {
        SCOPED_TRACE(name);
        const std::string command = std::string(KEST_PREVIEW_BIN) + " --unmasked " + dir.file(name) + ".copy " +
                                    dir.file(name) + ".bin " + dir.file(name) + ".png";
        FILE *out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        char line[256] = {};
        const bool read = fgets(line, sizeof line, out) != nullptr;
        EXPECT_EQ(pclose(out), 0);
        ASSERT_TRUE(read);
        const bool masked = std::string(name) == "masked";
        EXPECT_EQ(std::string(line).find("masked") != std::string::npos, masked) << line;
        EXPECT_EQ(access(dir.file(std::string(name) + ".copy").c_str(), F_OK) == 0, masked);
        EXPECT_EQ(access(dir.file(std::string(name) + ".png").c_str(), F_OK), 0);
    }
    EXPECT_TRUE(read_file(dir.file("masked.copy")) == std::string(unmasked.begin(), unmasked.end()));
}

TEST_F(Xlfilter, ImageModeQueue)
{
    // A 600 dpi device in image mode: page images at 150 dpi, drawn twice as large.
    std::string ppd = ppd_for(model_mirra);
    ASSERT_FALSE(ppd.empty());
    Job job = run(fixture("text.pdf"), "PrintMode=ImageMode ColorModel=Grayscale", false, ppd);
    ASSERT_EQ(job.status, 0) << job.log;
    EXPECT_EQ(compare_stream_pages(job.stream, fixture("text.pdf"), 3, 150, kest_colour_grey, 1, 2),
              "");
    expect_no_temp_files("image mode");
}

// The stream as the device reads it: unmasked when the product masks it.
pclxl::Stream device_stream(const Job &job)
{
    pclxl::Stream s;
    std::string error;
    if (!pclxl::parse(job.stream, s) && !pclxl::parse(pclxl::unmask(job.stream), s, &error))
        ADD_FAILURE() << "unreadable stream: " << error;
    return s;
}

TEST_F(Xlfilter, CopiesTheRenderDoesNotMakeAreAskedOfTheDevice)
{
    // Queues without a Collate option: the document once, the copies in PJL.
    for (velora_model_series series : {model_arvo, model_ossi}) {
        SCOPED_TRACE(model_to_string(series));
        std::string ppd = ppd_for(series, series == model_ossi);
        ASSERT_FALSE(ppd.empty());
        Job job = run(fixture("letter.pdf"), "", false, ppd, "3");
        ASSERT_EQ(job.status, 0) << job.log;
        pclxl::Stream s = device_stream(job);
        ASSERT_EQ(s.pages.size(), 1u);
        EXPECT_EQ(s.pages[0].copies, 1);
        EXPECT_NE(s.prefix.find("@PJL SET QTY=3\n"), std::string::npos) << s.prefix;
        EXPECT_NE(s.prefix.find("@PJL SET JOBNAME=\"report\"\n@PJL SET USERNAME=\"alice\"\n"),
                  std::string::npos);
        EXPECT_NE(job.log.find("PAGE: total 3\n"), std::string::npos);
    }
    // A collating queue makes them in the stream and asks the device for none.
    Job job = run(fixture("letter.pdf"), "", false, "", "3");
    ASSERT_EQ(job.status, 0) << job.log;
    pclxl::Stream s = device_stream(job);
    ASSERT_EQ(s.pages.size(), 1u);
    EXPECT_EQ(s.pages[0].copies, 3);
    EXPECT_EQ(s.prefix.find("@PJL SET QTY"), std::string::npos) << s.prefix;
}

TEST_F(Xlfilter, PinJobIsHeldAtTheDeviceAndItsPinLogsNowhere)
{
    std::string ppd = ppd_for(model_garu, true);
    ASSERT_FALSE(ppd.empty());
    Job job = run(fixture("letter.pdf"),
                  "LockedPinPrint=True PinNum1=4 PinNum2=7 PinNum3=1 PinNum4=9", false, ppd);
    ASSERT_EQ(job.status, 0) << job.log;
    pclxl::Stream s = device_stream(job);
    EXPECT_NE(s.prefix.find("@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n"
                            "@PJL SET HOLDKEY=\"4719\"\n"),
              std::string::npos)
        << s.prefix;
    EXPECT_EQ(job.log.find("4719"), std::string::npos);
    EXPECT_EQ(s.pages.size(), 1u);
}

TEST_F(Xlfilter, EveryMediaTypeOfEverySeriesReachesTheDevice)
{
    // The device gets its own text for each choice, from the series' media
    // table, except where the encoder's family table spells a text its way.
    struct Spelling {
        std::vector<velora_model_series> series;
        std::string text, sent;
    };
    const std::vector<velora_model_series> peskos = {model_garu, model_ivro, model_ossi};
    const Spelling spellings[] = {
        {{model_mirra, model_norva}, "Recycled", "RECYCLED"},
        {{model_mirra, model_norva}, "Envelope", "ENVELOPE"},
        {peskos, "Plain", "PLAIN1"},
        {peskos, "Labels", "LABELS"},
        {peskos, "Envelope", "ENVELOPE"},
    };
    for (velora_model_series series : {model_brell, model_cadi, model_dunmo, model_elki, model_fenno,
                                       model_garu, model_hesta, model_ivro, model_mirra,
                                       model_norva, model_ossi}) {
        std::string ppd = any_ppd_for(series);
        ASSERT_FALSE(ppd.empty()) << model_to_string(series);
        std::vector<std::string> choices = ppd_choices(ppd, "MediaType");
        EXPECT_FALSE(choices.empty()) << ppd;
        for (const std::string &choice : choices) {
            SCOPED_TRACE(std::string(model_to_string(series)) + " " + choice);
            const mediatype_attributes *row = get_mediatype_attr(series, choice.c_str());
            ASSERT_NE(row, nullptr);
            std::string expected = row->mediatype_name;
            for (const Spelling &sp : spellings)
                if (expected == sp.text &&
                    std::find(sp.series.begin(), sp.series.end(), series) != sp.series.end())
                    expected = sp.sent;
            Job job = run(fixture("card.pdf"), "MediaType=" + choice, false, ppd);
            ASSERT_EQ(job.status, 0) << job.log;
            pclxl::Stream s = device_stream(job);
            ASSERT_EQ(s.pages.size(), 1u);
            EXPECT_EQ(s.pages[0].text(pclxl::kMediaType), expected);
        }
    }
}

TEST_F(Xlfilter, FrontAndBackCoverEachComeFromTheirTray)
{
    const velora_model_series series = model_brell;
    auto position = [&](const char *slot) {
        const inputslot_attributes *row = get_inputslot_attr(series, slot);
        return row ? row->media_position : -1;
    };
    const std::string covers = "CoverPrint=True CoverSlot=Tray2 CoverMediaType=Card "
                               "BackCoverPrint=True BackCoverSlot=Tray3 BackCoverMediaType=Recycled "
                               "InputSlot=Tray1 MediaType=Plain";
    struct Case {
        const char *what;
        std::string options;
        std::vector<int> sources;
        std::vector<std::string> media;
    } cases[] = {
        {"simplex", covers, {position("Tray2"), position("Tray1"), position("Tray3")},
         {"Card Stock", "Plain", "RECYCLED"}},
        // Duplex: the cover is the first sheet, the back cover the last one
        // (its blank back included).
        {"duplex", covers + " Duplex=DuplexNoTumble",
         {position("Tray2"), position("Tray2"), position("Tray3"), position("Tray3")},
         {"Card Stock", "Card Stock", "RECYCLED", "RECYCLED"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Job job = run(fixture("text.pdf"), c.options, false, any_ppd_for(series));
        ASSERT_EQ(job.status, 0) << job.log;
        pclxl::Stream s = device_stream(job);
        ASSERT_EQ(s.pages.size(), c.sources.size());
        for (size_t i = 0; i < s.pages.size(); ++i) {
            EXPECT_EQ(s.pages[i].attr(pclxl::kMediaSource), c.sources[i]) << "page " << i;
            EXPECT_EQ(s.pages[i].text(pclxl::kMediaType), c.media[i]) << "page " << i;
        }
    }
}

TEST_F(Xlfilter, LongEdgeFeedOfA4WhereTheSeriesSupportsIt)
{
    struct Case {
        velora_model_series series;
        const char *feed;
        const char *size;
    } cases[] = {
        {model_hesta, "LongEdgeFeed", "A4L"},
        {model_ivro, "LongEdgeFeed", "A4L"},
        {model_hesta, "ShortEdgeFeed", "A4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(model_to_string(c.series)) + " " + c.feed);
        Job job = run(fixture("photo.pdf"), std::string("ColorModel=Grayscale PrinterFeedOrientation=") + c.feed,
                      false, any_ppd_for(c.series));
        ASSERT_EQ(job.status, 0) << job.log;
        pclxl::Stream s = device_stream(job);
        ASSERT_EQ(s.pages.size(), 1u);
        EXPECT_EQ(s.pages[0].text(pclxl::kMediaSize), c.size);
    }
}

TEST_F(Xlfilter, ImageModeCollatedCopiesPrintEveryCopyInOrder)
{
    std::string ppd = any_ppd_for(model_norva);
    ASSERT_FALSE(ppd.empty());
    Job job = run(fixture("numbered3.pdf"), "PrintMode=ImageMode ColorModel=Grayscale Collate=True", false,
                  ppd, "2");
    ASSERT_EQ(job.status, 0) << job.log;
    pclxl::Stream s = device_stream(job);
    ASSERT_EQ(s.pages.size(), 6u);
    auto pixels = [&](size_t i) {
        std::vector<uint8_t> all;
        for (const pclxl::Image &im : s.pages[i].images)
            all.insert(all.end(), im.pixels.begin(), im.pixels.end());
        return all;
    };
    // Pages 1 2 3 1 2 3, each once, and the three pages differ.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.pages[i].copies, 1);
        EXPECT_TRUE(pixels(i) == pixels(i + 3)) << "page " << i + 1;
    }
    EXPECT_FALSE(pixels(0) == pixels(1));
    EXPECT_FALSE(pixels(1) == pixels(2));
    EXPECT_EQ(s.prefix.find("@PJL SET QTY"), std::string::npos);
    expect_no_temp_files("collated image mode");
}

// The first page as the device prints it (grey, 600 dpi): how many pixels
// fall in [lo, hi], and the mean grey.
struct Tones {
    double mean = 0;
    size_t in_range = 0;
};

// The printable area of the first page, grey, at 600 dpi / `scale` (image
// mode draws its page images twice as large), 5200 x 7200 device pixels.
std::vector<uint8_t> first_page_grey(const pclxl::Stream &s, int scale = 1)
{
    std::vector<uint8_t> canvas;
    std::string error;
    if (s.pages.empty() ||
        !pclxl::compose(s.pages[0], 5200 / scale, 7200 / scale, 1, scale, canvas, &error))
        ADD_FAILURE() << "no page: " << error;
    return canvas;
}

Tones page_tones(const pclxl::Stream &s, int lo, int hi)
{
    Tones t;
    std::vector<uint8_t> canvas = first_page_grey(s);
    if (canvas.empty())
        return t;
    double sum = 0;
    for (uint8_t v : canvas) {
        sum += v;
        t.in_range += v >= lo && v <= hi;
    }
    t.mean = sum / static_cast<double>(canvas.size());
    return t;
}

TEST_F(Xlfilter, GammaAndBackgroundRemovalChangeTheRaster)
{
    std::string ppd = any_ppd_for(model_mirra);
    ASSERT_FALSE(ppd.empty());
    auto print = [&](const std::string &options) {
        Job job = run(fixture("photo.pdf"), "ColorModel=Grayscale " + options, false, ppd);
        EXPECT_EQ(job.status, 0) << job.log;
        return page_tones(device_stream(job), 224, 254);
    };
    Tones plain = print("GammaCorrection=1.0");
    Tones lighter = print("GammaCorrection=2.2");
    Tones cleaned = print("BottomAshRemove=True");
    // A gamma above 1 lightens the mid-tones of the photo.
    EXPECT_GT(lighter.mean, plain.mean + 5);
    // Near-white tones become white; the rest of the page stays.
    ASSERT_GT(plain.in_range, 1000u);
    EXPECT_EQ(cleaned.in_range, 0u);
    EXPECT_GT(cleaned.mean, plain.mean);
    EXPECT_LT(cleaned.mean, lighter.mean);
}

TEST_F(Xlfilter, TraceWatermarkPrintsLightTextAroundTheContent)
{
    std::string ppd = any_ppd_for(model_mirra);
    ASSERT_FALSE(ppd.empty());
    // Band mode prints at 600 dpi; image mode's 150 dpi page images come
    // back at half the canvas scale. The bottom rows: the last third of an
    // inch of letter's printable area.
    struct Mode {
        const char *options;
        int scale;
        size_t bottom_row;
        size_t min_changed;
    } modes[] = {{"", 1, 6200, 10000}, {" PrintMode=ImageMode", 2, 1500, 500}};
    for (const Mode &m : modes) {
        const char *mode = m.options;
        SCOPED_TRACE(mode[0] ? "image mode" : "band mode");
        const int scale = m.scale;
        auto page = [&](const std::string &options) {
            Job job = run(fixture("letter.pdf"), "ColorModel=Grayscale" + options + mode, false, ppd);
            EXPECT_EQ(job.status, 0) << job.log;
            return first_page_grey(device_stream(job), scale);
        };
        std::vector<uint8_t> plain = page(""), traced = page(" TextWatermark=True");
        ASSERT_EQ(plain.size(), traced.size());
        size_t changed = 0, bottom = 0, hidden = 0;
        uint8_t darkest = 255;
        const size_t width = 5200 / scale, bottom_from = m.bottom_row * width;
        for (size_t i = 0; i < plain.size(); ++i) {
            if (plain[i] == traced[i])
                continue;
            ++changed;
            bottom += i >= bottom_from;
            // The trace lies under the content: it shows on blank paper and
            // never lightens the document's ink.
            if (plain[i] == 255)
                darkest = std::min(darkest, traced[i]);
            hidden += plain[i] < 128 && traced[i] > plain[i] + 64;
        }
        EXPECT_GT(changed, m.min_changed);
        EXPECT_GT(bottom, 100u) << "no trace along the bottom margin";
        EXPECT_LT(hidden, 10u);
        EXPECT_GE(darkest, 120) << "the trace must stay light";
    }
}

TEST_F(Xlfilter, LongDocumentFromStandardInput)
{
    Job job = run(fixture("long120.pdf"), "ColorModel=Grayscale", true);
    // All 120 pages must be whole; every 17th is compared pixel by pixel.
    expect_document_printed(job, fixture("long120.pdf"), 120, kest_colour_grey, 17);
    expect_no_temp_files("long120.pdf");
}

TEST_F(Xlfilter, BadInputFailsWithAClearErrorAndNoStream)
{
    struct Case {
        const char *name;
        const char *error;
    } cases[] = {
        {"empty.pdf", "ERROR: The print file is empty or cannot be read.\n"},
        {"truncated.pdf", "ERROR: Unable to read the PDF document.\n"},
        {"notpdf.pdf", "ERROR: Unable to read the PDF document.\n"},
        {"encrypted.pdf", "ERROR: Unable to read the PDF document.\n"},
        {"huge.pdf", "ERROR: Page 1 is too large to print (120000 x 120000 pixels at 600 x 600 dpi).\n"},
    };
    for (const auto &c : cases) {
        for (bool from_stdin : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (from_stdin ? " on stdin" : " as file"));
            Job job = run(fixture(c.name), "", from_stdin);
            EXPECT_EQ(job.status, 1);
            EXPECT_NE(job.log.find(c.error), std::string::npos) << job.log;
            EXPECT_TRUE(job.stream.empty()) << job.stream.size() << " bytes";
            EXPECT_LT(job.seconds, 60);
            expect_no_temp_files(c.name);
        }
    }
}

TEST_F(Xlfilter, RefusedPageEndsTheBackendAndCountsNoPage)
{
    // The page box is a million points wide: the page is refused after the
    // backend was started.
    for (bool from_stdin : {false, true}) {
        SCOPED_TRACE(from_stdin ? "on stdin" : "as file");
        Job job = run(fixture("wide.pdf"), "", from_stdin);
        EXPECT_EQ(job.status, 1);
        EXPECT_NE(job.log.find("ERROR: Page 1 is too large to print"), std::string::npos) << job.log;
        EXPECT_NE(job.log.find("DEBUG: Started filter "), std::string::npos) << job.log;
        EXPECT_NE(job.log.find("PAGE: total 0\n"), std::string::npos) << job.log;
        EXPECT_TRUE(job.stream.empty());
        EXPECT_EQ(unwaited_children(), std::vector<std::string>{});
        expect_no_temp_files("wide.pdf");
    }
}

TEST_F(Xlfilter, FullTemporaryFolderIsNamedInTheError)
{
    // TMPDIR on a file system of 64 KiB, in a mount namespace of its own.
    if (system("unshare -rm true 2>/dev/null") != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    std::string script = root_ + "/full-disk.sh";
    std::ofstream(script) << "mount -t tmpfs -o size=64k tmpfs \"$TMPDIR\" && exec \"$@\"\n";
    std::vector<std::string> args = {"/usr/bin/unshare", "-rm", "/bin/sh", script, KEST_XLFILTER_BIN,
                                     "33", "alice", "report", "1", ""};
    Job job = finish(*start(args, fixture("long120.pdf"), "", true));
    EXPECT_EQ(job.status, 1);
    EXPECT_NE(job.log.find("ERROR: Unable to read the print data: No space left on device\n"),
              std::string::npos)
        << job.log;
}

TEST_F(Xlfilter, WrongArgumentCountShowsUsage)
{
    for (size_t count : {5u, 8u}) {
        std::vector<std::string> args = {"q", "1", "u", "t", "1", "", "f", "x"};
        args.resize(count);
        Job job = finish(*start(args, ""));
        EXPECT_EQ(job.status, 1);
        EXPECT_NE(job.log.find("Usage: q job user title copies options [file]\n"),
                  std::string::npos);
    }
}

// The backend's process id, from the filter's log.
pid_t backend_pid(const std::string &log)
{
    const std::string mark = "DEBUG: Started filter ";
    size_t at = log.find(mark);
    at = at == std::string::npos ? at : log.find("(PID ", at);
    return at == std::string::npos ? -1 : static_cast<pid_t>(atol(log.c_str() + at + 5));
}

// Neither running nor waiting to be reaped.
bool process_gone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST_F(Xlfilter, CancelStopsTheJobAndTheDeviceGetsAWholeStream)
{
    // A status monitor listening on the FIFO.
    std::string fifo = fixed_path(KEST_STATUS_FIFO);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int monitor = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(monitor, 0);

    // CUPS signals the whole process group of the job: the backend gets
    // SIGTERM while the filter still closes the page it was sending.
    struct Case {
        const char *what;
        bool whole_group;
        std::string ppd, options, copies;
    } cases[] = {
        {"the filter alone", false, "", "ColorModel=Grayscale", "1"},
        {"the process group", true, "", "ColorModel=Grayscale Collate=True", "2"},
        {"the process group, image mode", true, any_ppd_for(model_mirra),
         "PrintMode=ImageMode ColorModel=Grayscale", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FilterInvocation call = invocation(
            filter_args("kest-queue", "32", "bob", "long", c.copies, c.options, fixture("long120.pdf")), "",
            c.ppd);
        call.own_process_group = c.whole_group;
        FilterProcess process(call);
        // Wait until the stream flows, then cancel.
        for (int i = 0; i < 1200 && file_size(process.stdout_path()) < 100000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_GE(file_size(process.stdout_path()), 100000) << "no stream came";
        const pid_t backend = backend_pid(process.log_so_far());
        ASSERT_GT(backend, 0) << process.log_so_far();
        auto sent = std::chrono::steady_clock::now();
        kill(c.whole_group ? -process.pid() : process.pid(), SIGTERM);
        auto since_sent = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        };
        while (!process_gone(backend) && since_sent() < 2.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(process_gone(backend)) << "the backend still runs 2 s after the cancel";
        Job job = finish(process);
        EXPECT_LT(since_sent(), 5.0) << "stopping took too long";
        EXPECT_NE(job.log.find("DEBUG: Job canceled by signal 15 in xlfilter.\n"), std::string::npos);

        // Every page begun was ended, the session closed and the closing
        // UEL sent.
        pclxl::Stream stream;
        std::string error;
        ASSERT_TRUE(pclxl::parse(job.stream, stream, &error)) << error << "\n" << job.log;
        EXPECT_TRUE(stream.session_ended);
        EXPECT_EQ(stream.trailer.rfind("\x1b%-12345X", 0), 0u);
        EXPECT_LT(stream.pages.size(), 120u);
        // Accounting counts the pages the device got, not the document's.
        EXPECT_NE(job.log.find("PAGE: total " + std::to_string(stream.pages.size()) + "\n"),
                  std::string::npos)
            << job.log;

        unsigned char record[1024];
        EXPECT_EQ(read(monitor, record, sizeof record), 420);
        EXPECT_STREQ(reinterpret_cast<char *>(record + 260), "do_cancel");
        EXPECT_LE(read(monitor, record, sizeof record), 0) << "the record came more than once";
        expect_no_temp_files("cancelled job");
    }
    close(monitor);
}

} // namespace
