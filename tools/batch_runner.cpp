// SPDX-License-Identifier: MIT
#include "batch_runner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "ZelvoResizer.h"
#include "batch_guards.h"
#include "console.h"
#include "file_names.h"
#include "name_count.h"
#include "name_list.h"
#include "name_quoting.h"
#include "output_folders.h"
#include "progress_display.h"
#include "progress_measures.h"
#include "source_file.h"
#include "system_reason.h"
#include "tool_messages.h"
#include "tree_walk.h"

namespace zelvo_tool {

namespace {

struct WorkItem {
  // As named on the command line or in a list; for -r, built from folder
  // and name only when shown.
  std::string source;
  std::string destination;
  // -r: found by the walk, already open, its output folder made.
  std::shared_ptr<const WalkedFolder> folder;
  std::string name;
  std::string outputRoot;  // FOLDER/<the tree's name>
  SourceFile opened;
  std::shared_ptr<const OutputFolder> output;
};

std::string SourceShown(const WorkItem &item) {
  return item.folder == nullptr ? item.source : JoinPath(FolderPath(*item.folder), item.name);
}

std::string DestinationShown(const WorkItem &item) {
  return item.folder == nullptr
             ? item.destination
             : JoinPath(JoinBelow(item.outputRoot, PathBelow(*item.folder)), item.name);
}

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
  // FOLDER's identity: the walk keeps out of it.
  bool haveTop = false;
  FolderIdentity topFolder{};
  bool showProgress = false;
  WorkQueue queue;
  bool noWorkers = false;  // not one thread could be started: the reader resizes
  ErrorOutput output;
  std::atomic<uint64_t> named{0};  // names on the command line and read from lists so far
  std::atomic<bool> allNamed{false};
  NameCount count;  // counted ahead, for the progress line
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

// The file the library is asked to write.
std::string LibraryDestination(const WorkItem &item) {
  return item.output != nullptr ? JoinPath(item.output->LibraryPath(), item.name)
                                : item.destination;
}

// A run out of descriptors is the run's doing, not the file's, so say so;
// otherwise the system's reason (LastSystemError right after the failed
// call) and, for a refused source, the reason read from the very file the
// library was handed, while the tool still holds it.
std::string BatchFailureLine(const BatchState &state, const WorkItem &item, int32_t status,
                             uint32_t systemError) {
  std::string why;
  if (status == ZELVO_STATUS_SOURCE_NOT_OPENED && OutOfDescriptors(&why)) {
    return FileLine(SourceShown(item), "cannot open the file for reading: " + why);
  }
  if (status == ZELVO_STATUS_DESTINATION_NOT_WRITTEN && OutOfDescriptors(&why)) {
    return FileLine(DestinationShown(item), WriteFailure(why, LibraryDestination(item)));
  }
  Failure failure{};
  failure.source = SourceShown(item);
  failure.destination = DestinationShown(item);
  item.opened.TellRefusalSource(&failure);
  failure.destinationFile = LibraryDestination(item);
  failure.percent = state.options->percent;
  failure.status = status;
  failure.systemError = systemError;
  return FailureLine(failure);
}

// A source the tool could not take as a file: false, with its line.
bool SourceTaken(BatchState &state, const WorkItem &item, SourceKind kind) {
  if (kind == SourceKind::kFile) {
    return true;
  }
  if (kind == SourceKind::kFailed) {
    Fail(state, BatchFailureLine(state, item, ZELVO_STATUS_SOURCE_NOT_OPENED, LastSystemError()));
  } else if (kind == SourceKind::kFolder && item.folder == nullptr) {
    Fail(state, FileLine(item.source, "is a folder; -r walks folders"));
  } else {
    Fail(state, FileLine(SourceShown(item), "not a regular file"));
  }
  return false;
}

// The source is opened by the tool, once and without waiting (a FIFO
// among the names, or swapped in for a file, would hold an open that
// waits for a writer), and the library is handed that very file; for -r
// the walk opened it relative to its folder.
void ResizeOne(BatchState &state, WorkItem &item) {
  const std::string destination = LibraryDestination(item);
  // Checked right before the resize: another process that creates the
  // output between this check and the library's rename loses its file.
  if (!state.options->overwrite && PathExists(destination)) {
    if (item.folder != nullptr || !IsFolder(item.source)) {
      state.skipped.fetch_add(1);
    } else {
      Fail(state, FileLine(item.source, "is a folder; -r walks folders"));
    }
    return;
  }
  if (item.folder == nullptr && !SourceTaken(state, item, item.opened.OpenNamed(item.source))) {
    return;
  }
  if (IsSomethingOtherThanAFile(destination)) {
    Fail(state, FileLine(DestinationShown(item), "not a regular file"));
    return;
  }
  PathString source16;
  PathString destination16;
  if (!ToPathString(item.opened.LibraryName(), &source16) ||
      !ToPathString(destination, &destination16)) {
    Fail(state, FileLine(SourceShown(item), "the name is not valid UTF-8"));
    return;
  }
  // With --overwrite a source in FOLDER itself is its own destination.
  item.opened.LetReplaceThrough(destination);
  const int32_t status =
      BitmapResize(source16.c_str(), destination16.c_str(), state.options->percent);
  const uint32_t systemError = LastSystemError();
  if (status != ZELVO_STATUS_DONE) {
    // While the source is still open: its line may look at the file.
    Fail(state, BatchFailureLine(state, item, status, systemError));
  } else {
    // An output with no pixels (a side of 0 at this percent) is written as
    // the format allows, with a warning.
    const std::string warning =
        EmptyFileWarning([&item] { return DestinationShown(item); }, destination);
    if (!warning.empty()) {
      state.output.PrintLine(warning);
    }
    state.done.fetch_add(1);
  }
  item.opened.Close();
}

// What the standard library may still throw (std::bad_alloc) fails the one
// file, as any other failure does, instead of ending the process.
void ResizeOneCaught(BatchState &state, WorkItem &item) noexcept {
  try {
    ResizeOne(state, item);
  } catch (const std::exception &error) {
    state.failed.fetch_add(1);
    try {
      state.output.PrintLine(FileLine(SourceShown(item), error.what()));
    } catch (const std::exception &) {
      // no memory even for the line: the summary still counts the file
    }
  }
  item.opened.Close();
}

void Work(BatchState &state) noexcept {
  WorkItem item;
  for (;;) {
    if (Interrupted()) {
      Close(state.queue);  // wakes the reader of names if it waits for room
      return;
    }
    if (!Pop(state.queue, &item)) {
      return;
    }
    ResizeOneCaught(state, item);
  }
}

// Where two sources' outputs would collide: the output folder (by device
// and inode, so the key stays short at any depth) and the name's key.
std::string OutputKey(const FolderIdentity &folder, const std::string &name) {
  return std::to_string(folder.device) + ":" + std::to_string(folder.index) + "/" +
         CollisionKey(name);
}

// A name for the workers, or resized at once when there are none. False to
// stop reading.
bool Hand(BatchState &state, WorkItem &&item) {
  if (state.noWorkers) {
    ResizeOneCaught(state, item);
    return !Interrupted();
  }
  return Push(state.queue, std::move(item)) && !Interrupted();
}

// A file the walk found: its output folder is made here, in the walk's
// thread, one step a level. False to stop reading.
bool OfferFound(BatchState &state, std::unordered_set<std::string> &outputNames,
                const std::string &treeName, FoundFile &&file) {
  state.named.fetch_add(1);
  WorkItem item;
  item.folder = file.folder;
  item.name = std::move(file.name);
  item.outputRoot = JoinBelow(state.options->outputFolder, treeName);
  errno = file.error;
  if (!SourceTaken(state, item, file.kind)) {
    return !Interrupted();
  }
  std::string why;
  item.output = state.folders->Prepare(treeName, item.folder, &why);
  if (item.output == nullptr) {
    Fail(state, FileLine(DestinationShown(item), "cannot write the resized image: " + why));
    return !Interrupted();
  }
  if (!outputNames.insert(OutputKey(item.output->identity(), item.name)).second) {
    Fail(state, FileLine(SourceShown(item),
                         "another source in this run writes " + DestinationShown(item)));
    return !Interrupted();
  }
  item.opened = std::move(file.source);
  return Hand(state, std::move(item));
}

// Where the outputs go is not walked, so a tree holding FOLDER, or FOLDER
// holding the tree, never takes an output for a source.
std::function<bool(const FolderIdentity &)> OutputSkip(BatchState &state,
                                                       const std::string &treeName) {
  FolderIdentity treeFolder{};
  const bool haveTree =
      FindFolderIdentity(JoinBelow(state.options->outputFolder, treeName), &treeFolder);
  return [&state, haveTree, treeFolder](const FolderIdentity &folder) {
    return (state.haveTop && SameFolder(folder, state.topFolder)) ||
           (haveTree && SameFolder(folder, treeFolder)) || state.folders->Made(folder);
  };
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
  TreeVisitor visitor;
  visitor.skip = OutputSkip(state, treeName);
  visitor.failed = [&](const std::string &folder, const std::string &why) {
    state.named.fetch_add(1);
    Fail(state, FileLine(folder, why));
  };
  visitor.file = [&](FoundFile &&file) {
    return OfferFound(state, outputNames, treeName, std::move(file));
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
  if (!outputNames.insert(OutputKey(state.topFolder, name)).second) {
    Fail(state, FileLine(source, "another source in this run has the same name"));
    return true;
  }
  WorkItem item;
  item.destination = JoinPath(state.options->outputFolder, name);
  item.source = std::move(source);
  return Hand(state, std::move(item));
}

ProgressFigures Figures(BatchState &state) {
  ProgressFigures figures{};
  figures.failed = state.failed.load();
  figures.finished = state.done.load() + state.skipped.load() + figures.failed;
  figures.totalKnown = state.allNamed.load();
  figures.total = state.named.load();
  if (!figures.totalKnown && state.count.known.load()) {
    // Counted ahead: the tree or a list may have grown since.
    figures.totalKnown = true;
    figures.total = std::max(figures.total, state.count.total.load());
  }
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
    PathString wide;
    const bool read = list.ReadNames(
        separator,
        [&](std::string &&name) {
          if (separator == '\n' && name.find('\0') != std::string::npos) {
            // No name holds a NUL: this is a NUL-separated list.
            state.named.fetch_add(1);
            Fail(state,
                 FileLine(list.label(), "a name holds a NUL byte; use -0 for NUL-separated names"));
            return true;
          }
          if (list.Utf16() && ListDecoder::HoldsUndecodable(name)) {
            state.named.fetch_add(1);
            Fail(state, FileLine(name, "not valid UTF-16"));
            return true;
          }
          if (!ToPathString(name, &wide)) {
            // Windows names are UTF-16, reached from UTF-8 alone: a list
            // written in a code page (cmd's dir /b > list) fails name by
            // name. POSIX names are bytes, and every one converts.
            state.named.fetch_add(1);
            Fail(state, FileLine(name, "not valid UTF-8; save the list as UTF-8"));
            return true;
          }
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
    WriteStandardError(std::string("zelvo-resize: ") + (interrupted ? "interrupted; " : "") +
                       std::to_string(state.done.load()) + " done, " + std::to_string(skipped) +
                       " skipped, " + std::to_string(failed) + " failed\n");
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
  std::string why;
  if (!OpenFilesCanBeHandedOver(&why)) {
    return ArgumentError(why);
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
  // Each name waiting may hold its open source and output folder (-r): two
  // a worker, which the descriptor limit's cap on the workers counts.
  state.queue.capacity = 2 * static_cast<size_t>(workers);
  state.start = std::chrono::steady_clock::now();
  BytesReadSoFar(&state.bytesReadBefore);
  OutputFolders folders(options.outputFolder);
  state.folders = &folders;
  state.haveTop = FindFolderIdentity(options.outputFolder, &state.topFolder);
  state.named.store(options.recursive ? 0 : options.sources.size());
  state.allNamed.store(options.lists.empty() && !options.recursive);

  CatchInterrupts();
  // Only this thread takes the signals, so they cut short its read of a list.
  BlockInterrupts();
  std::vector<std::thread> threads;
  StartWorkers(state, workers, &threads);
  ProgressThread progress;
  std::thread counter;
  if (state.showProgress) {
    progress.Start(&state.output, [&state] { return Figures(state); });
    if (!state.allNamed.load()) {
      try {
        counter = std::thread([&state, &lists]() noexcept {
          try {
            CountAhead(
                *state.options, lists,
                [&state](const std::string &tree) { return OutputSkip(state, tree); },
                &state.count);
          } catch (const std::exception &) {
            // no total ahead, then
          }
        });
      } catch (const std::system_error &) {
        // no total ahead, then
      }
    }
  }
  UnblockInterrupts();

  const bool listsRead = OfferAllNames(state, lists);
  state.allNamed.store(true);
  state.count.stop.store(true);
  if (counter.joinable()) {
    counter.join();
  }
  Close(state.queue);
  for (std::thread &thread : threads) {
    thread.join();
  }
  progress.Stop();
  return FinishRun(state, terminal, listsRead);
}

}  // namespace zelvo_tool
