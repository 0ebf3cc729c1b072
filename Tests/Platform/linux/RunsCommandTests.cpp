/*
 * Tries runsCommand with command lines as processes might show them, against one entry's command.
 * A temporary folder holds two executable scripts and a link to one of them, and it is passed as
 * the only folder to search, so the result does not hang on the programs installed on the machine.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "Platform/linux/X11Workspace.h"

namespace platform::x11 {
namespace {

// Which processes run an entry's command: the same program however it was named (a bare
// name found through PATH, a link to it, or a script after its interpreter), with the
// entry's own arguments first.
TEST(RunsCommand, TheSameProgramWithTheEntrysArgumentsFirst) {
    QTemporaryDir directory;
    const std::string folder = directory.path().toStdString();
    for (const char* name : {"tool", "other"}) {
        std::ofstream(folder + "/" + name) << "#!/bin/sh\n";
        ::chmod((folder + "/" + name).c_str(), 0755);
    }
    // The link has a path of its own but leads to the same file, so comparing the paths as text
    // would not be enough.
    std::filesystem::create_symlink(folder + "/tool", folder + "/link-to-tool");
    const std::string tool = folder + "/tool";
    const std::vector<std::string> command{"tool", "--single-instance", "org.example.Tool"};
    struct Case {
        const char* name;
        std::vector<std::string> commandLine;
        std::string executable;
        bool runs;
    };
    // In two of the matching rows the executable is env or dash and not the tool, so the command
    // line alone must show the match. The last row is the reverse: the right executable with an
    // empty command line does not count.
    const Case cases[] = {
        {"by its path, more arguments after", {tool, "--single-instance", "org.example.Tool", "--x"}, tool, true},
        {"by its bare name", {"tool", "--single-instance", "org.example.Tool"}, "/usr/bin/env", true},
        {"through a link", {folder + "/link-to-tool", "--single-instance", "org.example.Tool"}, tool, true},
        {"a script after its interpreter", {"/bin/sh", tool, "--single-instance", "org.example.Tool"}, "/bin/dash",
         true},
        {"other arguments", {tool, "--single-instance", "org.example.Other"}, tool, false},
        {"too few arguments", {tool, "--single-instance"}, tool, false},
        {"another program", {folder + "/other", "--single-instance", "org.example.Tool"}, folder + "/other", false},
        {"no arguments at all", {}, tool, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(runsCommand(command, each.commandLine, each.executable, {folder}), each.runs);
    }
    EXPECT_FALSE(runsCommand({"missing-program"}, {"missing-program"}, "", {folder})) << "a program not found";
}

}  // namespace
}  // namespace platform::x11
