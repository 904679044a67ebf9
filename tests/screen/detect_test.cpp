// Video detection over every adapter the virtual PC offers, and the cell
// writers' results on snowing and non-snowing adapters.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/api/bios.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "screen/screen.h"
#include "tests/support/adapter_names.h"
#include "tests/support/harness.h"

namespace {

struct DetectCase {
    const char *name;
    vpc::Adapter adapter;
    uint16_t configRows; // what the adapter runs with
    uint16_t isColor;
    int16_t rows; // what detection must find
    uint16_t snow;
    uint16_t seg;
};

void PrintTo(const DetectCase &c, std::ostream *os) {
    *os << c.name;
}

const DetectCase detectCases[] = {
    {"Mda", vpc::Adapter::Mda, 25, 0, 25, 0, 0xB000},
    {"Cga", vpc::Adapter::Cga, 25, 1, 25, 1, 0xB800},
    {"EgaColor43", vpc::Adapter::EgaColor, 43, 1, 43, 0, 0xB800},
    {"VgaColor25", vpc::Adapter::VgaColor, 25, 1, 25, 0, 0xB800},
    {"VgaColor50", vpc::Adapter::VgaColor, 50, 1, 50, 0, 0xB800},
    {"EgaMono43", vpc::Adapter::EgaMono, 43, 0, 43, 0, 0xB000},
    {"VgaMono50", vpc::Adapter::VgaMono, 50, 0, 50, 0, 0xB000},
    // The active display is not the EGA/VGA: 25 rows whatever that one has.
    {"CgaWithEgaMono", vpc::Adapter::CgaWithEgaMono, 43, 1, 25, 1, 0xB800},
    {"MdaWithVgaColor", vpc::Adapter::MdaWithVgaColor, 50, 0, 25, 0, 0xB000},
};

class DetectTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectTest, FillsScreenStateFromTheBios) {
    const DetectCase &c = GetParam();
    harness::Machine m({.adapter = c.adapter, .rows = c.configRows});
    m.run([] {
        screen.textAttr = 0x4F;
        screen.cellOffset = 0x0100;
        detectVideo();
    });
    EXPECT_EQ(screen.isColor, c.isColor);
    EXPECT_EQ(screen.screenRows, c.rows);
    EXPECT_EQ(screen.snowCheck, c.snow);
    EXPECT_EQ(screen.videoSeg, c.seg);
    EXPECT_EQ(screen.screenCols, 80);
    EXPECT_EQ(screen.videoPage, 0);
    EXPECT_EQ(screen.cellOffset, 0);
    EXPECT_EQ(screen.textAttr, 0x4F) << "detection leaves textAttr alone";

    // Cells land in the buffer the display shows.
    m.run([] { vputs("Hi"); });
    EXPECT_EQ(m.text(1, 1, 2), "Hi");
    EXPECT_EQ(m.attr(1, 1), 0x4F);
}

