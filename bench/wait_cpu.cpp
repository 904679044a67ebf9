// CPU used by the virtual PC while the program waits for a key, in real
// time: once blocked in the BIOS key read, once polling the key check in a
// tight loop. Prints the share of one core for each.
//
//   bench_wait_cpu [seconds]
#include <poll.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "platform/api/bios.h"
#include "platform/pc/pc.h"

namespace {

uint64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

double cpuSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Sleeps as a terminal front end does; presses Esc when the time is up.
class RealTimeDriver : public vpc::Driver {
  public:
    explicit RealTimeDriver(uint64_t endNs) : end_(endNs) {}
    uint64_t nowNs() override { return monotonicNs(); }
    void present(const vpc::ScreenView &) override {}
    void sound(uint32_t) override {}
    void waitInput(uint64_t deadlineNs, vpc::WaitReason) override {
        uint64_t now = monotonicNs();
        if (now >= end_) {
            vpc::pressKey(0x011B);
            return;
        }
        uint64_t until = deadlineNs < end_ ? deadlineNs : end_;
        if (until > now) poll(nullptr, 0, int((until - now + 999999) / 1000000));
    }

  private:
    uint64_t end_;
};

uint16_t blockingRead() {
    Regs r{};
    r.h.ah = 0x00;
    biosInterrupt(0x16, &r);
    return r.x.ax;
}

uint16_t pollingRead() {
    for (;;) {
        Regs r{};
        r.h.ah = 0x01;
        biosInterrupt(0x16, &r);
        if (!(r.x.flags & FLAG_ZERO)) return blockingRead();
    }
}

double measure(uint16_t (*wait)(), double seconds) {
    uint64_t start = monotonicNs();
    RealTimeDriver driver(start + uint64_t(seconds * 1e9));
    vpc::MachineConfig config;
    vpc::powerOn(config, &driver);
    double cpu0 = cpuSeconds();
    wait();
    double cpu = cpuSeconds() - cpu0;
    double wall = double(monotonicNs() - start) / 1e9;
    vpc::powerOff();
    return 100.0 * cpu / wall;
}

} // namespace

int main(int argc, char **argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::printf("key wait, blocking read: %.2f%% of a core over %.0f s\n",
                measure(blockingRead, seconds), seconds);
    std::printf("key wait, polling check: %.2f%% of a core over %.0f s\n",
                measure(pollingRead, seconds), seconds);
    return 0;
}
