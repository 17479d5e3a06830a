/* The library's messages: one line each on standard error, "cms: ..." */
#ifndef CMS_LOG_H
#define CMS_LOG_H

void cms_log(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
