// Decoding PNG files for the tests.
#include "tests/frontend/picture.h"

#include <png.h>

#include <cstring>

namespace fetest {

// Turns a PNG file into 0xRRGGBB pixels and draws one text cell of them as lines of legend
// letters. readPng decodes through libpng's simplified API and fills the Picture only after the
// decode has succeeded, so a failed read leaves it untouched. cellPicture works on such a Picture
// and reads no file.
bool readPng(const std::string &path, Picture *picture, std::string *error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *error = image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        *error = image.message;
        png_image_free(&image);
        return false;
    }
    picture->width = int(image.width);
    picture->height = int(image.height);
    picture->rgb.resize(size_t(image.width) * image.height);
    for (size_t i = 0; i < picture->rgb.size(); i++)
        picture->rgb[i] =
            uint32_t(bytes[i * 3]) << 16 | uint32_t(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
    return true;
}

std::vector<std::string> cellPicture(const Picture &picture, int row, int col, int cellHeight,
                                     const std::map<char, uint32_t> &legend) {
    std::vector<std::string> lines;
    // Cells count from 1: with 16-line cells, row 2 covers y 16 to 31, and column 3 covers x 16 to
    // 23.
    for (int y = (row - 1) * cellHeight; y < row * cellHeight; y++) {
        std::string line;
        for (int x = (col - 1) * 8; x < col * 8; x++) {
            char mark = '?';
            // The loop runs on after a match, so of two letters with the same colour the later in
            // map order wins.
            for (auto &entry : legend)
                if (entry.second == picture.at(x, y)) mark = entry.first;
            line += mark;
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace fetest
