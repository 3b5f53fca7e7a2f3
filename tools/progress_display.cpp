// SPDX-License-Identifier: MIT
#include "progress_display.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "console.h"
#include "progress_measures.h"

namespace zelvo_tool {

namespace {

std::string Duration(double seconds) {
  const unsigned long total = static_cast<unsigned long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lu:%02lu:%02lu", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lu:%02lu", total / 60, total % 60);
  }
  return text;
}

}  // namespace

std::string ProgressText(const ProgressFigures &figures) {
  std::string text = std::to_string(figures.finished) + " of " +
                     (figures.totalKnown ? std::to_string(figures.total) : std::string("?")) +
                     " files";
  if (figures.failed > 0) {
    text += ", " + std::to_string(figures.failed) + " failed";
  }
  if (figures.bytes > 0 && figures.seconds > 0) {
    char rate[32];
    std::snprintf(rate, sizeof rate, ", %.1f MB/s",
                  static_cast<double>(figures.bytes) / 1e6 / figures.seconds);
    text += rate;
  }
  if (figures.totalKnown && figures.finished > 0 && figures.finished < figures.total) {
    const double perFile = figures.seconds / static_cast<double>(figures.finished);
    text +=
        ", " + Duration(perFile * static_cast<double>(figures.total - figures.finished)) + " left";
  }
  return text;
}

// A newline after the line shown when the interrupt came, once: works on
// any terminal, as the wipe below does, where clearing to the end of the
// line would need an escape sequence.
void ErrorOutput::EndInterruptedLineLocked(std::string *out) {
  if (interruptSeen_ || !Interrupted()) {
    return;
  }
  interruptSeen_ = true;
  if (!shown_.empty()) {
    *out += "\n";
    shown_.clear();
  }
}

// Back to the line's start, blanks over what was shown, back again: works
// on any terminal, escape sequences or not.
void ErrorOutput::WipeLocked(std::string *out) {
  EndInterruptedLineLocked(out);
  if (!shown_.empty()) {
    *out += "\r" + std::string(shown_.size(), ' ') + "\r";
    shown_.clear();
  }
}

void ErrorOutput::PrintLine(const std::string &line) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  WipeLocked(&out);
  out += line;
  WriteStandardError(out);
}

void ErrorOutput::DrawProgress(const std::string &text) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  EndInterruptedLineLocked(&out);
  if (text == shown_) {
    return;
  }
  out += "\r" + text;
  if (text.size() < shown_.size()) {
    const size_t extra = shown_.size() - text.size();
    out += std::string(extra, ' ') + std::string(extra, '\b');
  }
  shown_ = text;
  WriteStandardError(out);
}

void ErrorOutput::ClearProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  WipeLocked(&out);
  WriteStandardError(out);
}

void ProgressThread::Start(ErrorOutput *output, std::function<ProgressFigures()> figures) {
  try {
    thread_ = std::thread([this, output, figures]() noexcept {
      try {
        Run(output, figures);
      } catch (const std::exception &) {
        // out of memory for the line: the run goes on unshown
      }
    });
  } catch (const std::system_error &) {
    // No thread to be had (a limit on processes): the run goes on unshown.
  }
}

void ProgressThread::Run(ErrorOutput *output, const std::function<ProgressFigures()> &figures) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Drawn at least once, however soon the run ends: a run too short to see
  // still shows its count before the summary.
  for (bool first = true; first || !stopping_; first = false) {
    std::string text = "zelvo-resize: " + ProgressText(figures());
    // A line as wide as the terminal wraps on some terminals, and each
    // redraw would then leave a fragment behind.
    const unsigned columns = StandardErrorColumns();
    if (columns > 1 && text.size() >= columns) {
      text.resize(columns - 1);
    }
    output->DrawProgress(text);
    stop_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; });
  }
  output->ClearProgress();
}

void ProgressThread::Stop() {
  if (!thread_.joinable()) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_one();
  thread_.join();
}

}  // namespace zelvo_tool
