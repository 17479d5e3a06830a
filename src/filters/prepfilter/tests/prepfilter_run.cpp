/*
 * Fixture for running the built filter: `SetUp` builds a staging root of tool symlinks,
 * `invocation` builds a filter call around it, and `run_args` runs that call with the output
 * written to a registered temporary file.
 */
#include "prepfilter_run.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "velora_common.h"
#include "kest_paths.h"

namespace {

// Creates each parent folder below `root` in turn, ignoring those that already exist, then links
// the fixed tool path to its build location.
void link_below(const std::string &root, const char *fixed, const std::string &target)
{
    std::string path = root + fixed;
    for (size_t slash = path.find('/', root.size() + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

// Used with `FTW_DEPTH`, so entries go before their folders; `FTW_PHYS` removes the symlinks
// themselves and leaves their targets alone.
int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

} // namespace

void PrepfilterTest::SetUp()
{
    PdfTest::SetUp();
    char root[] = "/tmp/prepfilter-staging-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    staging_ = root;
    link_below(staging_, KEST_PDFSCALE_PATH, KEST_PDFSCALE_BUILD_PATH);
    link_below(staging_, KEST_GS, KEST_GS);
    link_below(staging_, KEST_PDFTOPDF, KEST_PDFTOPDF);
}

void PrepfilterTest::TearDown()
{
    nftw(staging_.c_str(), remove_entry, 8, FTW_DEPTH | FTW_PHYS);
    PdfTest::TearDown();
}

FilterInvocation PrepfilterTest::invocation(const std::vector<std::string> &args, const std::string &input,
                                            const std::string &model) const
{
    FilterInvocation call;
    call.program = PREPFILTER_BINARY;
    call.args = {PREPFILTER_BINARY};
    call.args.insert(call.args.end(), args.begin(), args.end());
    call.stdin_file = input;
    // The PPD is chosen by model name from the build folder; an unknown model gives a missing PPD.
    call.env = {{"PPD", std::string(KEST_PPD_BUILD_DIR) + "/kest-" + model + ".ppd"},
                {"KEST_STAGING_ROOT", staging_}};
    // Only a default: the job-page suite sets its own scheduler address before any run.
    if (!getenv("CUPS_SERVER"))
        call.env["CUPS_SERVER"] = "127.0.0.1:9";
    // The filter runs with no device URI.
    call.unset_env = {"DEVICE_URI"};
    return call;
}

PrepfilterResult PrepfilterTest::run(const PrepfilterJob &job)
{
    return run_args({job.job_id, job.user, job.title, job.copies, job.options}, job.input, job.model);
}

PrepfilterResult PrepfilterTest::run_args(const std::vector<std::string> &args, const std::string &input,
                                          const std::string &model)
{
    /* The output is a registered temporary file: the fixture's end check
     * sees it removed with the others. */
    char out[VELORA_PDF_PATH_SIZE];
    // Only the name is kept; the filter's standard output is sent to that file.
    int out_fd = velora_TempFd(out, sizeof out);
    EXPECT_GE(out_fd, 0);
    close(out_fd);
    FilterInvocation call = invocation(args, input, model);
    call.stdout_file = out;
    const FilterResult ran = run_filter(call);
    PrepfilterResult result;
    result.status = ran.status;
    result.output = out;
    result.log = ran.log;
    return result;
}
