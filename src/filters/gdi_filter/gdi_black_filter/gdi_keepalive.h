/* Keeps slow devices awake: every 10 seconds two 00 bytes go to the device,
 * but only between commands. */
#ifndef GDI_KEEPALIVE_H
#define GDI_KEEPALIVE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Remembers where the device is (standard output now), so that the bytes
 * reach it even while standard output is lent to the log. */
int InitKeepAliveDevice(void);
/* Starts the 10-second interval timer (first expiry after 10 s). */
int StartKeepAlive(void);
void StopKeepAlive(void);
/* Ends a group of commands: flushes standard output, then allows the two
 * bytes again. */
void EndCommandGroup(void);

#ifdef __cplusplus
}
#endif

#endif
