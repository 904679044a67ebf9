// BIN/CUE images through the image reader: each sector layout (mode 1
// raw, mode 2 form 1 with its subheader, cooked), with and without an
// audio track after the data track, shows and reads as the ISO it was
// made from; damage (a missing or short BIN, a data track of a kind that
// cannot be read, sectors past the BIN's end) fails, never as a short or
// wrong file.
#include <algorithm>

#include "platform/iso/iso_image.h"
#include "tests/platform/iso/iso_fixture.h"
#include "tests/support/bin_cue_builder.h"

namespace {

using namespace iso_test;
using vpc::iso::IsoEntry;
using vpc::iso::IsoError;
using vpc::iso::IsoImage;

struct Form {
    const char *name;
    BinCue form;
};

void PrintTo(const Form &f, std::ostream *os) {
    *os << f.name;
}

const Form FORMS[] = {
    {"Mode1Raw", {SectorFormat::Mode1Raw, false}},
    // Read sector by sector through libcdio, not from the BIN in pieces.
    {"Mode1RawWithoutHeaders", {SectorFormat::Mode1Raw, false, 300, false}},
    {"Mode1RawThenAudio", {SectorFormat::Mode1Raw, true}},
    {"Mode2Form1ThenAudio", {SectorFormat::Mode2Form1, true}},
    {"Cooked", {SectorFormat::Cooked, false}},
    {"CookedThenAudio", {SectorFormat::Cooked, true}},
};

// Every file of the image under dir, "PATH size" and its bytes, through
// list and whole reads.
void readTree(IsoImage &image, std::vector<std::string> dir, std::vector<std::string> *out) {
    std::vector<IsoEntry> entries;
    ASSERT_EQ(image.list(dir, &entries), IsoError::None);
    std::sort(entries.begin(), entries.end(),
              [](const IsoEntry &a, const IsoEntry &b) { return a.name < b.name; });
    for (const IsoEntry &e : entries) {
        std::string path;
        for (const std::string &c : dir)
            path += c + "/";
        path += e.name;
        if (e.directory) {
            std::vector<std::string> sub = dir;
            sub.push_back(e.name);
            readTree(image, sub, out);
            continue;
        }
        std::string bytes(e.sizeBytes, '\0');
        uint32_t done = 0;
        ASSERT_EQ(image.read(e, 0, bytes.data(), e.sizeBytes, &done), IsoError::None) << path;
        ASSERT_EQ(done, e.sizeBytes) << path;
        out->push_back(path + " " + std::to_string(e.sizeBytes) + " " + bytes);
    }
}

class BinCueForms : public IsoTest, public ::testing::WithParamInterface<Form> {};

TEST_P(BinCueForms, ReadAsTheIsoTheyWereMadeFrom) {
    std::string iso = makeSampleImage();
    std::string cue = writeBinCue(iso, root_ + "/disc", GetParam().form);
    IsoError e = IsoError::None;
    std::string why;
    auto fromIso = IsoImage::open(iso, &e, &why);
    ASSERT_TRUE(fromIso) << why;
    auto fromCue = IsoImage::open(cue, &e, &why);
    ASSERT_TRUE(fromCue) << why;
    std::vector<std::string> want, got;
    readTree(*fromIso, {}, &want);
    readTree(*fromCue, {}, &got);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got, want);
    // The same disc, whichever file holds it.
    EXPECT_EQ(fromCue->mark(), fromIso->mark());
    EXPECT_EQ(fromCue->unchanged(), IsoError::None);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BinCueForms, ::testing::ValuesIn(FORMS),
                         [](const auto &info) { return std::string(info.param.name); });

// The record of BIG.BIN in the root, and where its data ends in sectors.
uint32_t bigEnd(const std::string &iso) {
    size_t big = recordOffset(iso, "BIG.BIN;1");
    return getLe32(iso, big + 2) + (70001 + 2047) / 2048;
}

TEST_F(IsoTest, DamagedBinCueImagesFail) {
    makeSampleTree();
    std::string iso = makeImage(sampleOptions());
    std::string bytes = readHost(iso);
    uint32_t cutAt = bigEnd(bytes) - 10; // inside BIG.BIN
    struct Case {
        const char *name;
        SectorFormat format;
        std::function<void(const std::string &base)> damage;
        IsoError openError; // None: opens, and BIG.BIN fails to read
    } cases[] = {
        {"missing BIN", SectorFormat::Mode1Raw,
         [](const std::string &base) { fs::remove(base + ".bin"); }, IsoError::Damaged},
        {"BIN cut short", SectorFormat::Mode1Raw,
         [&](const std::string &base) { fs::resize_file(base + ".bin", uint64_t(cutAt) * 2352); },
         IsoError::None},
        {"cooked BIN cut short", SectorFormat::Cooked,
         [&](const std::string &base) { fs::resize_file(base + ".bin", uint64_t(cutAt) * 2048); },
         IsoError::None},
        {"XA sectors past the BIN's end", SectorFormat::Mode2Form1,
         [&](const std::string &base) {
             // The audio track's start says where the data ends; the BIN
             // holds less than that.
             fs::resize_file(base + ".bin", uint64_t(cutAt) * 2352);
         },
         IsoError::None},
        {"a data track of a kind that cannot be read", SectorFormat::Mode1Raw,
         [](const std::string &base) {
             writeHost(base + ".cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 CDI/2352\n"
                                      "    INDEX 01 00:00:00\n");
         },
         IsoError::Damaged},
        {"audio only", SectorFormat::Mode1Raw,
         [](const std::string &base) {
             writeHost(base + ".cue",
                       "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
         },
         IsoError::Damaged},
        {"no sheet at all", SectorFormat::Mode1Raw,
         [](const std::string &base) { writeHost(base + ".cue", "not a cue sheet\n"); },
         IsoError::Damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = root_ + "/" + std::to_string(&c - cases);
        fs::create_directories(dir);
        BinCue form{c.format, c.format == SectorFormat::Mode2Form1};
        std::string cue = writeBinCue(iso, dir + "/disc", form);
        c.damage(dir + "/disc");
        IsoError e = IsoError::None;
        std::string why;
        auto image = IsoImage::open(cue, &e, &why);
        if (c.openError != IsoError::None) {
            EXPECT_FALSE(image);
            EXPECT_EQ(e, c.openError);
            EXPECT_FALSE(why.empty());
            continue;
        }
        ASSERT_TRUE(image) << why;
        std::vector<IsoEntry> root;
        ASSERT_EQ(image->list({}, &root), IsoError::None);
        auto big = std::find_if(root.begin(), root.end(),
                                [](const IsoEntry &x) { return x.name == "BIG.BIN"; });
        ASSERT_NE(big, root.end());
        std::string buf(70001, '\0');
        uint32_t done = 1;
        EXPECT_NE(image->read(*big, 0, buf.data(), 70001, &done), IsoError::None);
        EXPECT_EQ(done, 0u);
        // What lies before the cut still reads: the first file recorded.
        const IsoEntry *first = nullptr;
        for (const IsoEntry &x : root)
            if (!x.directory && (!first || x.block < first->block)) first = &x;
        ASSERT_NE(first, nullptr);
        ASSERT_LT(first->block, big->block);
        EXPECT_EQ(image->read(*first, 0, buf.data(), first->sizeBytes, &done), IsoError::None);
        EXPECT_EQ(done, first->sizeBytes);
    }
}

} // namespace
