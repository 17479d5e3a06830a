/* Runs the built prepfilter as CUPS would: filter arguments, PPD and TMPDIR
 * in the environment, the tools found below a staging root. */
#ifndef PREPFILTER_RUN_H
#define PREPFILTER_RUN_H

#include <string>
#include <vector>

#include "filter_run.h"
#include "pdf_layout_fixture.h"

struct PrepfilterResult {
    int status = -1;
    std::string output; /* path of what it wrote on standard output */
    std::string log;    /* its standard error */
};

struct PrepfilterJob {
    std::string model = "lx3100"; /* generated PPD kest-<model>.ppd */
    std::string options;
    std::string input;            /* read from standard input */
    std::string copies = "1";
    std::string title = "report.pdf";
    std::string job_id = "42";
    std::string user = "alice";
};

class PrepfilterTest : public PdfTest {
protected:
    void SetUp() override;
    void TearDown() override;

    PrepfilterResult run(const PrepfilterJob &job);
    /* Runs with a hand-made argument vector (after argv[0]). */
    PrepfilterResult run_args(const std::vector<std::string> &args, const std::string &input,
                              const std::string &model = "lx3100");
    /* The filter's call on `input`: the tools below the staging root, no
     * device, and a scheduler address where nothing answers unless the test
     * set one. */
    FilterInvocation invocation(const std::vector<std::string> &args, const std::string &input,
                                const std::string &model) const;

    std::string staging_;
};

#endif
