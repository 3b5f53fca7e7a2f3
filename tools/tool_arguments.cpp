// SPDX-License-Identifier: MIT
#include "tool_arguments.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "console.h"

namespace zelvo_tool {

// Turns argv into a CommandLine in one or two getopt_long passes. ParseCommandLine first reads the
// line with arguments such as -50 shown as operands, only to learn which form it is;
// FinishSingleFile then checks the three operands, or the result is dropped, the line is read
// again as getopt sees it and FinishBatch checks that. Errors are printed where they are found and
// travel up as exit status 2, so a caller just returns a status that is not 0. The scan's state is
// in getopt's globals (optind, optarg, optopt), so a pass must end before the next begins.
const char kUsage[] =
    "usage: zelvo-resize [--force] SOURCE DESTINATION PERCENT\n"
    "       zelvo-resize -p PERCENT -o FOLDER [OPTIONS] [SOURCE...]\n"
    "\n"
    "Writes a copy of the 24-bit uncompressed BMP file SOURCE scaled by PERCENT\n"
    "in both directions (100 keeps the size, 50 halves each side, 200 doubles\n"
    "it; a trailing % is accepted), using the nearest source pixel. Each output\n"
    "is replaced only once the new file is complete. In the first form - as\n"
    "SOURCE is standard input and - as DESTINATION standard output (not a\n"
    "terminal, unless --force), and a DESTINATION that is a folder gets\n"
    "DESTINATION/<SOURCE's file name>.\n"
    "\n"
    "The second form resizes many files, several at once, each SOURCE to\n"
    "FOLDER/<its file name>:\n"
    "  -p, --percent PERCENT     the scale for every file\n"
    "  -o, --output-dir FOLDER   where the outputs go; FOLDER must exist\n"
    "  -j, --jobs N              files resized at once (default: one per CPU)\n"
    "  -f, --files-from FILE     more sources, one a line; - is standard input\n"
    "  -r, --recursive           walk SOURCE folders: each BMP file under one goes\n"
    "                            to FOLDER/<the folder's name>/<its path below>\n"
    "  -0, --null                names in --files-from end with NUL, not newline\n"
    "      --overwrite           replace outputs that exist (default: skip them)\n"
    "  -q, --quiet               no progress display\n"
    "\n"
    "      --force    write an image to standard output even when it is a terminal\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Options may be bundled (-qr), take their value attached (-p50, -j4,\n"
    "--percent=50) and be shortened while unambiguous (--perc 50); -- ends them.\n"
    "In the first form an argument of a minus sign and digits (-50) is PERCENT.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be resized, 2 bad arguments,\n"
    "130 interrupted.\n";

int UsageError(const std::string &why) {
  // The synopsis is the help text up to its first blank line; the rest
  // would bury the reason under a screenful.
  const char *blankLine = std::strstr(kUsage, "\n\n");
  // blankLine points at the first of two newlines, and the 1 added keeps that one as the end of
  // the synopsis. The search result is used untested, so kUsage must keep a blank line after its
  // synopsis.
  const int synopsisLength = static_cast<int>(blankLine - kUsage) + 1;
  WriteStandardError("zelvo-resize: " + why + "\n" +
                     std::string(kUsage, static_cast<size_t>(synopsisLength)) +
                     "Try 'zelvo-resize --help' for more information.\n");
  return 2;
}

int ArgumentError(const std::string &why) {
  WriteStandardError("zelvo-resize: " + why + "\n");
  return 2;
}

namespace {

// A minus sign, one digit or more and maybe a %: what a negative PERCENT
// looks like.
bool LooksLikeNegativeNumber(const char *text) {
  // The tests stop at the first that fails, so text[1] is read only after a minus sign; "", "-",
  // "--" and "-p50" all end here.
  if (text[0] != '-' || text[1] < '0' || text[1] > '9') {
    return false;
  }
  const char *p = text + 1;
  while (*p >= '0' && *p <= '9') {
    ++p;
  }
  // "-50" and "-50%" pass; "-5x" and "-50%%" do not, and stay options for getopt to judge.
  return p[0] == '\0' || (p[0] == '%' && p[1] == '\0');
}

}  // namespace

bool ParsePercent(const char *text, int32_t *percent, std::string *why) {
  std::string digits = text;
  // Just one % is dropped: "50%%" becomes "50%", which the digit check below refuses.
  if (!digits.empty() && digits.back() == '%') {
    digits.pop_back();
  }
  const bool negative = !digits.empty() && digits[0] == '-';
  // The index of the first digit: 1 after a sign, 0 without one.
  const size_t first = negative || (!digits.empty() && digits[0] == '+') ? 1 : 0;
  const char *kRange = "PERCENT must be a whole number from 0 to 2147483647";
  // The size test catches "", "%", "-" and "+%", where no digit is left and strtoll would quietly
  // give 0.
  if (digits.size() == first ||
      digits.find_first_not_of("0123456789", first) != std::string::npos) {
    *why = kRange;
    return false;
  }
  if (negative && digits.find_first_not_of('0', first) != std::string::npos) {
    *why = "PERCENT must be 0 or more";  // -0 is 0
    return false;
  }
  // strtoll reports overflow through errno and does not clear it on success, so an old error would
  // refuse a good number. 2147483648 fits a long long and is caught by the INT32_MAX test; a
  // number of thirty digits is caught by errno.
  errno = 0;
  char *end = nullptr;
  const long long value = std::strtoll(digits.c_str() + first, &end, 10);
  if (errno != 0 || *end != '\0' || value > INT32_MAX) {
    *why = kRange;
    return false;
  }
  *percent = static_cast<int32_t>(negative ? 0 : value);
  return true;
}

namespace {

// The numbers start above every character code, so an option without a short letter cannot be
// mistaken for one that has it, in the switch or in LongOptionOf.
enum : int { kOverwriteOption = 256, kForceOption };

// With a null flag, getopt_long returns the last column, so --percent and -p arrive as the same
// code. The row of nulls ends the table for getopt_long and for the loops here that walk it.
const option kLongOptions[] = {
    {"percent", required_argument, nullptr, 'p'},
    {"output-dir", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"files-from", required_argument, nullptr, 'f'},
    {"recursive", no_argument, nullptr, 'r'},
    {"null", no_argument, nullptr, '0'},
    {"overwrite", no_argument, nullptr, kOverwriteOption},
    {"quiet", no_argument, nullptr, 'q'},
    {"force", no_argument, nullptr, kForceOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// ':' first: a missing value comes back as ':', not '?', and getopt_long
// prints nothing (opterr is 0 too), so every message is worded here.
const char kShortOptions[] = ":p:o:j:f:r0qhV";

// The arguments as getopt_long sees them. It reorders the pointers (so
// options may follow operands), never the strings. With
// hideNegativeNumbers, an argument such as -50 before any "--" is shown as
// the "50" inside it, which getopt takes for an operand; Original gives
// back the argument as it was given.
class GetoptArguments {
 public:
  // "-50" is shown by a pointer one character further into the same string, so nothing is copied
  // and argv must outlive this object. From the first "--" on, arguments are shown unchanged.
  GetoptArguments(int argc, char **argv, bool hideNegativeNumbers) {
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
      optionsEnded = optionsEnded || (i > 0 && std::strcmp(argv[i], "--") == 0);
      char *shown = argv[i];
      if (i > 0 && hideNegativeNumbers && !optionsEnded && LooksLikeNegativeNumber(shown)) {
        ++shown;
        // The set compares addresses, not text, so a genuine argument "50" is not given a minus
        // sign by Original.
        hidden_.insert(shown);
      }
      pointers_.push_back(shown);
    }
    // Ends the array with a null pointer, as argv itself ends; count() leaves it out.
    pointers_.push_back(nullptr);
  }
  int count() const { return static_cast<int>(pointers_.size()) - 1; }
  char **data() { return pointers_.data(); }
  const char *Original(const char *seen) const {
    return hidden_.count(seen) != 0 ? seen - 1 : seen;
  }
  // The argument getopt_long read last: the one that held an option it
  // refused, when that option was the last in it.
  const char *LastRead() const {
    return optind >= 1 && optind <= count() ? pointers_[optind - 1] : "";
  }

 private:
  std::vector<char *> pointers_;
  std::set<const char *> hidden_;
};

struct OptionsSeen {
  bool batchForm;  // any of the batch form's options
  bool percent;
  bool output;
};

bool ParseJobs(const char *text, unsigned *jobs) {
  if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) {
    return false;
  }
  unsigned long value = 0;
  for (const char *p = text; *p != '\0'; ++p) {
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    // Tested after each digit, so value is at most 1024 before it is multiplied and never exceeds
    // 10249: no length of input can overflow it.
    if (value > 1024) {
      return false;
    }
  }
  *jobs = static_cast<unsigned>(value);
  // "0" and "000" reach this point and are refused, because 0 in BatchOptions means that no number
  // was asked for.
  return value != 0;
}

const option *LongOptionOf(int code) {
  for (const option *o = kLongOptions; o->name != nullptr; ++o) {
    if (o->val == code) {
      return o;
    }
  }
  return nullptr;
}

// "--name" of "--name=value".
std::string LongOptionText(const char *argument) {
  const char *equals = std::strchr(argument, '=');
  return equals != nullptr ? std::string(argument, equals) : std::string(argument);
}

// Why getopt_long refused an option: it returned ':' or '?'.
std::string RefusedOption(int code, const GetoptArguments &arguments) {
  const char *argument = arguments.LastRead();
  const bool long_ = std::strncmp(argument, "--", 2) == 0;
  const option *known = LongOptionOf(optopt);
  // For --quiet=yes getopt_long returns '?' with optopt set to 'q'. This test must come before the
  // one on optopt below, which would call it an unknown option -q.
  if (long_ && known != nullptr && known->has_arg == no_argument &&
      std::strchr(argument, '=') != nullptr) {
    return "--" + std::string(known->name) + " takes no value";
  }
  if (code == ':') {
    return (long_ ? LongOptionText(argument) : std::string("-") + static_cast<char>(optopt)) +
           " needs a value";
  }
  // An unknown letter inside a bundle (-xq) leaves optind on the bundle, so LastRead is the
  // argument before it, perhaps a long one. A nonzero optopt therefore decides, whatever LastRead
  // says.
  if (optopt != 0 || !long_) {
    return std::string("unknown option -") + static_cast<char>(optopt);
  }
  const std::string name = LongOptionText(argument).substr(2);
  std::string candidates;
  // Collects the names that begin with what was typed: --o gives "--output-dir, --overwrite". A
  // comma in the result means two or more matches, hence ambiguous.
  for (const option *o = kLongOptions; o->name != nullptr; ++o) {
    if (std::strncmp(o->name, name.c_str(), name.size()) == 0) {
      candidates += (candidates.empty() ? "--" : ", --") + std::string(o->name);
    }
  }
  if (candidates.find(',') != std::string::npos) {
    return "ambiguous option --" + name + " (" + candidates + ")";
  }
  return "unknown option --" + name;
}

// Stores one batch option's value: 0, or 2 after printing why it is wrong.
int ApplyBatchOption(int code, const char *value, BatchOptions *batch, OptionsSeen *seen) {
  // Any option that gets here selects the batch form; --force is handled in ReadOptions and does
  // not.
  seen->batchForm = true;
  std::string why;
  switch (code) {
    case 'p':
      if (!ParsePercent(value, &batch->percent, &why)) {
        return UsageError(why);
      }
      seen->percent = true;
      return 0;
    case 'o':
      if (*value == '\0') {
        return UsageError("FOLDER must not be empty");
      }
      batch->outputFolder = value;
      seen->output = true;
      return 0;
    case 'j':
      return ParseJobs(value, &batch->jobs)
                 ? 0
                 : UsageError("N for --jobs must be a whole number from 1 to 1024");
    case 'f':
      // Repeated -f options add up, while a repeated -p, -o or -j replaces the earlier value.
      batch->lists.push_back(value);
      return 0;
    case 'r':
      batch->recursive = true;
      return 0;
    case '0':
      batch->nulSeparated = true;
      return 0;
    case kOverwriteOption:
      batch->overwrite = true;
      return 0;
    // ReadOptions deals with the other codes before calling, so only 'q' is left. A new option
    // needs a case of its own, or it would silently mean --quiet.
    default:
      batch->quiet = true;  // 'q'
      return 0;
  }
}

// One pass of getopt_long: the options into line and seen, the operands
// (as given) into operands. 0, or 2 after printing why; --help and
// --version end the reading at once, as in GNU tools.
int ReadOptions(GetoptArguments &arguments, CommandLine *line, OptionsSeen *seen,
                std::vector<std::string> *operands) {
  optind = 0;  // a fresh scan, in glibc and in mingw-w64 alike
  opterr = 0;
  for (;;) {
    const int code =
        getopt_long(arguments.count(), arguments.data(), kShortOptions, kLongOptions, nullptr);
    if (code == -1) {
      break;
    }
    // Options are checked in order up to this one: "--help -p x" shows the help, "-p x --help"
    // fails on x.
    if (code == 'h' || code == 'V') {
      line->action = code == 'h' ? ToolAction::kHelp : ToolAction::kVersion;
      return 0;
    }
    if (code == ':' || code == '?') {
      return UsageError(RefusedOption(code, arguments));
    }
    if (code == kForceOption) {
      line->single.force = true;
      continue;
    }
    // In the first pass the value of "-p -50" is seen as "50". Original restores the minus sign,
    // so ParsePercent refuses it instead of accepting 50.
    const char *value = optarg != nullptr ? arguments.Original(optarg) : nullptr;
    if (const int status = ApplyBatchOption(code, value, &line->batch, seen)) {
      return status;
    }
  }
  // getopt_long has by now moved the operands behind the options, so they run from optind to the
  // end, in the order given.
  for (int i = optind; i < arguments.count(); ++i) {
    operands->push_back(arguments.Original(arguments.data()[i]));
  }
  return 0;
}

int FinishSingleFile(const std::vector<std::string> &operands, CommandLine *line) {
  line->action = ToolAction::kSingleFile;
  if (operands.size() != 3) {
    return UsageError(operands.size() < 3 ? "missing arguments" : "too many arguments");
  }
  line->single.source = operands[0];
  line->single.destination = operands[1];
  std::string why;
  // The operand has its minus sign back, so -50 is answered with "PERCENT must be 0 or more"
  // rather than as an unknown option.
  if (!ParsePercent(operands[2].c_str(), &line->single.percent, &why)) {
    return UsageError(why);
  }
  return 0;
}

int FinishBatch(const OptionsSeen &seen, std::vector<std::string> &&operands, CommandLine *line) {
  line->action = ToolAction::kBatch;
  if (!seen.percent || !seen.output) {
    return UsageError(seen.percent  ? "-p PERCENT needs -o FOLDER"
                      : seen.output ? "-o FOLDER needs -p PERCENT"
                                    : "many files need -p PERCENT and -o FOLDER");
  }
  for (const std::string &source : operands) {
    if (source == "-") {
      return UsageError("- is standard input only in the single-file form; use -f - for a list");
    }
  }
  line->batch.sources = std::move(operands);
  // A list given with -f is enough without operands; whether it holds any names is not looked at
  // here.
  if (line->batch.sources.empty() && line->batch.lists.empty()) {
    return UsageError("no SOURCE given");
  }
  return 0;
}

}  // namespace

int ParseCommandLine(int argc, char **argv, CommandLine *line) {
  *line = CommandLine{};
  // First with negative numbers as operands, which tells the form; the
  // batch form is then read again with every argument as getopt sees it.
  OptionsSeen seen{};
  std::vector<std::string> operands;
  GetoptArguments withNumbers(argc, argv, true);
  if (const int status = ReadOptions(withNumbers, line, &seen, &operands)) {
    return status;
  }
  // CommandLine{} sets action to its zero value, kSingleFile, so these two values can only come
  // from ReadOptions. They are tested first so that --help works without operands.
  if (line->action == ToolAction::kHelp || line->action == ToolAction::kVersion) {
    return 0;
  }
  if (!seen.batchForm) {
    return FinishSingleFile(operands, line);
  }
  *line = CommandLine{};
  // What the first pass stored must go: lists and operands are appended to, so each would
  // otherwise appear twice, and a -0 would remain among the operands as a source.
  seen = OptionsSeen{};
  operands.clear();
  GetoptArguments plain(argc, argv, false);
  if (const int status = ReadOptions(plain, line, &seen, &operands)) {
    return status;
  }
  if (line->action == ToolAction::kHelp || line->action == ToolAction::kVersion) {
    return 0;
  }
  return FinishBatch(seen, std::move(operands), line);
}

}  // namespace zelvo_tool
