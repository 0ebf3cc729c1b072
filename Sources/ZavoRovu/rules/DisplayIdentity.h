#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zavorovu {

// Stable text ids for the attached displays. Identical monitors can report one UUID;
// then one of them (the owner) keeps the plain UUID and the others get suffixed ids,
// and the owner is remembered so the ids survive reconnecting in another order.
namespace DisplayIdentity {

struct Observation {
    std::string uuid;
    std::uint32_t unit = 0;    // the display's unit number
    std::uint32_t number = 0;  // the display number the system assigns

    friend bool operator==(const Observation&, const Observation&) = default;
};

// collisionOwners maps every UUID ever seen on more than one display to the unit that
// owns the plain id; it is updated in place and only grows. previouslySeenUnits maps a
// UUID to the unit it was seen under before. Returns display number -> id.
std::map<std::uint32_t, std::string> resolve(const std::vector<Observation>& observations,
                                             std::map<std::string, std::uint32_t>& collisionOwners,
                                             const std::map<std::string, std::uint32_t>& previouslySeenUnits);

}  // namespace DisplayIdentity

}  // namespace zavorovu
