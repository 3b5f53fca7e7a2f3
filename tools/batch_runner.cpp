// SPDX-License-Identifier: MIT
#include "batch_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "ZelvoResizer.h"
#include "batch_guards.h"
#include "console.h"
#include "file_names.h"
#include "name_list.h"
#include "name_quoting.h"
#include "output_folders.h"
#include "progress_display.h"
#include "progress_measures.h"
#include "tool_messages.h"
#include "tree_walk.h"

namespace zelvo_tool {

namespace {

struct WorkItem {
  std::string source;
  std::string destination;
  std::string outputBelow;  // -r: the folder below FOLDER it goes in, made when needed
};

// Names waiting for a worker. Bounded, so reading a long list never runs
// far ahead of the resizing.
struct WorkQueue {
  std::mutex mutex;
  std::condition_variable notEmpty;
  std::condition_variable notFull;
  std::deque<WorkItem> items;
  size_t capacity = 0;
  bool closed = false;
};

// False when the queue was closed (every worker stopped) instead.
bool Push(WorkQueue &queue, WorkItem &&item) {
  std::unique_lock<std::mutex> lock(queue.mutex);
  queue.notFull.wait(lock, [&] { return queue.closed || queue.items.size() < queue.capacity; });
  if (queue.closed) {
    return false;
  }
  queue.items.push_back(std::move(item));
  lock.unlock();
  queue.notEmpty.notify_one();
  return true;
}

// False once the queue is closed and empty.
bool Pop(WorkQueue &queue, WorkItem *item) {
  std::unique_lock<std::mutex> lock(queue.mutex);
  queue.notEmpty.wait(lock, [&] { return queue.closed || !queue.items.empty(); });
  if (queue.items.empty()) {
    return false;
  }
  *item = std::move(queue.items.front());
  queue.items.pop_front();
  lock.unlock();
  queue.notFull.notify_one();
  return true;
}

void Close(WorkQueue &queue) {
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.closed = true;
  }
  queue.notEmpty.notify_all();
  queue.notFull.notify_all();
}

struct BatchState {
  const BatchOptions *options = nullptr;
  OutputFolders *folders = nullptr;
  bool showProgress = false;
  WorkQueue queue;
  bool noWorkers = false;  // not one thread could be started: the reader resizes
  ErrorOutput output;
  std::atomic<uint64_t> named{0};  // names on the command line and read from lists so far
  std::atomic<bool> allNamed{false};
  std::atomic<uint64_t> done{0};
  std::atomic<uint64_t> skipped{0};
  std::atomic<uint64_t> failed{0};
  uint64_t bytesReadBefore = 0;
  std::chrono::steady_clock::time_point start;
};

void Fail(BatchState &state, const std::string &line) {
  state.failed.fetch_add(1);
  state.output.PrintLine(line);
}

// The library's status names the file it could not open, not why; a run
// out of descriptors is the run's doing, not the file's, so say so.
std::string BatchFailureLine(const BatchState &state, const WorkItem &item, int32_t status) {
  std::string why;
  if (status == ZELVO_STATUS_SOURCE_NOT_OPENED && OutOfDescriptors(&why)) {
    return FileLine(item.source, "cannot open the file for reading: " + why);
  }
  if (status == ZELVO_STATUS_DESTINATION_NOT_WRITTEN && OutOfDescriptors(&why)) {
    return FileLine(item.destination,
                    "cannot write the resized image: " + why + "; left as it was");
  }
  return FailureLine(item.source, item.destination, state.options->percent, status,
                     item.destination);
}

// A folder named without -r: it fails alone, whether or not its output
// name exists.
bool FailedAsFolder(BatchState &state, const WorkItem &item) {
  if (!IsFolder(item.source)) {
    return false;
  }
  Fail(state, FileLine(item.source, "is a folder; -r walks folders"));
  return true;
}

void ResizeOne(BatchState &state, const WorkItem &item) {
  std::string why;
  if (!item.outputBelow.empty() && !state.folders->Prepare(item.outputBelow, &why)) {
    Fail(state, FileLine(item.destination, "cannot write the resized image; " + why));
    return;
  }
  // Checked right before the resize: another process that creates the
  // output between this check and the library's rename loses its file.
  if (!state.options->overwrite && PathExists(item.destination)) {
    if (!FailedAsFolder(state, item)) {
      state.skipped.fetch_add(1);
    }
    return;
  }
  // A FIFO among the names (find picks them up in a shared tree) would hold
  // its worker in the open until some writer or reader comes, maybe never.
  if (IsSomethingOtherThanAFile(item.source)) {
    if (!FailedAsFolder(state, item)) {
      Fail(state, FileLine(item.source, "not a regular file"));
    }
    return;
  }
  if (IsSomethingOtherThanAFile(item.destination)) {
    Fail(state, FileLine(item.destination, "not a regular file"));
    return;
  }
  PathString source;
  PathString destination;
  if (!ToPathString(item.source, &source) || !ToPathString(item.destination, &destination)) {
    Fail(state, FileLine(item.source, "the name is not valid UTF-8"));
    return;
  }
  const int32_t status = BitmapResize(source.c_str(), destination.c_str(), state.options->percent);
  if (status != ZELVO_STATUS_DONE) {
    Fail(state, BatchFailureLine(state, item, status));
    return;
  }
  state.done.fetch_add(1);
}

void Work(BatchState &state) {
  WorkItem item;
  for (;;) {
    if (Interrupted()) {
      Close(state.queue);  // wakes the reader of names if it waits for room
      return;
    }
    if (!Pop(state.queue, &item)) {
      return;
    }
    ResizeOne(state, item);
  }
}

// -r: every BMP file under the folder root, to FOLDER/<root's name>/<its
// path below root>, offered as the walk finds it. False to stop reading.
bool OfferTree(BatchState &state, std::unordered_set<std::string> &outputNames,
               const std::string &root) {
  const std::string &top = state.options->outputFolder;
  std::string treeName;
  if (!TreeOutputName(root, &treeName)) {
    state.named.fetch_add(1);
    Fail(state, FileLine(root, "names no folder to make in " + top));
    return true;
  }
  // Where the outputs go is not walked, so a tree holding FOLDER, or FOLDER
  // holding the tree, never takes an output for a source.
  FolderIdentity topFolder{};
  FolderIdentity treeFolder{};
  const bool haveTop = FindFolderIdentity(top, &topFolder);
  const bool haveTree = FindFolderIdentity(JoinBelow(top, treeName), &treeFolder);
  TreeVisitor visitor;
  visitor.skip = [&](const FolderIdentity &folder) {
    return (haveTop && SameFolder(folder, topFolder)) ||
           (haveTree && SameFolder(folder, treeFolder)) || state.folders->Made(folder);
  };
  visitor.failed = [&](const std::string &folder, const std::string &why) {
    state.named.fetch_add(1);
    Fail(state, FileLine(folder, why));
  };
  visitor.file = [&](std::string &&source, const std::string &below, const std::string &name) {
    state.named.fetch_add(1);
    WorkItem item;
    item.outputBelow = JoinBelow(treeName, below);
    const std::string output = JoinBelow(item.outputBelow, name);
    item.destination = JoinPath(top, output);
    if (!outputNames.insert(CollisionKey(output)).second) {
      Fail(state, FileLine(source, "another source in this run writes " + item.destination));
      return true;
    }
    item.source = std::move(source);
    return Push(state.queue, std::move(item)) && !Interrupted();
  };
  return WalkTree(root, visitor);
}

// Takes one name from the command line or a list: a duplicate output name
// fails here, a folder is walked with -r, anything else goes to the
// workers. False to stop reading.
bool Offer(BatchState &state, std::unordered_set<std::string> &outputNames, std::string &&source,
           bool uncounted) {
  if (state.options->recursive && IsFolder(source)) {
    return OfferTree(state, outputNames, source);
  }
  if (uncounted) {
    state.named.fetch_add(1);  // without -r the command line's are counted from the start
  }
  const std::string name = FileNamePart(source);
  if (name.empty() || name == "." || name == "..") {
    Fail(state, FileLine(source, IsFolder(source) ? std::string("is a folder; -r walks folders")
                                                  : "names no file to write in " +
                                                        QuotedName(state.options->outputFolder)));
    return true;
  }
  if (!outputNames.insert(CollisionKey(name)).second) {
    Fail(state, FileLine(source, "another source in this run has the same name"));
    return true;
  }
  WorkItem item;
  item.destination = JoinPath(state.options->outputFolder, name);
  item.source = std::move(source);
  if (state.noWorkers) {
    ResizeOne(state, item);
    return !Interrupted();
  }
  return Push(state.queue, std::move(item)) && !Interrupted();
}

ProgressFigures Figures(BatchState &state) {
  ProgressFigures figures{};
  figures.failed = state.failed.load();
  figures.finished = state.done.load() + state.skipped.load() + figures.failed;
  figures.totalKnown = state.allNamed.load();
  figures.total = state.named.load();
  uint64_t bytesRead = 0;
  figures.bytes = BytesReadSoFar(&bytesRead) ? bytesRead - state.bytesReadBefore : 0;
  figures.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - state.start).count();
  return figures;
}

