/* Temporary files of a gdifilter job and the replay of cached streams. */
#include "gdi_job_files.h"

#include "gdi_libraries.h"
#include "kest_fdio.h"
#include "prnt.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// An empty path and fd -1 together mean that no file exists for this kind.
struct JobFile {
    char path[256];
    int fd; /* -1 when closed */
};

// One slot per JobFileKind, indexed by the kind.
JobFile g_files[JOB_FILE_COUNT] = {{"", -1}, {"", -1}, {"", -1}, {"", -1}};

// Only the three cache kinds have a stream global. The input file gets nullptr, so CreateCacheFile
// refuses it and RemoveJobFile skips the reset for it.
int *stream_descriptor(JobFileKind kind)
{
    switch (kind) {
    case JOB_FILE_COLLATE:
        return &gCollateFile;
    case JOB_FILE_ODD:
        return &gManualDuplexOddFile;
    case JOB_FILE_EVEN:
        return &gManualDuplexEvenFile;
    default:
        return nullptr;
    }
}

// pread reads at an explicit offset and leaves the file offset alone, so replays do not depend on
// where earlier reads stopped.
ssize_t read_some(int fd, unsigned char *p, size_t n, off_t at)
{
    ssize_t r;
    do
        r = pread(fd, p, n, at);
    while (r < 0 && errno == EINTR);
    return r;
}

/* Sends bytes [from, from + len) of a cache file to the device. */
bool replay_range(int fd, off_t from, off_t len, unsigned char *buf, size_t block)
{
    // The SIGALRM handler writes only while g_ismiddlepage is 0, so setting it here keeps its two
    // zero bytes out of the replayed data until EndCommandGroup clears it.
    g_ismiddlepage = 1;
    while (len > 0) {
        size_t want = static_cast<off_t>(block) < len ? block : static_cast<size_t>(len);
        ssize_t got = read_some(fd, buf, want, from);
        // got == 0 (the file is shorter than len) also fails, so the loop cannot spin forever.
        if (got <= 0 || !kest_write_all(gDeviceFd, buf, static_cast<size_t>(got)))
            return false;
        from += got;
        len -= got;
    }
    return true;
}

} // namespace

extern "C" int CopyStdinToTempFile(char *path, size_t size)
{
    JobFile &f = g_files[JOB_FILE_INPUT];
    f.fd = pfcupsTempFd(f.path, sizeof f.path);
    if (f.fd < 0) {
        f.path[0] = '\0';
        return 0;
    }
    if (!kest_copy_fd(STDIN_FILENO, f.fd)) {
        // Saved because RemoveJobFile's close and unlink may overwrite errno.
        int copy_errno = errno; // the caller names the reason
        RemoveJobFile(JOB_FILE_INPUT);
        errno = copy_errno;
        return 0;
    }
    // Only the name is kept after the copy; RemoveJobFile later unlinks the file by that name.
    close(f.fd);
    f.fd = -1;
    snprintf(path, size, "%s", f.path);
    return 1;
}

extern "C" int CreateCacheFile(JobFileKind kind)
{
    int *descriptor = stream_descriptor(kind);
    if (!descriptor)
        return 0;
    JobFile &f = g_files[kind];
    f.fd = pfcupsTempFd(f.path, sizeof f.path);
    if (f.fd < 0) {
        f.path[0] = '\0';
        return 0;
    }
    /* 0 means "no file" to the stream; a descriptor of 0 cannot be used. */
    if (f.fd == 0) {
        RemoveJobFile(kind);
        return 0;
    }
    *descriptor = f.fd;
    return 1;
}

extern "C" const char *JobFileName(JobFileKind kind)
{
    return kind < JOB_FILE_COUNT ? g_files[kind].path : "";
}

extern "C" int ReplayCacheFile(JobFileKind kind, int times, size_t block)
{
    JobFile &f = g_files[kind];
    if (f.fd < 0 || block == 0)
        return 0;
    // The end offset is the file length; reads use pread, so moving the offset does not matter.
    off_t len = lseek(f.fd, 0, SEEK_END);
    unsigned char *buf = static_cast<unsigned char *>(malloc(block));
    bool ok = buf && len >= 0;
    // Each pass starts again at offset 0 and the loop stops at the first failure; times <= 0
    // writes nothing and returns 1.
    for (int i = 0; ok && i < times; i++)
        ok = replay_range(f.fd, 0, len, buf, block);
    free(buf);
    return ok ? 1 : 0;
}

extern "C" int ReplayEvenPagesDescending(int lastPage)
{
    JobFile &f = g_files[JOB_FILE_EVEN];
    // For example, lastPage 5 gives pages 2 and 4, so evenPages is 2.
    int evenPages = lastPage / 2;
    if (f.fd < 0 || evenPages > GDI_CACHE_PAGES)
        return 0;
    unsigned char buf[4096];
    for (int k = evenPages - 1; k >= 0; k--) {
        off_t from = 0;
        // A page starts after the sizes of all pages before it: sizes {100, 200, 150} put k = 2 at
        // offset 300.
        for (int j = 0; j < k; j++)
            from += gEvenNumberCacheSize[j];
        if (!replay_range(f.fd, from, gEvenNumberCacheSize[k], buf, sizeof buf))
            return 0;
    }
    return 1;
}

extern "C" void RemoveJobFile(JobFileKind kind)
{
    if (kind >= JOB_FILE_COUNT)
        return;
    JobFile &f = g_files[kind];
    // Resets the stream global to 0 so it no longer holds the descriptor closed just below.
    if (int *descriptor = stream_descriptor(kind))
        *descriptor = 0;
    if (f.fd >= 0)
        close(f.fd);
    f.fd = -1;
    if (f.path[0])
        unlink(f.path);
    f.path[0] = '\0';
}

extern "C" void RemoveJobFiles(void)
{
    for (int k = 0; k < JOB_FILE_COUNT; k++)
        RemoveJobFile(static_cast<JobFileKind>(k));
}
