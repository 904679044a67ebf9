// keldinst when the host's memory runs out: a CD image whose \KELDINST is
// one directory of 8 MiB (inside the image reader's limit) holding some
// 180,000 records, under an address-space limit that a whole installation
// of a small CD fits in easily but the listing of that directory does not.
// The run ends with one line and status 6, in the terminal and unattended,
// never by an abort.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/keldinst_run.h"
#include "tests/frontend/process.h"
#include "tests/frontend/pty_run.h"
#include "tests/support/iso_builder.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

const rlim_t ADDRESS_SPACE_LIMIT = 80000 * 1024; // bytes
const uint32_t BLOCK = 2048;
const uint32_t DIRECTORY_BLOCKS = 4096; // 8 MiB

void setAddressSpaceLimit() {
    struct rlimit rl = {ADDRESS_SPACE_LIMIT, ADDRESS_SPACE_LIMIT};
    setrlimit(RLIMIT_AS, &rl);
}

uint32_t le32(const std::string &b, size_t p) {
    return uint32_t(uint8_t(b[p])) | uint32_t(uint8_t(b[p + 1])) << 8 |
           uint32_t(uint8_t(b[p + 2])) << 16 | uint32_t(uint8_t(b[p + 3])) << 24;
}

// A both-endian 32-bit field of a directory record.
void putBoth32(std::string &b, size_t p, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        b[p + i] = char(v >> (8 * i));
        b[p + 7 - i] = char(v >> (8 * i));
    }
}

// The offset of the directory record named identifier (as recorded).
size_t recordOffset(const std::string &b, const std::string &identifier) {
    std::string key = std::string(1, char(identifier.size())) + identifier;
    size_t at = b.find(key, 32);
    return at == std::string::npos ? at : at - 32;
}

// The image of a CD with \KELDINST\A.DAT, then its \KELDINST moved to a
// directory of DIRECTORY_BLOCKS blocks appended to the image: "." and ".."
// and as many records F000000.DAT to F1nnnnn.DAT as fit, each naming
// A.DAT's data. The number of records in *count.
bool buildHugeDirectoryImage(const std::string &root, const std::string &image, int *count,
                             std::string *error) {
    fs::create_directories(root + "/tree/KELDINST");
    fetest::writeFile(root + "/tree/KELDINST/A.DAT", "data\r\n");
    if (!iso_test::buildImage(root + "/tree", image, {}, error)) return false;
    std::string b = fetest::readFile(image);
    size_t dir = recordOffset(b, "KELDINST"), file = recordOffset(b, "A.DAT;1");
    if (dir == std::string::npos || file == std::string::npos || b.size() % BLOCK) {
        *error = "unexpected image layout";
        return false;
    }
    size_t old = size_t(le32(b, dir + 2)) * BLOCK;
    std::string dot = b.substr(old, uint8_t(b[old]));
    std::string dotdot = b.substr(old + dot.size(), uint8_t(b[old + dot.size()]));
    std::string fileRecord = b.substr(file, 33);
    uint32_t first = uint32_t(b.size() / BLOCK);
    std::string extent(size_t(DIRECTORY_BLOCKS) * BLOCK, '\0');
    size_t at = 0;
    auto put = [&](const std::string &record) {
        if (at % BLOCK + record.size() > BLOCK) at = (at / BLOCK + 1) * BLOCK;
        if (at + record.size() > extent.size()) return false;
        extent.replace(at, record.size(), record);
        at += record.size();
        return true;
    };
    putBoth32(dot, 2, first);
    putBoth32(dot, 10, DIRECTORY_BLOCKS * BLOCK);
    put(dot);
    put(dotdot);
    for (*count = 0;; (*count)++) {
        char name[24];
        std::snprintf(name, sizeof name, "F%06d.DAT;1", *count);
        std::string record = fileRecord + name;
        if (record.size() % 2) record += '\0';
        record[0] = char(record.size());
        record[32] = char(std::string(name).size());
        if (!put(record)) break;
    }
    putBoth32(b, dir + 2, first);
    putBoth32(b, dir + 10, DIRECTORY_BLOCKS * BLOCK);
    fetest::writeFile(image, b + extent);
    return true;
}

class OutOfMemory : public fetest::KeldinstRun {
  protected:
    std::string small, huge;
    void SetUp() override {
#ifdef UNDER_ASAN
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow: "
                        "no address-space limit leaves a run room to start";
#endif
        KeldinstRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        small = root + "/small.iso";
        huge = root + "/huge.iso";
        std::string error;
        ASSERT_TRUE(iso_test::buildImage(fetest::sourceDir() + "/samples/cd", small, {}, &error))
            << error;
        int count = 0;
        ASSERT_TRUE(buildHugeDirectoryImage(root, huge, &count, &error)) << error;
        ASSERT_GT(count, 170000);
    }

    fetest::Result install(const std::string &image) {
        fs::remove_all(hd + "/KELD");
        return runKeys("y,Enter,Enter,Enter", image, {}, 60000, setAddressSpaceLimit);
    }
};

TEST_F(OutOfMemory, UnattendedRunEndsWithOneLine) {
    // The limit leaves room for a whole installation.
    fetest::Result r = install(small);
    ASSERT_EQ(r.status, 0) << r.err;
    r = install(huge);
    EXPECT_EQ(r.signal, 0) << "died of signal " << r.signal;
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.err, "keldinst: out of memory\n");
}

TEST_F(OutOfMemory, TerminalRunEndsWithOneLineAfterTheTerminalIsBack) {
    fetest::PtyRun run(keldinst, {"--cdrom", "D=" + huge, "--drive", "C=" + hd},
                       setAddressSpaceLimit);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor("any other key will exit")) << run.output();
    ASSERT_TRUE(run.type("y"));
    ASSERT_TRUE(run.waitFor("Source Drive")) << run.output();
    size_t mark = run.output().size();
    ASSERT_TRUE(run.type("\r"));
    ASSERT_TRUE(run.waitFor("Target", mark)) << run.output();
    ASSERT_TRUE(run.type("\r"));
    EXPECT_EQ(run.finish(20000), 6) << run.output();
    EXPECT_EQ(run.signal(), 0);
    // The line comes after the terminal's alternate screen is left.
    const std::string &out = run.output();
    size_t line = out.rfind("keldinst: out of memory\r\n");
    ASSERT_NE(line, std::string::npos) << out;
    EXPECT_EQ(line + 25, out.size()) << "the last line";
    EXPECT_LT(out.rfind("\033[?1049l"), line) << "written before the terminal is put back";
}

} // namespace
