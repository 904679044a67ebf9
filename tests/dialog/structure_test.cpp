// The message box runs inside the DOS critical-error handler, so the
// dialogs must reach nothing but the BIOS, video memory and the static
// window pool. This reads the dialog sources and every header they pull in:
// none may be the DOS service header, and the dialog sources themselves
// must not name the heap or a DOS service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();

std::string readAll(const fs::path &p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> dialogSources() {
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(root / "dialog"))
        if (e.path().extension() == ".cpp" || e.path().extension() == ".h")
            files.push_back(e.path());
    return files;
}

// Project headers included by the dialog sources, directly or not.
std::set<std::string> includeClosure() {
    std::set<std::string> seen;
    std::vector<fs::path> todo = dialogSources();
    const std::regex include("#include\\s+\"([^\"]+)\"");
    while (!todo.empty()) {
        fs::path file = todo.back();
        todo.pop_back();
        std::string text = readAll(file);
        for (std::sregex_iterator i(text.begin(), text.end(), include), end; i != end; ++i) {
            std::string name = (*i)[1];
            if (seen.insert(name).second && fs::exists(root / name)) todo.push_back(root / name);
        }
    }
    return seen;
}

TEST(DialogStructure, SourcesFound) {
    ASSERT_TRUE(fs::exists(root / "dialog" / "msgbox.cpp")) << root;
    EXPECT_TRUE(includeClosure().count("window/window.h"));
}

TEST(DialogStructure, NoDosServiceReachable) {
    for (const std::string &name : includeClosure())
        EXPECT_NE(name, "platform/dos.h");
}

TEST(DialogStructure, NoHeapOrDosCalls) {
    const std::regex banned("\\b(heapAlloc|heapFree|dos[A-Z]\\w*|streamOpen|exitProgram)\\b");
    for (const fs::path &file : dialogSources()) {
        std::string text = readAll(file);
        std::smatch m;
        EXPECT_FALSE(std::regex_search(text, m, banned)) << file << " names " << m.str();
    }
}

// Every window the dialogs open comes from the static pool.
TEST(DialogStructure, WindowsAreStatic) {
    const std::regex wopenCall("wopen\\(([^;]*)\\);");
    int calls = 0;
    for (const fs::path &file : dialogSources()) {
        std::string text = readAll(file);
        for (std::sregex_iterator i(text.begin(), text.end(), wopenCall), end; i != end; ++i) {
            calls++;
            std::string args = (*i)[1];
            EXPECT_NE(args.find("WIN_STATIC"), std::string::npos)
                << file << ": wopen(" << args << ")";
        }
    }
    EXPECT_EQ(calls, 2) << "the message box and the prompt dialog";
}

} // namespace
