#pragma once

#include <string_view>

namespace zavorovu {

// Named places between the steps of a multi-step operation where a test may stop it,
// to check that what a crash there leaves on disk is recovered. In production no
// FaultPoints object is given and a point costs one null test.
class FaultPoints {
public:
    virtual ~FaultPoints() = default;
    virtual void reach(std::string_view name) = 0;
};

inline void faultPoint(FaultPoints* points, std::string_view name) {
    if (points != nullptr) points->reach(name);
}

}  // namespace zavorovu
