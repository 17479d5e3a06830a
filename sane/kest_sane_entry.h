/* The entry points of the backend under the names SANE's dll backend looks
 * up (sane_kest_...), the only symbols the library exports. */
#ifndef KEST_SANE_ENTRY_H
#define KEST_SANE_ENTRY_H

#include <sane/sane.h>

/* Makes a symbol visible outside the shared library whatever default visibility the build sets. */
#define KEST_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* SANE's order holds: init before all others, open for a handle, start, then read until end of
   frame, and cancel or close to end a job. */
KEST_EXPORT SANE_Status sane_kest_init(SANE_Int *version_code, SANE_Auth_Callback authorize);
KEST_EXPORT void sane_kest_exit(void);
KEST_EXPORT SANE_Status sane_kest_get_devices(const SANE_Device ***device_list, SANE_Bool local_only);
KEST_EXPORT SANE_Status sane_kest_open(SANE_String_Const name, SANE_Handle *handle);
KEST_EXPORT void sane_kest_close(SANE_Handle handle);
KEST_EXPORT const SANE_Option_Descriptor *sane_kest_get_option_descriptor(SANE_Handle handle, SANE_Int option);
/* Gets or sets one option; info reports inexact values and what the frontend must reload. */
KEST_EXPORT SANE_Status sane_kest_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                                 void *value, SANE_Int *info);
KEST_EXPORT SANE_Status sane_kest_get_parameters(SANE_Handle handle, SANE_Parameters *params);
KEST_EXPORT SANE_Status sane_kest_start(SANE_Handle handle);
KEST_EXPORT SANE_Status sane_kest_read(SANE_Handle handle, SANE_Byte *data, SANE_Int max_length, SANE_Int *length);
KEST_EXPORT void sane_kest_cancel(SANE_Handle handle);
KEST_EXPORT SANE_Status sane_kest_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking);
/* Gives a descriptor the frontend can wait on while a frame is read. */
KEST_EXPORT SANE_Status sane_kest_get_select_fd(SANE_Handle handle, SANE_Int *fd);

#ifdef __cplusplus
}
#endif

#endif
