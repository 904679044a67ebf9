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

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace iso_test {

struct ImageOptions {
    bool joliet = false;             // a Joliet tree with long names beside the primary one
    bool rockRidge = false;          // Rock Ridge records in the primary tree
    bool longNames = false;          // primary names of up to 31 characters (ISO level 2)
    std::vector<std::string> hidden; // names (globs) given the existence bit
};

// Runs argv, its output thrown away; the exit status, or -1.
inline int runQuiet(const std::vector<std::string> &argv) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        setenv("TZ", "UTC", 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        ;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool buildImage(const std::string &tree, const std::string &image,
                       const ImageOptions &options, std::string *error) {
    std::vector<std::string> argv{"genisoimage", "-quiet", "-V", "KELDCD", "-o", image};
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
