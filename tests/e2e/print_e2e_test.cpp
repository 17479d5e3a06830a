// Printing through a real CUPS scheduler: PDFs submitted with lp to queues
// made from our PPDs pass prepfilter and the family's filter, and the stand-in
// network printer must receive a complete, valid stream with the expected
// pages and copies. A cancelled job must end cleanly.

#include "gdi_reader.h"
#include "pclxl_reader.h"
#include "print_scheduler.h"

#include <cups/ipp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string kFixtures = KEST_FIXTURE_DIR;
const std::string kPpds = KEST_PPD_BUILD_DIR;

PrintScheduler *g_scheduler = nullptr;

// What a sheet side looks like, to compare pages of different jobs.
using Fingerprint = size_t;

Fingerprint fingerprint(const pclxl::Page &page)
{
    size_t h = std::hash<long>()(static_cast<long>(page.images.size()));
    for (const pclxl::Image &im : page.images) {
        std::string_view px(reinterpret_cast<const char *>(im.pixels.data()), im.pixels.size());
        h = h * 31 + std::hash<std::string_view>()(px) + static_cast<size_t>(im.x * 7 + im.y);
    }
    return h;
}

// The pages as the device prints them: each page repeated by its copy count.
std::vector<Fingerprint> printed_sides(const pclxl::Stream &s)
{
    std::vector<Fingerprint> sides;
    for (const pclxl::Page &p : s.pages)
        sides.insert(sides.end(), static_cast<size_t>(std::max(1L, p.copies)), fingerprint(p));
    return sides;
}

// Width and height, in device pixels, of the inked area of a page.
std::pair<long, long> ink_extent(const pclxl::Page &page)
{
    long x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    for (const pclxl::Image &im : page.images) {
        long scale = im.src_width ? std::max(1L, im.dst_width / im.src_width) : 1;
        size_t row = static_cast<size_t>(im.src_width) * static_cast<size_t>(im.bytes_per_pixel);
        for (long y = 0; y < im.src_height; ++y)
            for (long x = 0; x < im.src_width; ++x) {
                if (im.pixels[static_cast<size_t>(y) * row + static_cast<size_t>(x * im.bytes_per_pixel)] >= 128)
                    continue;
                long px = im.x / scale + x, py = im.y / scale + y;
                x0 = x0 < 0 ? px : std::min(x0, px), x1 = std::max(x1, px);
                y0 = y0 < 0 ? py : std::min(y0, py), y1 = std::max(y1, py);
            }
    }
    return x0 < 0 ? std::make_pair(0L, 0L) : std::make_pair(x1 - x0 + 1, y1 - y0 + 1);
}

// The scheduler's error lines ("E [date] [Job n] ...").
std::string error_lines(const std::string &log)
{
    std::string found, line;
    std::istringstream in(log);
    while (std::getline(in, line))
        if (line.rfind("E ", 0) == 0)
            found += line + '\n';
    return found;
}

