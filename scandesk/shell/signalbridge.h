// Hands POSIX signals to the thread of a Qt object: the handler only writes
// the signal number into a socket pair; a socket notifier reads it there.
#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

class SignalBridge : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for the given signals (one bridge per process).
    explicit SignalBridge(const QList<int> &signalNumbers, QObject *parent = nullptr);
    ~SignalBridge() override;

    // Holds back a signal until a bridge handles it (call before the process
    // can be found by others).
    static void Block(int nSig);
    static void Unblock(int nSig);

signals:
    void Received(int nSig);

private slots:
    void ReadPipe();

private:
    QSocketNotifier *m_pNotifier = nullptr;
};
