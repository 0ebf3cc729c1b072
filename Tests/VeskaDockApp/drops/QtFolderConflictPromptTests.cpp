#include "VeskaDock/drops/QtFolderConflictPrompt.h"

#include <gtest/gtest.h>

#include <string>

namespace veskadock {
namespace {

// Two names that differ only in bytes that are not text must not look alike in the prompt.
TEST(QtFolderConflictPrompt, ShowsBytesOfANameThatAreNotTextAsEscapes) {
    const DockFolderConflict latin1{"/src/caf\xE9.txt",
                                    "/home/u/Do\xEF\xBF\xBD"
                                    "cs\xFF/caf\xE9.txt",
                                    zavorovu::FolderDropOperation::copy, false};
    const DockFolderConflict other{"/src/caf\xE8.txt", "/home/u/Docs/caf\xE8.txt", zavorovu::FolderDropOperation::copy,
                                   false};
    EXPECT_EQ(folderConflictTexts::takenName(latin1), "caf\\xE9.txt");
    EXPECT_NE(folderConflictTexts::takenName(latin1), folderConflictTexts::takenName(other));
    EXPECT_NE(folderConflictTexts::operationDetail(latin1).find("Do\xEF\xBF\xBD"
                                                                "cs\\xFF"),
              std::string::npos);
}

}  // namespace
}  // namespace veskadock