class PrintE2E : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (geteuid() != 0)
            return;
        g_scheduler = new PrintScheduler;
        std::string error;
        bool ok = g_scheduler->start(error) &&
                  g_scheduler->add_queue("xl", kPpds + "/kest-lx3100.ppd", error) &&
                  g_scheduler->add_queue("xl-nocollate", kPpds + "/kest-lo2100.ppd", error) &&
                  g_scheduler->add_queue("xl-snmp", kPpds + "/kest-lx3100.ppd", error, true);
        ok = ok && g_scheduler->add_queue("gdi", kPpds + "/kest-gj200.ppd", error);
        if (!ok) {
            ADD_FAILURE() << error;
            TearDownTestSuite();
        }
    }
    static void TearDownTestSuite()
    {
        if (g_scheduler)
            g_scheduler->stop();
        delete g_scheduler;
        g_scheduler = nullptr;
    }
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "the scheduler runs its filters as user lp, which needs root";
        ASSERT_NE(g_scheduler, nullptr) << "no scheduler";
    }

    // Prints and waits for the job, which must complete.
    JobResult print(const std::string &queue, const std::string &pdf, const std::vector<std::string> &lp_args)
    {
        JobResult r;
        std::string error;
        int id = g_scheduler->submit(queue, kFixtures + "/" + pdf, lp_args, error);
        EXPECT_NE(id, 0) << error;
        if (!id)
            return r;
        r = g_scheduler->wait(g_scheduler->queue(queue), id);
        EXPECT_EQ(r.state, IPP_JOB_COMPLETED) << r.log;
        // The scheduler shows a job's error lines as the printer's state.
        EXPECT_EQ(error_lines(r.log), "") << r.log;
        return r;
    }

    // The device of the PCL XL queue must get one whole, valid stream (masked
    // for products whose devices unmask what they receive; the filter's own
    // tests check which products those are).
    pclxl::Stream print_xl(const std::string &pdf, const std::vector<std::string> &lp_args,
                           const std::string &queue = "xl", int *device_copies = nullptr)
    {
        JobResult r = print(queue, pdf, lp_args);
        if (device_copies)
            *device_copies = r.device_copies;
        pclxl::Stream stream;
        std::string error;
        EXPECT_TRUE(pclxl::parse(r.stream, stream, nullptr) || pclxl::parse(pclxl::unmask(r.stream), stream, &error))
            << error << " (" << r.stream.size() << " bytes)\n" << r.log;
        EXPECT_TRUE(stream.session_ended);
        return stream;
    }

    // The same for the GDI queue: every page decodes and the job is ended.
    gdi::Job print_gdi(const std::string &pdf, const std::vector<std::string> &lp_args)
    {
        JobResult r = print("gdi", pdf, lp_args);
        gdi::Job job;
        std::string error;
        EXPECT_TRUE(gdi::readStream(r.stream, gdi::Family::M, job, error))
            << error << " (" << r.stream.size() << " bytes)\n" << r.log;
        EXPECT_TRUE(job.endOfJob);
        return job;
    }

    // Cancels a long job once its device receives data: it must end cleanly
    // and the queue go on with the next job.
    void cancel_long_job(const std::string &queue_name)
    {
        Queue &queue = g_scheduler->queue(queue_name);
        std::string error;
        int id = g_scheduler->submit(queue_name, kFixtures + "/long120.pdf", {}, error);
        ASSERT_NE(id, 0) << error;
        ASSERT_TRUE(g_scheduler->wait_printing(queue, id)) << "the job never reached the device";
        ASSERT_TRUE(g_scheduler->cancel(id));
        JobResult r = g_scheduler->wait(queue, id, 60);
        EXPECT_EQ(r.state, IPP_JOB_CANCELED) << r.log;
        if (queue_name == "xl") {
            // The scheduler signals the job's whole process group; the
            // device must still get every begun page ended and the session
            // closed.
            pclxl::Stream s;
            std::string error;
            EXPECT_TRUE(pclxl::parse(r.stream, s, nullptr) || pclxl::parse(pclxl::unmask(r.stream), s, &error))
                << error << " (" << r.stream.size() << " bytes)\n" << r.log;
            EXPECT_LT(s.pages.size(), 120u);
        }

        // The filters and the backend end and nothing of the job stays behind.
        EXPECT_TRUE(g_scheduler->wait_programs_ended()) << "a program of the job still runs";
        EXPECT_EQ(g_scheduler->leftover_temp_files(), std::vector<std::string>());
        EXPECT_FALSE(print(queue_name, "text.pdf", {"-P", "1"}).stream.empty());
    }

    // Three numbered pages, printed with the queue's defaults.
    const std::vector<Fingerprint> &plain_text_sides()
    {
        static std::vector<Fingerprint> sides;
        if (sides.empty())
            sides = printed_sides(print_xl("long120.pdf", kFirstThree));
        return sides;
    }

    // Pages 1 to 3 of long120.pdf, which differ in their page numbers.
    static inline const std::vector<std::string> kFirstThree = {"-P", "1-3"};
    static std::vector<std::string> first_three_and(std::vector<std::string> args)
    {
        args.insert(args.begin(), kFirstThree.begin(), kFirstThree.end());
        return args;
    }
};

TEST_F(PrintE2E, PlainJobGivesEveryPageOnce)
{
    const std::vector<Fingerprint> &sides = plain_text_sides();
    ASSERT_EQ(sides.size(), 3u);
    EXPECT_NE(sides[0], sides[1]);
    EXPECT_NE(sides[1], sides[2]);
}

TEST_F(PrintE2E, CopiesFollowCollation)
{
    std::vector<Fingerprint> one = plain_text_sides();
    ASSERT_EQ(one.size(), 3u);
    struct Case {
        const char *collate;
        std::vector<Fingerprint> expected;
    } cases[] = {
        {"Collate=True", {one[0], one[1], one[2], one[0], one[1], one[2]}},
        {"Collate=False", {one[0], one[0], one[1], one[1], one[2], one[2]}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.collate);
        EXPECT_EQ(printed_sides(print_xl("long120.pdf", first_three_and({"-n", "2", "-o", c.collate}))),
                  c.expected);
    }
}

TEST_F(PrintE2E, QueueWithoutCollateHasTheDeviceMakeTheCopies)
{
    // Its PPD offers no Collate option: the stream holds the document once
    // and its PJL asks the device, which prints it that many times.
    int device_copies = 0;
    pclxl::Stream s = print_xl("long120.pdf", first_three_and({"-n", "3"}), "xl-nocollate",
                               &device_copies);
    EXPECT_EQ(s.pages.size(), 3u);
    EXPECT_EQ(printed_sides(s).size(), 3u);
    EXPECT_EQ(device_copies, 3);
    EXPECT_NE(s.prefix.find("@PJL SET QTY=3\n"), std::string::npos) << s.prefix;

    // A queue whose stream holds the copies itself asks the device for none.
    print_xl("long120.pdf", first_three_and({"-n", "2"}), "xl", &device_copies);
    EXPECT_EQ(device_copies, 1);
}

