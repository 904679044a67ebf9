// The adapters' table: its names and the monochrome display's attributes.
#include "platform/host/adapters.h"

#include <cstring>

namespace vpc {

namespace {

constexpr bool tableHolds() {
    for (size_t i = 0; i < ADAPTER_COUNT; i++) {
        const AdapterInfo &a = ADAPTERS[i];
        // adapterInfo indexes by the enumeration.
        if (size_t(a.adapter) != i) return false;
        // The display the equipment word names is the one shown, and its
        // text memory lies where that display has it.
        if (a.mono != (a.equipmentBits == 0x30)) return false;
        if (a.videoSegment != (a.mono ? 0xB000 : 0xB800)) return false;
        // Only an EGA or VGA BIOS emulates the cursor and sets more rows.
        if (a.bios == VideoBios::None && (a.cursor == CursorModel::Emulated || a.maxRows > 25))
            return false;
    }
    return true;
}
static_assert(tableHolds(), "the adapters' facts agree with one another");

} // namespace

const AdapterInfo *adapterNamed(const char *name) {
    for (const AdapterInfo &a : ADAPTERS)
        if (a.name != nullptr && std::strcmp(a.name, name) == 0) return &a;
    return nullptr;
}

MonoLook monoLook(uint8_t attr) {
    MonoLook look;
    if ((attr & 0x77) == 0x00) {
        look.blank = true;
        return look;
    }
    look.blink = attr & 0x80;
    look.intense = attr & 0x08;
    if ((attr & 0x77) == 0x70)
        look.reverse = true;
    else if ((attr & 0x07) == 0x01)
        look.underline = true;
    return look;
}

} // namespace vpc
