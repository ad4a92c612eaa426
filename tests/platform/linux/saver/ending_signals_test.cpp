// The alarm behind the ending signals: a main thread that goes on showing
// frames gets time to reach the signal; one that shows none (a wait in the
// driver) is ended by the signal after a few seconds.
#include "platform/linux/process/ending_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs in a child of the death test: a TERM that the main thread has not
// taken, while it shows a frame every 100 ms (or none) for seconds past the
// alarm; a child still running then exits 0.
[[noreturn]] void AwaitTermWhileShowing(bool frames, std::chrono::seconds length) {
  linuxos::InstallEndingSignals();
  raise(SIGTERM);
  const auto end = std::chrono::steady_clock::now() + length;
  while (std::chrono::steady_clock::now() < end) {
    if (frames) linuxos::NoteProgress();
    std::this_thread::sleep_for(100ms);
  }
  std::_Exit(0);
}

TEST(EndingSignals, AThreadShowingFramesIsNotEndedWhileItGoesOn) {
  const auto seconds = std::chrono::seconds(linuxos::kSecondsToTakeSignal + 3);
  EXPECT_EXIT(AwaitTermWhileShowing(true, seconds), testing::ExitedWithCode(0), "");
}

TEST(EndingSignals, AThreadShowingNoFrameIsEndedByTheSignal) {
  const auto seconds = std::chrono::seconds(linuxos::kSecondsToFinish + 5);
  EXPECT_EXIT(AwaitTermWhileShowing(false, seconds), testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
