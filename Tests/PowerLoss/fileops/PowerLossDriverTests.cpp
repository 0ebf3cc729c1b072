/*
 * Tests the power-loss driver itself by giving it one publication that is durable and two that are
 * not. Each case writes a staging file, renames it to its final name and syncs the folder, and
 * they differ in whether and when the data is synced. check tolerates a short file and
 * checkCompleted does not, so losses must be reported solely for images taken after the operation
 * returned.
 */
#include "ZavoRovu/fileops/PowerLossDriver.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <ostream>

namespace zavorovu {
namespace {

constexpr const char* folder = "/a";
constexpr const char* staging = "/a/.staging";
constexpr const char* published = "/a/copy";
const std::string bytes(3000, 'c');

// Called on the folder, whose fsync makes the rename durable; it does not stand in for an fsync of
// the file's data.
void syncPath(FileSystem& fs, const std::string& path) {
    FileDescriptor fd = openFile(fs, AT_FDCWD, path, O_RDONLY);
    fs.fsync(fd.get());
}

// How an operation publishes a file of `bytes` under `published`.
enum class Publication { unsyncedAsCpDoes, syncedFirst, rewrittenInPlaceAfterwards };

// lossAfterReturn is the expected verdict: true where a completed run can still leave a short
// file.
struct DriverCase {
    const char* name;
    Publication publication;
    bool lossAfterReturn;
};

void PrintTo(const DriverCase& parameters, std::ostream* out) { *out << parameters.name; }

class PowerLossDriverCompletion : public testing::TestWithParam<DriverCase> {};

// While the operation runs its name may hold any part of the bytes; once it has
// returned, every image must hold them all.
TEST_P(PowerLossDriverCompletion, ReportsAShortFileUnderTheNameOnceTheOperationReturned) {
    const DriverCase& parameters = GetParam();
    PowerLossScenario scenario;
    scenario.name = parameters.name;
    scenario.setUp = [](PowerLossFileSystem& fs) { fs.makeFolders(folder); };
    scenario.operation = [&](PowerLossFileSystem& fs) {
        fs.maximumWrite = 1024;
        FileDescriptor file = openFile(fs, AT_FDCWD, staging, O_WRONLY | O_CREAT | O_EXCL, 0644);
        writeAll(fs, file.get(), bytes);
        // Without this sync the name can become durable before the data does, which is the loss
        // the unsynced case must show.
        if (parameters.publication != Publication::unsyncedAsCpDoes) fs.fsync(file.get());
        file.close();
        fs.renameNoReplace(AT_FDCWD, staging, AT_FDCWD, published);
        syncPath(fs, folder);
        if (parameters.publication == Publication::rewrittenInPlaceAfterwards) {
            FileDescriptor again = openFile(fs, AT_FDCWD, published, O_WRONLY);
            // The name is durable by now, but the truncation and the new writes are not synced
            // again, so the file may survive empty or cut short.
            fs.truncate(again.get(), 0);
            writeAll(fs, again.get(), bytes);
        }
    };
    scenario.recover = [](PowerLossFileSystem&) {};
    scenario.check = [](PowerLossFileSystem& fs) -> std::optional<std::string> {
        const SimulatedNode* node = fs.live().find(published);
        // Accepts any prefix: an empty file or 1024 bytes of 'c' passes. A file longer than 3000
        // bytes fails too, because compare stops at the end of bytes and the lengths then differ.
        if (node != nullptr && bytes.compare(0, node->data.size(), node->data) != 0)
            return std::string("bytes that were never written");
        return std::nullopt;
    };
    scenario.checkCompleted = [](PowerLossFileSystem& fs) -> std::optional<std::string> {
        const SimulatedNode* node = fs.live().find(published);
        if (node == nullptr || node->data != bytes) return std::string("not the whole file");
        return std::nullopt;
    };
    const PowerLossReport report = explorePowerLoss(scenario, PowerLossBudget{});
    // Guards against a run that explored no image and so found no loss.
    EXPECT_GT(report.distinct, 0u);
    if (!parameters.lossAfterReturn) {
        EXPECT_EQ(report.lossCount, 0u) << report.summary();
        return;
    }
    ASSERT_GT(report.lossCount, 0u);
    for (const auto& loss : report.losses) {
        // rfind with position 0 tests whether the kind starts with the prefix.
        EXPECT_EQ(loss.kind.rfind("completed, ", 0), 0u) << loss.kind;
        EXPECT_NE(loss.problem.find("not the whole file"), std::string::npos) << loss.problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Publications, PowerLossDriverCompletion,
                         testing::Values(DriverCase{"unsynced_as_cp_does", Publication::unsyncedAsCpDoes, true},
                                         DriverCase{"synced_first", Publication::syncedFirst, false},
                                         DriverCase{"rewritten_in_place_afterwards",
                                                    Publication::rewrittenInPlaceAfterwards, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavorovu
