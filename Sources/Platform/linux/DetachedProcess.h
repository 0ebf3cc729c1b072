#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::x11 {

// Starts `argv` (argv[0] found through PATH when it has no '/') in `workingDirectory`
// (empty: ours), detached: in a session of its own, a child of init once started. The
// arguments reach it as the bytes given, a file name that is not UTF-8 included; nothing
// goes through a shell or a text conversion. True once the program is executing; false
// when it could not be found or executed. `started`, when given, gets its process id.
// `environment` ("NAME=value") is added to ours, each in place of a variable of that name.
bool startDetachedProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                          std::int32_t* started = nullptr, const std::vector<std::string>& environment = {});

}  // namespace platform::x11
