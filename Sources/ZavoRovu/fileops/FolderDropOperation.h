#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace zavorovu {

// What a folder drop does with each dropped item. The raw values are stored in the
// replacement journal.
enum class FolderDropOperation { move, copy, alias };

std::string_view rawValue(FolderDropOperation operation);
std::optional<FolderDropOperation> folderDropOperation(std::string_view raw);

// The user's answer to a name clash.
enum class FolderDropChoice { proceed, replace, keepBoth, skip, cancel };

std::string_view rawValue(FolderDropChoice choice);
std::optional<FolderDropChoice> folderDropChoice(std::string_view raw);

// The folder or the dropped item is no longer what the user saw; the drop item
// stops and nothing was changed by it.
class FolderDropFailure final : public std::exception {
public:
    enum class Kind { destinationChanged, sourceChanged };

    static FolderDropFailure destinationChanged() { return FolderDropFailure(Kind::destinationChanged); }
    static FolderDropFailure sourceChanged() { return FolderDropFailure(Kind::sourceChanged); }

    Kind kind() const { return kind_; }
    // The localized text.
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    friend bool operator==(const FolderDropFailure& a, const FolderDropFailure& b) { return a.kind_ == b.kind_; }

private:
    explicit FolderDropFailure(Kind kind);

    Kind kind_;
    std::string message_;
};

}  // namespace zavorovu
