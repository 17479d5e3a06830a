// The names a kest-scan job writes in its output folder. A job never
// replaces a file: when any of its names is taken (by an earlier job, or by
// another scanner saving into the same folder), every name of the job gets
// the job's number, "-2", "-3", ... Each name is claimed by creating the
// file exclusively, so two jobs at the same moment never take one name;
// the claims a job did not fill are removed.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class JobNames {
public:
    explicit JobNames(const QString &strFolder);
    ~JobNames();   // removes the claims that hold no file of the job
    JobNames(const JobNames &) = delete;
    JobNames &operator=(const JobNames &) = delete;

    // Claims the names namesOf(suffix) gives for the first free job suffix
    // ("" first, then "-2", "-3", ...). False when the folder takes no new
    // file; nothing is claimed then.
    bool Claim(const std::function<QStringList(const QString &strSuffix)> &namesOf);
    const QStringList &Names() const { return m_names; }
    QString Path(int k) const;
    // Moves a file of the job onto claimed name k (replacing only the claim).
    bool MoveInto(const QString &strFrom, int k);
    // Claimed name k holds the job's file now: it stays.
    void Keep(int k);
    // The claimed names that hold a file (written names stay, empty claims
    // are removed); for a job that must end before its save has reported.
    QStringList KeepWritten();

private:
    void Release();

    QString m_strFolder;
    QStringList m_names;
    QList<bool> m_kept;
};