INSTANTIATE_TEST_SUITE_P(Adapters, DetectTest, testing::ValuesIn(detectCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Detect, ColumnCountComesFromTheVideoState) {
    harness::Machine m({.adapter = vpc::Adapter::Cga, .cols = 40});
    m.run(detectVideo);
    EXPECT_EQ(screen.screenCols, 40);
    EXPECT_EQ(screen.screenRows, 25);
}

// Before detection the writers assume an 80x25 colour screen without
// snow: text in 07h from the top left cell, the status line on row 25 in
// 70h. On a 50-row screen that shows as a status line in the middle.
TEST(Detect, StateBeforeDetection) {
    harness::Machine m({.adapter = vpc::Adapter::VgaColor, .rows = 50});
    std::vector<uint8_t> blank = m.snapshot();
    vpc::VideoPacing before = vpc::videoPacing();
    m.run([] {
        vputs("Hi");
        statusText("Ready");
    });
    EXPECT_EQ(vpc::videoPacing().statusReads, before.statusReads) << "no snow check";
    EXPECT_TRUE(m.shows(1, 1, {"Hi "}));
    EXPECT_TRUE(m.showsAttrs(1, 1, {"nn"}, {{'n', 0x07}}));
    EXPECT_TRUE(m.shows(
        24, 1, {std::string(80, ' '), " Ready" + std::string(74, ' '), std::string(80, ' ')}));
    EXPECT_TRUE(m.showsAttrs(25, 1, {std::string(80, 's')}, {{'s', 0x70}}));
    EXPECT_EQ(m.snapshot().size(), blank.size());
    EXPECT_TRUE(std::equal(blank.begin() + 25 * 160, blank.end(), m.snapshot().begin() + 25 * 160))
        << "rows 26-50 untouched";
    EXPECT_EQ(screen.screenRows, 25);
    EXPECT_EQ(screen.isColor, 0);
    EXPECT_EQ(screen.statusRow, 25);
    EXPECT_EQ(screen.statusAttr, 0x70);
    EXPECT_EQ(screen.cursorDepth, 0);
}

// The same writes on a snowing adapter (every access paced by the retrace)
// and a direct one give the same screen and the same cellOffset.
class CellWriters : public testing::TestWithParam<vpc::Adapter> {};

TEST_P(CellWriters, WriteReadAndAdvance) {
    harness::Machine m({.adapter = GetParam()});
    m.run(detectVideo);
    m.run([] {
        screen.textAttr = 0x07;
        screen.cellOffset = 0;
        vputc('A');
        screen.cellOffset = 0;
        vputattr(0x1F);
        EXPECT_EQ(screen.cellOffset, 2);

        screen.cellOffset = 160;
        screen.textAttr = 0x4F;
        vputc('x');
        screen.cellOffset = 160;
        EXPECT_EQ(vgetcell(), 0x4F78);
        EXPECT_EQ(screen.cellOffset, 162);

        screen.cellOffset = 320;
        screen.textAttr = 0x1E;
        vputs("abc");
        vputcn('-', 3);
        vputcell(0x7021);
        EXPECT_EQ(screen.cellOffset, 320 + 7 * 2);
        screen.cellOffset = 320;
        vputattrn(0x30, 2);
        EXPECT_EQ(screen.cellOffset, 324);
    });
    EXPECT_EQ(m.cell(1, 1), 0x1F41);
    EXPECT_EQ(m.text(3, 1, 8), "abc---! ");
    EXPECT_EQ(m.attrs(3, 1, 8, {{'n', 0x1E}, {'c', 0x30}, {'r', 0x70}, {'.', 0x07}}), "ccnnnnr.");
}

TEST_P(CellWriters, EmptyTextAndNonPositiveCountsWriteNothing) {
    harness::Machine m({.adapter = GetParam()});
    m.run(detectVideo);
    std::vector<uint8_t> before = m.snapshot();
    m.run([] {
        screen.cellOffset = 200;
        screen.textAttr = 0x4F;
        vputs("");
        vputcn('x', 0);
        vputcn('x', -1);
        vputattrn(0x1F, 0);
        vputattrn(0x1F, -5);
        EXPECT_EQ(screen.cellOffset, 200);
    });
    EXPECT_EQ(m.snapshot(), before);
}

TEST_P(CellWriters, SnowPacingReenablesInterruptsDirectAccessLeavesThem) {
    harness::Machine m({.adapter = GetParam()});
    m.run(detectVideo);
    bool enabledAfter = m.run([] {
        disableInterrupts();
        vputc('z');
        bool on = vpc::interruptsEnabled();
        enableInterrupts();
        return on;
    });
    EXPECT_EQ(enabledAfter, screen.snowCheck != 0);
    EXPECT_EQ(m.ch(1, 1), 'z');
}

INSTANTIATE_TEST_SUITE_P(SnowAndDirect, CellWriters,
                         testing::Values(vpc::Adapter::Cga, vpc::Adapter::VgaColor,
                                         vpc::Adapter::Mda));

} // namespace
