/*
 * Derives an application id from a bundle identifier and a home folder, registers a GApplication
 * under it, and passes links from a later process to the one that registered first. The "open" and
 * "activate" signals are connected before registration and reach the stored handlers through a raw
 * pointer to the reader. Until setHandlers has run the handlers are empty, and a signal that comes
 * in then does nothing. After create, isRemote decides which way a caller goes: set handlers, or
 * call handOver.
 */
#include "GtkReaderApplication.h"

namespace gui {

namespace {

constexpr const char* kDefaultApplicationId = "org.zelvo.Reader";
// Enough of the digest to tell home folders apart.
constexpr size_t kDigestDigits = 16;

}  // namespace

std::string GtkReaderApplication::applicationIdFor(const std::string& bundleIdentifier, const std::string& homeFolder) {
    // The length -1 makes GLib read up to the terminating null; the returned hex string belongs to
    // the caller, hence the g_free below.
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, homeFolder.c_str(), -1);
    // The leading "h" is needed because an element of an application id may not start with a
    // digit, which a hex digest often does.
    const std::string part = "h" + std::string(digest ? digest : "").substr(0, kDigestDigits);
    g_free(digest);
    const std::string id = bundleIdentifier + "." + part;
    // The fallback id keeps the digest part, so two homes stay apart even when the bundle
    // identifier is unusable.
    return g_application_id_is_valid(id.c_str()) ? id : std::string(kDefaultApplicationId) + "." + part;
}

std::unique_ptr<GtkReaderApplication> GtkReaderApplication::create(const std::string& applicationId, std::string* error) {
    std::unique_ptr<GtkReaderApplication> reader(new GtkReaderApplication());
    reader->applicationId_ = g_application_id_is_valid(applicationId.c_str()) ? applicationId : kDefaultApplicationId;
    reader->application_ =
        GObjectPtr<GApplication>::adopt(g_application_new(reader->applicationId_.c_str(), G_APPLICATION_HANDLES_OPEN));
    GtkReaderApplication* self = reader.get();
    reader->opened_ = SignalConnection::connect<void(GApplication*, GFile**, gint, gchar*)>(
        reader->application_.get(), "open", [self](GApplication*, GFile** files, gint count, gchar*) {
            std::vector<std::string> uris;
            for (gint i = 0; i < count; ++i) {
                // A file without a URI is left out of the list; g_free accepts the null.
                gchar* uri = files[i] ? g_file_get_uri(files[i]) : nullptr;
                if (uri) uris.emplace_back(uri);
                g_free(uri);
            }
            if (self->onOpen_) self->onOpen_(uris);
        });
    reader->activated_ = SignalConnection::connect<void(GApplication*)>(reader->application_.get(), "activate",
                                                                       [self](GApplication*) {
                                                                           if (self->onActivate_) self->onActivate_();
                                                                       });
    GError* failure = nullptr;
    // Registration settles whether this process is the first or a remote one, so isRemote has an
    // answer only after it. On failure the reader is destroyed on return, which disconnects both
    // signals.
    if (!g_application_register(reader->application(), nullptr, &failure)) {
        if (error) *error = failure ? failure->message : "the application cannot register";
        if (failure) g_error_free(failure);
        return nullptr;
    }
    return reader;
}

GtkReaderApplication::~GtkReaderApplication() {
    // Both lambdas hold a pointer to this object, so they must be gone before its handlers are.
    opened_.disconnect();
    activated_.disconnect();
}

bool GtkReaderApplication::isRemote() const { return g_application_get_is_remote(application()); }

bool GtkReaderApplication::handOver(const std::vector<std::string>& uris, std::string* error) {
    if (!isRemote()) {
        if (error) *error = "no other reader runs on this home folder";
        return false;
    }
    if (uris.empty()) {
        g_application_activate(application());
    } else {
        std::vector<GFile*> files;
        for (const std::string& uri : uris) files.push_back(g_file_new_for_uri(uri.c_str()));
        g_application_open(application(), files.data(), static_cast<gint>(files.size()), "");
        for (GFile* file : files) g_object_unref(file);
    }
    // For a remote application the open or activate call only queues a bus message. The flush
    // blocks until it is written out; without it a process that exits right away could lose the
    // links.
    GDBusConnection* bus = g_application_get_dbus_connection(application());
    GError* failure = nullptr;
    if (bus && !g_dbus_connection_flush_sync(bus, nullptr, &failure)) {
        if (error) *error = failure ? failure->message : "the session bus did not take the links";
        if (failure) g_error_free(failure);
        return false;
    }
    return true;
}

void GtkReaderApplication::setHandlers(OpenHandler onOpen, ActivateHandler onActivate) {
    onOpen_ = std::move(onOpen);
    onActivate_ = std::move(onActivate);
}

}  // namespace gui
