#pragma once

#include "ZavoRovu/fileops/FaultPoints.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"

#include <functional>
#include <map>
#include <string>

namespace zavorovu::test {

// A drop target folder holding "a.txt" ("old"), a dropped "a.txt" ("new") in another
// folder and a data directory for the journals.
struct DropFixture {
    TemporaryDirectory root;
    std::string folder = root / "drop";
    std::string sources = root / "sources";
    std::string data = root / "data";
    std::string source = root / "sources/a.txt";
    std::string target = root / "drop/a.txt";

    DropFixture();

    // Every entry below the root except the data directory, by relative path: file
    // contents, "->target" for links, "/" for folders.
    std::map<std::string, std::string> tree() const;
    // Names in the drop folder that begin with `prefix`.
    std::vector<std::string> namesStartingWith(const std::string& prefix) const;
};

// Runs a function at the points whose name it is given; the others pass.
class HookedFaultPoints final : public FaultPoints {
public:
    std::function<void(std::string_view)> onReach;
    void reach(std::string_view name) override {
        if (onReach) onReach(name);
    }
};

// What a call ends with: "ok", a ConfigError's or FolderDropFailure's message,
// "cancelled", "errno <n>", or "other: <what>".
std::string outcomeOf(const std::function<void()>& call);

}  // namespace zavorovu::test
