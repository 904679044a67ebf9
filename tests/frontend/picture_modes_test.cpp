// The mode of a picture file: written over a file, the picture takes that
// file's read and write permissions and never its set-user-ID, set-group-ID
// or sticky bit; a new file gets 0666 less the umask.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/pictures/picture_file.h"
#include "tests/frontend/process.h"

namespace {

namespace fs = std::filesystem;

// Each test writes a blank 80x25 screen as a picture through PictureFile's open and write, then
// reads the file's mode back with stat. SetUp makes the directory and the cells that picture()
// draws from. One test first puts a file with a chosen mode under the name; the other leaves the
// name free and varies the process's umask instead.
class PictureModes : public testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists("/usr/share/consolefonts/default8x16.psf.gz"))
            GTEST_SKIP() << "the console fonts (console-data) are not installed";
        dir_ = fetest::makeTempDir();
        cells_.assign(80 * 25 * 2, 0);
        for (size_t i = 0; i < cells_.size(); i += 2) {
            cells_[i] = ' ';
            cells_[i + 1] = 0x07;
        }
    }
    void TearDown() override {
        // TearDown runs even after SetUp has skipped; dir_ is then still empty and there is
        // nothing to remove.
        if (!dir_.empty()) fetest::removeTree(dir_);
    }
    // Writes a picture to name; false with the reason in *error.
    bool picture(const std::string &name, std::string *error) {
        vpc::ScreenView view{cells_.data(), 25, 80, 0, 0, 0x0607, true, false};
        frontend::PictureFile file;
        return file.open(name, error) && file.write(view, error);
    }
    static mode_t modeOf(const std::string &path) {
        struct stat st;
        // The mask drops the file type bits; a failed stat gives a value above 07777, which equals
        // none of the expected modes.
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    }
    std::string dir_;
    std::vector<uint8_t> cells_;
};

TEST_F(PictureModes, OverAFileItsPermissionsWithoutTheSpecialBits) {
    const struct {
        const char *what;
        mode_t before, after;
    } cases[] = {
        {"plain", 0644, 0644},
        {"set-user-ID", 04755, 0755},
        {"set-group-ID", 02750, 0750},
        {"sticky", 01644, 0644},
        {"all special bits", 07777, 0777},
        {"read-only", 0444, 0444},
        {"group-writable", 0664, 0664},
        {"owner alone", 0600, 0600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = dir_ + "/shot.png";
        fetest::writeFile(name, "old");
        ASSERT_EQ(chmod(name.c_str(), c.before), 0);
        ASSERT_EQ(modeOf(name), c.before) << "the file system keeps no such mode";
        std::string error;
        ASSERT_TRUE(picture(name, &error)) << error;
        EXPECT_NE(fetest::readFile(name), "old");
        EXPECT_EQ(modeOf(name), c.after)
            << std::oct << "mode 0" << modeOf(name) << ", want 0" << c.after;
        // A file left behind would meet the next case's writeFile with this case's mode, and 0444
        // refuses an ordinary user.
        fs::remove(name);
    }
}

TEST_F(PictureModes, ANewFileTakesTheUmask) {
    const mode_t masks[] = {022, 027, 077, 002, 0};
    for (mode_t mask : masks) {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
        std::string name = dir_ + "/new.png";
        mode_t before = umask(mask);
        std::string error;
        bool written = picture(name, &error);
        // Put back before the assertion, which returns from the test on failure and would leave
        // the changed umask to whatever runs next in this process.
        umask(before);
        ASSERT_TRUE(written) << error;
        // For example 0666 less 027 is 0640, and less 077 is 0600.
        EXPECT_EQ(modeOf(name), 0666 & ~mask)
            << std::oct << "mode 0" << modeOf(name) << ", want 0" << (0666 & ~mask);
        fs::remove(name);
    }
}

} // namespace
