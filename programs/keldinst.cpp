// keldinst: the installer in the terminal it was started from.
#include "frontend/app.h"
#include "installer/installer.h"

int main(int argc, char **argv) {
    return frontend::runApp(argc, argv, installerMain);
}
