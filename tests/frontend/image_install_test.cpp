// Whole unattended installations (keldinst --keys) from CD images: the
// sample CD made into an ISO image and into BIN/CUE images of each sector
// layout, and the DOS build's KELDCD.ISO where it has been built; every
// normal file of \KELDINST installed byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/keldinst_run.h"
#include "tests/frontend/process.h"
#include "tests/support/bin_cue_builder.h"
#include "tests/support/iso_builder.h"

namespace {

namespace fs = std::filesystem;

const char *const SAMPLE_FILES[] = {"ASHFALL.DAT", "FONT.BIN",  "KELD.CFG",
                                    "LEVELS.PAK",  "MUSIC.DAT", "README.TXT"};

class ImageInstall : public fetest::KeldinstRun {
  protected:
    // Installs from image and checks the result against the sample's tree.
    void installAndCompare(const std::string &image) {
        fetest::Result r = runKeys("y,Enter,Enter,Enter", image);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> installed;
        for (const auto &e : fs::directory_iterator(hd + "/KELD"))
            installed.push_back(e.path().filename().string());
        std::sort(installed.begin(), installed.end());
        EXPECT_EQ(installed,
                  std::vector<std::string>(std::begin(SAMPLE_FILES), std::end(SAMPLE_FILES)));
        std::string sample = fetest::sourceDir() + "/samples/cd/KELDINST/";
        for (const char *name : SAMPLE_FILES)
            EXPECT_EQ(fetest::readFile(hd + "/KELD/" + name), fetest::readFile(sample + name))
                << name;
    }
};

TEST_F(ImageInstall, SampleCdAsAnImage) {
    std::string image = root + "/sample.iso";
    iso_test::ImageOptions o;
    o.hidden = {"DISC.ID"};
    std::string error;
    ASSERT_TRUE(iso_test::buildImage(fetest::sourceDir() + "/samples/cd", image, o, &error))
        << error;
    installAndCompare(image);
}

TEST_F(ImageInstall, SampleCdAsBinCue) {
    std::string iso = root + "/sample.iso";
    iso_test::ImageOptions o;
    o.hidden = {"DISC.ID"};
    std::string error;
    ASSERT_TRUE(iso_test::buildImage(fetest::sourceDir() + "/samples/cd", iso, o, &error)) << error;
    const struct {
        const char *name;
        iso_test::BinCue form;
    } forms[] = {
        {"mode 1", {iso_test::SectorFormat::Mode1Raw, false}},
        {"XA with an audio track after it", {iso_test::SectorFormat::Mode2Form1, true}},
        {"cooked", {iso_test::SectorFormat::Cooked, false}},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.name);
        fetest::removeTree(hd);
        fs::create_directories(hd);
        installAndCompare(iso_test::writeBinCue(iso, root + "/disc", f.form));
    }
}

TEST_F(ImageInstall, DosBuildsCdImage) {
    // keldinst is <build>/programs/keldinst; the DOS build puts its CD in
    // <build>/dos.
    fs::path image = fs::path(keldinst).parent_path().parent_path() / "dos" / "KELDCD.ISO";
    if (!fs::exists(image)) GTEST_SKIP() << "KELDCD.ISO is not built (no nasm)";
    installAndCompare(image.string());
}

} // namespace
