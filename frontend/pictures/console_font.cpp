// PSF 1 console fonts.
#include "frontend/pictures/console_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/host/adapters.h"

namespace frontend {

namespace {

// Loads PSF 1 fonts and hands out the one that fits a screen. pcFont picks the 8 or 16 line font
// through pictureCellHeight, and on first use has readPsfFont load it; readPsfFont takes the raw
// bytes from readAll, checks them and copies out the glyphs. Errors travel up through the same
// error string, and loaded fonts stay in a static table shared by later calls.
const uint8_t PSF1_MAGIC0 = 0x36, PSF1_MAGIC1 = 0x04;
const size_t PSF1_HEADER = 4;
const size_t MAX_FONT_BYTES = 1 << 20;

// Reads the whole file, decompressed if it is gzip (zlib reads plain files
// as they are). The error for a file that cannot be opened or read gives
// the host's reason, so a missing font is told apart from one that the
// descriptor limit keeps from being opened.
bool readAll(const std::string &path, std::string *data, std::string *error) {
    // Cleared first because gzopen can fail without setting errno; a stale value would then be
    // reported as the reason.
    errno = 0;
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot read the font " + path;
        if (errno != 0) *error += std::string(": ") + std::strerror(errno);
        return false;
    }
    char buf[16384];
    int n;
    // The loop may overshoot the limit by up to one buffer; the size check after it rejects such a
    // file.
    while ((n = gzread(f, buf, sizeof buf)) > 0 && data->size() <= MAX_FONT_BYTES)
        data->append(buf, size_t(n));
    std::string why;
    if (n < 0) {
        int code = Z_OK;
        const char *message = gzerror(f, &code);
        // Copied before gzclose, which frees the message along with f.
        why = code == Z_ERRNO ? std::strerror(errno) : message;
    }
    gzclose(f);
    if (n < 0 || data->size() > MAX_FONT_BYTES) {
        *error = "cannot read the font " + path + (why.empty() ? "" : ": " + why);
        return false;
    }
    return true;
}

} // namespace

bool readPsfFont(const std::string &path, int lines, ConsoleFont *font, std::string *error) {
    std::string data;
    if (!readAll(path, &data, error)) return false;
    const uint8_t *d = reinterpret_cast<const uint8_t *>(data.data());
    if (data.size() < PSF1_HEADER || d[0] != PSF1_MAGIC0 || d[1] != PSF1_MAGIC1) {
        *error = path + " is no PSF 1 font";
        return false;
    }
    int height = d[3];
    // A height of 16 needs 4 + 256 * 16 = 4100 bytes; whatever follows the first 256 glyphs is
    // ignored.
    if (height == 0 || data.size() < PSF1_HEADER + 256u * height) {
        *error = path + " is cut short";
        return false;
    }
    if (lines <= 0 || lines > height) lines = height;
    font->height = lines;
    font->glyphs.assign(256u * lines, 0);
    // Source and target strides differ when lines are dropped: with 8 of 9 lines kept, character
    // 65 is read from byte 589 and stored at 520.
    for (int ch = 0; ch < 256; ch++)
        for (int line = 0; line < lines; line++)
            font->glyphs[size_t(ch) * lines + line] = d[PSF1_HEADER + size_t(ch) * height + line];
    return true;
}

int pictureCellHeight(vpc::Adapter adapter, int rows) {
    return vpc::adapterInfo(adapter).cellLines == 8 || rows > 25 ? 8 : 16;
}

const ConsoleFont *pcFont(vpc::Adapter adapter, int rows, std::string *error) {
    static std::unique_ptr<ConsoleFont> fonts[2];
    int which = pictureCellHeight(adapter, rows) == 8 ? 1 : 0;
    // A slot is filled only after a successful read, so a failed load is tried again at the next
    // call.
    if (!fonts[which]) {
        auto font = std::make_unique<ConsoleFont>();
        std::string dir = CONSOLE_FONT_DIR;
        bool ok = which == 0 ? readPsfFont(dir + "/default8x16.psf.gz", 0, font.get(), error)
                             : readPsfFont(dir + "/default8x9.psf.gz", 8, font.get(), error);
        if (!ok) return nullptr;
        fonts[which] = std::move(font);
    }
    return fonts[which].get();
}

} // namespace frontend
