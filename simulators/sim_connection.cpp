/*
 * Wraps a connected socket in blocking loops. ReadExact repeats ReadSome until n bytes have
 * arrived, and WriteAll repeats send until everything is sent; each retries when interrupted by a
 * signal. Drop shuts the socket down so that a reader blocked on another thread sees end of
 * stream, while the descriptor stays owned until destruction.
 */
#include "sim_connection.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

SimConnection::~SimConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SimConnection::ReadExact(void *pData, size_t n)
{
    auto *p = static_cast<uint8_t *>(pData);
    while (n > 0) {
        // ReadSome is virtual, so a subclass decides where the bytes come from.
        const size_t nGot = ReadSome(p, n);
        // A return of 0 covers both end of stream and a failed read.
        if (nGot == 0)
            return false;
        p += nGot;
        n -= nGot;
    }
    return true;
}

bool SimConnection::ReadExact(std::vector<uint8_t> &buf, size_t n)
{
    buf.resize(n);
    return ReadExact(buf.data(), n);
}

size_t SimConnection::ReadSome(void *pData, size_t n)
{
    for (;;) {
        const ssize_t nGot = ::recv(m_fd, pData, n, 0);
        if (nGot >= 0)
            return static_cast<size_t>(nGot);
        if (errno != EINTR)
            return 0;
    }
}

bool SimConnection::WriteAll(const void *pData, size_t n)
{
    const auto *p = static_cast<const uint8_t *>(pData);
    while (n > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE
        // signal.
        const ssize_t nSent = ::send(m_fd, p, n, MSG_NOSIGNAL);
        if (nSent < 0 && errno == EINTR)
            continue;
        if (nSent <= 0)
            return false;
        p += nSent;
        n -= static_cast<size_t>(nSent);
    }
    return n == 0;
}

void SimConnection::Drop()
{
    // The descriptor stays open until destruction so that it cannot be
    // reused under a thread still using it.
    ::shutdown(m_fd, SHUT_RDWR);
}

bool SimConnection::HasInput()
{
    pollfd fd = {m_fd, POLLIN, 0};
    // Zero timeout, so this only checks and never waits.
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}
