#include "prepfilter_run.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "velora_common.h"
#include "kest_paths.h"
#include "tool_run.h"

namespace {

void link_below(const std::string &root, const char *fixed, const std::string &target)
{
    std::string path = root + fixed;
    for (size_t slash = path.find('/', root.size() + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

std::string read_file(const std::string &path)
{
    std::string text;
    if (FILE *f = fopen(path.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, f)) > 0)
            text.append(block, n);
        fclose(f);
    }
    return text;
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

PrepfilterResult PrepfilterTest::run(const PrepfilterJob &job)
{
    setenv("PPD", (std::string(KEST_PPD_BUILD_DIR) + "/kest-" + job.model + ".ppd").c_str(), 1);
    return run_args({job.job_id, job.user, job.title, job.copies, job.options}, job.input);
}

PrepfilterResult PrepfilterTest::run_args(const std::vector<std::string> &args, const std::string &input)
{
    PrepfilterResult result;
    char out[VELORA_PDF_PATH_SIZE], log[VELORA_PDF_PATH_SIZE];
    int out_fd = velora_TempFd(out, sizeof out);
    int log_fd = velora_TempFd(log, sizeof log);
    int in_fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(in_fd, 0) << input;

    std::vector<const char *> argv{PREPFILTER_BINARY};
    for (const std::string &arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);

    /* The filter's environment: tools below the staging root, no device,
     * and a scheduler address where nothing answers. */
    setenv("KEST_STAGING_ROOT", staging_.c_str(), 1);
    unsetenv("DEVICE_URI");
    if (!getenv("CUPS_SERVER"))
        setenv("CUPS_SERVER", "127.0.0.1:9", 1);
    int saved_stderr = dup(STDERR_FILENO);
    dup2(log_fd, STDERR_FILENO);
    result.status = velora_run_tool(argv[0], argv.data(), in_fd, out_fd, "prepfilter");
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    unsetenv("KEST_STAGING_ROOT");

    close(in_fd);
    close(out_fd);
    close(log_fd);
    result.output = out;
    result.log = read_file(log);
    return result;
}