TEST_F(PrintE2E, DeviceIdAskedOfTheDeviceTakesItsTimeWithoutAnError)
{
    // CUPS' socket backend asks the device over SNMP before it answers the
    // filter's device-id query: the job waits for it, and logs no error
    // when no answer comes (print() checks the log).
    EXPECT_EQ(print_xl("long120.pdf", {"-P", "1"}, "xl-snmp").pages.size(), 1u);
}

TEST_F(PrintE2E, PageRangesSelectPages)
{
    std::vector<Fingerprint> one = plain_text_sides();
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(printed_sides(print_xl("long120.pdf", {"-P", "2-3"})), std::vector<Fingerprint>({one[1], one[2]}));
}

TEST_F(PrintE2E, DuplexPagesAskForBothSides)
{
    pclxl::Stream s = print_xl("long120.pdf", first_three_and({"-o", "Duplex=DuplexNoTumble"}));
    ASSERT_GE(s.pages.size(), 3u);
    std::vector<Fingerprint> one = plain_text_sides();
    EXPECT_EQ(fingerprint(s.pages[0]), one[0]);
    for (const pclxl::Page &p : s.pages)
        EXPECT_NE(p.attr(pclxl::kDuplexPageMode), -1) << "a page without duplex binding";
}

TEST_F(PrintE2E, BookletPutsFourPagesOnOneSheet)
{
    // Three pages padded to four, two on each side of one sheet.
    pclxl::Stream s = print_xl("text.pdf", {"-o", "Booklet=True"});
    EXPECT_EQ(s.pages.size(), 2u);
}

TEST_F(PrintE2E, PosterSplitsAPageIntoTiles)
{
    pclxl::Stream s = print_xl("letter.pdf", {"-o", "Poster=2"});
    EXPECT_EQ(s.pages.size(), 4u);
}

TEST_F(PrintE2E, ScalingShrinksTheInkedArea)
{
    pclxl::Stream full = print_xl("vector.pdf", {"-P", "1"});
    pclxl::Stream half = print_xl("vector.pdf", {"-P", "1", "-o", "Scale=0.5"});
    ASSERT_EQ(full.pages.size(), 1u);
    ASSERT_EQ(half.pages.size(), 1u);
    auto f = ink_extent(full.pages[0]), h = ink_extent(half.pages[0]);
    ASSERT_GT(f.first, 0);
    EXPECT_NEAR(static_cast<double>(h.first) / static_cast<double>(f.first), 0.5, 0.05);
    EXPECT_NEAR(static_cast<double>(h.second) / static_cast<double>(f.second), 0.5, 0.05);
}

TEST_F(PrintE2E, CancelledJobEndsCleanly)
{
    cancel_long_job("xl");
}

bool has_ink(const gdi::Page &p)
{
    return std::any_of(p.image.bits.begin(), p.image.bits.end(), [](uint8_t b) { return b != 0; });
}

TEST_F(PrintE2E, GdiJobDecodesPageForPage)
{
    gdi::Job job = print_gdi("long120.pdf", kFirstThree);
    ASSERT_EQ(job.pages.size(), 3u);
    for (const gdi::Page &p : job.pages)
        EXPECT_TRUE(has_ink(p));
    EXPECT_FALSE(job.pages[0].image.samePixels(job.pages[1].image));
    EXPECT_FALSE(job.pages[1].image.samePixels(job.pages[2].image));
}

TEST_F(PrintE2E, GdiCopiesFollowCollation)
{
    // Collated copies are sent again whole; uncollated ones are asked of the device.
    gdi::Job collated = print_gdi("long120.pdf", first_three_and({"-n", "2", "-o", "Collate=True"}));
    ASSERT_EQ(collated.pages.size(), 6u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(collated.pages[i].image.samePixels(collated.pages[i + 3].image)) << "page " << i + 1;

    gdi::Job uncollated = print_gdi("long120.pdf", first_three_and({"-n", "2", "-o", "Collate=False"}));
    ASSERT_EQ(uncollated.pages.size(), 3u);
    for (const gdi::Page &p : uncollated.pages)
        EXPECT_EQ(p.copies, 2);
}

TEST_F(PrintE2E, GdiDuplexFillsTheLastSheet)
{
    gdi::Job job = print_gdi("long120.pdf", first_three_and({"-o", "Duplex=DuplexNoTumble"}));
    ASSERT_EQ(job.pages.size(), 4u);
    EXPECT_TRUE(has_ink(job.pages[2]));
    EXPECT_FALSE(has_ink(job.pages[3])) << "the filler page is blank";
}

TEST_F(PrintE2E, GdiCancelledJobEndsCleanly)
{
    cancel_long_job("gdi");
}

} // namespace
