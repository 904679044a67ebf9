// keldinst: the installer in the terminal it was started from.
#include "frontend/app.h"
#include "installer/installer.h"
#include "platform/host/vpc.h"
#include "screen/screen.h"

namespace {

// Where the installer keeps its status line, for the line an unattended
// run writes when its keys run out.
vpc::StatusLine installerStatusLine() {
    return {screen.statusRow, uint8_t(screen.statusAttr)};
}

} // namespace

int main(int argc, char **argv) {
    vpc::nameStatusLine(installerStatusLine);
    return frontend::runApp(argc, argv, installerMain);
}
