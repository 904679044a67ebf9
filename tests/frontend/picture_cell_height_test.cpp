// The lines of a character cell in a picture, by adapter and rows: 8 on
// every CGA screen (also one whose EGA BIOS reports a monochrome display
// beside it) and for 43 and 50 rows, else 16.
#include <gtest/gtest.h>

#include "frontend/pictures/console_font.h"
#include "tests/support/adapter_names.h"

namespace {

using vpc::Adapter;

TEST(PictureCellHeight, ByAdapterAndRows) {
    const struct {
        Adapter adapter;
        int rows, lines;
    } cases[] = {
        {Adapter::Cga, 25, 8},       {Adapter::CgaWithEgaMono, 25, 8},
        {Adapter::Mda, 25, 16},      {Adapter::MdaWithVgaColor, 25, 16},
        {Adapter::EgaColor, 25, 16}, {Adapter::EgaColor, 43, 8},
        {Adapter::EgaMono, 25, 16},  {Adapter::VgaColor, 25, 16},
        {Adapter::VgaColor, 50, 8},  {Adapter::VgaMono, 43, 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(frontend::pictureCellHeight(c.adapter, c.rows), c.lines)
            << testing::PrintToString(c.adapter) << ", " << c.rows << " rows";
}

} // namespace
