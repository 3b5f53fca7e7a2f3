// SPDX-License-Identifier: MIT
// Standard error during a batch: failure lines from the workers and, on a
// terminal, one progress line redrawn in place.
#ifndef ZELVO_TOOLS_PROGRESS_DISPLAY_H
#define ZELVO_TOOLS_PROGRESS_DISPLAY_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zelvo_tool {

struct ProgressFigures {
  uint64_t finished;  // done, skipped or failed
  uint64_t failed;
  uint64_t total;   // names read so far
  bool totalKnown;  // every list has been read
  uint64_t bytes;   // read since the batch started
  double seconds;   // since the batch started
};

// "12 of 1000 files, 1 failed, 35.2 MB/s, 0:41 left"; "of ?" and no time
// left while names are still being read.
std::string ProgressText(const ProgressFigures &figures);

// Serialises writes to standard error, so a failure line never lands in
// the middle of the progress line. Once the run is interrupted, the
// progress line shown then is ended with a newline rather than wiped: the
// terminal has echoed "^C" past its end, where no redraw or wipe of the
// line's own width reaches, and what follows starts on a line of its own.
class ErrorOutput {
 public:
  // Prints a whole line, first wiping the progress line if one is shown.
  void PrintLine(const std::string &line);
  // Shows text as the progress line, unless it is already shown.
  void DrawProgress(const std::string &text);
  void ClearProgress();

 private:
  void EndInterruptedLineLocked(std::string *out);
  void WipeLocked(std::string *out);

  std::mutex mutex_;
  std::string shown_;
  bool interruptSeen_ = false;
};

// Redraws the progress line from figures() ten times a second, the first
// time at once, cut to the terminal's width, until Stop; then wipes it.
class ProgressThread {
 public:
  ProgressThread() = default;
  ~ProgressThread() { Stop(); }
  ProgressThread(const ProgressThread &) = delete;
  ProgressThread &operator=(const ProgressThread &) = delete;

  // Shows nothing when no thread can be started.
  void Start(ErrorOutput *output, std::function<ProgressFigures()> figures);
  void Stop();

 private:
  void Run(ErrorOutput *output, const std::function<ProgressFigures()> &figures);

  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zelvo_tool

#endif
