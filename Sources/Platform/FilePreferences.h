#pragma once

#include <map>
#include <memory>
#include <string>

#include "Platform/PreferenceDomain.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace platform {

// Preference domains kept as one XML property list per domain ("<name>.plist") in a
// folder of the application's own data. A synchronize rewrites the file atomically
// only when the cache holds changes, keeping every key it did not change (values of
// foreign kinds included), and then reloads the cache from it. The file keeps its form
// (new files are XML) unless only the other reads back as the domain; when neither
// does, the synchronize fails and writes nothing. A file that is not a
// property list with a dictionary root fails the synchronize and is left as it is.
// A key or text holding a NUL byte, which a property list cannot keep, is refused
// (std::invalid_argument) and changes nothing.
class FilePreferenceDomains final : public PreferenceDomains {
public:
    FilePreferenceDomains(zavorovu::StorageFiles files, std::string folder);
    ~FilePreferenceDomains() override;

    PreferenceDomain& domain(const std::string& name) override;

    // Where a domain's file lives.
    std::string path(const std::string& name) const;

private:
    class Domain;

    zavorovu::StorageFiles files_;
    std::string folder_;
    std::map<std::string, std::unique_ptr<Domain>> domains_;
};

}  // namespace platform
