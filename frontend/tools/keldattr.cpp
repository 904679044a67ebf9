// keldattr: gives host files the DOS attributes the virtual PC reads
// (read-only, hidden, system, archive), for preparing drive contents such
// as the sample CD: git keeps no extended attributes.
//
//   keldattr h DISC.ID      hidden
//   keldattr - FILE         no attributes
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/api/bios.h"
#include "platform/api/dos.h"
#include "platform/dosfs/attributes.h"

namespace {

const char usage[] = "Usage: keldattr ATTRIBUTES|- FILE...\n"
                     "       keldattr --help | --version\n"
                     "\n"
                     "Gives each FILE the DOS attributes that keldinst's virtual PC reads, in\n"
                     "place of those it had. ATTRIBUTES is one or more of these letters, or -\n"
                     "for none:\n"
                     "\n"
                     "  r   read-only: the file's write permission taken away\n"
                     "  h   hidden\n"
                     "  s   system\n"
                     "  a   archive\n"
                     "\n"
                     "Hidden, system and archive are kept in the extended attribute\n"
                     "user.dos.attrib. A symbolic link is refused, never followed, and so is\n"
                     "anything that is neither a regular file nor a directory.\n"
                     "\n"
                     "  --help      this text\n"
                     "  --version   the version\n"
                     "\n"
                     "Exit status: 0 when every file was given its attributes, 1 when one could\n"
                     "not be (one line each; the others still were), 2 for a wrong command line.\n";

// Writes text to standard output as keldinst does: a write that fails is
// one line and status 2.
int printText(const char *text) {
    std::fputs(text, stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "keldattr: write error: %s\n", std::strerror(errno));
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    // Neither option can be a word of attribute letters; each stands alone.
    bool help = argc >= 2 && std::strcmp(argv[1], "--help") == 0;
    bool version = argc >= 2 && std::strcmp(argv[1], "--version") == 0;
    if ((help || version) && argc > 2) {
        std::fprintf(stderr, "keldattr: %s takes no other argument\n", argv[1]);
        return 2;
    }
    if (help) return printText(usage);
    if (version) return printText("keldattr " KELD_VERSION "\n");
    if (argc < 3) {
        std::fprintf(stderr, "keldattr: ATTRIBUTES and at least one FILE wanted (try --help)\n");
        return 2;
    }
    uint8_t attrs = 0;
    for (const char *p = argv[1]; *p; p++) {
        switch (*p) {
        case 'r':
            attrs |= ATTR_READONLY;
            break;
        case 'h':
            attrs |= ATTR_HIDDEN;
            break;
        case 's':
            attrs |= ATTR_SYSTEM;
            break;
        case 'a':
            attrs |= ATTR_ARCHIVE;
            break;
        case '-':
            break;
        default:
            std::fprintf(stderr, "keldattr: unknown attribute '%c' (r, h, s, a or -)\n", *p);
            return 2;
        }
    }
    int status = 0;
    for (int i = 2; i < argc; i++) {
        std::string error;
        if (!vpc::setHostAttributes(argv[i], attrs, &error)) {
            std::fprintf(stderr, "keldattr: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}
