#include "ZavoRovu/foundation/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace zavorovu {
namespace {

struct Strings {
    decltype(&::strlen) strlen = nullptr;
    decltype(&::strcmp) strcmp = nullptr;
};

void bindStrings(const SharedLibrary& library, Strings& functions) {
    library.bind(functions.strlen, "strlen");
    library.bind(functions.strcmp, "strcmp");
}

struct Missing {
    void* present = nullptr;
    void* absent = nullptr;
};

void bindMissing(const SharedLibrary& library, Missing& functions) {
    library.bind(functions.present, "strlen");
    library.bind(functions.absent, "wharfline_no_such_function");
}

TEST(SharedLibrary, BindsTheFunctionsOfAnInstalledLibrary) {
    const LazyLibrary<Strings> libc("libc.so.6", bindStrings);
    const Strings& functions = libc.functions();
    EXPECT_EQ(functions.strlen("four"), 4u);
    EXPECT_EQ(&libc.functions(), &functions);
}

// What is not there is told, by library and function, every time it is asked for;
// nothing is bound from a library that lacks one of its functions.
TEST(SharedLibrary, AMissingLibraryOrFunctionIsToldEveryTimeItIsAsked) {
    const struct {
        const char* soname;
        LazyLibrary<Missing>::Binder binder;
        const char* missing;
        const char* function;
    } cases[] = {
        {"libwharfline-none.so.1", bindMissing, "libwharfline-none.so.1", ""},
        {"libc.so.6", bindMissing, "libc.so.6 (wharfline_no_such_function)", "wharfline_no_such_function"},
        // Only a soname: a path is refused before anything is opened.
        {"/lib/x86_64-linux-gnu/libc.so.6", bindMissing, "/lib/x86_64-linux-gnu/libc.so.6", ""},
        {"", bindMissing, "", ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.soname);
        const LazyLibrary<Missing> library(entry.soname, entry.binder);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                library.functions();
                ADD_FAILURE() << "loaded";
            } catch (const LibraryUnavailable& failure) {
                EXPECT_EQ(failure.soname(), entry.soname);
                EXPECT_EQ(failure.function(), entry.function);
                EXPECT_EQ(failure.missing(), entry.missing);
                EXPECT_NE(std::string(failure.what()), "");
            }
        }
    }
}

// The first use may come from any thread: all of them get the one table.
TEST(SharedLibrary, ThreadsAskingAtOnceGetOneTable) {
    const LazyLibrary<Strings> libc("libc.so.6", bindStrings);
    std::vector<const Strings*> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&libc, &slot] { slot = &libc.functions(); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::set<const Strings*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(seen.front()->strcmp("ab", "ab"), 0);
}

}  // namespace
}  // namespace zavorovu
