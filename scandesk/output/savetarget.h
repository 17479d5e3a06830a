// The file a save writes: first a private temporary file beside the target,
// renamed over the target only when it was written whole, so that a failed
// save (full disk, unreadable page) leaves no half-written file and an
// existing file is replaced only by a complete one.
#pragma once

#include <QString>

class SaveTarget {
public:
    explicit SaveTarget(const QString &strTarget);
    ~SaveTarget();   // removes the temporary file unless committed
    SaveTarget(const SaveTarget &) = delete;
    SaveTarget &operator=(const SaveTarget &) = delete;

    // Creates the empty temporary file (hidden, same suffix as the target,
    // mode 0666 less the umask). False when the folder refuses it.
    bool Create();
    QString TempPath() const { return m_strTemp; }
    // Renames the temporary file to the target.
    bool Commit();
    // Removes the temporary files of every save still being written, for a
    // program that must end before its save workers do.
    static void RemoveUnfinished();

private:
    QString m_strTarget;
    QString m_strTemp;
    bool m_bCommitted = false;
};
