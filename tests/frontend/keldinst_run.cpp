// The fixture of the tests that run the real keldinst.
#include "tests/frontend/keldinst_run.h"

#include <filesystem>

namespace fetest {

namespace fs = std::filesystem;

// Gives a test its own root and the C and D folders under it, then runs keldinst on them through
// fetest::run. SetUp leaves off at the first missing piece, so root stays empty after a skip and
// copySampleCd can tell by that. runKeys names its drives itself, while a test calling run
// directly passes drives among its args.
void KeldinstRun::SetUp() {
    keldinst = keldinstPath();
    if (keldinst.empty()) GTEST_SKIP() << "keldinst is not built";
    root = makeTempDir();
    ASSERT_FALSE(root.empty()) << "no temporary folder";
    cd = root + "/cd";
    hd = root + "/hd";
    fs::create_directories(hd);
    drives = {"--cdrom", "D=" + cd, "--drive", "C=" + hd};
}

void KeldinstRun::TearDown() {
    // googletest calls TearDown after a skip in SetUp too, so root may be empty here.
    removeTree(root);
}

void KeldinstRun::copySampleCd() {
    if (root.empty()) return; // skipped, or no folder to copy into
    fs::copy(sourceDir() + "/samples/cd", cd, fs::copy_options::recursive);
}

Result KeldinstRun::run(const std::vector<std::string> &args, int timeoutMs,
                        const ChildSetup &setup) {
    std::vector<std::string> argv = {keldinst};
    argv.insert(argv.end(), args.begin(), args.end());
    // The qualifier is needed: a plain run would find the member.
    return fetest::run(argv, {}, timeoutMs, setup);
}

Result KeldinstRun::runKeys(const std::string &keys, const std::string &cdrom,
                            const std::vector<std::string> &more, int timeoutMs,
                            const ChildSetup &setup) {
    std::vector<std::string> args = {
        "--keys", keys, "--cdrom", "D=" + (cdrom.empty() ? cd : cdrom), "--drive", "C=" + hd};
    args.insert(args.end(), more.begin(), more.end());
    return run(args, timeoutMs, setup);
}

} // namespace fetest
