// Advisory lock on a named file, shared by every user's instance.
#pragma once

#include <QString>

class FileLocker {
public:
    explicit FileLocker(const char *pszPath);
    ~FileLocker();
    FileLocker(const FileLocker &) = delete;
    FileLocker &operator=(const FileLocker &) = delete;

    int lock();      // blocking; 0 on success
    int trylock();   // non-blocking; 0 on success
    int unlock();    // always 0

private:
    int Take(int nOperation);

    int m_fd = -1;          // open lock file while held
    char m_szPath[256];
};

// The scan lock file: "/tmp/.veloraScanDesk.lock", or the file named by
// KEST_SCANDESK_LOCK (read once) so that test runs keep to their own lock.
const char *GetScanLockPath();
