// keldinst's command line and its default drives.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "frontend/options.h"

namespace {

using frontend::DriveOption;
using frontend::Options;
using vpc::DriveKind;

// Tests how the command line becomes an Options or a one-line error, how the mount table yields
// discs and unmounted drives, and how these become the default drives. The parser tests go through
// this helper, which puts the program name in front as argv[0], so their tables list just the
// arguments. It takes args by value, which leaves a table's own vector unchanged. The Mounts tests
// write a small mount table to a temporary file and pass its path, so the host's real mounts don't
// matter.
bool parse(std::vector<const char *> args, Options *o, std::string *error) {
    args.insert(args.begin(), "keldinst");
    return frontend::parseOptions(int(args.size()), args.data(), o, error);
}

TEST(Options, NoneGiven) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({}, &o, &error));
    // The parser adds no drives of its own; the default ones are built by defaultDrives, tested at
    // the end.
    EXPECT_TRUE(o.drives.empty());
    EXPECT_EQ(o.adapter, vpc::Adapter::VgaColor);
    EXPECT_EQ(o.rows, 25);
    EXPECT_FALSE(o.breakOn);
    EXPECT_EQ(o.startTicks, -1); // the host's time of day
    EXPECT_FALSE(o.help);
    EXPECT_FALSE(o.headless);
}

TEST(Options, BreakState) {
    const struct {
        std::vector<const char *> args;
        bool breakOn;
    } cases[] = {
        {{"--break", "on"}, true},
        {{"--break=off"}, false},
        {{"--break", "on", "--break", "off"}, false}, // the last one counts
    };
    for (auto &c : cases) {
        Options o;
        std::string error;
        ASSERT_TRUE(parse(c.args, &o, &error)) << error;
        // The argument count tells which case failed, as the three have 2, 1 and 4 arguments.
        EXPECT_EQ(o.breakOn, c.breakOn) << c.args.size();
    }
}

// --keys makes the run unattended, also with an empty list.
TEST(Options, Keys) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"--keys", "y,Enter"}, &o, &error)) << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.keys, (std::vector<frontend::KeyEvent>{{0x1579, false}, {0x1C0D, false}}));
    // The same Options is used again, still holding two keys, so the empty list below also shows
    // that a parse clears the earlier keys.
    ASSERT_TRUE(parse({"--keys="}, &o, &error)) << error;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.keys.empty());
}

TEST(Options, DrivesInBothSpellings) {
    Options o;
    std::string error;
    // After the option name, the value splits at its first equals sign into letter and path:
    // --cdrom=D=/media/cd gives D and /media/cd. A small letter is stored as a capital, and a
    // blank in a path is kept.
    ASSERT_TRUE(
        parse({"--drive", "c=/tmp/hd", "--cdrom=D=/media/cd", "--cdrom", "E=my disc"}, &o, &error))
        << error;
    std::vector<DriveOption> expected = {{'C', "/tmp/hd", DriveKind::FixedDisk},
                                         {'D', "/media/cd", DriveKind::CdRom},
                                         {'E', "my disc", DriveKind::CdRom}};
    EXPECT_EQ(o.drives, expected);
}

TEST(Options, ValuesAfterEqualsAndTheEndOfOptions) {
    Options o;
    std::string error;
    // In --drive=C=/a=b the first equals sign ends the option name and the second the letter; the
    // third stays in the path, /a=b. A closing -- with nothing after it is accepted.
    ASSERT_TRUE(parse({"--drive=C=/a=b", "--adapter=mda", "-h", "--version", "--"}, &o, &error))
        << error;
    std::vector<DriveOption> expected = {{'C', "/a=b", DriveKind::FixedDisk}};
    EXPECT_EQ(o.drives, expected);
    EXPECT_EQ(o.adapter, vpc::Adapter::Mda);
    EXPECT_TRUE(o.help);
    EXPECT_TRUE(o.version);
    // A value may start with a dash; a second parse starts afresh.
    ASSERT_TRUE(parse({"--cdrom", "D=-x"}, &o, &error)) << error;
    // at throws on an empty list, so a lost drive fails the test instead of reading past the end.
    EXPECT_EQ(o.drives.at(0).path, "-x");
    EXPECT_FALSE(o.help);
}