// Workers that cannot be started (a limit on processes) are done without;
// with none at all, the thread reading the names resizes them itself.
void StartWorkers(BatchState &state, unsigned workers, std::vector<std::thread> *threads) {
  for (unsigned i = 0; i < workers; ++i) {
    try {
      threads->emplace_back([&state] { Work(state); });
    } catch (const std::system_error &) {
      break;
    }
  }
  state.noWorkers = threads->empty();
}

// Every list is opened before any file is resized, so a wrong name there
// is a bad argument, not a half-done run: 0, or the exit code.
int OpenLists(const BatchOptions &options, std::vector<NameListFile> *lists) {
  lists->resize(options.lists.size());
  for (size_t i = 0; i < options.lists.size(); ++i) {
    std::string why;
    if (!(*lists)[i].Open(options.lists[i], &why)) {
      return ArgumentError(QuotedName(options.lists[i]) + ": " + why);
    }
  }
  return 0;
}

unsigned WorkerCount(const BatchOptions &options) {
  unsigned workers = options.jobs != 0 ? options.jobs : UsableCpuCount();
  // More at once than there are descriptors for would only fail files.
  workers = std::min(workers, JobsTheDescriptorLimitAllows());
  if (options.lists.empty() && !options.recursive && options.sources.size() < workers) {
    workers = static_cast<unsigned>(options.sources.size());
  }
  return workers;
}

