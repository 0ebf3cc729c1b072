// Read first in every C++ file clang compiles (cmake/Wharfline.cmake). The standard
// library of Debian 12 (libstdc++ 12) calls its own deprecated get_temporary_buffer
// inside std::stable_sort, and clang reports that against the caller, under -Werror
// an error. The library's header is read here once, with that one warning off for it
// alone, as newer libstdc++ does itself; a deprecated call in our code is still reported.
#pragma once

#include <version>

#if defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE < 13
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
#include <memory>
#pragma clang diagnostic pop
#endif
