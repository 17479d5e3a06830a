/*
 * End-to-end tests of the built filter: each runs it on a fixture document with a model and
 * options, then checks the exit status, the log text, and the output's page sizes or per-page
 * labels.
 */
#include "prepfilter_run.h"

#include <unistd.h>

#include "kest_paths.h"

using Labels = std::vector<std::string>;

namespace {

bool logged(const PrepfilterResult &r, const std::string &text)
{
    // A plain substring search of the whole standard error.
    return r.log.find(text) != std::string::npos;
}

} // namespace

TEST_F(PrepfilterTest, WrongArgumentCountIsRefused)
{
    // Four arguments after the program name give argc 5, below the six required.
    PrepfilterResult r = run_args({"1", "alice", "title", "1"}, fixture("text.pdf"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(logged(r, "Usage: " PREPFILTER_BINARY " job user title copies options [file]"));
}

TEST_F(PrepfilterTest, PlainJobAndJobFromAFile)
{
    PrepfilterJob job;
    job.input = fixture("text.pdf");
    PrepfilterResult r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(pdfinfo_sizes(r.output), repeat(kA4, 3));
    EXPECT_TRUE(logged(r, "exited with no errors"));

    // A sixth argument is the document to read, so the empty standard input is ignored and the
    // 5-page mixed document is printed.
    r = run_args({"7", "alice", "t", "1", "", fixture("mixed.pdf")}, fixture("empty.pdf"));
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(pdfinfo_sizes(r.output).size(), 5u);
}

TEST_F(PrepfilterTest, EmptyInputGivesNoOutputAndSuccess)
{
    PrepfilterJob job;
    job.input = fixture("empty.pdf");
    PrepfilterResult r = run(job);
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(pdfinfo_sizes(r.output).size(), 0u);
    // The output file still exists: the test created it, and the filter writes nothing to it.
    EXPECT_EQ(access(r.output.c_str(), F_OK), 0);
    EXPECT_TRUE(logged(r, "INFO: The print file is empty"));
}

TEST_F(PrepfilterTest, UnreadableDocumentsFailWithAClearMessage)
{
    // Truncated, non-PDF and encrypted files all fail at the first geometry read.
    for (const char *bad : {"truncated.pdf", "notpdf.pdf", "encrypted.pdf"}) {
        PrepfilterJob job;
        job.input = fixture(bad);
        PrepfilterResult r = run(job);
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_TRUE(logged(r, "ERROR: The print file is not a readable PDF document.")) << bad << r.log;
        EXPECT_TRUE(logged(r, "exited with status 1!")) << bad;
    }

    PrepfilterJob job;
    job.input = fixture("text.pdf");
    // With no PPD for the model, the option record cannot be made and start-up stops.
    job.model = "no-such-model";
    PrepfilterResult r = run(job);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(logged(r, "ERROR: Unable to read the job options (no PPD).")) << r.log;
}

TEST_F(PrepfilterTest, OddDuplexJobsGetABlankPageForCopies)
{
    struct Case {
        const char *model, *copies, *options;
        int pages, expected;
    } cases[] = {
        {"lx3100", "2", "Duplex=DuplexNoTumble", 5, 6},
        {"lx3100", "2", "Duplex=DuplexNoTumble", 4, 4},
        {"lx3100", "1", "Duplex=DuplexNoTumble", 5, 5},
        {"lx3100", "2", "Duplex=None", 5, 5},
        {"av1100", "2", "Duplex=DuplexNoTumble", 5, 5},
    };
    for (const Case &c : cases) {
        PrepfilterJob job;
        job.model = c.model;
        job.copies = c.copies;
        job.options = c.options;
        job.input = numbered(c.pages);
        PrepfilterResult r = run(job);
        ASSERT_EQ(r.status, 0) << r.log;
        Labels labels = page_labels(r.output);
        EXPECT_EQ(labels.size(), static_cast<size_t>(c.expected)) << c.model << " copies " << c.copies << " "
                                                                  << c.options << " pages " << c.pages;
        if (c.expected > c.pages) {
            // "-" is the label of a page with no number, so the added page must be last.
            EXPECT_EQ(labels.back(), "-");
        }
    }
}

/* pdftopdf, which every job passes first (booklet option removed), puts
 * every page on the job's media; sizes are checked on the composites
 * themselves in the pdf unit's tests. Here the flow decides. */
TEST_F(PrepfilterTest, CoversAndMixedSizeDuplexExceptOnArvo)
{
    PrepfilterJob job;
    job.options = "Duplex=DuplexNoTumble";
    job.input = fixture("mixed.pdf");
    PrepfilterResult r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    // On the default model, mixed sizes in duplex still give five pages, all on A4 after the final
    // pass.
    EXPECT_EQ(pdfinfo_sizes(r.output), repeat(kA4, 5));

    job.options = "Duplex=DuplexNoTumble CoverPrint=True PrintOnFrontOut=True";
    job.input = numbered(4);
    r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    // A front cover and duplex add blank backs: after the front cover and after the last page.
    EXPECT_EQ(page_labels(r.output), (Labels{"1", "-", "2", "3", "4", "-"}));

    job.model = "av1100";
    r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    // av1100 has no page layout, so the cover options change nothing.
    EXPECT_EQ(page_labels(r.output), (Labels{"1", "2", "3", "4"}));
    job.options = "Duplex=DuplexNoTumble";
    job.input = fixture("mixed.pdf");
    r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(pdfinfo_sizes(r.output).size(), 5u);
}

/* The final pdftopdf pass puts each sheet side on the queue's A4 media. */
TEST_F(PrepfilterTest, BookletBoundOnTheRightIsFilledAndReversed)
{
    PrepfilterJob job;
    job.options = "Booklet=True BookletBindEdge=Right";
    job.input = numbered(6);
    PrepfilterResult r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_TRUE(logged(r, "DEBUG: Need to reverse, because of right booklet staple."));
    EXPECT_EQ(pdfinfo_sizes(r.output), repeat(kA4, 4));
    // Six pages are filled to a full booklet and reversed for the right bind edge; labels such as
    // "4+5" are two pages on one side.
    EXPECT_EQ(page_labels(r.output), (Labels{"4+5", "6+3", "2", "1"}));
}

TEST_F(PrepfilterTest, BookletAtTheDocumentsOwnSizeUsesTheDoubleSheet)
{
    PrepfilterJob job;
    job.options = "Booklet=True PamphletPageSize=True PageSize=A5";
    job.input = joined({blank_pages({kA5}), blank_pages({kA5})});
    PrepfilterResult r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    // An A5 document printed at its own size is imposed on the A4 double sheet, which the later
    // step's command line shows.
    EXPECT_TRUE(logged(r, "in A4.\n")) << r.log;
    EXPECT_TRUE(logged(r, "Booklet=True media-top-margin=0.0")) << r.log;
    EXPECT_TRUE(logged(r, " PageSize=A4 Collate")) << r.log;
    EXPECT_EQ(pdfinfo_sizes(r.output).size(), 2u);

    /* A Letter job (pdftopdf puts the pages on the job's media first) has
     * no double sheet: the booklet keeps the job's page size. */
    job.options = "Booklet=True PamphletPageSize=True PageSize=Letter";
    job.input = fixture("text.pdf");
    r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    // Letter has no double sheet among A4, A5 and Big16K, so that step logs nothing.
    EXPECT_FALSE(logged(r, "pamphlet Output file")) << r.log;
}

TEST_F(PrepfilterTest, PosterScaleAndBlankPages)
{
    PrepfilterJob job;
    job.model = "av1100"; /* poster and scaling apply on every series */
    job.options = "Poster=2";
    job.input = fixture("letter.pdf");
    PrepfilterResult r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(pdfinfo_sizes(r.output), repeat(kA4, 4));
    // Poster=2 turns one Letter page into four A4 tiles; the first tile does not show a line from
    // far down the page.
    EXPECT_EQ(page_text(r.output, 1).find("Line 40"), std::string::npos);

    job.options = "Scale=0.5";
    job.input = fixture("text.pdf");
    r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(pdfinfo_sizes(r.output), repeat(kA4, 3));
    // The scaling tool is run from the staging root with the rate in six decimals.
    EXPECT_TRUE(logged(r, "pdfscale command: bash " + staging_ + KEST_PDFSCALE_PATH + " -s 0.500000")) << r.log;
    EXPECT_TRUE(logged(r, "only need to update the input pdf file name"));

    job.options = "SkipBlankPage=True";
    job.input = joined({blank_pages({kA4}), numbered(2), blank_pages({kA4})});
    r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    // Leading and trailing blank pages are removed, leaving the two numbered ones.
    EXPECT_EQ(page_labels(r.output), (Labels{"1", "2"}));
}

TEST_F(PrepfilterTest, PosterLevelsOutOfRangeAreSaidAndIgnored)
{
    // Each level is refused by the resolver, reported as not 2, 3 or 4, and printed as a single
    // page.
    for (const char *level : {"5", "0", "-2", "100"}) {
        PrepfilterJob job;
        job.options = std::string("Poster=") + level;
        job.input = fixture("letter.pdf");
        PrepfilterResult r = run(job);
        ASSERT_EQ(r.status, 0) << r.log;
        EXPECT_EQ(pdfinfo_sizes(r.output).size(), 1u) << level;
        EXPECT_TRUE(logged(r, std::string("INFO: Poster level \"") + level + "\" is not 2, 3 or 4")) << level;
    }
}

/* The odd job first gets a blank back for its last page, so that the
 * turned stack lines up: backs 2, 4, blank, then fronts 1, 3, 5. */
TEST_F(PrepfilterTest, ManualDuplexPrintsTheBacksFirst)
{
    PrepfilterJob job;
    job.model = "gk300";
    job.options = "Duplex=DuplexNoTumble Collate=False";
    job.input = numbered(5);
    PrepfilterResult r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;
    // Collate=False, 5 pages: the backs 2 and 4 plus a blank, then the fronts 1, 3 and 5.
    EXPECT_EQ(page_labels(r.output), (Labels{"2", "4", "-", "1", "3", "5"}));
}

TEST_F(PrepfilterTest, JobTextRunsNoCommandAndLeavesNothingBehind)
{
    std::string marker = tmpdir_ + "/pwned";
    // Any shell expansion of the job text would create the marker file; each case checks that it
    // is still absent.
    const std::string inject = "$(touch " + marker + ")`touch " + marker + "`;touch " + marker;
    struct Case {
        const char *what;
        std::string title, options;
    } cases[] = {
        {"title", "report\"; " + inject + "\n'x'", ""},
        {"page size", "t", "PageSize=Custom.100x100\"" + inject + " OutputPageSize=True"},
        {"page size with a newline", "t", "PageSize='A4\nBooklet=True' OutputPageSize=True"},
        {"page ranges", "t", "page-ranges='1-2" + inject + "'"},
        {"booklet page size", "t", "Booklet=True PageSize='A5\" " + inject + "'"},
        {"scale", "t", "Scale='0.5;" + inject + "'"},
    };
    for (const Case &c : cases) {
        PrepfilterJob job;
        job.title = c.title;
        job.options = c.options;
        job.input = fixture("text.pdf");
        PrepfilterResult r = run(job);
        // Each case must still print the document, so odd job text only affects the options it is
        // in.
        EXPECT_EQ(r.status, 0) << c.what << r.log;
        EXPECT_FALSE(pdfinfo_sizes(r.output).empty()) << c.what;
        EXPECT_NE(access(marker.c_str(), F_OK), 0) << c.what;
        EXPECT_EQ(r.log.find("\nuid="), std::string::npos) << c.what;
    }
}
