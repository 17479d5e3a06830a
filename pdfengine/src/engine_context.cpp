#include "engine_context.h"

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>

namespace {

pthread_mutex_t g_fz_mutexes[FZ_LOCK_MAX] = {};
pthread_once_t g_mutexes_once = PTHREAD_ONCE_INIT;
pthread_mutex_t g_base_mutex = PTHREAD_MUTEX_INITIALIZER;
fz_context *g_base = nullptr;

// MuPDF holds these for a few instructions, a glyph cache look-up or a
// reference count, thousands of times a page: a thread that finds one taken
// spins briefly rather than sleeping, as a sleep and its wake-up cost far more
// than the wait.
void init_mutexes()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
    for (pthread_mutex_t &m : g_fz_mutexes)
        pthread_mutex_init(&m, &attr);
    pthread_mutexattr_destroy(&attr);
}

void lock_fz(void *, int lock) { pthread_mutex_lock(&g_fz_mutexes[lock]); }
void unlock_fz(void *, int lock) { pthread_mutex_unlock(&g_fz_mutexes[lock]); }

void log_error(void *, const char *message) { kest_log("kestpdf: %s", message); }
void log_warning(void *, const char *message) { kest_log("kestpdf: warning: %s", message); }

} // namespace

void kest_log(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    for (char *c = text; *c; ++c)
        if ((unsigned char)*c < 0x20 || *c == 0x7f)
            *c = '?';
    fprintf(stderr, "DEBUG: %s\n", text);
}

fz_context *kest_context_new(void)
{
    pthread_once(&g_mutexes_once, init_mutexes);
    pthread_mutex_lock(&g_base_mutex);
    if (!g_base) {
        fz_locks_context locks = {nullptr, lock_fz, unlock_fz};
        g_base = fz_new_context(nullptr, &locks, FZ_STORE_DEFAULT);
        if (g_base) {
            fz_set_error_callback(g_base, log_error, nullptr);
            fz_set_warning_callback(g_base, log_warning, nullptr);
        }
    }
    fz_context *ctx = g_base ? fz_clone_context(g_base) : nullptr;
    pthread_mutex_unlock(&g_base_mutex);
    if (ctx) {
        fz_set_error_callback(ctx, log_error, nullptr);
        fz_set_warning_callback(ctx, log_warning, nullptr);
    }
    return ctx;
}

void kest_context_release_base(void)
{
    pthread_mutex_lock(&g_base_mutex);
    fz_drop_context(g_base);
    g_base = nullptr;
    pthread_mutex_unlock(&g_base_mutex);
}
