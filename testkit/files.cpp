// Host files and folders: whole reads and writes through the standard
// streams, temporary folders through mkdtemp.
#include "testkit/files.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace testkit {

std::string readFile(const std::string &path) {
    // A file that cannot be opened gives an iterator already at its end, so it reads the same as
    // an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> readBytes(const std::string &path) {
    std::string s = readFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void writeFile(const std::string &path, const std::string &data) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // "a/b/c.txt" has the parent "a/b"; a bare "c.txt" has none, and nothing is made. The error
    // code keeps a failure from throwing.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // The temporary stream is closed at the end of this statement, so the data has left its buffer
    // before the function returns.
    std::ofstream(path, std::ios::binary) << data;
}

void writeBytes(const std::string &path, const std::vector<uint8_t> &data) {
    writeFile(path, std::string(data.begin(), data.end()));
}

std::string makeTempDir(const std::string &prefix, const std::string &base) {
    std::string root = base;
    if (root.empty()) {
        const char *t = std::getenv("KELD_TEST_TMP");
        // A variable that is set but empty counts as unset.
        root = t && *t ? t : "/tmp";
    }
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    std::string pattern = root + "/" + prefix + ".XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern then holds the real path.
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void removeTree(const std::string &path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

} // namespace testkit
