#pragma once

#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/TemporaryDirectory.h"

#include <string>

namespace zavorovu::test {

// A source tree with the kinds of entries a copy must keep (files, a folder, a link,
// a read-only folder, modes, times and extended attributes with an ACL), a destination
// folder with a sentinel file and a data directory for the journals.
struct CopyFixture {
    TemporaryDirectory root;
    std::string source = root / "source/tree";
    std::string destination = root / "destination";
    std::string data = root / "data";
    std::string sentinel = root / "destination/sentinel.txt";

    CopyFixture();
    // Removes what a run left in the destination and the data directory.
    void resetTargets();
    // The digest of the untouched source.
    FileContentDigest::Snapshot sourceDigest;
    // Names in the destination that are hidden staging items.
    std::vector<std::string> stagingItems() const;
    std::vector<std::string> records() const;
};

// The bytes of a POSIX ACL xattr granting user 12345 read access, for an ACL test.
std::string accessAclGrantingUser(unsigned user);

}  // namespace zavorovu::test
