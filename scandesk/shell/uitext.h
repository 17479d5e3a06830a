// Numbered UI texts: every visible text of the application comes from here.
#pragma once

#include <QString>

#include <initializer_list>

enum { UI_TEXT_COUNT = 305 };

struct TUiText {
    int nIndex;          // equal to the row's position
    char szText[256];    // UTF-8, NUL-terminated
};

extern const TUiText g_UiText[UI_TEXT_COUNT];

// Text of row n; the empty string for a number outside the table.
QString GetString(int n);

// The first of the given text numbers whose text equals strText; -1 if none.
int FindUiText(const QString &strText, std::initializer_list<int> numbers);
