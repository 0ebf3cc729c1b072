#pragma once

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace zavorovu {

// A library opened at its first use is not there, or lacks a function its users call.
class LibraryUnavailable : public std::runtime_error {
public:
    LibraryUnavailable(std::string soname, std::string function, const std::string& detail);

    const std::string& soname() const { return soname_; }
    // Empty when the library itself could not be opened.
    const std::string& function() const { return function_; }
    // The library's name, with the missing function when it was one: "libx.so.1 (x_open)".
    std::string missing() const;

private:
    std::string soname_;
    std::string function_;
};

// A library opened by its exact soname with every symbol bound now and kept to its users
// (RTLD_NOW | RTLD_LOCAL); closed with the last move of it.
class SharedLibrary {
public:
    // Throws LibraryUnavailable.
    static SharedLibrary open(const std::string& soname);

    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary();

    // Throws LibraryUnavailable naming the function.
    void* symbol(const char* name) const;

    template <typename Function>
    void bind(Function& slot, const char* name) const {
        slot = reinterpret_cast<Function>(symbol(name));
    }

private:
    SharedLibrary(std::string soname, void* handle) : soname_(std::move(soname)), handle_(handle) {}

    std::string soname_;
    void* handle_ = nullptr;
};

// A table of a library's functions, filled at the first use on whichever thread asks
// first, so that a process that never needs the library never maps it. Every later use
// gets the same table, or the same failure; the library stays open while the table lives.
template <typename Functions>
class LazyLibrary {
public:
    using Binder = void (*)(const SharedLibrary&, Functions&);

    LazyLibrary(std::string soname, Binder binder) : soname_(std::move(soname)), binder_(binder) {}

    const std::string& soname() const { return soname_; }

    // Throws LibraryUnavailable.
    const Functions& functions() const {
        std::call_once(once_, [this] {
            try {
                SharedLibrary library = SharedLibrary::open(soname_);
                Functions bound{};
                binder_(library, bound);
                functions_ = bound;
                library_.emplace(std::move(library));
            } catch (const LibraryUnavailable& failure) {
                failure_.emplace(failure);
            }
        });
        if (failure_) throw *failure_;
        return functions_;
    }

private:
    std::string soname_;
    Binder binder_;
    mutable std::once_flag once_;
    mutable Functions functions_{};
    mutable std::optional<SharedLibrary> library_;
    mutable std::optional<LibraryUnavailable> failure_;
};

}  // namespace zavorovu