// Hands every name of the command line, then of each list, to Offer until
// one says stop; false when a list could not be read to its end.
bool OfferAllNames(BatchState &state, std::vector<NameListFile> &lists) {
  const BatchOptions &options = *state.options;
  std::unordered_set<std::string> outputNames;
  bool reading = true;
  bool listsRead = true;
  for (const std::string &source : options.sources) {
    if (!reading || Interrupted()) {
      break;
    }
    reading = Offer(state, outputNames, std::string(source), options.recursive);
  }
  const char separator = options.nulSeparated ? '\0' : '\n';
  for (NameListFile &list : lists) {
    if (!reading || Interrupted()) {
      break;
    }
    std::string why;
    const bool read = list.ReadNames(
        separator,
        [&](std::string &&name) {
          return reading = Offer(state, outputNames, std::move(name), true);
        },
        &why);
    if (!read) {
      listsRead = false;
      state.output.PrintLine(FileLine(list.label(), "cannot read the list: " + why));
    }
  }
  return listsRead;
}

// The summary line where anyone may want it, and the exit code.
int FinishRun(BatchState &state, bool terminal, bool listsRead) {
  const bool interrupted = Interrupted();
  const uint64_t skipped = state.skipped.load();
  const uint64_t failed = state.failed.load();
  if (interrupted || skipped > 0 || failed > 0 || terminal) {
    std::fprintf(stderr, "zelvo-resize: %s%llu done, %llu skipped, %llu failed\n",
                 interrupted ? "interrupted; " : "",
                 static_cast<unsigned long long>(state.done.load()),
                 static_cast<unsigned long long>(skipped), static_cast<unsigned long long>(failed));
  }
  if (interrupted) {
    return 130;
  }
  return failed > 0 || !listsRead ? 1 : 0;
}

}  // namespace

int RunBatch(const BatchOptions &options) {
  if (!IsFolder(options.outputFolder)) {
    return ArgumentError(QuotedName(options.outputFolder) + (PathExists(options.outputFolder)
                                                                 ? ": not a folder"
                                                                 : ": no such folder"));
  }
  std::vector<NameListFile> lists;
  if (const int code = OpenLists(options, &lists)) {
    return code;
  }

  BatchState state;
  state.options = &options;
  const bool terminal = StandardErrorIsTerminal();
  state.showProgress = terminal && !options.quiet;
  const unsigned workers = WorkerCount(options);
  state.queue.capacity = 4 * static_cast<size_t>(workers);
  state.start = std::chrono::steady_clock::now();
  BytesReadSoFar(&state.bytesReadBefore);
  OutputFolders folders(options.outputFolder);
  state.folders = &folders;
  state.named.store(options.recursive ? 0 : options.sources.size());
  state.allNamed.store(options.lists.empty() && !options.recursive);

  CatchInterrupts();
  // Only this thread takes the signals, so they cut short its read of a list.
  BlockInterrupts();
  std::vector<std::thread> threads;
  StartWorkers(state, workers, &threads);
  ProgressThread progress;
  if (state.showProgress) {
    progress.Start(&state.output, [&state] { return Figures(state); });
  }
  UnblockInterrupts();

  const bool listsRead = OfferAllNames(state, lists);
  state.allNamed.store(true);
  Close(state.queue);
  for (std::thread &thread : threads) {
    thread.join();
  }
  progress.Stop();
  return FinishRun(state, terminal, listsRead);
}

}  // namespace zelvo_tool
