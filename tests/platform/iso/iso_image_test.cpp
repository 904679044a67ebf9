// The image reader: what an image shows (names, attributes, sizes, dates)
// whatever extensions it carries, reads at every kind of offset, and the
// damaged and foreign files it must refuse without a crash or a short read.
#include <algorithm>
#include <functional>

#include "platform/iso/iso_image.h"
#include "tests/platform/iso/iso_fixture.h"

namespace {

using namespace iso_test;
using vpc::iso::IsoEntry;
using vpc::iso::IsoError;
using vpc::iso::IsoImage;

std::shared_ptr<IsoImage> openOk(const std::string &path) {
    IsoError e = IsoError::None;
    std::string why;
    auto image = IsoImage::open(path, &e, &why);
    EXPECT_TRUE(image) << why;
    return image;
}

// The image of bytes with damage done to them, written to path and opened.
std::shared_ptr<IsoImage> openDamaged(const std::string &path, std::string bytes,
                                      const std::function<void(std::string &)> &damage) {
    damage(bytes);
    writeHost(path, bytes);
    return openOk(path);
}

// The entry of that name among entries; null when there is none.
const IsoEntry *named(const std::vector<IsoEntry> &entries, const std::string &name) {
    for (const IsoEntry &e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// "NAME flags size" for each entry: d directory, h hidden, - none.
std::vector<std::string> describe(const std::vector<IsoEntry> &entries) {
    std::vector<std::string> out;
    for (const IsoEntry &e : entries) {
        std::string flags = std::string(e.directory ? "d" : "-") + (e.hidden ? "h" : "-");
        out.push_back(e.name + " " + flags + " " + std::to_string(e.sizeBytes));
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Extensions {
    const char *name;
    bool joliet, rockRidge;
};

void PrintTo(const Extensions &e, std::ostream *os) {
    *os << e.name;
}

class IsoListing : public IsoTest, public ::testing::WithParamInterface<Extensions> {};

// The primary names show the same with or without Joliet and Rock Ridge:
// the long name as its 8.3 form, the hidden file marked, the directory
// as one, sizes as recorded.
TEST_P(IsoListing, PrimaryNamesWhateverTheExtensions) {
    makeSampleTree();
    ImageOptions o = sampleOptions();
    o.joliet = GetParam().joliet;
    o.rockRidge = GetParam().rockRidge;
    auto image = openOk(makeImage(o));
    ASSERT_TRUE(image);
    std::vector<IsoEntry> root;
    ASSERT_EQ(image->list({}, &root), IsoError::None);
    EXPECT_EQ(describe(root), (std::vector<std::string>{
                                  "A_LONG_N.TXT -- 6",
                                  "BIG.BIN -- 70001",
                                  "README.TXT -- 10",
                                  "SECRET.TXT -h 8",
                                  "SUB d- 2048",
                                  "TENK.BIN -- 10240",
                              }));
    std::vector<IsoEntry> sub;
    ASSERT_EQ(image->list({"SUB"}, &sub), IsoError::None);
    EXPECT_EQ(describe(sub), (std::vector<std::string>{"INNER.TXT -- 7"}));
}

INSTANTIATE_TEST_SUITE_P(Extensions, IsoListing,
                         ::testing::Values(Extensions{"Plain", false, false},
                                           Extensions{"Joliet", true, false},
                                           Extensions{"RockRidge", false, true},
                                           Extensions{"Both", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IsoTest, DatesComeFromTheRecords) {
    auto image = openOk(makeSampleImage());
    ASSERT_TRUE(image);
    std::vector<IsoEntry> root;
    ASSERT_EQ(image->list({}, &root), IsoError::None);
    const IsoEntry *readme = named(root, "README.TXT");
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(readme->date, SAMPLE_DOS_DATE);
    EXPECT_EQ(readme->time, SAMPLE_DOS_TIME);
}

// A recording time before DOS's dates begin shows as their first day.
TEST_F(IsoTest, DatesBeforeNineteenEightyAreItsFirstDay) {
    writeHost(tree_ + "/OLD.TXT", "old");
    struct timespec times[2] = {{157766400, 0}, {157766400, 0}}; // 1 January 1975
    ASSERT_EQ(utimensat(AT_FDCWD, (tree_ + "/OLD.TXT").c_str(), times, 0), 0);
    auto image = openOk(makeImage());
    ASSERT_TRUE(image);
    std::vector<IsoEntry> root;
    ASSERT_EQ(image->list({}, &root), IsoError::None);
    const IsoEntry *old = named(root, "OLD.TXT");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->date, (1 << 5) | 1);
    EXPECT_EQ(old->time, 0);
}

TEST_F(IsoTest, LongPrimaryNamesAreListedAsRecorded) {
    writeHost(tree_ + "/LONGFILENAME.TEXT", "x");
    ImageOptions o;
    o.longNames = true;
    auto image = openOk(makeImage(o));
    ASSERT_TRUE(image);
    std::vector<IsoEntry> root;
    ASSERT_EQ(image->list({}, &root), IsoError::None);
    EXPECT_EQ(describe(root), (std::vector<std::string>{"LONGFILENAME.TEXT -- 1"}));
}

// A name without an extension is recorded with a dot before its version
// ("NOEXT.;1"); the dot is no part of the name.
TEST_F(IsoTest, NamesWithoutAnExtensionLoseTheRecordedDot) {
    writeHost(tree_ + "/NOEXT", "x");
    writeHost(tree_ + "/DIR/INNER", "y");
    auto image = openOk(makeImage());
    ASSERT_TRUE(image);
    std::vector<IsoEntry> root;
    ASSERT_EQ(image->list({}, &root), IsoError::None);
    EXPECT_EQ(describe(root), (std::vector<std::string>{"DIR d- 2048", "NOEXT -- 1"}));
    std::vector<IsoEntry> dir;
    ASSERT_EQ(image->list({"DIR"}, &dir), IsoError::None);
    EXPECT_EQ(describe(dir), (std::vector<std::string>{"INNER -- 1"}));
}

TEST_F(IsoTest, MissingDirectoriesAreNotFound) {
    auto image = openOk(makeSampleImage());
    ASSERT_TRUE(image);
    std::vector<IsoEntry> out;
    EXPECT_EQ(image->list({"NOPE"}, &out), IsoError::NotFound);
    EXPECT_EQ(image->list({"README.TXT"}, &out), IsoError::NotFound); // a file, no directory
    EXPECT_EQ(image->list({"SUB", "INNER.TXT"}, &out), IsoError::NotFound);
}

// Reads at every kind of offset give exactly the host file's bytes, short
// only at the end of the file.
TEST_F(IsoTest, ReadsAtOffsets) {
    auto image = openOk(makeSampleImage());
    ASSERT_TRUE(image);
    std::vector<IsoEntry> root;
    ASSERT_EQ(image->list({}, &root), IsoError::None);
    struct Case {
        const char *name;
        uint64_t offset;
        uint32_t count;
    } cases[] = {
        {"BIG.BIN", 0, 70001},      {"BIG.BIN", 0, 100000},   {"BIG.BIN", 1, 2047},
        {"BIG.BIN", 2047, 2},       {"BIG.BIN", 2048, 4096},  {"BIG.BIN", 3000, 65536},
        {"BIG.BIN", 70000, 10},     {"BIG.BIN", 70001, 10},   {"BIG.BIN", 90000, 10},
        {"TENK.BIN", 0, 10240},     {"TENK.BIN", 0, 10241},   {"TENK.BIN", 10239, 5},
        {"TENK.BIN", 10240, 10240}, {"README.TXT", 0, 10240}, {"README.TXT", 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.offset) + ", " +
                     std::to_string(c.count));
        const IsoEntry *e = named(root, c.name);
        ASSERT_NE(e, nullptr);
        std::string host = readHost(tree_ + "/" + c.name);
        std::string want = c.offset < host.size() ? host.substr(c.offset, c.count) : "";
        std::string got(c.count, '\0');
        uint32_t done = 12345;
        ASSERT_EQ(image->read(*e, c.offset, got.data(), c.count, &done), IsoError::None);
        got.resize(done);
        EXPECT_EQ(got, want);
    }
}

TEST_F(IsoTest, WhatIsNoImageIsRefused) {
    writeHost(root_ + "/text.iso", "This is a text file, not a disc.\n");
    writeHost(root_ + "/zeros.iso", std::string(40000, '\0'));
    fs::create_directories(root_ + "/dir.iso");
    struct Case {
        const char *name;
        IsoError error;
    } cases[] = {
        {"text.iso", IsoError::NotAnImage},
        {"zeros.iso", IsoError::NotAnImage},
        {"dir.iso", IsoError::NotAnImage},
        {"missing.iso", IsoError::NotFound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IsoError e = IsoError::None;
        std::string why;
        EXPECT_FALSE(IsoImage::open(root_ + "/" + c.name, &e, &why));
        EXPECT_EQ(e, c.error);
        EXPECT_FALSE(why.empty());
    }
}

// Truncated copies: the volume descriptor gone is no image; directories or
// file data gone fail as damage, never as a short file.
TEST_F(IsoTest, TruncatedImages) {
    std::string full = readHost(makeSampleImage());
    {
        auto image = openOk(root_ + "/cd.iso");
        ASSERT_TRUE(image);
    }
    // Where the data of BIG.BIN lies, from its record.
    size_t big = recordOffset(full, "BIG.BIN;1");
    ASSERT_NE(big, std::string::npos);
    uint64_t bigStart = uint64_t(getLe32(full, big + 2)) * 2048;
    size_t sub = recordOffset(full, "SUB");
    ASSERT_NE(sub, std::string::npos);
    uint64_t subStart = uint64_t(getLe32(full, sub + 2)) * 2048;

    // Cut in the middle of BIG.BIN: the rest of the image still reads, and
    // BIG.BIN, which the image no longer holds whole, does not read at all.
    writeHost(root_ + "/cut.iso", full.substr(0, bigStart + 40000));
    auto cut = openOk(root_ + "/cut.iso");
    ASSERT_TRUE(cut);
    std::vector<IsoEntry> root;
    ASSERT_EQ(cut->list({}, &root), IsoError::None);
    const IsoEntry *e = named(root, "BIG.BIN");
    ASSERT_NE(e, nullptr);
    std::string buf(70001, '\0');
    uint32_t done = 1;
    EXPECT_EQ(cut->read(*e, 0, buf.data(), 2048, &done), IsoError::Damaged);
    EXPECT_EQ(cut->read(*e, 0, buf.data(), 70001, &done), IsoError::Damaged);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(cut->read(*e, 69000, buf.data(), 1000, &done), IsoError::Damaged);
    EXPECT_EQ(done, 0u);
    std::vector<IsoEntry> subEntries;
    EXPECT_EQ(cut->list({"SUB"}, &subEntries), IsoError::None);

    // Cut before the subdirectory's records.
    writeHost(root_ + "/nosub.iso", full.substr(0, subStart + 100));
    auto nosub = openOk(root_ + "/nosub.iso");
    ASSERT_TRUE(nosub);
    std::vector<IsoEntry> out;
    EXPECT_EQ(nosub->list({"SUB"}, &out), IsoError::Damaged);

    // Cut inside the volume descriptor.
    writeHost(root_ + "/novd.iso", full.substr(0, 16 * 2048 + 100));
    IsoError err = IsoError::None;
    EXPECT_FALSE(IsoImage::open(root_ + "/novd.iso", &err, nullptr));
    EXPECT_EQ(err, IsoError::NotAnImage);
}

// Records changed on purpose: each damage is found where it is met.
TEST_F(IsoTest, DamagedRecords) {
    std::string full = readHost(makeSampleImage());
    size_t big = recordOffset(full, "BIG.BIN;1");
    size_t sub = recordOffset(full, "SUB");
    ASSERT_NE(big, std::string::npos);
    ASSERT_NE(sub, std::string::npos);
    uint32_t rootBlock = getLe32(full, 16 * 2048 + 156 + 2); // the volume's root record
    uint32_t blocks = uint32_t(full.size() / 2048);
    struct Case {
        const char *what;
        std::function<void(std::string &)> damage;
        std::vector<std::string> list; // the directory to list
        IsoError listError;
        const char *read; // a file of it to read, or nullptr
        IsoError readError;
    } cases[] = {
        {"file extent past the end",
         [&](std::string &b) { putBoth32(b, big + 2, blocks + 5); },
         {},
         IsoError::None,
         "BIG.BIN",
         IsoError::Damaged},
        {"absurd file size",
         [&](std::string &b) { putBoth32(b, big + 10, 0xFFFFFFF0u); },
         {},
         IsoError::None,
         "BIG.BIN",
         IsoError::Damaged},
        {"directory extent past the end",
         [&](std::string &b) { putBoth32(b, sub + 2, blocks + 100); },
         {"SUB"},
         IsoError::Damaged,
         nullptr,
         IsoError::None},
        {"absurd directory size",
         [&](std::string &b) { putBoth32(b, sub + 10, 0xFFFFF800u); },
         {"SUB"},
         IsoError::Damaged,
         nullptr,
         IsoError::None},
        {"empty directory extent",
         [&](std::string &b) { putBoth32(b, sub + 10, 0); },
         {"SUB"},
         IsoError::Damaged,
         nullptr,
         IsoError::None},
        {"directory loop",
         [&](std::string &b) { putBoth32(b, sub + 2, rootBlock); },
         {"SUB", "SUB"},
         IsoError::Damaged,
         nullptr,
         IsoError::None},
        {"record past the end of its directory",
         [&](std::string &b) { putBoth32(b, sub + 10, 80); },
         {"SUB"},
         IsoError::Damaged,
         nullptr,
         IsoError::None},
        {"name longer than its record",
         [&](std::string &b) { b[big + 32] = char(0x7F); },
         {},
         IsoError::Damaged,
         nullptr,
         IsoError::None},
        {"record shorter than its fields",
         [&](std::string &b) { b[big] = char(20); },
         {},
         IsoError::Damaged,
         nullptr,
         IsoError::None},
        {"several extents",
         [&](std::string &b) { b[big + 25] = char(b[big + 25] | 0x80); },
         {},
         IsoError::None,
         "BIG.BIN",
         IsoError::Damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto image = openDamaged(root_ + "/bad.iso", full, c.damage);
        ASSERT_TRUE(image);
        std::vector<IsoEntry> entries;
        ASSERT_EQ(image->list(c.list, &entries), c.listError);
        if (!c.read) continue;
        const IsoEntry *e = named(entries, c.read);
        ASSERT_NE(e, nullptr);
        std::string buf(65536, '\0');
        uint32_t done = 1;
        EXPECT_EQ(image->read(*e, 0, buf.data(), uint32_t(buf.size()), &done), c.readError);
        EXPECT_EQ(done, 0u);
    }
}

// A directory of two blocks: every record of both is listed, and damage on
// either side of the boundary, or across it, is found as in one block.
TEST_F(IsoTest, DirectoriesOfTwoBlocks) {
    writeManyFiles(tree_ + "/MANY");
    std::string full = readHost(makeImage());
    int last = lastOfFirstBlock(full);
    ASSERT_GT(last, 0) << "the directory fits in one block";
    size_t end = recordOffset(full, manyName(last) + ";1");       // the first block's last
    size_t start = recordOffset(full, manyName(last + 1) + ";1"); // the second block's first
    size_t boundary = start / 2048 * 2048;
    ASSERT_EQ(start, boundary);
    {
        auto image = openOk(root_ + "/cd.iso");
        ASSERT_TRUE(image);
        std::vector<IsoEntry> entries;
        ASSERT_EQ(image->list({"MANY"}, &entries), IsoError::None);
        std::vector<std::string> names;
        for (const IsoEntry &e : entries)
            names.push_back(e.name);
        std::vector<std::string> expect;
        for (int i = 0; i < MANY_FILES; i++)
            expect.push_back(manyName(i));
        EXPECT_EQ(names, expect);
    }
    struct Case {
        const char *what;
        std::function<void(std::string &)> damage;
    } cases[] = {
        {"record across the boundary", [&](std::string &b) { b[end] = char(boundary - end + 12); }},
        {"record in the first block past its end, by one byte",
         [&](std::string &b) { b[end] = char(boundary - end + 1); }},
        {"record of the second block shorter than its fields",
         [&](std::string &b) { b[start] = char(20); }},
        {"name of the second block's first record longer than the record",
         [&](std::string &b) { b[start + 32] = char(0x7F); }},
        {"directory size ending inside a record of the second block",
         [&](std::string &b) { putBoth32(b, recordOffset(b, "MANY") + 10, 2048 + 1024); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto image = openDamaged(root_ + "/bad.iso", full, c.damage);
        ASSERT_TRUE(image);
        std::vector<IsoEntry> entries;
        EXPECT_EQ(image->list({"MANY"}, &entries), IsoError::Damaged);
    }
}

TEST_F(IsoTest, AnotherFileAtThePathIsAnotherDisc) {
    std::string path = makeSampleImage();
    auto first = openOk(path);
    ASSERT_TRUE(first);
    struct stat now;
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    EXPECT_TRUE(vpc::iso::sameHostFile(first->hostState(), now));
    writeHost(tree_ + "/NEW.TXT", "new");
    makeImage(sampleOptions(), "new.iso");
    fs::rename(root_ + "/new.iso", path);
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    EXPECT_FALSE(vpc::iso::sameHostFile(first->hostState(), now));
    // The image opened first still reads the disc it was.
    std::vector<IsoEntry> root;
    ASSERT_EQ(first->list({}, &root), IsoError::None);
    EXPECT_EQ(named(root, "NEW.TXT"), nullptr);
}

} // namespace
