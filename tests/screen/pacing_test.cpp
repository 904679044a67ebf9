// Every access of the cell writers to text memory on a snowing adapter
// waits for the start of a retrace with interrupts masked, one access per
// retrace, and leaves interrupts enabled; on the other adapters the
// writers go straight to memory without reading the status port. The
// table of writers holds every function of the screen module that reads
// or writes video memory itself, as its sources show.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/api/bios.h"
#include "platform/host/vpc.h"
#include "platform/host/vpc_probe.h"
#include "screen/screen.h"
#include "tests/support/adapter_names.h"
#include "tests/support/harness.h"
#include "tests/support/video_writers.h"

namespace {

struct Writer {
    const char *name;
    uint32_t accesses; // accesses to text memory on a snowing adapter
    std::function<void()> write;
};

const uint8_t blockCells[] = {'a', 0x1F, 'b', 0x1F, 'c', 0x1F, 'd', 0x1F};

const Writer writers[] = {
    {"vputc", 1, [] { vputc('x'); }},
    {"vputs", 3, [] { vputs("abc"); }},
    {"vputrun", 5, [] { vputrun("runs!", 5, 0x4F); }},
    {"vputcn", 4, [] { vputcn('-', 4); }},
    {"vputcell", 1, [] { vputcell(0x1F41); }},
    {"vputattr", 1, [] { vputattr(0x4F); }},
    {"vputattrn", 4, [] { vputattrn(0x4F, 4); }},
    {"vgetcell", 1, [] { (void)vgetcell(); }},
    {"vputblock", 4, [] { vputblock(3, 2, 4, 3, blockCells); }},
};

struct PacingCase {
    Writer writer;
    vpc::Adapter adapter;
};

void PrintTo(const PacingCase &c, std::ostream *os) {
    *os << c.writer.name << " on ";
    vpc::PrintTo(c.adapter, os);
}

class Pacing : public testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, SnowingAdapterWaitsForEachRetrace) {
    const PacingCase &c = GetParam();
    harness::Machine m({.adapter = c.adapter});
    m.run(detectVideo);
    vpc::VideoPacing before = vpc::videoPacing();
    bool enabledAfter = m.run([&] {
        screen.cellOffset = 160;
        screen.textAttr = 0x1E;
        c.writer.write();
        return vpc::interruptsEnabled();
    });
    vpc::VideoPacing after = vpc::videoPacing();
    uint32_t accesses = after.accesses - before.accesses;
    EXPECT_TRUE(enabledAfter) << "interrupts enabled again after the last access";
    if (screen.snowCheck) {
        EXPECT_EQ(accesses, c.writer.accesses) << "one access per cell";
        EXPECT_EQ(after.unpaced - before.unpaced, 0u) << "an access outside a fresh retrace snows";
    } else {
        EXPECT_GE(accesses, 1u);
        EXPECT_EQ(after.statusReads - before.statusReads, 0u) << "no adapter to wait for";
    }
}

std::vector<PacingCase> pacingCases() {
    std::vector<PacingCase> cases;
    for (vpc::Adapter a : {vpc::Adapter::Cga, vpc::Adapter::CgaWithEgaMono, vpc::Adapter::VgaColor,
                           vpc::Adapter::Mda})
        for (const Writer &w : writers)
            cases.push_back({w, a});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Writers, Pacing, testing::ValuesIn(pacingCases()));

// Every function of the system's folders that reads or writes video memory
// itself: one of the screen module's is in the table above; one elsewhere
// is paced by a test of its own folder, named here.
TEST(PacingTable, HoldsEveryWriterTheSourcesHave) {
    const video_writers::Writer pacedElsewhere[] = {
        {"clockPaint", "hooks/clocktick.cpp"}, // ClockAdapters, tests/hooks/clock_test.cpp
    };
    std::ifstream list(std::string(KELD_SOURCE_DIR) + "/freestanding.txt");
    std::vector<std::string> folders;
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#') folders.push_back(line);
    ASSERT_FALSE(folders.empty()) << "no system folders in freestanding.txt";
    size_t found = 0;
    for (const std::string &folder : folders)
        for (const video_writers::Writer &w : video_writers::inFolder(KELD_SOURCE_DIR, folder)) {
            found++;
            if (folder == "screen") {
                EXPECT_TRUE(std::any_of(std::begin(writers), std::end(writers),
                                        [&](const Writer &t) { return w.function == t.name; }))
                    << w.function << " (" << w.file << ") writes video memory: not in the table";
            } else {
                EXPECT_TRUE(std::find(std::begin(pacedElsewhere), std::end(pacedElsewhere), w) !=
                            std::end(pacedElsewhere))
                    << w.function << " (" << w.file << ") writes video memory: no pacing test";
            }
        }
    EXPECT_GT(found, 0u) << "no writer found in the sources: the search is broken";
}

// The probe itself: an access with no wait, or with interrupts open, counts
// as snow; so does a second access in the same retrace, and one made after
// the retrace it waited for has ended.
TEST(PacingProbe, CountsAccessesOutsideAFreshRetrace) {
    harness::Machine m({.adapter = vpc::Adapter::Cga});
    m.run(detectVideo);
    vpc::VideoPacing before = vpc::videoPacing();
    m.run([] {
        pokeWord(0xB800, 0, 0x0741); // no wait
        retraceBegin();
        pokeWord(0xB800, 2, 0x0741); // paced
        pokeWord(0xB800, 4, 0x0741); // the same retrace again
        retraceEnd();
        while (!(inPort(CGA_STATUS_PORT) & STATUS_RETRACE)) {
        }
        pokeWord(0xB800, 6, 0x0741); // interrupts open
        // A retrace seen again, not seen beginning: the first loop of
        // retraceBegin left out.
        while (inPort(CGA_STATUS_PORT) & STATUS_RETRACE) {
        }
        disableInterrupts();
        while (!(inPort(CGA_STATUS_PORT) & STATUS_RETRACE)) {
        }
        pokeWord(0xB800, 8, 0x0741);   // paced
        (void)inPort(CGA_STATUS_PORT); // still the retrace
        pokeWord(0xB800, 10, 0x0741);
        // Late: the retrace seen beginning with interrupts masked, but over
        // by the time of the access.
        while (inPort(CGA_STATUS_PORT) & STATUS_RETRACE) {
        }
        while (!(inPort(CGA_STATUS_PORT) & STATUS_RETRACE)) {
        }
        while (inPort(CGA_STATUS_PORT) & STATUS_RETRACE) {
        }
        pokeWord(0xB800, 12, 0x0741);
        enableInterrupts();
    });
    vpc::VideoPacing after = vpc::videoPacing();
    EXPECT_EQ(after.accesses - before.accesses, 7u);
    EXPECT_EQ(after.unpaced - before.unpaced, 5u);
}

} // namespace
