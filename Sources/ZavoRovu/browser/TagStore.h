#pragma once

#include "ZavoRovu/fileops/FileSystem.h"

#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {

// Where an item's tags are kept. Any thread; a failure throws.
class TagStore {
public:
    virtual ~TagStore() = default;
    // The item's tags in their stored order; none when it has none.
    virtual std::vector<std::string> tags(const std::string& path) = 0;
    // Replaces the item's whole tag list.
    virtual void setTags(const std::string& path, const std::vector<std::string>& tags) = 0;
};

// Tags as the freedesktop desktops keep them: the extended attribute "user.xdg.tags",
// comma-separated, on the item itself (a link's target). No tags: no attribute.
class ExtendedAttributeTagStore final : public TagStore {
public:
    static constexpr std::string_view attributeName = "user.xdg.tags";

    explicit ExtendedAttributeTagStore(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

    std::vector<std::string> tags(const std::string& path) override;
    void setTags(const std::string& path, const std::vector<std::string>& tags) override;

private:
    FileSystem& fileSystem_;
};

}  // namespace zavorovu
