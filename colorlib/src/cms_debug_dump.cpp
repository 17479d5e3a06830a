/*
 * Writes a page as raw bytes into the folder named by CMS_DEBUG_DIR_ENV, after checking through an
 * open descriptor that it is a real directory owned by the effective user with no group or other
 * access. The file is created relative to that same descriptor, so the folder that was checked is
 * the folder written into.
 */
#include "cms_debug_dump.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cms_log.h"

namespace {

const char *dump_dir() { return getenv(CMS_DEBUG_DIR_ENV); }

/* Opens the folder without following a link and checks that it is private. */
int open_private_dir(const char *path)
{
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int cms_debug_dump_wanted(void)
{
    const char *dir = dump_dir();
    return dir && *dir;
}

int cms_debug_dump(const uint8_t *data, size_t size, int width, int height)
{
    if (!cms_debug_dump_wanted())
        return -1;
    const int dirfd = open_private_dir(dump_dir());
    if (dirfd < 0) {
        cms_log("cms: debug folder is not a private folder, no dump\n");
        return -1;
    }
    char name[64];
    snprintf(name, sizeof name, "ht_single_8bit_%d_%d_%d.raw", width, height, 0);
    // O_EXCL turns an existing file into a failure, and the name ends in a fixed 0, so a second
    // dump of the same size is refused rather than overwritten.
    const int fd = openat(dirfd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(dirfd);
    if (fd < 0) {
        cms_log("cms: cannot create the debug dump %s\n", name);
        return -1;
    }
    size_t done = 0;
    // write may store fewer bytes than asked, so this loops until all are written; it retries on
    // EINTR and stops on any other error or a zero return.
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fd);
    return done == size ? 0 : -1;
}
