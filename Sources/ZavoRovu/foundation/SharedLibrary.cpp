/*
 * Opens a shared library by name, looks up symbols in it and closes it again, turning loader
 * failures into LibraryUnavailable. open passes the dlopen handle to a SharedLibrary, moves hand
 * it on, and the object still holding it calls dlclose. Addresses from symbol may be used only
 * while that handle stays open.
 */
#include "ZavoRovu/foundation/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace zavorovu {

namespace {

// dlerror clears the pending message as it returns it, and a later call may overwrite its buffer,
// so the text is copied at once.
std::string lastError(const std::string& fallback) {
    const char* error = dlerror();
    return error ? std::string(error) : fallback;
}

}  // namespace

LibraryUnavailable::LibraryUnavailable(std::string soname, std::string function, const std::string& detail)
    : std::runtime_error(detail), soname_(std::move(soname)), function_(std::move(function)) {}

std::string LibraryUnavailable::missing() const {
    return function_.empty() ? soname_ : soname_ + " (" + function_ + ")";
}

SharedLibrary SharedLibrary::open(const std::string& soname) {
    // Only the exact soname: a path or another version is not the library the headers describe.
    if (soname.empty() || soname.find('/') != std::string::npos)
        throw LibraryUnavailable(soname, "", "no library name: " + soname);
    // Clears an older failure, so that lastError reports this dlopen.
    dlerror();
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw LibraryUnavailable(soname, "", lastError(soname + ": cannot be opened"));
    return SharedLibrary(soname, handle);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : soname_(std::move(other.soname_)), handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    // The library held so far is closed before the new handle is taken; without this check a
    // self-move would close the library it keeps.
    if (this != &other) {
        if (handle_) dlclose(handle_);
        soname_ = std::move(other.soname_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedLibrary::~SharedLibrary() {
    if (handle_) dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const {
    dlerror();
    void* address = dlsym(handle_, name);
    // A function is never at null, so null is a missing symbol whatever dlerror says.
    if (!address) throw LibraryUnavailable(soname_, name, lastError(soname_ + ": no " + name));
    return address;
}

}  // namespace zavorovu
