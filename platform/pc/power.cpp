// Power and run of the virtual PC as a whole: the machine first, then the
// services over it, each put back to its start; off in the other order.
#include "platform/api/runtime.h"
#include "platform/dosfs/drives.h"
#include "platform/host/vpc_power.h"
#include "platform/pc/pc.h"

void vpc::powerOn(const MachineConfig &config, Driver *driver) {
    machinePowerOn(config, driver);
    runtimeReset();
    dosServiceReset();
}

void vpc::powerOff() {
    if (!isPoweredOn()) return;
    dosServiceReset();
    machinePowerOff();
}

int vpc::runProgram(int16_t (*entry)()) {
    return runOnMachine(entry, exitProgram);
}
