/*
 * Reads numbered texts from g_UiText as QStrings, and finds which of several numbers carries a
 * given text.
 */
#include "uitext.h"

QString GetString(int n)
{
    if (n < 0 || n >= UI_TEXT_COUNT)
        return QString();
    return QString::fromUtf8(g_UiText[n].szText);
}

int FindUiText(const QString &strText, std::initializer_list<int> numbers)
{
    for (const int n : numbers) {
        if (strText == GetString(n))
            return n;
    }
    return -1;
}
