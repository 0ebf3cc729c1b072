/*
 * Groups the observed displays by UUID and gives each display number an id. A UUID with one
 * display and no recorded collision is used as it is; otherwise an owner unit is chosen and
 * recorded, and the other displays get suffixes.
 */
#include "ZavoRovu/rules/DisplayIdentity.h"

#include <algorithm>
#include <set>

#include "ZavoRovu/foundation/DecimalText.h"

namespace zavorovu::DisplayIdentity {

std::map<std::uint32_t, std::string> resolve(const std::vector<Observation>& observations,
                                             std::map<std::string, std::uint32_t>& collisionOwners,
                                             const std::map<std::string, std::uint32_t>& previouslySeenUnits) {
    std::map<std::string, std::vector<Observation>> groups;
    for (const Observation& observation : observations) groups[observation.uuid].push_back(observation);

    std::map<std::uint32_t, std::string> ids;
    for (auto& [uuid, group] : groups) {
        // Sorting makes the ids independent of the order in which displays are reported.
        std::stable_sort(group.begin(), group.end(), [](const Observation& a, const Observation& b) {
            if (a.unit != b.unit) return a.unit < b.unit;
            return a.number < b.number;
        });

        const auto recorded = collisionOwners.find(uuid);
        // A lone display still takes the long way once its UUID has collided: if unit 1 is the
        // owner and just unit 2 is attached, it stays "<uuid>-unit-2".
        if (group.size() == 1 && recorded == collisionOwners.end()) {
            ids[group.front().number] = uuid;
            continue;
        }

        std::uint32_t owner = group.front().unit;
        if (recorded != collisionOwners.end()) {
            owner = recorded->second;
        } else if (const auto seen = previouslySeenUnits.find(uuid); seen != previouslySeenUnits.end()) {
            owner = seen->second;
        }
        collisionOwners[uuid] = owner;

        std::set<std::uint32_t> unitsSeen;
        for (const Observation& observation : group) {
            std::string id = uuid;
            if (observation.unit != owner) id += "-unit-" + decimal::formatInteger(observation.unit);
            // A second display with the same unit needs its number as well, or two displays would
            // share an id.
            if (!unitsSeen.insert(observation.unit).second)
                id += "-display-" + decimal::formatInteger(observation.number);
            ids[observation.number] = std::move(id);
        }
    }
    return ids;
}

}  // namespace zavorovu::DisplayIdentity
