// The exit-time list: last registered runs first, the 33rd is refused,
// an exit from inside an exit function goes on with the rest, and the
// status reaches the caller as status & FFh.
#include <gtest/gtest.h>

#include <vector>

#include "platform/api/runtime.h"
#include "platform/host/vpc.h"
#include "tests/support/harness.h"

namespace {

// Exit functions take no arguments and return nothing, so they report here; the order of the
// numbers is the order they ran in.
std::vector<int> trace;

// Each N makes a separate function, so a number in the trace names the registration that ran.
template <int N> void mark() {
    trace.push_back(N);
}

// The 5 is recorded before the exit, so the trace shows the call even though the function ends
// through exitProgram.
void exitsWithFive() {
    trace.push_back(5);
    exitProgram(5);
}

class ExitList : public ::testing::Test {
  protected:
    void SetUp() override { trace.clear(); }
    harness::Machine machine;
};

TEST_F(ExitList, RunsLastRegisteredFirstAfterTheProgramReturns) {
    int status = machine.runProgram([]() -> int16_t {
        EXPECT_EQ(registerAtExit(mark<1>), 0);
        EXPECT_EQ(registerAtExit(mark<2>), 0);
        EXPECT_EQ(registerAtExit(mark<3>), 0);
        return 7;
    });
    EXPECT_EQ(status, 7);
    EXPECT_EQ(trace, (std::vector<int>{3, 2, 1}));
}

TEST_F(ExitList, RunsAtAnExitFromInsideTheProgram) {
    int status = machine.runProgram([]() -> int16_t {
        registerAtExit(mark<1>);
        exitProgram(0x1234);
    });
    // 1234h & FFh is 34h: the high byte is dropped.
    EXPECT_EQ(status, 0x34);
    EXPECT_EQ(trace, (std::vector<int>{1}));
    // -1 is FFFFh in 16 bits, and its low byte is 255.
    EXPECT_EQ(machine.runProgram([]() -> int16_t { return -1; }), 255);
}

TEST_F(ExitList, RefusesTheThirtyThirdAndRunsTheThirtyTwo) {
    int status = machine.runProgram([]() -> int16_t {
        for (int i = 0; i < EXIT_LIST_SIZE; i++)
            EXPECT_EQ(registerAtExit(mark<1>), 0) << i;
        EXPECT_EQ(registerAtExit(mark<2>), -1);
        EXPECT_EQ(registerAtExit(nullptr), -1);
        return 0;
    });
    EXPECT_EQ(status, 0);
    // Only 1s: the refused mark<2> must not have replaced an entry or run.
    EXPECT_EQ(trace, std::vector<int>(EXIT_LIST_SIZE, 1));
}

TEST_F(ExitList, AnExitInsideAnExitFunctionGoesOnWithTheRest) {
    int status = machine.runProgram([]() -> int16_t {
        registerAtExit(mark<1>);
        registerAtExit(exitsWithFive);
        registerAtExit(mark<3>);
        return 0;
    });
    // The status of the later exit replaces the 0 the program returned.
    EXPECT_EQ(status, 5);
    // 5 appears once: the function that exited is not started again, and mark<1>, registered
    // before it, still runs.
    EXPECT_EQ(trace, (std::vector<int>{3, 5, 1}));
}

TEST_F(ExitList, ResetEmptiesTheList) {
    machine.run([] { return registerAtExit(mark<1>); });
    runtimeReset(); // what power-on does before the next program
    EXPECT_EQ(machine.runProgram([]() -> int16_t { return 3; }), 3);
    // Holds only if neither run nor the second program's exit called mark<1>.
    EXPECT_TRUE(trace.empty());
}

} // namespace
