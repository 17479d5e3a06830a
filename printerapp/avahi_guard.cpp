// PAPPL 1.3 browses DNS-SD for the add-printer page and the `devices`
// sub-command with the Avahi client it made at start-up, even when there
// was none (no Avahi daemon running): Avahi then ends the whole server on
// an assertion. These stand in front of Avahi's browsers (found first, as
// the program's own symbols) and refuse a missing client, which PAPPL takes
// as a failed browse: the page lists the other devices.
#include <avahi-client/lookup.h>
#include <dlfcn.h>

extern "C" {

AvahiServiceBrowser *avahi_service_browser_new(AvahiClient *client, AvahiIfIndex interface, AvahiProtocol protocol,
                                               const char *type, const char *domain, AvahiLookupFlags flags,
                                               AvahiServiceBrowserCallback callback, void *userdata)
{
    using Browse = decltype(&avahi_service_browser_new);
    static const auto avahi = reinterpret_cast<Browse>(dlsym(RTLD_NEXT, "avahi_service_browser_new"));
    if (!client || !avahi)
        return nullptr;
    return avahi(client, interface, protocol, type, domain, flags, callback, userdata);
}

AvahiRecordBrowser *avahi_record_browser_new(AvahiClient *client, AvahiIfIndex interface, AvahiProtocol protocol,
                                             const char *name, uint16_t clazz, uint16_t type, AvahiLookupFlags flags,
                                             AvahiRecordBrowserCallback callback, void *userdata)
{
    using Browse = decltype(&avahi_record_browser_new);
    static const auto avahi = reinterpret_cast<Browse>(dlsym(RTLD_NEXT, "avahi_record_browser_new"));
    if (!client || !avahi)
        return nullptr;
    return avahi(client, interface, protocol, name, clazz, type, flags, callback, userdata);
}

}  // extern "C"
