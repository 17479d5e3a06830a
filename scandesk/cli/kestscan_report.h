// What kest-scan tells the user on standard error: the progress of the job
// (a bar on a terminal, percent lines otherwise) and the English text of a
// job's status code.
#pragma once

#include <QString>

// English text of a final status code (the UI texts' meaning).
QString StatusText(int nCode);

class ProgressReport {
public:
    ProgressReport();
    void NewPage();
    void Percent(int nPercent);
    // A page side is converted (a line of its own when not on a terminal).
    void Converted();
    // Ends the bar's line before other output.
    void Done();

private:
    bool m_bTerminal;
    int m_nPage = 0;
    int m_nPercent = -1;
    int m_nConverted = 0;
    bool m_bBarShown = false;
};
