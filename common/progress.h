// One line of progress on standard error for long stages.
//
// Shown only when standard error is a terminal and the stage has run for
// about a second; rewritten in place ("\r") at most four times a second and
// erased when the stage ends, before any console output and when the run
// ends. Standard output, the files and the terminal modes are never touched.
// While standard output is the same terminal and its current line is open
// (console text without a line end), no line is drawn over it.
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

namespace detail {
// What progressUpdate checks on every call: the slow path runs every 4096
// calls and whenever the share done reaches the next whole percent.
struct ProgressGate {
  bool active = false;
  uint32_t countdown = 0;
  uint64_t nextMark = 0;
};
extern ProgressGate progressGate;
void progressTick(uint64_t done);
}  // namespace detail

// Starts a stage that works through `total` units (bytes of its input; 0
// when the size is unknown, then the line shows the megabytes done).
// `stage` is the text shown before the share, e.g.
// "lineprep: analysing transitions"; it gives "lineprep: analysing
// transitions  37%".
void progressBegin(std::string_view stage, uint64_t total);

// How many units of the stage are done; cheap enough to call per line.
inline void progressUpdate(uint64_t done) {
  detail::ProgressGate& gate = detail::progressGate;
  if (!gate.active) return;
  if (--gate.countdown != 0 && done < gate.nextMark) return;
  detail::progressTick(done);
}

// Erases the progress line, if one is shown, and ends the stage.
void progressEnd();

// For the console: erases a shown line before `text` goes to standard
// output and notes whether that text leaves a console line open (no line is
// drawn over an open line of the same terminal). Cheap when nothing is shown.
void progressBeforeConsoleOutput(std::string_view text);

// Erases a shown line and keeps the stage going; safe in a signal handler
// and without free memory (used on every way out of the run).
void progressErase();

// Test hook: the clock in nanoseconds (nullptr restores the monotonic clock).
void setProgressClockForTest(uint64_t (*clock)());

}  // namespace common
