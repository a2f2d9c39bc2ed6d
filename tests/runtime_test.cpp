// The host run time: the exit chain, halts and run-time errors behave as a
// DOS run time's do, since the kit's exit procedure depends on it.
#include "platform/runtime.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "platform/dos_files.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace {

std::string trace;
platform::ExitStep displacedA = nullptr;
platform::ExitStep displacedB = nullptr;

void StepA() {
  platform::SetExitStep(displacedA);
  trace += "A";
}

void StepB() {
  platform::SetExitStep(displacedB);
  trace += "B(" + std::to_string(platform::GetExitCode()) + "," +
           (platform::GetErrorAddress() != 0 ? "error" : "none") + ")";
}

void HaltingStepB() {
  platform::SetExitStep(displacedB);
  trace += "B";
  platform::Halt(7);
  trace += "not reached";
}

void InstallAThen(platform::ExitStep second) {
  displacedA = platform::GetExitStep();
  platform::SetExitStep(StepA);
  displacedB = platform::GetExitStep();
  platform::SetExitStep(second);
}

int RunMain(void (*main)()) {
  const char* argv[] = {"/doors/TEST.EXE"};
  trace.clear();
  platform::host::ScreenReset();
  return platform::host::RunProgram(main, 1, argv);
}

TEST(RunTime, ExitStepsRunNewestFirstAfterAReturn) {
  int code = RunMain([] { InstallAThen(StepB); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(trace, "B(0,none)A");
}

TEST(RunTime, HaltSetsTheExitCodeAndRunsTheChain) {
  int code = RunMain([] {
    InstallAThen(StepB);
    platform::Halt(99);
    trace += "not reached";
  });
  EXPECT_EQ(code, 99);
  EXPECT_EQ(trace, "B(99,none)A");
}

TEST(RunTime, HaltInsideAnExitStepEndsOnlyThatStep) {
  int code = RunMain([] { InstallAThen(HaltingStepB); });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(trace, "BA");
}

TEST(RunTime, RunErrorLeavesCodeAndAddressForTheStepsAndPrintsTheMessage) {
  int code = RunMain([] {
    InstallAThen(StepB);
    platform::RunError(103);
  });
  EXPECT_EQ(code, 103);
  EXPECT_EQ(trace, "B(103,error)A");
  EXPECT_EQ(platform::host::ScreenRowText(1).rfind("Runtime error 103 at ", 0), 0u)
      << platform::host::ScreenRowText(1);
}

TEST(RunTime, AnErrorClearedByAStepPrintsNothing) {
  int code = RunMain([] {
    displacedA = platform::GetExitStep();
    platform::SetExitStep([] {
      platform::SetExitStep(displacedA);
      platform::SetExitCode(0);
      platform::SetErrorAddress(0);
    });
    platform::RunError(2);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(platform::host::ScreenRowText(1), "");
}

volatile int zero = 0;

// Divides by zero on purpose, so the processor's fault reaches the run time;
// the undefined-behaviour checker is kept out of this one function only.
__attribute__((no_sanitize("undefined"))) void DivideByZero() {
  volatile int x = 10 / zero;
  (void)x;
}

TEST(RunTime, DivisionByZeroIsRunTimeError200) {
  int code = RunMain([] {
    InstallAThen(StepB);
    DivideByZero();
  });
  EXPECT_EQ(code, 200);
  EXPECT_EQ(trace, "B(200,error)A");
}

TEST(RunTime, ArgumentsAndEnvironment) {
  const char* argv[] = {"/doors/TEST.EXE", "-N3", "/L"};
  const char* envp[] = {"PCEXPRESS=C:\\BBS", "PATH=/bin", nullptr};
  static std::string seen;
  seen.clear();
  platform::host::RunProgram(
      [] {
        seen += std::to_string(platform::ArgCount());
        char buffer[64];
        uint16_t length;
        for (int i = 0; i <= platform::ArgCount(); ++i) {
          ASSERT_TRUE(platform::GetArg(i, buffer, sizeof buffer, &length));
          seen += " " + std::string(buffer, length);
        }
        EXPECT_FALSE(platform::GetArg(3, buffer, sizeof buffer, &length));
        // A copy is cut at the buffer's capacity.
        ASSERT_TRUE(platform::GetArg(0, buffer, 4, &length));
        seen += " " + std::string(buffer, length);
        for (int i = 0; platform::GetEnvEntry(i, buffer, sizeof buffer, &length); ++i)
          seen += " " + std::string(buffer, length);
      },
      3, argv, envp);
  EXPECT_EQ(seen, "2 /doors/TEST.EXE -N3 /L /doo PCEXPRESS=C:\\BBS PATH=/bin");
}

TEST(RunTime, HeapHookDecidesWhatAFailedRequestGives) {
  static void* block;
  int code = platform::host::RunProgram(
      [] {
        platform::host::SetHeapLimit(100);
        platform::SetHeapErrorHook([](uint16_t) { return 1; });
        block = platform::GetMem(200);
        EXPECT_EQ(block, nullptr);
        block = platform::GetMem(50);
        EXPECT_NE(block, nullptr);
        platform::FreeMem(block, 50);
        platform::SetHeapErrorHook(nullptr);
        platform::GetMem(200);  // no hook: run-time error 203
      },
      0, nullptr);
  platform::host::SetHeapLimit(-1);
  EXPECT_EQ(code, 203);
}

// A signal that ends the run is acted on where the platform may end the
// program: in a wait or at a DOS call, with interrupts enabled, while the
// main logic runs. Elsewhere it waits for such a point; once the exit steps
// run it ends nothing.
void StepThatIsSignalled() {
  platform::SetExitStep(displacedA);
  raise(SIGTERM);
  platform::Delay(10);
  uint8_t attributes = 0;
  platform::DosGetAttributes("none", 4, &attributes);
  trace += "step done;";
}
void Hangup() {
  trace += "hangup hook;";
  platform::Halt(42);
}

TEST(RunTime, EndSignalsActOnlyWhereTheProgramMayEnd) {
  platform::host::SetFixedClock(2026, 1, 1, 12, 0, 0, 0);
  platform::host::InstallEndSignalHandlers();
  // With interrupts off nothing ends; the next wait with them on ends it.
  int code = RunMain([] {
    displacedA = platform::GetExitStep();
    platform::SetExitStep(StepA);
    raise(SIGINT);
    uint16_t flags = platform::DisableInterrupts();
    platform::Delay(10);
    trace += "interrupts off;";
    platform::RestoreFlags(flags);
    platform::Delay(10);
    trace += "not reached";
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(trace, "interrupts off;A");

  // A DOS call ends it, and a hang-up goes through the hang-up hook.
  code = RunMain([] {
    platform::SetHangupHook(Hangup);
    raise(SIGHUP);
    trace += "recorded;";
    uint8_t attributes = 0;
    platform::DosGetAttributes("none", 4, &attributes);
    trace += "not reached";
  });
  EXPECT_EQ(code, 42);
  EXPECT_EQ(trace, "recorded;hangup hook;");

  // In an exit step it changes nothing: the step runs to its end.
  code = RunMain([] {
    displacedA = platform::GetExitStep();
    platform::SetExitStep(StepThatIsSignalled);
    platform::Halt(3);
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(trace, "step done;");
  // Nor does one still recorded from there reach the next run.
  EXPECT_EQ(RunMain([] { trace += "next run;"; }), 0);
  EXPECT_EQ(trace, "next run;");

  platform::host::RemoveEndSignalHandlers();
  platform::host::UseRealClock();
}

}  // namespace
