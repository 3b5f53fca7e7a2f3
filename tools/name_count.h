// SPDX-License-Identifier: MIT
// Counting ahead the names a batch will take, in a thread of its own, so
// the progress line has its total, and the time left, long before the last
// name is read.
#ifndef ZELVO_TOOLS_NAME_COUNT_H
#define ZELVO_TOOLS_NAME_COUNT_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "name_list.h"
#include "tool_arguments.h"
#include "tree_walk.h"

namespace zelvo_tool {

struct NameCount {
  std::atomic<uint64_t> total{0};
  std::atomic<bool> known{false};  // total holds every name
  std::atomic<bool> stop{false};   // set when the count is not wanted any more
};

// Which folders of the tree named treeName a walk keeps out of.
using OutputSkipFor =
    std::function<std::function<bool(const FolderIdentity &)>(const std::string &treeName)>;

// Counts the names of the command line and of the lists the run opened, a
// folder with -r as the files and unreadable folders its walk would name
// (by a second walk that opens no file), a list by reading the file it
// holds once more. A list on standard input or a FIFO can be read only
// once, as it comes: then the total stays unknown.
void CountAhead(const BatchOptions &options, const std::vector<NameListFile> &lists,
                const OutputSkipFor &skipFor, NameCount *count);

}  // namespace zelvo_tool

#endif
