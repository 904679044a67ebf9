// ISO 9660 images for tests, made from a host directory with genisoimage:
//
//   iso_test::ImageOptions o;  o.joliet = true;  o.hidden = {"SECRET.TXT"};
//   std::string error;
//   ASSERT_TRUE(iso_test::buildImage(treeDir, imagePath, o, &error)) << error;
//
// Recording times are written in UTC, so a file's modification time comes
// back as the same DOS date and time wherever the test runs.
#ifndef TESTS_SUPPORT_ISO_BUILDER_H
#define TESTS_SUPPORT_ISO_BUILDER_H

#include <string>
#include <vector>

#include "testkit/child.h"

namespace iso_test {

struct ImageOptions {
    bool joliet = false;             // a Joliet tree with long names beside the primary one
    bool rockRidge = false;          // Rock Ridge records in the primary tree
    bool longNames = false;          // primary names of up to 31 characters (ISO level 2)
    std::vector<std::string> hidden; // names (globs) given the existence bit
    std::string volume = "KELDCD";   // the volume identifier
};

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
    return true;
}

} // namespace iso_test

#endif
