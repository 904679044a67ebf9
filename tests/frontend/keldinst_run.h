// The fixture of the tests that run the real keldinst: the program under
// test (skipped when it is not built), a temporary folder with an empty
// hard disk in it, the place of the CD beside it (the sample CD copied
// there on demand, or whatever a test puts there), and runs of the program
// on them with its status and output.
#ifndef TESTS_FRONTEND_KELDINST_RUN_H
#define TESTS_FRONTEND_KELDINST_RUN_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/frontend/process.h"

namespace fetest {

class KeldinstRun : public testing::Test {
  protected:
    std::string keldinst; // the program under test
    std::string root;     // the temporary folder, removed at the end
    std::string cd;       // root/cd, not made: copySampleCd or the test fills it
    std::string hd;       // root/hd, an empty folder
    // --cdrom D=cd --drive C=hd
    std::vector<std::string> drives;

    void SetUp() override;
    void TearDown() override;

    // The sample CD copied into cd; nothing when the test is skipped.
    void copySampleCd();
    // keldinst with args, standard input from /dev/null and its output
    // captured, killed after timeoutMs.
    Result run(const std::vector<std::string> &args, int timeoutMs = 10000,
               const ChildSetup &setup = {});
    // An unattended run: --keys keys, the CD cdrom (cd when empty) as D and
    // hd as C, then more.
    Result runKeys(const std::string &keys, const std::string &cdrom = "",
                   const std::vector<std::string> &more = {}, int timeoutMs = 10000,
                   const ChildSetup &setup = {});
};

} // namespace fetest

#endif
