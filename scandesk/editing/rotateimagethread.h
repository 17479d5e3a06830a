// One worker thread per page of a rotation batch; at most four rotate at a
// time, the others wait their turn.
#pragma once

#include "scantypes.h"

#include <QThread>

#include <atomic>

// Number of rotation workers currently rotating.
extern std::atomic<int> g_nRotateImgThreadNum;

class RotateImageThread : public QThread {
    Q_OBJECT
public:
    // The worker deletes itself once its thread has finished.
    RotateImageThread(const TImageInfo &info, int nRotateType, int nIndexInList, int nTotal, QObject *pParent = nullptr);

    // Rotates the record's page file (RotateType of pageedit.h) and swaps
    // the record's width and height for quarter turns. Usable on any thread.
    static bool Rotate(TImageInfo &info, int nRotateType, const std::atomic<bool> *pCancel = nullptr);

signals:
    // Emitted once per worker unless it was cancelled.
    void rotateProgressReady(bool bRotateResult, TImageInfo info, int nIndexInList, int nTotal);

public slots:
    void onReceiveCancel(bool isCancel);

protected:
    void run() override;

private:
    // Waits for a free place; false when cancelled while waiting.
    bool WaitForTurn();

    TImageInfo m_info;
    int m_nRotateType;
    int m_nIndexInList;
    int m_nTotal;
    std::atomic<bool> m_bCancel{false};
};
