#pragma once

#include <string>
#include <string_view>

struct UCollator;

namespace zavorovu {

// The Finder-like order of names (letter case ignored, accents counted, runs of digits by
// their value, the user's locale) and the case-blind search of names, through ICU. One
// object per thread: an ICU collator is not shared between threads.
class BrowserCollation {
public:
    BrowserCollation();
    ~BrowserCollation();
    BrowserCollation(const BrowserCollation&) = delete;
    BrowserCollation& operator=(const BrowserCollation&) = delete;

    // Bytes that order as the names do: "file 2" before "file 10", "a" and "A" the same.
    std::string sortKey(std::string_view name) const;
    // -1, 0 or 1.
    int compare(std::string_view a, std::string_view b) const;
    // The text in canonical form with its letter case folded, for containment tests.
    std::string folded(std::string_view text) const;

private:
    UCollator* collator_ = nullptr;
};

}  // namespace zavorovu
