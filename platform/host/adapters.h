// The video adapters of the virtual PC, one row of facts each: what the
// machine answers for it (the equipment word, the EGA or VGA BIOS, where
// text memory lies, the rows it has), what a driver draws of it (a
// monochrome display, the character cell, the cursor) and its names.
// Every part that asks something of an adapter reads it here: the video
// services, the command line and its usage text, the pictures, the tests
// and the fuzzer.
#ifndef PLATFORM_HOST_ADAPTERS_H
#define PLATFORM_HOST_ADAPTERS_H

#include <cstddef>
#include <cstdint>

#include "platform/host/vpc.h"

namespace vpc {

// The EGA or VGA BIOS of an adapter: none, or one that answers the EGA
// information call (10h AH=12h BL=10h) with the display it reports in BH.
enum class VideoBios : uint8_t {
    None,  // an MDA or a CGA: the call leaves the registers alone
    Color, // BH = 0
    Mono,  // BH = 1
};

// How the display draws the cursor shape of the BIOS (start line << 8 |
// end line, what 10h AH=01h stores).
enum class CursorModel : uint8_t {
    // A 6845 (MDA, CGA): the lines of its cell as given; start past end
    // is a cursor in two parts (from the top to end, from start to the
    // bottom); bits 13-14 = 01 hide it (10 and 11 blink).
    Crtc,
    // The EGA and VGA BIOS's cursor emulation: in a cell of more than 8
    // lines a shape within 8 lines is scaled to the cell (06h-07h becomes
    // 14-15 of 16), else the lines are as given; none when start is past
    // end or bit 13 is set.
    Emulated,
};

struct AdapterInfo {
    Adapter adapter;
    const char *id;   // the enumerator, "CgaWithEgaMono": for messages and test output
    const char *name; // keldinst's --adapter name; nullptr when it offers none
    // Bits 4-5 of the equipment word (11h): 30h an 80x25 monochrome
    // display, 20h an 80x25 colour one, 00h an EGA or VGA with its own BIOS.
    uint16_t equipmentBits;
    VideoBios bios;
    bool mono;             // the display is monochrome: mode 7, attributes as monoLook
    uint16_t videoSegment; // of text memory: B000h monochrome, B800h colour
    uint16_t maxRows;      // 25, 43 for an EGA, 50 for a VGA
    uint8_t cellLines;     // of the display's character cell at 25 rows
    CursorModel cursor;
};

// In the order of the enumeration, so that adapterInfo indexes it.
inline constexpr AdapterInfo ADAPTERS[] = {
    {Adapter::Mda, "Mda", "mda", 0x30, VideoBios::None, true, 0xB000, 25, 14, CursorModel::Crtc},
    {Adapter::Cga, "Cga", "cga", 0x20, VideoBios::None, false, 0xB800, 25, 8, CursorModel::Crtc},
    {Adapter::EgaColor, "EgaColor", "ega", 0x00, VideoBios::Color, false, 0xB800, 43, 14,
     CursorModel::Emulated},
    {Adapter::VgaColor, "VgaColor", "vga", 0x00, VideoBios::Color, false, 0xB800, 50, 16,
     CursorModel::Emulated},
    {Adapter::EgaMono, "EgaMono", "ega-mono", 0x30, VideoBios::Mono, true, 0xB000, 43, 14,
     CursorModel::Emulated},
    {Adapter::VgaMono, "VgaMono", "vga-mono", 0x30, VideoBios::Mono, true, 0xB000, 50, 16,
     CursorModel::Emulated},
    // Two that contradict themselves, for the program's detection: the
    // equipment word's display is the one shown, the BIOS reports the other.
    {Adapter::CgaWithEgaMono, "CgaWithEgaMono", nullptr, 0x20, VideoBios::Mono, false, 0xB800, 25,
     8, CursorModel::Crtc},
    {Adapter::MdaWithVgaColor, "MdaWithVgaColor", nullptr, 0x30, VideoBios::Color, true, 0xB000, 25,
     14, CursorModel::Crtc},
};
inline constexpr size_t ADAPTER_COUNT = sizeof ADAPTERS / sizeof ADAPTERS[0];

constexpr const AdapterInfo &adapterInfo(Adapter a) {
    return ADAPTERS[size_t(a)];
}

// The adapter keldinst's command line calls name; nullptr for none.
const AdapterInfo *adapterNamed(const char *name);

// What a monochrome display shows of a cell's attribute: 00h, 08h, 80h and
// 88h nothing; a light-grey background with a black foreground reverse
// video; a blue foreground underlined; bit 3 intensity and bit 7 blink.
struct MonoLook {
    bool blank = false; // neither character nor background is shown
    bool intense = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
};
MonoLook monoLook(uint8_t attr);

} // namespace vpc

#endif
