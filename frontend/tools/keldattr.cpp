// keldattr: gives host files the DOS attributes the virtual PC reads
// (read-only, hidden, system, archive), for preparing drive contents such
// as the sample CD: git keeps no extended attributes.
//
//   keldattr h DISC.ID      hidden
//   keldattr - FILE         no attributes
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/api/bios.h"
#include "platform/api/dos.h"
#include "platform/dosfs/attributes.h"

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: keldattr [rhsa]...|- FILE...\n");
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
