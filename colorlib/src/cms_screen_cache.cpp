#include "cms_screen_cache.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

namespace {

/* A process screens with a handful of matrices (a plane each) and one ink
 * table per page setting: a few places suffice, and bound what a long-lived
 * client keeps. */
const int kPlaces = 16;

struct Place {
    CMS_LAYOUT_KEY key;
    CMS_LAYOUT layout;
    int users;
    unsigned long used; /* when last found or kept */
    bool filled;
};

Place g_places[kPlaces];
unsigned long g_clock;
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;

bool same_key(const CMS_LAYOUT_KEY &a, const CMS_LAYOUT_KEY &b)
{
    return a.thresh == b.thresh && a.width == b.width && a.height == b.height && a.bits == b.bits &&
           a.grey == b.grey && (!a.grey || memcmp(a.ink, b.ink, sizeof a.ink) == 0);
}

/* Under the lock: the place holding `key`, or NULL. */
Place *place_of(const CMS_LAYOUT_KEY *key)
{
    for (Place &p : g_places)
        if (p.filled && same_key(p.key, *key))
            return &p;
    return nullptr;
}

const CMS_LAYOUT *hold(Place *p)
{
    ++p->users;
    p->used = ++g_clock;
    return &p->layout;
}

} // namespace

const CMS_LAYOUT *cms_layout_find(const CMS_LAYOUT_KEY *key)
{
    pthread_mutex_lock(&g_lock);
    Place *p = place_of(key);
    const CMS_LAYOUT *found = p ? hold(p) : nullptr;
    pthread_mutex_unlock(&g_lock);
    return found;
}

const CMS_LAYOUT *cms_layout_keep(const CMS_LAYOUT_KEY *key, const CMS_LAYOUT *made)
{
    pthread_mutex_lock(&g_lock);
    const CMS_LAYOUT *kept = nullptr;
    if (Place *p = place_of(key)) {
        free(made->rows);
        kept = hold(p);
    } else {
        /* An empty place, else the one unused longest. */
        Place *free_place = nullptr;
        for (Place &q : g_places)
            if (q.users == 0 && (!free_place || !q.filled || (free_place->filled && q.used < free_place->used)))
                free_place = &q;
        if (free_place) {
            if (free_place->filled)
                free(free_place->layout.rows);
            free_place->key = *key;
            free_place->layout = *made;
            free_place->filled = true;
            free_place->users = 0;
            kept = hold(free_place);
        }
    }
    pthread_mutex_unlock(&g_lock);
    return kept;
}

void cms_layout_release(const CMS_LAYOUT *layout)
{
    if (!layout)
        return;
    pthread_mutex_lock(&g_lock);
    for (Place &p : g_places)
        if (&p.layout == layout && p.users > 0)
            --p.users;
    pthread_mutex_unlock(&g_lock);
}

/* A client that unloads the library gets the kept layouts' memory back. */
__attribute__((destructor)) static void cms_layout_drop_all(void)
{
    for (Place &p : g_places) {
        free(p.layout.rows);
        p = Place();
    }
}
