// SPDX-License-Identifier: MIT
// What the batch checks around each file so that one odd file fails alone
// instead of stalling or misreporting the run: FIFOs and devices among the
// names, and a process out of file descriptors; and how many files the
// system lets it resize at once.
#ifndef ZELVO_TOOLS_BATCH_GUARDS_H
#define ZELVO_TOOLS_BATCH_GUARDS_H

#include <string>

namespace zelvo_tool {

// What a name leads to, links followed.
enum class PathKind {
  kNothing,  // no such file
  kFile,     // a regular file
  kFolder,
  kOther,    // a FIFO, a device, a socket, a pipe
  kUnknown,  // it cannot be looked at
};
// Never throws: on Windows the name goes through the library's path
// builder, never through std::filesystem's conversions.
PathKind KindOfPath(const std::string &path);

// True when path names something (after following links) that is not a
// regular file: a FIFO whose open would wait for a writer, a device, a
// folder. False for a regular file and for a name that cannot be looked at,
// which the library then reports itself.
bool IsSomethingOtherThanAFile(const std::string &path);

// True, with the system's wording in why, when the process cannot open
// the few files one resize needs for want of descriptors (EMFILE or
// ENFILE): asked after the library could not open a file, to tell that
// apart from a missing or unreadable one.
bool OutOfDescriptors(std::string *why);

// The most files the descriptor limit (RLIMIT_NOFILE) lets the batch
// resize at once, at least 1.
unsigned JobsTheDescriptorLimitAllows();

// CPUs this process may run on (its affinity mask where there is one).
unsigned UsableCpuCount();

}  // namespace zelvo_tool

#endif
