// PNG pictures for the screenshot tests, decoded with libpng: the pixels as
// RGB, and one character cell drawn as text, a legend letter a colour.
#ifndef TESTS_FRONTEND_PICTURE_H
#define TESTS_FRONTEND_PICTURE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fetest {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB, row after row
    uint32_t at(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

// false with libpng's reason in *error.
bool readPng(const std::string &path, Picture *picture, std::string *error);

// The cell at row and column (from 1) of a screen of 8-pixel-wide cells
// cellHeight lines high: a string a line, a legend letter a pixel ('?' for
// a colour the legend does not name).
std::vector<std::string> cellPicture(const Picture &picture, int row, int col, int cellHeight,
                                     const std::map<char, uint32_t> &legend);

} // namespace fetest

#endif
