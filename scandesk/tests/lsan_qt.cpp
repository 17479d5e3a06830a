// Leak-checker suppressions for memory the Qt platform plugins keep until
// exit; they hold when the tests run outside the project's test script too
// (test discovery at build time).
extern "C" const char *__lsan_default_suppressions();

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt5\nleak:libqoffscreen\nleak:libqxcb\nleak:libfontconfig\nleak:libdbus\nleak:libglib\n";
}
