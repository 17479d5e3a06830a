/* Records shared by the pieces of the SANE backend "kest": what each model
 * offers (from kest-scan --capabilities), the configured devices, and the
 * kest-scan child that streams a job's pages. */
#ifndef KEST_BACKEND_H
#define KEST_BACKEND_H

#include <signal.h>
#include <sys/types.h>

#include <sane/sane.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KEST_NAME_LEN 256
#define KEST_MAX_MODELS 64
#define KEST_MAX_SOURCES 3
#define KEST_MAX_DPIS 8
#define KEST_MAX_AREAS 12
#define KEST_MAX_DEVICES 64
#define KEST_MODES 3

/* A scan area the engine knows by name (kest-scan's --area word). */
typedef struct {
    char word[16];
    int width_mm;
    int height_mm;
} kest_area;

/* One document source of a model: its kest-scan word, the resolutions per
 * colour mode (colour, grey, bw) and the named areas. */
typedef struct {
    char word[16];
    SANE_Word dpis[KEST_MODES][KEST_MAX_DPIS + 1];   /* SANE word lists: count first */
    kest_area areas[KEST_MAX_AREAS];
    int area_count;
} kest_source;

typedef struct {
    char name[KEST_NAME_LEN];
    int network;
    kest_source sources[KEST_MAX_SOURCES];
    int source_count;
} kest_model;

typedef struct {
    kest_model models[KEST_MAX_MODELS];
    int model_count;
    char attached[KEST_MAX_MODELS][KEST_NAME_LEN];   /* models found on USB */
    int attached_count;
} kest_caps;

/* A scanner SANE lists: its model and kest-scan's --device value. The
 * model is a copy, so an open handle outlives a new device list. */
typedef struct {
    kest_model model;
    char address[KEST_NAME_LEN];
    char sane_name[KEST_NAME_LEN + 16];
} kest_device;

/* The streaming kest-scan of an open handle. */
typedef struct {
    pid_t pid;      /* 0: none */
    int fd;         /* read end of its standard output; -1: closed */
} kest_child;

/* Header of one streamed page. */
typedef struct {
    int width, height, depth, channels, bytes_per_line, dpi;
} kest_page;

enum {
    KEST_OPT_COUNT_OPTIONS,
    KEST_OPT_MODE,
    KEST_OPT_SOURCE,
    KEST_OPT_RESOLUTION,
    KEST_OPT_TL_X,
    KEST_OPT_TL_Y,
    KEST_OPT_BR_X,
    KEST_OPT_BR_Y,
    KEST_OPT_BRIGHTNESS,
    KEST_OPT_CONTRAST,
    KEST_OPT_THRESHOLD,
    KEST_OPT_COUNT
};

/* An open scanner: its options and the job in progress. */
typedef struct kest_handle {
    struct kest_handle *next;   /* the backend's open handles */
    kest_device device;
    SANE_Option_Descriptor desc[KEST_OPT_COUNT];
    SANE_String_Const source_names[KEST_MAX_SOURCES + 1];
    SANE_Range x_range, y_range;
    SANE_Int mode;          /* 0 colour, 1 grey, 2 lineart */
    SANE_Int source;        /* index into the model's sources */
    SANE_Word resolution;
    SANE_Fixed tl_x, tl_y, br_x, br_y;
    SANE_Word brightness, contrast;   /* -100..100, applied to grey and colour rows */
    SANE_Word threshold;              /* 0..255, black and white: darker than it is black */
    SANE_Byte tone[256];              /* brightness and contrast as a table of grey levels */
    char args[8][KEST_NAME_LEN];   /* texts of the job's command line */
    kest_child child;
    kest_page page;
    int page_known;         /* a page header was read since the last start */
    long long remaining;    /* bytes of the page still to read */
    int pages;              /* pages read in this job */
    /* sane_cancel was called, perhaps from a signal handler while
     * sane_start or sane_read waited for the child. */
    volatile sig_atomic_t cancelled;
} kest_handle;

/* Sets up the options of a handle for its device, with their defaults. */
void kest_options_init(kest_handle *h);
SANE_Status kest_options_control(kest_handle *h, SANE_Int option, SANE_Action action, void *value, SANE_Int *info);
/* The parameters the options lead to, before the page is known. */
void kest_options_parameters(const kest_handle *h, SANE_Parameters *params);
/* kest-scan's command line for a streamed job of the handle's options
 * (texts kept in the handle); SANE_STATUS_INVAL for an empty scan area. */
SANE_Status kest_options_job(kest_handle *h, char *argv[], int max);
/* The source is the document feeder. */
int kest_options_feeder(const kest_handle *h);
/* Applies brightness and contrast to `len` bytes of 8-bit page rows. */
void kest_options_tone(const kest_handle *h, SANE_Byte *data, SANE_Int len);

/* Debug lines on standard error, shown up to the level in SANE_DEBUG_KEST. */
void kest_debug(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

/* The kest-scan program: $KEST_SCAN_PROGRAM, else the installed one. */
const char *kest_program(void);

/* Runs kest-scan --capabilities and fills `caps`; SANE_STATUS_GOOD or the
 * reason it failed. */
SANE_Status kest_caps_load(kest_caps *caps);
/* Parses the text of kest-scan --capabilities (unknown lines skipped). */
void kest_caps_parse(kest_caps *caps, const char *text);
const kest_model *kest_caps_find(const kest_caps *caps, const char *name);

/* Reads kest.conf from SANE's configuration folders into `devices` (network
 * scanners of known models); bad lines are skipped with a debug line.
 * Returns the number of devices. */
int kest_conf_load(const kest_caps *caps, kest_device *devices, int max);
/* One line of kest.conf: 1 and `device` filled when it names a scanner,
 * 0 for a comment or blank line, -1 for a bad line. */
int kest_conf_line(const kest_caps *caps, const char *line, kest_device *device);

/* Starts `argv` (argv[0] the program) with its standard output on a pipe;
 * standard error goes to ours while debugging, else to /dev/null. */
SANE_Status kest_child_start(kest_child *child, char *const argv[]);
/* Reads the next page header; SANE_STATUS_EOF at the end of the stream. */
SANE_Status kest_child_header(kest_child *child, kest_page *page);
/* Reads up to `max` bytes of page data; SANE_STATUS_EOF when the stream
 * ended early. */
SANE_Status kest_child_read(kest_child *child, SANE_Byte *data, SANE_Int max, SANE_Int *len);
/* Waits for a child whose stream has ended; its exit status as a SANE
 * status (SANE_STATUS_GOOD when the job ended well). */
SANE_Status kest_child_finish(kest_child *child);
/* The SANE status of a kest-scan exit status (a job status code). */
SANE_Status kest_status_of_exit(int code);
/* Stops a child: SIGTERM, its stream closed, then waits for it (SIGKILL
 * only if it does not end in time). */
void kest_child_stop(kest_child *child);

#ifdef __cplusplus
}
#endif

#endif
