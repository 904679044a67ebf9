// ISO 9660 images for tests, made from a host directory with genisoimage:
//
//   iso_test::ImageOptions o;  o.joliet = true;  o.hidden = {"SECRET.TXT"};
//   std::string error;
//   ASSERT_TRUE(iso_test::buildImage(treeDir, imagePath, o, &error)) << error;
//
// Recording times are written in UTC, so a file's modification time comes
// back as the same DOS date and time wherever the test runs. Two versions
// of one name (FILE.TXT;1 and FILE.TXT;2), which no host tree can give,
// come from renaming records of the image made:
//
//   o.renamed = {{"VERSA.TXT;1", "VERSA.TXT;2"}, {"VERSB.TXT;1", "VERSA.TXT;1"}};
#ifndef TESTS_SUPPORT_ISO_BUILDER_H
#define TESTS_SUPPORT_ISO_BUILDER_H

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "testkit/child.h"

namespace iso_test {

struct ImageOptions {
    bool joliet = false;             // a Joliet tree with long names beside the primary one
    bool rockRidge = false;          // Rock Ridge records in the primary tree
    bool longNames = false;          // primary names of up to 31 characters (ISO level 2)
    std::vector<std::string> hidden; // names (globs) given the existence bit
    std::string volume = "KELDCD";   // the volume identifier
    // Primary identifiers as recorded (with their version), each renamed
    // once the image is made to one of the same length: only the primary
    // records change, Joliet and Rock Ridge keep the names of the tree.
    std::vector<std::pair<std::string, std::string>> renamed;
};

// Renames the primary record of identifier from (its length byte and
// name, as recorded) to to, of the same length, in the image file; false
// when there is no such record.
inline bool renameRecord(const std::string &image, const std::string &from, const std::string &to) {
    if (from.size() != to.size()) return false;
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), {}};
    std::string key = std::string(1, char(from.size())) + from;
    size_t at = bytes.find(key);
    // A directory record's identifier starts 33 bytes into it.
    while (at != std::string::npos && at < 32)
        at = bytes.find(key, at + 1);
    if (at == std::string::npos) return false;
    file.clear();
    file.seekp(std::streamoff(at + 1));
    file.write(to.data(), std::streamsize(to.size()));
    return bool(file);
}

// Runs argv, its output thrown away, recording times in UTC; the exit
// status, or -1.
inline int runQuiet(const std::vector<std::string> &argv) {
    return testkit::runChild(argv, {testkit::ChildOutput::discard, {"TZ=UTC"}, 0}).status;
}

inline bool buildImage(const std::string &tree, const std::string &image,
                       const ImageOptions &options, std::string *error) {
    std::vector<std::string> argv{"genisoimage", "-quiet", "-V", options.volume, "-o", image};
    if (options.joliet) argv.insert(argv.end(), {"-J", "-joliet-long"});
    if (options.rockRidge) argv.push_back("-R");
    if (options.longNames) argv.insert(argv.end(), {"-iso-level", "2"});
    for (const std::string &h : options.hidden)
        argv.insert(argv.end(), {"-hidden", h});
    argv.push_back(tree);
    int status = runQuiet(argv);
    if (status != 0) {
        if (error) *error = "genisoimage failed with status " + std::to_string(status);
        return false;
    }
    for (const auto &[from, to] : options.renamed)
        if (!renameRecord(image, from, to)) {
            if (error) *error = "no record " + from + " to rename to " + to;
            return false;
        }
    return true;
}

} // namespace iso_test

#endif
