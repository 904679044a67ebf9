// Host files and folders for the tests, the fuzzers and the benchmarks: a
// file's bytes read or written whole, and temporary folders made and
// removed.
#ifndef TESTKIT_FILES_H
#define TESTKIT_FILES_H

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// The whole of a file's bytes; empty when it cannot be read.
std::string readFile(const std::string &path);
// The same as bytes.
std::vector<uint8_t> readBytes(const std::string &path);
// Writes data as the whole of the file, making its parent folders first.
void writeFile(const std::string &path, const std::string &data);
void writeBytes(const std::string &path, const std::vector<uint8_t> &data);

// A fresh folder named prefix.XXXXXX under base, or under $KELD_TEST_TMP
// (or /tmp) when base is empty; made with its parents. Empty when it cannot
// be made. The caller removes it.
std::string makeTempDir(const std::string &prefix, const std::string &base = "");
// Removes a tree, ignoring what is not there; nothing for an empty path.
void removeTree(const std::string &path);

} // namespace testkit

#endif
