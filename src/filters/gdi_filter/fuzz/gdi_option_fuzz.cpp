// The option string of a job: custom page size, page margins and the texts
// that go into the PJL header.
#include "prnt.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    int w, h, top, bottom, right, left;
    GetCustomSize(text.c_str(), &w, &h, 1);
    if (w <= 0 || h <= 0 || w > 14400 * 2 || h > 14400 * 2)
        abort();
    GetPageMargins(text.c_str(), &top, &bottom, &right, &left);
    char out[64];
    Getsubtext(text.c_str(), static_cast<int>(size % 300), out, sizeof out);
    if (strlen(out) >= sizeof out)
        abort();
    char *argv[] = {const_cast<char *>("gdifilter"), const_cast<char *>("1"), &text[0], &text[0],
                    const_cast<char *>("1"), &text[0], nullptr};
    char pjl[GDI_PIN_PJL_SIZE];
    if (GetPinPrintPJL(argv, pjl, sizeof pjl, 1)) {
        // Outside text never ends a quoted PJL value: every line is one PJL command.
        for (const char *line = pjl; *line; line = strchr(line, '\n') + 1)
            if (strncmp(line, "@PJL SET ", 9) != 0 || !strchr(line, '\n'))
                abort();
    }
    return 0;
}
