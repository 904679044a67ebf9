// A disc changed in the middle of a copy, as a program copies a CD: find
// first, then for each file open, read in pieces, close and find next.
// Whichever way the other disc takes the first one's place, and wherever
// in the copy, the next call on the open file or the unfinished search,
// or an open that its find next named, is an invalid disk change
// (critical error 0Fh): Retry goes on once the first disc is back, Abort
// fails the call, and no file holds bytes of the other disc. A change
// that leaves the first disc in (swapped out and back between two calls,
// an image made read-only or given another link) is no change at all.
// Directory and image drives alike.
#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>

#include "testkit/files.h"
#include "tests/platform/dosfs/dos_fixture.h"
#include "tests/support/iso_builder.h"

namespace {

using dos_test::bytesOf;
using dos_test::DosTest;
using dos_test::inMountNamespace;
namespace fs = std::filesystem;

const uint8_t RETRY = 1;
const size_t FILE_BYTES = 30000;
const size_t PIECE = 8192;
const char *const NAMES[] = {"F1.DAT", "F2.DAT", "F3.DAT"};

// The bytes of a file of disc A or B.
std::string discBytes(char disc, int file) {
    return bytesOf(FILE_BYTES, uint32_t((disc - 'A') * 10 + file + 1));
}

// Where the other disc goes in: after the first piece of F1 is read,
// after F1 is closed (before find next), or after find next has named F2
// (before its open).
enum class Moment { MidRead, BeforeFindNext, BeforeOpen };

// The paths a change works on: the drive's path, the other disc beside
// it, and the first disc's folder moved aside or its image's bytes.
struct Places {
    std::string cd, other, kept;
};

struct DiscSwap {
    const char *name;
    bool image;                               // an image drive; else a directory drive
    std::function<void(const Places &)> put;  // the other disc in
    std::function<void(const Places &)> back; // the first disc back
    bool sameDisc;                            // the change leaves the first disc in: nothing to see
    bool rewrites; // the image rewritten in place with its times moved: a
                   // file open across it is no longer to be read
    bool mount;    // a mount: in a mount namespace of its own
};

void PrintTo(const DiscSwap &s, std::ostream *out) {
    *out << s.name;
}

void exchange(const std::string &a, const std::string &b) {
    ASSERT_EQ(renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0)
        << std::strerror(errno);
}

// Writes the bytes of file from over the image at to, in place; its
// modification time then kept as it was, or moved on a second.
void rewriteImage(const std::string &to, const std::string &from, bool keepTimes) {
    struct stat before;
    ASSERT_EQ(stat(to.c_str(), &before), 0);
    std::string bytes = testkit::readFile(from);
    ASSERT_EQ(off_t(bytes.size()), before.st_size);
    int fd = open(to.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    close(fd);
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    if (!keepTimes) times[1].tv_sec += 1;
    ASSERT_EQ(utimensat(AT_FDCWD, to.c_str(), times, 0), 0);
}

const DiscSwap SWAPS[] = {
    {"FolderRenamedAside", false,
     [](const Places &p) {
         fs::rename(p.cd, p.kept);
         fs::rename(p.other, p.cd);
     },
     [](const Places &p) {
         fs::rename(p.cd, p.other);
         fs::rename(p.kept, p.cd);
     },
     false, false, false},
    {"FolderExchanged", false, [](const Places &p) { exchange(p.other, p.cd); },
     [](const Places &p) { exchange(p.other, p.cd); }, false, false, false},
    {"FolderBindMounted", false,
     [](const Places &p) {
         ASSERT_EQ(mount(p.other.c_str(), p.cd.c_str(), nullptr, MS_BIND, nullptr), 0)
             << std::strerror(errno);
     },
     [](const Places &p) { ASSERT_EQ(umount2(p.cd.c_str(), MNT_DETACH), 0); }, false, false, true},
    {"FolderSwappedAndBackBetweenCalls", false,
     [](const Places &p) {
         exchange(p.other, p.cd);
         exchange(p.other, p.cd);
     },
     nullptr, true, false, false},
    {"ImageRenamedOver", true,
     [](const Places &p) {
         fs::create_hard_link(p.cd, p.cd + ".away"); // the first disc kept
         fs::rename(p.other, p.cd);
     },
     [](const Places &p) {
         fs::rename(p.cd, p.other);
         fs::rename(p.cd + ".away", p.cd);
     },
     false, false, false},
    {"ImageRewrittenInPlace", true, [](const Places &p) { rewriteImage(p.cd, p.other, false); },
     [](const Places &p) { rewriteImage(p.cd, p.kept, false); }, false, true, false},
    {"ImageRewrittenTimesKept", true, [](const Places &p) { rewriteImage(p.cd, p.other, true); },
     [](const Places &p) { rewriteImage(p.cd, p.kept, true); }, false, false, false},
    {"ImageMadeReadOnly", true, [](const Places &p) { ASSERT_EQ(chmod(p.cd.c_str(), 0444), 0); },
     nullptr, true, false, false},
    {"ImageLinkedBeside", true, [](const Places &p) { fs::create_hard_link(p.cd, p.cd + ".2"); },
     nullptr, true, false, false},
};

const char *momentName(Moment m) {
    return m == Moment::MidRead          ? "MidRead"
           : m == Moment::BeforeFindNext ? "BeforeFindNext"
                                         : "BeforeOpen";
}

class DiscChange
    : public DosTest,
      public testing::WithParamInterface<std::tuple<DiscSwap, Moment, bool /* retry */>> {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        for (char disc : {'A', 'B'})
            for (int i = 0; i < 3; i++)
                writeHost(root_ + "/tree" + disc + "/KELDINST/" + NAMES[i], discBytes(disc, i));
        const DiscSwap &s = swap();
        if (s.image) {
            places_ = {root_ + "/cd.iso", root_ + "/other.iso", root_ + "/first.iso"};
            build('A', "KELDCD", places_.kept);
            build('B', "OTHERCD", places_.other);
            ASSERT_EQ(fs::file_size(places_.kept), fs::file_size(places_.other));
            fs::copy_file(places_.kept, places_.cd);
            std::string error;
            ASSERT_TRUE(vpc::mapDrive('E', places_.cd, vpc::DriveKind::CdRom, &error)) << error;
        } else {
            places_ = {root_ + "/media/cd", root_ + "/media/other", root_ + "/media/first"};
            fs::create_directories(root_ + "/media");
            fs::rename(root_ + "/treeA", places_.cd);
            fs::rename(root_ + "/treeB", places_.other);
            map('E', vpc::DriveKind::CdRom, false, "media/cd");
        }
        hookCriticalErrors();
    }
    const DiscSwap &swap() const { return std::get<0>(GetParam()); }
    void build(char disc, const char *volume, const std::string &image) {
        iso_test::ImageOptions o;
        o.volume = volume;
        std::string error;
        ASSERT_TRUE(iso_test::buildImage(root_ + "/tree" + disc, image, o, &error)) << error;
    }

    // Which disc the bytes of file i are of: "A", "B" or "mixed".
    static std::string whose(int i, const std::string &data) {
        return data == discBytes('A', i) ? "A" : data == discBytes('B', i) ? "B" : "mixed";
    }

    // Copies E:\KELDINST as a program does, the other disc put in at the
    // moment: "F1.DAT=A ..." for each file read, then the call that failed
    // and its error; after " |", the codes of the critical errors raised.
    std::string copy(Moment at) {
        std::string log;
        auto boxes = [&] {
            std::string codes = " |";
            for (const Regs &r : critical_.calls) {
                char code[8];
                std::snprintf(code, sizeof code, " %02X", unsigned(r.x.di));
                codes += code;
            }
            return codes;
        };
        auto failed = [&](const std::string &what, int16_t err) {
            return log + what + ": " + std::to_string(err) + boxes();
        };
        FindRecord rec;
        int16_t err = dosFindFirst("E:\\KELDINST\\*.*", 0, &rec);
        if (err) return failed("find first", err);
        for (int i = 0;; i++) {
            if (i == 1 && at == Moment::BeforeOpen) swap().put(places_);
            std::string name = rec.name;
            uint16_t h = 0;
            err = dosOpen(("E:\\KELDINST\\" + name).c_str(), 0, &h);
            if (err) return failed("open " + name, err);
            std::string data, buf(PIECE, '\0');
            for (;;) {
                uint16_t done = 0;
                err = dosRead(h, buf.data(), uint16_t(PIECE), &done);
                if (err) {
                    dosClose(h);
                    return failed("read " + name, err);
                }
                data.append(buf, 0, done);
                if (i == 0 && at == Moment::MidRead && data.size() == PIECE) swap().put(places_);
                if (done < PIECE) break;
            }
            err = dosClose(h);
            if (err) return failed("close " + name, err);
            log += name + "=" + whose(i, data) + " ";
            if (i == 0 && at == Moment::BeforeFindNext) swap().put(places_);
            err = dosFindNext(&rec);
            if (err == DOSERR_NO_MORE_FILES) return log + boxes();
            if (err) return failed("find next", err);
        }
    }

    Places places_;
};

TEST_P(DiscChange, OpenFilesAndSearchesKeepTheirDisc) {
    const DiscSwap &s = swap();
    Moment at = std::get<1>(GetParam());
    bool retry = std::get<2>(GetParam());
    // Retry with the other disc still in meets the change again; Retry
    // once the first disc is back goes on. Abort fails the call.
    critical_.onCall = [&](int call) {
        if (!retry || call > 2) return;
        if (call == 2) s.back(places_);
        critical_.answers.push_back(RETRY);
    };
    std::string want = "F1.DAT=A F2.DAT=A F3.DAT=A  |";
    if (s.sameDisc) {
        // Nothing to see.
    } else if (retry && s.rewrites && at == Moment::MidRead) {
        // The first disc's bytes written back: the image file is not
        // the one F1 was opened on.
        want = "read F1.DAT: 83 | 0F 0F 0B";
    } else if (retry) {
        want += " 0F 0F";
    } else {
        want = at == Moment::MidRead          ? "read F1.DAT: 83 | 0F"
               : at == Moment::BeforeFindNext ? "F1.DAT=A find next: 83 | 0F"
                                              : "F1.DAT=A open F2.DAT: 83 | 0F";
    }
    if (!s.mount) {
        EXPECT_EQ(copy(at), want);
        return;
    }
    int status = inMountNamespace([&] {
        std::string got = copy(at);
        if (got == want) return 0;
        std::fprintf(stderr, "copied: %s\n  want: %s\n", got.c_str(), want.c_str());
        return 1;
    });
    ASSERT_GE(status, 0) << "ended by signal " << -status;
    if (status == 77) GTEST_SKIP() << "mounts need CAP_SYS_ADMIN here";
    EXPECT_EQ(status, 0) << "see the child's lines above";
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, DiscChange,
    testing::Combine(testing::ValuesIn(SWAPS),
                     testing::Values(Moment::MidRead, Moment::BeforeFindNext, Moment::BeforeOpen),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<DiscSwap, Moment, bool>> &info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               momentName(std::get<1>(info.param)) +
               (std::get<2>(info.param) ? "_Retry" : "_Abort");
    });

} // namespace