// Rows are 25 unless given, and --rows may stand before or after --adapter.
TEST(Options, AdaptersAndRows) {
    const struct {
        std::vector<const char *> args;
        vpc::Adapter adapter;
        uint16_t rows;
    } cases[] = {
        {{"--adapter", "mda"}, vpc::Adapter::Mda, 25},
        {{"--adapter", "cga"}, vpc::Adapter::Cga, 25},
        {{"--adapter=ega", "--rows", "43"}, vpc::Adapter::EgaColor, 43},
        {{"--adapter", "vga", "--rows=50"}, vpc::Adapter::VgaColor, 50},
        {{"--adapter", "ega-mono"}, vpc::Adapter::EgaMono, 25},
        {{"--rows", "43", "--adapter", "vga-mono"}, vpc::Adapter::VgaMono, 43},
    };
    for (auto &c : cases) {
        Options o;
        std::string error;
        ASSERT_TRUE(parse(c.args, &o, &error)) << error;
        EXPECT_EQ(o.adapter, c.adapter);
        EXPECT_EQ(o.rows, c.rows);
    }
}

// The first bad argument is the one reported: install before --bogus, and -x even after a valid
// --help. Short options are read letter by letter, so -xh complains of -x. A drive letter may be
// used once across --drive and --cdrom, whatever its case. After -- even --help is a plain
// argument.
TEST(Options, Errors) {
    const struct {
        std::vector<const char *> args;
        const char *message;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate' (try --help)"},
        {{"install"}, "unexpected argument 'install' (try --help)"},
        {{"--drive"}, "--drive needs a value"},
        {{"--drive", "/tmp"}, "--drive wants LETTER=PATH, not '/tmp'"},
        {{"--cdrom", "D="}, "--cdrom wants LETTER=PATH, not 'D='"},
        {{"--cdrom", "1=/x"}, "--cdrom wants LETTER=PATH, not '1=/x'"},
        {{"--drive", "C=/a", "--cdrom", "c=/b"}, "drive C is given twice"},
        {{"--adapter", "hercules"},
         "unknown adapter 'hercules' (mda, cga, ega, vga, ega-mono or vga-mono)"},
        {{"--rows", "30"}, "--rows is 25, 43 or 50, not '30'"},
        {{"--adapter", "cga", "--rows", "43"}, "43 rows need an EGA or VGA adapter"},
        {{"--adapter", "ega", "--rows", "50"}, "50 rows need a VGA adapter"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--version=1"}, "--version takes no value"},
        {{"-x"}, "unknown option '-x' (try --help)"},
        {{"--help", "-xh"}, "unknown option '-x' (try --help)"},
        {{"--bogus=1"}, "unknown option '--bogus=1' (try --help)"},
        {{"--rows"}, "--rows needs a value"},
        {{"--keys"}, "--keys needs a value"},
        {{"--keys", "y", "--keys", "n"}, "--keys is given twice"},
        {{"--screenshot", "a.png"},
         "--screenshot needs --keys (in the terminal, Ctrl-F12 takes a screenshot)"},
        {{"--keys", "y", "--screenshot="}, "--screenshot needs a file name"},
        {{"--keys", "y", "--when", "Copying"}, "--when needs --screenshot"},
        {{"--keys", "y", "--screenshot", "a.png", "--when="}, "--when needs a text"},
        {{"--keys", "y", "--screenshot", "a.png", "--when", "tab\there"},
         "--when takes printable ASCII text, not 'tab\there'"},
        {{"--rows="}, "--rows is 25, 43 or 50, not ''"},
        {{"--break", "ON"}, "--break is on or off, not 'ON'"},
        {{"--break"}, "--break needs a value"},
        {{"--time", "9:30"}, "--time is HH:MM, from 00:00 to 23:59, not '9:30'"},
        {{"--time", "24:00"}, "--time is HH:MM, from 00:00 to 23:59, not '24:00'"},
        {{"--time", "12:60"}, "--time is HH:MM, from 00:00 to 23:59, not '12:60'"},
        {{"--time", "12:00:00"}, "--time is HH:MM, from 00:00 to 23:59, not '12:00:00'"},
        {{"--time", "12.30"}, "--time is HH:MM, from 00:00 to 23:59, not '12.30'"},
        {{"--time="}, "--time is HH:MM, from 00:00 to 23:59, not ''"},
        {{"--", "--help"}, "unexpected argument '--help' (try --help)"},
        {{"install", "--bogus"}, "unexpected argument 'install' (try --help)"},
    };
    for (auto &c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(parse(c.args, &o, &error)) << c.message;
        // The whole text must match, unlike the prefix test for the key names, so rewording a
        // message means changing this table.
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(Options, HelpNamesTheDefaultsAndCtrlBreak) {
    std::string help = frontend::usageText();
    for (const char *part : {"--drive L=DIR", "--cdrom L=PATH", "iso9660", "udf", "from D on",
                             "current directory", "Ctrl-\\", "ESCDELAY", "Exit status"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

// The names come from the adapters' table, the default marked, wrapped
// as the text around them is.
TEST(Options, HelpListsTheAdaptersOfTheTable) {
    std::string help = frontend::usageText();
    // The text runs on into the --rows entry, so an adapter added at the end of the list, or a
    // line between the two entries, fails the test.
    const std::string lines =
        "  --adapter A      the video adapter: mda, cga, ega, vga (the default),\n"
        "                   ega-mono or vga-mono\n"
        "  --rows N ";
    EXPECT_NE(help.find(lines), std::string::npos) << help;
}

TEST(Mounts, CdAndDvdFileSystemsInTableOrder) {
    // mkstemp writes the final name over the X's, so path must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/keld-mounts-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The fields are device, mount point, type and options. The type decides, not the path:
    // /mnt/iso9660-notes is ext4 and is left out. Special characters in a mount point are octal
    // escapes: \040 is a blank, \011 a tab and \134 a backslash, so the sr1 line must come out as
    // "My Disc", a tab and "\x". Comments and lines with too few fields are passed over.
    const std::string table = "sysfs /sys sysfs rw,nosuid 0 0\n"
                              "/dev/sr0 /media/cdrom0 iso9660 ro,nosuid 0 0\n"
                              "/dev/sda1 / ext4 rw 0 0\n"
                              "/dev/sr1 /media/My\\040Disc\\011\\134x udf ro 0 0\n"
                              "/dev/loop0 /mnt/iso9660-notes ext4 rw 0 0\n"
                              "# a comment\n"
                              "broken line\n";
    ASSERT_EQ(write(fd, table.data(), table.size()), ssize_t(table.size()));
    close(fd);
    std::vector<std::string> expected = {"/media/cdrom0", "/media/My Disc\t\\x"};
    EXPECT_EQ(frontend::cdMountPoints(path), expected);
    unlink(path);
    // A table that can't be opened counts as one with no discs.
    EXPECT_TRUE(frontend::cdMountPoints("/nonexistent/mounts").empty());
}

// Drives with a data disc that no mount names, by node or by another name
// of it (here /dev/null and /dev/zero stand for drives).
TEST(Mounts, DevicesNoMountNames) {
    char path[] = "/tmp/keld-mounts-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Built on the unique name from mkstemp, so the folder is unique as well.
    std::string dir = std::string(path) + ".d";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::string link = dir + "/cdrom";
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    // The table names the link and not /dev/null itself, so /dev/null drops out of the result
    // below just when the link is followed; comparing the names as text would keep it.
    const std::string table = link + " /media/cdrom iso9660 ro 0 0\n"
                                     "/dev/sda1 / ext4 rw 0 0\n";
    ASSERT_EQ(write(fd, table.data(), table.size()), ssize_t(table.size()));
    close(fd);
    std::vector<std::string> expected = {"/dev/zero", "/dev/sr9"};
    EXPECT_EQ(frontend::unmountedDevices(path, {"/dev/null", "/dev/zero", "/dev/sr9"}), expected);
    // With no table to read, no device counts as mounted and the list comes back whole.
    EXPECT_EQ(frontend::unmountedDevices("/nonexistent/mounts", {"/dev/null"}),
              std::vector<std::string>{"/dev/null"});
    // The link goes first because rmdir removes none but an empty folder.
    unlink(link.c_str());
    rmdir(dir.c_str());
    unlink(path);
}

TEST(Mounts, DefaultDrives) {
    std::vector<DriveOption> expected = {{'C', "/home/me", DriveKind::FixedDisk},
                                         {'D', "/media/a", DriveKind::CdRom},
                                         {'E', "/media/b", DriveKind::CdRom}};
    EXPECT_EQ(frontend::defaultDrives("/home/me", {"/media/a", "/media/b"}), expected);
    // Without discs, the current directory as C is the one drive left.
    EXPECT_EQ(frontend::defaultDrives("/x", {}).size(), 1u);
    // Unmounted drives come after the mounted discs.
    std::vector<DriveOption> withDrive = {{'C', "/x", DriveKind::FixedDisk},
                                          {'D', "/media/a", DriveKind::CdRom},
                                          {'E', "/dev/sr0", DriveKind::CdRom}};
    EXPECT_EQ(frontend::defaultDrives("/x", {"/media/a"}, {"/dev/sr0"}), withDrive);
    // Letters end at Z.
    std::vector<std::string> many(30, "/m");
    std::vector<DriveOption> drives = frontend::defaultDrives("/x", many);
    // C is the hard disk and D to Z hold 23 discs, 24 drives in all; the last 7 of the 30 mount
    // points get no letter and are dropped.
    EXPECT_EQ(drives.size(), 24u);
    EXPECT_EQ(drives.back().letter, 'Z');
}

} // namespace
