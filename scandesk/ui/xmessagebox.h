// The application's modal message box.
#pragma once

#include <QString>

// Type 0: one OK button, result 0. Type 1: Cancel and OK, result 0 for
// Cancel (and Escape), 1 for OK. Other types show nothing and return 0.
int XMessageBox(const QString &strText, int nType);

// A save's outcome or a save refusal: an information box titled UI text
// 122 with one OK button.
void XInformationBox(const QString &strText);
