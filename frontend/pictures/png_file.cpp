// PNG output through libpng.
#include "frontend/pictures/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace frontend {

namespace {

// What went wrong inside libpng: the host's reason for a failed write, or
// libpng's own message. libpng reports nothing itself (its default would
// print to standard error).
struct WriteState {
    FILE *out;
    int writeErrno = 0;
    char message[128] = "";
};

void onError(png_structp png, png_const_charp message) {
    auto *state = static_cast<WriteState *>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, size_t length) {
    auto *state = static_cast<WriteState *>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, state->out) != length) {
        state->writeErrno = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

void onFlush(png_structp png) {
    auto *state = static_cast<WriteState *>(png_get_io_ptr(png));
    if (std::fflush(state->out) != 0) {
        state->writeErrno = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

// libpng reports errors by longjmp: nothing between setjmp and the end may
// need a destructor, so the rows and the palette are made beforehand.
bool writeRows(WriteState *state, int width, int height, png_bytep *rows,
               const png_color *palette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, onError, onWarning);
    if (png == nullptr) {
        std::snprintf(state->message, sizeof state->message, "libpng cannot start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (state->message[0] == '\0')
            std::snprintf(state->message, sizeof state->message, "the PNG could not be written");
        return false;
    }
    png_set_write_fn(png, state, onWrite, onFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    png_set_packing(png); // a byte a pixel in, 4 bits out
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(FILE *out, const IndexedImage &img, std::string *error) {
    png_color palette[16];
    for (int i = 0; i < 16; i++) {
        uint32_t rgb = pcColorRgb(i);
        palette[i] = {png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)};
    }
    std::vector<uint8_t> pixels = img.pixels;
    std::vector<png_bytep> rows(size_t(img.height));
    for (int y = 0; y < img.height; y++)
        rows[size_t(y)] = pixels.data() + size_t(y) * img.width;
    WriteState state{out};
    errno = 0;
    if (!writeRows(&state, img.width, img.height, rows.data(), palette)) {
        *error = state.writeErrno ? std::strerror(state.writeErrno) : state.message;
        return false;
    }
    return true;
}

} // namespace frontend
