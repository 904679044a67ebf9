// The functions of the system's sources that read or write video memory
// themselves, found in the source text: those that hand the screen's
// video segment (or B800h, B000h) to one of the memory primitives (peek*,
// poke*). The pacing tests hold their tables against this list, so that a
// writer added to the code cannot be left out of them. The sources are
// plain functions whose definitions start in the first column and end
// with a "}" there.
#ifndef TESTS_SUPPORT_VIDEO_WRITERS_H
#define TESTS_SUPPORT_VIDEO_WRITERS_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace video_writers {

struct Writer {
    std::string function;
    std::string file; // below the source tree
    bool operator==(const Writer &) const = default;
};

// The writers defined in the .cpp and .h files of folder (below source).
inline std::vector<Writer> inFolder(const std::string &source, const std::string &folder) {
    static const std::regex header(R"(^[A-Za-z_][^;(]*\b([A-Za-z_]\w*)\s*\()");
    static const std::regex access(R"(\b(peek|poke)\w*\(\s*(screen\.videoSeg|0xB[08]00)\b)");
    std::vector<std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(source + "/" + folder)) {
        std::string ext = e.path().extension().string();
        if (ext == ".cpp" || ext == ".h") files.push_back(e.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    std::vector<Writer> out;
    for (const std::string &name : files) {
        std::ifstream in(source + "/" + folder + "/" + name);
        std::string line, function;
        while (std::getline(in, line)) {
            std::smatch m;
            if (line.rfind("}", 0) == 0) {
                function.clear();
                continue;
            }
            if (std::regex_search(line, m, header) && line.find("//") != 0 && line.back() != ';')
                function = m[1];
            if (!function.empty() && std::regex_search(line, access)) {
                Writer w{function, folder + "/" + name};
                if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
            }
        }
    }
    return out;
}

} // namespace video_writers

#endif
