// The job record and the "JobPage" job attribute over IPP.
#include "velora_job.h"

#include "velora_common.h"

#include <cups/cups.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kJobPage[] = "JobPage";

// Reads leading decimal digits and ignores trailing text, so "12abc" gives 12. Null, "abc", a
// strtol range error or anything beyond ±2147483647 gives fallback.
int parse_decimal(const char *text, int fallback)
{
    if (!text)
        return fallback;
    char *end = nullptr;
    errno = 0;
    long n = strtol(text, &end, 10);
    if (end == text || errno || n > 0x7fffffffL || n < -0x7fffffffL)
        return fallback;
    return (int)n;
}

void copy_cleaned(char *field, size_t size, const char *text)
{
    // snprintf returns the full source length, so n >= size means the text was cut; with size 512,
    // a 600-character title keeps its first 511.
    int n = snprintf(field, size, "%s", text ? text : "");
    if (n >= (int)size)
        fprintf(stderr, "DEBUG: Job text longer than %zu bytes was cut.\n", size - 1);
    // The field is passed to clear_up_str only after it is known to be terminated within size.
    clear_up_str(field);
}

void job_uri(int job_id, char *uri, size_t size)
{
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, (int)size, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                     job_id);
}

// Sends the request to the local scheduler; the response, or null on failure.
ipp_t *do_request(ipp_t *request)
{
    // cupsDoRequest frees the request, so neither caller deletes it.
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // Any status from client-error-bad-request upward counts as failure, and the response, which
    // may be null, is deleted here.
    if (cupsLastError() >= IPP_STATUS_ERROR_BAD_REQUEST) {
        fprintf(stderr, "DEBUG: Failed to do request with error (%s).\n", cupsLastErrorString());
        ippDelete(response);
        return nullptr;
    }
    return response;
}

}  // namespace

velora_job *init_velora_job(const char *job_id, const char *user, const char *title, const char *copies)
{
    // calloc zero-fills the record, so the cancel flags, job_pages and job_printed_num start at 0.
    velora_job *job = static_cast<velora_job *>(calloc(1, sizeof(velora_job)));
    if (!job)
        return nullptr;
    // A missing or non-numeric id becomes 0.
    job->job_id = parse_decimal(job_id, 0);
    job->job_copies = parse_decimal(copies, 1);
    if (job->job_copies < 1) {
        fprintf(stderr, "DEBUG: Copies \"%d\" taken as 1.\n", job->job_copies);
        job->job_copies = 1;
    }
    copy_cleaned(job->job_user, sizeof job->job_user, user);
    copy_cleaned(job->job_title, sizeof job->job_title, title);
    char host[256] = "";
    // Passing one byte less than the buffer keeps the initializer's last zero, so the name stays
    // terminated even if cut. job_owner receives this host name.
    if (gethostname(host, sizeof host - 1) == 0 && host[0])
        copy_cleaned(job->job_owner, sizeof job->job_owner, host);
    else
        copy_cleaned(job->job_owner, sizeof job->job_owner, "unknown user");
    return job;
}

void release_velora_job(velora_job *job)
{
    free(job);
}

int setJobAttr(int job_id, const char *user_name, int value)
{
    char uri[HTTP_MAX_URI];
    job_uri(job_id, uri, sizeof uri);
    ipp_t *request = ippNewRequest(IPP_OP_SET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    // An empty or null user name falls back to cupsUser().
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 user_name && *user_name ? user_name : cupsUser());
    ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, kJobPage, value);
    ipp_t *response = do_request(request);
    if (!response)
        return -1;
    ippDelete(response);
    errno = 0;
    perror("DEBUG: cupsDoRequest success\n");
    return 0;
}

int getJobAttr(int job_id, int *value)
{
    char uri[HTTP_MAX_URI];
    job_uri(job_id, uri, sizeof uri);
    fprintf(stderr, "DEBUG: jobURI:%s\n", uri);
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    // Limits the response to the JobPage attribute.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, kJobPage);
    ipp_t *response = do_request(request);
    if (!response)
        return -1;
    ipp_attribute_t *attr = ippFindAttribute(response, kJobPage, IPP_TAG_INTEGER);
    int result = 0;
    // A null value pointer also yields -1, even when the attribute came back.
    if (attr && value) {
        *value = ippGetInteger(attr, 0);
    } else {
        errno = 0;
        perror("DEBUG: job-state=unknown\n");
        result = -1;
    }
    ippDelete(response);
    return result;
}
