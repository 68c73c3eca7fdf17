// Loaded by the engine into the pages' web process (never into the program): once a page has
// gone, or a page view's document has been replaced (a view the program keeps for its next page
// shows an empty one), the memory the process's allocator holds free is handed back to the system.
//
// Every page the reader closes (an article, a list, a sheet) frees its layout, its drawn tiles and
// its pictures in the one web process the page views share, but the C allocator keeps the freed
// memory in its arenas for later allocations. Over a session the process held the high-water mark
// of every page it had drawn: 1.6-2x its size at the home page after a few articles, over 1 GiB
// after fifty. A second after the last of a run of closed pages, the arenas are trimmed; the
// process logs what that gave back.

#include <malloc.h>
#include <unistd.h>
#include <webkit/webkit-web-process-extension.h>

#include <cstdio>

namespace {

guint pendingTrim = 0;

// The process's resident size in KiB (0 when it cannot be read).
long residentKiB() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

gboolean trimArenas(gpointer) {
    pendingTrim = 0;
    const long before = residentKiB();
    malloc_trim(0);
    const long after = residentKiB();
    std::fprintf(stderr, "[WEB_PROCESS] a page closed or replaced: %ld KiB given back (%ld KiB resident)\n",
                 before > after ? before - after : 0, after);
    return G_SOURCE_REMOVE;
}

void trimSoon() {
    if (pendingTrim) g_source_remove(pendingTrim);
    pendingTrim = g_timeout_add(1000, trimArenas, nullptr);
}

void pageGone(gpointer, GObject*) { trimSoon(); }

void documentLoaded(WebKitWebPage*, gpointer) { trimSoon(); }

void pageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
    g_object_weak_ref(G_OBJECT(page), pageGone, nullptr);
    // The document before this one has gone.
    g_signal_connect(page, "document-loaded", G_CALLBACK(documentLoaded), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
}
