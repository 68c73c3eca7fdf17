#pragma once
// A shared library opened at its first use, for code that most runs never need (the PDF pages,
// the barcode reader, the calendar files): a run that does not use it does not pay for loading it
// and the libraries it brings.
//
// The code that uses one lists the functions it calls once, as an X-macro, makes a table of them
// and calls them through it:
//
//     #define ZV_ZIP_CALLS(X) X(zip_open) X(zip_close)
//     ZV_LAZY_TABLE(ZipCalls, ZV_ZIP_CALLS)
//     const ZipCalls* zip() { return platform::lazyTable<ZipCalls>("libzip.so.4", "zip files"); }
//     ... if (const ZipCalls* z = zip()) z->zip_open(...);
//
// A library or a function that is missing makes the table unusable (nullptr); the reason is
// logged once and the caller takes its failure path.

#include <mutex>
#include <string>

namespace platform {

class LazyLibrary {
public:
    // `soname`: the name the dynamic loader knows the library by ("libzbar.so.0").
    explicit LazyLibrary(std::string soname);
    ~LazyLibrary();
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Opens the library (once); false when it cannot be loaded, with the reason in error().
    bool open();
    // The function of that name in the opened library; nullptr when missing (the reason in error()).
    void* symbol(const char* name);
    const std::string& soname() const { return soname_; }
    const std::string& error() const { return error_; }

private:
    std::string soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
    std::string error_;
};

// Logs that the library cannot be used, and why.
void logLazyLibraryFailure(const LazyLibrary& library, const char* purpose);


// The table of functions of the library `soname`, filled at the first call; nullptr (logged once)
// when the library or one of its functions is missing.
template <class Table>
const Table* lazyTable(const char* soname, const char* purpose) {
    static LazyLibrary library(soname);
    static const Table table(library);
    static const bool logged = table.complete || (logLazyLibraryFailure(library, purpose), true);
    (void)logged;
    return table.complete ? &table : nullptr;
}

// The libraries every installation has but most runs never call (text layout and drawing,
// pictures, the Secret Service): their functions are called through the macros of
// platform/LazyDrawing.h, platform/LazyPixbuf.h and the keychain's source, which keep the code's
// ordinary calls (`cairo_paint(cr)`) and open the library at the first one.
enum class RequiredLibrary { Cairo, Pango, PangoCairo, Pixbuf, Secret };

// The function `name` of `library`, opening the library at the first call. A library that is
// part of the installation and cannot be loaded ends the process with the reason (status 127, as
// the dynamic loader does when a program's library is missing).
void* requiredSymbol(RequiredLibrary library, const char* name);

}  // namespace platform

// The function `fn` of the required library `library`, looked up once per place of call:
//     #define cairo_paint(...) ZV_REQUIRED_CALL(Cairo, cairo_paint)(__VA_ARGS__)
#define ZV_REQUIRED_CALL(library, fn)                                                            \
    ([]() noexcept {                                                                             \
        static const auto function = reinterpret_cast<decltype(&fn)>(                            \
            ::platform::requiredSymbol(::platform::RequiredLibrary::library, #fn));              \
        return function;                                                                         \
    }())

// The table type `Type` of the functions of `LIST`, each a pointer of the function's own type,
// filled from the library its constructor is given; `complete` when every one was found.
#define ZV_LAZY_TYPE(name) using name##_lazy_type = decltype(&name);
#define ZV_LAZY_MEMBER(name) name##_lazy_type name = nullptr;
#define ZV_LAZY_FILL(name)                                                          \
    name = reinterpret_cast<name##_lazy_type>(library.symbol(#name)); \
    complete = complete && name != nullptr;
#define ZV_LAZY_TABLE(Type, LIST)                             \
    LIST(ZV_LAZY_TYPE)                                        \
    struct Type {                                             \
        LIST(ZV_LAZY_MEMBER)                                  \
        bool complete = false;                                \
        explicit Type(platform::LazyLibrary& library) {       \
            complete = library.open();                        \
            if (complete) { LIST(ZV_LAZY_FILL) }              \
        }                                                     \
    };
