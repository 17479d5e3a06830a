/* PJL texts of the job header: time, owner, user, job name and the locked-PIN lines. */
#include "prnt.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

namespace {

/* Text from the job goes inside PJL quotes: a quote or a line break would
 * end the command and let the rest of the text act as PJL of its own. */
void neutralise_pjl_text(char *s)
{
    for (; *s; s++) {
        unsigned char c = static_cast<unsigned char>(*s);
        if (c == '"' || c < 0x20 || c == 0x7F)
            *s = '?';
    }
}

bool is_true_word(const char *v)
{
    return v && (!strcasecmp(v, "yes") || !strcasecmp(v, "on") || !strcasecmp(v, "true"));
}

/* Appends "@PJL SET <key>="<text>"" with the text cut to its last n characters. */
bool append_line(char *out, size_t size, const char *key, const char *text, int n)
{
    char cut[1100];
    Getsubtext(text, n, cut, sizeof cut);
    neutralise_pjl_text(cut);
    size_t used = strlen(out);
    int w = snprintf(out + used, size - used, "@PJL SET %s=\"%s\"\n", key, cut);
    return w >= 0 && static_cast<size_t>(w) < size - used;
}

/* Default choice of a PPD option, logged (the PIN digits masked). */
const char *ppd_default(ppd_file_t *ppd, const char *name)
{
    ppd_option_t *opt = ppd ? ppdFindOption(ppd, name) : nullptr;
    if (!opt)
        return nullptr;
    bool secret = strncmp(name, "PinNum", 6) == 0;
    fprintf(stderr, "DEBUG: -->opt_str:%s, opt->defchoices :%s.\n", name,
            secret ? "****" : opt->defchoice);
    return opt->defchoice;
}

/* The locked-print PIN of the job, when it is a PIN job: four digits from
 * the options PinNum1..4 or, where the job gives none, their PPD defaults. */
bool job_pin(const char *options, char pin[5])
{
    cups_option_t *opts = nullptr;
    int n = cupsParseOptions(options ? options : "", 0, &opts);
    const char *ppdPath = getenv("PPD");
    ppd_file_t *ppd = ppdPath ? ppdOpenFile(ppdPath) : nullptr;

    const char *locked = cupsGetOption("LockedPinPrint", n, opts);
    bool pinJob = locked ? is_true_word(locked)
                         : is_true_word(ppd_default(ppd, "LockedPinPrint"));
    for (int i = 0; pinJob && i < 4; i++) {
        char name[16];
        snprintf(name, sizeof name, "PinNum%d", i + 1);
        const char *v = locked ? cupsGetOption(name, n, opts) : nullptr;
        if (!v)
            v = ppd_default(ppd, name);
        if (!v || !isdigit(static_cast<unsigned char>(v[0]))) {
            fputs("DEBUG: -->PIN is not made of digits, the job prints without PIN!\n", stderr);
            pinJob = false;
            break;
        }
        pin[i] = v[0];
    }
    pin[4] = '\0';
    if (ppd)
        ppdClose(ppd);
    cupsFreeOptions(n, opts);
    if (!pinJob)
        fputs("DEBUG: -->pin print isn't need!\n", stderr);
    return pinJob;
}

} // namespace

extern "C" void Getsubtext(const char *text, int n, char *out, size_t size)
{
    if (!out || size == 0)
        return;
    out[0] = '\0';
    if (!text || n <= 0)
        return;
    size_t converted = static_cast<size_t>(-1);
    size_t wl = mbstowcs(nullptr, text, 0);
    if (wl != static_cast<size_t>(-1)) {
        wchar_t *w = static_cast<wchar_t *>(calloc(wl + 1, sizeof(wchar_t)));
        if (w) {
            mbstowcs(w, text, wl + 1);
            size_t start = wl > static_cast<size_t>(n) ? wl - static_cast<size_t>(n) : 0;
            converted = wcstombs(out, w + start, size - 1);
            free(w);
        }
    }
    if (converted == static_cast<size_t>(-1) || converted < 2) {
        size_t len = strlen(text);
        size_t take = len < 48 ? len : 48;
        if (take > size - 1)
            take = size - 1;
        memcpy(out, text + len - take, take);
        converted = take;
    }
    out[converted] = '\0';
}

extern "C" void GetSendTimePJL(char *out, size_t size)
{
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    snprintf(out, size, "%02d:%02d:%02d:%02d:%04d\r\n", tm.tm_min, tm.tm_hour, tm.tm_mday,
             tm.tm_mon + 1, tm.tm_year + 1900);
}

extern "C" int GetPinPrintPJL(char **argv, char *PinPrintPJL, size_t size, int isneedjobowner)
{
    if (!argv || !PinPrintPJL || size == 0 || !argv[1] || !argv[2] || !argv[3])
        return 0;
    PinPrintPJL[0] = '\0';
    bool ok = true;
    if (isneedjobowner) {
        char owner[300] = "vl";
        gethostname(owner + 2, sizeof owner - 3);
        owner[sizeof owner - 1] = '\0';
        ok = append_line(PinPrintPJL, size, "JOBOWNER", owner, 63) && ok;
    }
    ok = append_line(PinPrintPJL, size, "USERNAME", argv[2], 20) && ok;
    const char *slash = strrchr(argv[3], '/');
    const char *name = slash ? slash + 1 : argv[3];
    if (*name == '\0')
        name = argv[1];
    ok = append_line(PinPrintPJL, size, "JOBNAME", name, 256) && ok;
    char pin[5];
    if (job_pin(argv[5], pin)) {
        ok = append_line(PinPrintPJL, size, "PINJOBNAME", argv[2], 20) && ok;
        ok = append_line(PinPrintPJL, size, "JOBPASSWORD", pin, 4) && ok;
    }
    return ok ? 1 : 0;
}
