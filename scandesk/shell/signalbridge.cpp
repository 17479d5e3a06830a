/*
 * Turns POSIX signals into the Qt Received signal. OnSignal, the asynchronous handler, writes the
 * signal number as one byte into one end of a socket pair held in a file-scope array. The notifier
 * on the other end then wakes ReadPipe in the bridge's thread. Block and Unblock change only the
 * calling thread's signal mask.
 */
#include "signalbridge.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fdPair[2] = {-1, -1};

void OnSignal(int nSig)
{
    // errno is saved and restored so the interrupted code does not see the value that write left.
    const int nSavedErrno = errno;
    const unsigned char c = static_cast<unsigned char>(nSig);
    [[maybe_unused]] const ssize_t n = ::write(g_fdPair[0], &c, 1);
    errno = nSavedErrno;
}

void SetMask(int nHow, int nSig)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, nSig);
    pthread_sigmask(nHow, &set, nullptr);
}
} // namespace

SignalBridge::SignalBridge(const QList<int> &signalNumbers, QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fdPair) != 0)
        qFatal("socketpair failed");
    m_pNotifier = new QSocketNotifier(g_fdPair[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &SignalBridge::ReadPipe);
    for (const int nSig : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART makes most system calls interrupted by the signal resume instead of failing
        // with EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(nSig, &action, nullptr);
    }
}

SignalBridge::~SignalBridge()
{
    delete m_pNotifier;
    ::close(g_fdPair[0]);
    ::close(g_fdPair[1]);
    g_fdPair[0] = g_fdPair[1] = -1;
}

void SignalBridge::Block(int nSig)
{
    SetMask(SIG_BLOCK, nSig);
}

void SignalBridge::Unblock(int nSig)
{
    SetMask(SIG_UNBLOCK, nSig);
}

void SignalBridge::ReadPipe()
{
    unsigned char c = 0;
    if (::read(g_fdPair[1], &c, 1) == 1)
        emit Received(c);
}
