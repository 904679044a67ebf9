// The message box runs inside the DOS critical-error handler, so the
// dialogs must reach nothing but the BIOS, video memory and the static
// window pool. This reads the dialog sources and every header they pull in:
// none may be the DOS service header, and the dialog sources themselves
// must not name the heap or a DOS service.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testkit/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();

std::string readAll(const fs::path &p) {
    return testkit::readFile(p.string());
}

std::vector<fs::path> dialogSources() {
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(root / "dialog"))
        if (e.path().extension() == ".cpp" || e.path().extension() == ".h")
            files.push_back(e.path());
    return files;
}

// The quoted includes of a source text, in order.
std::vector<std::string> includesOf(const std::string &text) {
    std::vector<std::string> names;
    const std::string directive = "#include \"";
    for (size_t at = text.find(directive); at != std::string::npos;
         at = text.find(directive, at + 1)) {
        size_t from = at + directive.size();
        size_t to = text.find('"', from);
        if (to != std::string::npos) names.push_back(text.substr(from, to - from));
    }
    return names;
}

// Project headers included by the dialog sources, directly or not.
std::set<std::string> includeClosure() {
    std::set<std::string> seen;
    std::vector<fs::path> todo = dialogSources();
    while (!todo.empty()) {
        fs::path file = todo.back();
        todo.pop_back();
        for (const std::string &name : includesOf(readAll(file)))
            if (seen.insert(name).second && fs::exists(root / name)) todo.push_back(root / name);
    }
    return seen;
}

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Names called in text (a word directly followed by an opening parenthesis)
// that start with prefix.
std::vector<std::string> callsStartingWith(const std::string &text, const std::string &prefix) {
    std::vector<std::string> words;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        if (at > 0 && isWordChar(text[at - 1])) continue;
        size_t end = at;
        while (end < text.size() && isWordChar(text[end]))
            end++;
        if (end < text.size() && text[end] == '(') words.push_back(text.substr(at, end - at));
    }
    return words;
}

TEST(DialogStructure, SourcesFound) {
    ASSERT_TRUE(fs::exists(root / "dialog" / "msgbox.cpp")) << root;
    EXPECT_TRUE(includeClosure().count("window/window.h"));
}

TEST(DialogStructure, NoDosServiceReachable) {
    for (const std::string &name : includeClosure())
        EXPECT_NE(name, "platform/api/dos.h");
}

TEST(DialogStructure, NoHeapOrDosCalls) {
    for (const fs::path &file : dialogSources()) {
        std::string text = readAll(file);
        for (const char *prefix : {"heap", "dos", "stream", "exitProgram"})
            for (const std::string &word : callsStartingWith(text, prefix)) {
                bool dosService = word.size() > 3 && word.compare(0, 3, "dos") == 0 &&
                                  std::isupper(static_cast<unsigned char>(word[3]));
                EXPECT_FALSE(word.compare(0, 4, "heap") == 0 || dosService ||
                             word.compare(0, 6, "stream") == 0 || word == "exitProgram")
                    << file << " names " << word;
            }
    }
}

// Every window the dialogs open comes from the static pool.
TEST(DialogStructure, WindowsAreStatic) {
    int calls = 0;
    for (const fs::path &file : dialogSources()) {
        std::string text = readAll(file);
        for (size_t at = text.find("wopen("); at != std::string::npos;
             at = text.find("wopen(", at + 1)) {
            calls++;
            std::string call = text.substr(at, text.find(';', at) - at);
            EXPECT_NE(call.find("WIN_STATIC"), std::string::npos) << file << ": " << call;
        }
    }
    EXPECT_EQ(calls, 2) << "the message box and the prompt dialog";
}

} // namespace
