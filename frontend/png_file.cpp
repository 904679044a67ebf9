// PNG output through libpng.
#include "frontend/png_file.h"

#include <png.h>

#include <vector>

namespace frontend {

namespace {

// libpng reports errors by longjmp: nothing between setjmp and the end may
// need a destructor, so the rows and the palette are made beforehand.
bool writeRows(FILE *out, int width, int height, png_bytep *rows, const png_color *palette,
               char *message, size_t messageSize) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        std::snprintf(message, messageSize, "libpng cannot start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::snprintf(message, messageSize, "the PNG could not be written");
        return false;
    }
    png_init_io(png, out);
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
    char message[128];
    if (!writeRows(out, img.width, img.height, rows.data(), palette, message, sizeof message)) {
        *error = message;
        return false;
    }
    return true;
}

} // namespace frontend
