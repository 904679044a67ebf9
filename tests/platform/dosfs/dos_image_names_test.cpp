// The names of an image drive: those of the primary volume, whatever
// other trees the image holds beside them (Joliet, Rock Ridge, both), and
// one entry for one DOS name when two records carry it as two versions
// (VERSA.TXT;2 and VERSA.TXT;1): the first recorded, the newer version,
// is the file, listed and read once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/platform/dosfs/dos_fixture.h"
#include "tests/support/iso_builder.h"

namespace {

using dos_test::DosTest;
using dos_test::readDos;
using Lines = std::vector<std::string>;

struct Trees {
    const char *name;
    bool joliet, rockRidge;
};

const Trees TREES[] = {
    {"PrimaryAlone", false, false},
    {"Joliet", true, false},
    {"RockRidge", false, true},
    {"JolietAndRockRidge", true, true},
};

class ImageNames : public DosTest, public testing::WithParamInterface<Trees> {
  protected:
    // "NAME attributes size" of every entry that find first and next report.
    static Lines find(const char *pattern, uint16_t mask) {
        Lines out;
        FindRecord rec;
        for (int16_t e = dosFindFirst(pattern, mask, &rec); e == 0; e = dosFindNext(&rec)) {
            char line[64];
            std::snprintf(line, sizeof line, "%s %02X %u", rec.name, rec.attributes,
                          unsigned(rec.sizeBytes[0] | rec.sizeBytes[1] << 8 |
                                   rec.sizeBytes[2] << 16 | rec.sizeBytes[3] << 24));
            out.push_back(line);
        }
        return out;
    }
};

TEST_P(ImageNames, ArePrimaryAndOncePerDosName) {
    std::string tree = root_ + "/tree";
    writeHost(tree + "/KELDINST/README.TXT", "Read me.\r\n");
    writeHost(tree + "/KELDINST/A Long Name For Joliet.txt", "long\r\n");
    writeHost(tree + "/KELDINST/lower.txt", "lower\r\n");
    writeHost(tree + "/KELDINST/VERSA.TXT", "version 2");
    writeHost(tree + "/KELDINST/VERSB.TXT", "v1");
    writeHost(tree + "/KELDINST/SUB/INNER.TXT", "inner\r\n");
    iso_test::ImageOptions o;
    o.joliet = GetParam().joliet;
    o.rockRidge = GetParam().rockRidge;
    o.renamed = {{"VERSA.TXT;1", "VERSA.TXT;2"}, {"VERSB.TXT;1", "VERSA.TXT;1"}};
    std::string image = root_ + "/cd.iso", error;
    ASSERT_TRUE(iso_test::buildImage(tree, image, o, &error)) << error;
    ASSERT_TRUE(vpc::mapDrive('E', image, vpc::DriveKind::CdRom, &error)) << error;
    hookCriticalErrors();

    EXPECT_EQ(find("E:\\KELDINST\\*.*", ATTR_DIRECTORY), (Lines{
                                                             ". 10 0",
                                                             ".. 10 0",
                                                             "A_LONG_N.TXT 01 6",
                                                             "LOWER.TXT 01 7",
                                                             "README.TXT 01 10",
                                                             "SUB 10 0",
                                                             "VERSA.TXT 01 9",
                                                         }));
    EXPECT_EQ(find("E:\\KELDINST\\VERS*.*", 0), (Lines{"VERSA.TXT 01 9"}));
    EXPECT_EQ(readDos("E:\\KELDINST\\VERSA.TXT"), "version 2");
    EXPECT_EQ(readDos("E:\\KELDINST\\VERSB.TXT"), "<error 2>");
    EXPECT_EQ(readDos("E:\\KELDINST\\A_LONG_N.TXT"), "long\r\n");
    EXPECT_EQ(readDos("E:\\KELDINST\\LOWER.TXT"), "lower\r\n");
    EXPECT_EQ(readDos("E:\\KELDINST\\SUB\\INNER.TXT"), "inner\r\n");
    EXPECT_TRUE(critical_.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Trees, ImageNames, testing::ValuesIn(TREES),
                         [](const testing::TestParamInfo<Trees> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
