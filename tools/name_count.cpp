// SPDX-License-Identifier: MIT
#include "name_count.h"

#include "file_names.h"

namespace zelvo_tool {

namespace {

// What one name counts for. Cut short once the count is not wanted.
uint64_t CountName(const BatchOptions &options, const std::string &name,
                   const OutputSkipFor &skipFor, const NameCount &count) {
  std::string treeName;
  // Whatever will not be walked as a tree counts as one name, including a folder when recursive is
  // off or TreeOutputName fails.
  if (!options.recursive || !IsFolder(name) || !TreeOutputName(name, &treeName)) {
    return 1;
  }
  uint64_t found = 0;
  TreeVisitor visitor;
  visitor.countOnly = true;
  const auto skip = skipFor(treeName);
  // The stop flag is tested before the output rule, so once it is set every folder offered to the
  // walk is skipped.
  visitor.skip = [&](const FolderIdentity &folder) { return count.stop.load() || skip(folder); };
  visitor.failed = [&](const std::string &, const std::string &) { ++found; };
  visitor.file = [&](FoundFile &&) {
    ++found;
    return !count.stop.load();
  };
  WalkTree(name, visitor);
  return found;
}

}  // namespace

void CountAhead(const BatchOptions &options, const std::vector<NameListFile> &lists,
                const OutputSkipFor &skipFor, NameCount *count) {
  // The sum stays local until the end, so an early return leaves known false and publishes no
  // partial total.
  uint64_t total = 0;
  for (const std::string &source : options.sources) {
    if (count->stop.load()) {
      return;
    }
    total += CountName(options, source, skipFor, *count);
  }
  for (const NameListFile &opened : lists) {
    NameListFile list;
    std::string why;
    // One list that cannot be read again makes the whole total unknowable, so counting ends here.
    if (!opened.CanBeReadAgain() || !list.OpenAgain(opened, &why)) {
      return;
    }
    const bool read = list.ReadNames(
        options.nulSeparated ? '\0' : '\n',
        [&](std::string &&name) {
          total += CountName(options, name, skipFor, *count);
          return !count->stop.load();
        },
        &why);
    // ReadNames also returns true when the callback ended it, so its result alone does not show
    // that the list was counted to its end.
    if (!read || count->stop.load()) {
      return;
    }
  }
  if (!count->stop.load()) {
    // Total is stored before known, so a thread that sees known as true also reads the finished
    // total.
    count->total.store(total);
    count->known.store(true);
  }
}

}  // namespace zelvo_tool
