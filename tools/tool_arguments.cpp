// SPDX-License-Identifier: MIT
#include "tool_arguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console.h"

namespace zelvo_tool {

// Turns the command line of the batch form into a BatchOptions and words the complaints about a
// wrong one. IsBatchForm tells which form a line has by looking for a batch option;
// ParseBatchArguments reads the whole line once from left to right. It looks up each option by
// letter or long name, finds its value and hands both to Apply, which checks and stores them.
// Complaints go to standard error, and the 2 that UsageError returns is passed up unchanged as the
// exit status.
const char kUsage[] =
    "usage: zelvo-resize SOURCE DESTINATION PERCENT\n"
    "       zelvo-resize -p PERCENT -o FOLDER [OPTIONS] [SOURCE...]\n"
    "\n"
    "Writes a copy of the 24-bit uncompressed BMP file SOURCE scaled by PERCENT\n"
    "in both directions (100 keeps the size, 50 halves each side, 200 doubles\n"
    "it; a trailing % is accepted), using the nearest source pixel. Each output\n"
    "is replaced only once the new file is complete. In the first form - as\n"
    "SOURCE is standard input and - as DESTINATION standard output.\n"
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
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be resized, 2 bad arguments,\n"
    "130 interrupted.\n";

int UsageError(const std::string &why) {
  // The synopsis is the help text up to its first blank line; the rest
  // would bury the reason under a screenful.
  const char *blankLine = std::strstr(kUsage, "\n\n");
  // The + 1 keeps the first of the two newlines, so the synopsis ends its own line and the hint
  // starts on the next. kUsage must keep a blank line for this to find.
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

// Takes one optional sign, digits and one optional %: "50%" gives 50, "-50" gives -50, while "%",
// "-" and "50%%" are refused. *percent is written only on success.
bool ParsePercent(const char *text, int32_t *percent) {
  std::string digits = text;
  if (!digits.empty() && digits.back() == '%') {
    digits.pop_back();
  }
  size_t first = 0;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    first = 1;
  }
  if (digits.size() == first) {
    return false;
  }
  // strtoll alone would also take leading spaces, so every character after the sign is checked
  // first.
  for (size_t i = first; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') {
      return false;
    }
  }
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // otherwise look like a failure here. 2147483648 still fits a long long and is caught by the
  // range test; a number of 30 digits is caught by errno.
  errno = 0;
  char *end = nullptr;
  const long long value = std::strtoll(digits.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
    return false;
  }
  *percent = static_cast<int32_t>(value);
  return true;
}

namespace {

// kNone is also the answer of both lookups for an option they do not know.
enum Option { kNone, kPercent, kOutput, kJobs, kList, kNull, kOverwrite, kQuiet, kRecursive };

struct LongOption {
  const char *name;
  Option option;
};

const LongOption kLongOptions[] = {
    {"percent", kPercent}, {"output-dir", kOutput},   {"jobs", kJobs},   {"files-from", kList},
    {"null", kNull},       {"overwrite", kOverwrite}, {"quiet", kQuiet}, {"recursive", kRecursive},
};

// Both branches of the parser ask this before they take a value. An option whose case in Apply
// reads value must be listed here, or Apply gets a null pointer.
bool TakesValue(Option option) {
  return option == kPercent || option == kOutput || option == kJobs || option == kList;
}

Option ShortOption(char letter) {
  switch (letter) {
    case 'p':
      return kPercent;
    case 'o':
      return kOutput;
    case 'j':
      return kJobs;
    case 'f':
      return kList;
    case '0':
      return kNull;
    case 'q':
      return kQuiet;
    case 'r':
      return kRecursive;
    default:
      return kNone;
  }
}

// "--name" or "--name=value": the option, and where its value starts.
Option FindLongOption(const char *argument, const char **value) {
  const char *name = argument + 2;
  const char *equals = std::strchr(name, '=');
  const size_t length = equals != nullptr ? static_cast<size_t>(equals - name) : std::strlen(name);
  for (const LongOption &candidate : kLongOptions) {
    // The lengths are compared first because strncmp alone would let "--job" match "jobs".
    // "--jobs=4" compares 4 characters and leaves value at "4"; "--jobs=" gives an empty value,
    // which is not the same as the null of plain "--jobs".
    if (std::strlen(candidate.name) == length && std::strncmp(candidate.name, name, length) == 0) {
      *value = equals != nullptr ? equals + 1 : nullptr;
      return candidate.option;
    }
  }
  return kNone;
}

// True for -50, -50% and also -0, so IsBatchForm does not take -0 for the short form of --null.
bool IsNegativeNumber(const char *argument) {
  int32_t ignored = 0;
  return argument[0] == '-' && ParsePercent(argument, &ignored);
}

// Digits only, with no sign or space; leading zeros do no harm. Zero is refused, since 0 in
// BatchOptions::jobs stands for one per CPU.
bool ParseJobs(const char *text, unsigned *jobs) {
  if (*text == '\0') {
    return false;
  }
  unsigned long value = 0;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') {
      return false;
    }
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    // Testing after each digit keeps value at 1024 or less before the next multiplication, so it
    // cannot overflow however long the text is.
    if (value > 1024) {
      return false;
    }
  }
  if (value == 0) {
    return false;
  }
  *jobs = static_cast<unsigned>(value);
  return true;
}

// Stores one option's value: 0, or 2 after printing why it is wrong.
int Apply(Option option, const char *value, BatchOptions *options, bool *havePercent,
          bool *haveOutput) {
  switch (option) {
    // A repeated -p, -o or -j replaces the earlier value, while each -f adds one more list.
    case kPercent:
      if (!ParsePercent(value, &options->percent)) {
        return UsageError("PERCENT must be a whole number from -2147483648 to 2147483647");
      }
      *havePercent = true;
      return 0;
    case kOutput:
      if (*value == '\0') {
        return UsageError("FOLDER must not be empty");
      }
      options->outputFolder = value;
      *haveOutput = true;
      return 0;
    case kJobs:
      if (!ParseJobs(value, &options->jobs)) {
        return UsageError("N for --jobs must be a whole number from 1 to 1024");
      }
      return 0;
    case kList:
      options->lists.push_back(value);
      return 0;
    case kNull:
      options->nulSeparated = true;
      return 0;
    case kOverwrite:
      options->overwrite = true;
      return 0;
    case kQuiet:
      options->quiet = true;
      return 0;
    case kRecursive:
      options->recursive = true;
      return 0;
    // Both callers refuse kNone themselves, with a message that names the option, before they get
    // here.
    case kNone:
      break;
  }
  return UsageError("unknown option");
}

}  // namespace

// The first known option decides, so the values that follow options are not looked at. An unknown
// option does not make the line a batch, and nothing after "--" is examined.
bool IsBatchForm(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const char *argument = argv[i];
    if (std::strcmp(argument, "--") == 0) {
      return false;
    }
    // A lone - is an operand, and so is a negative number: "a.bmp b.bmp -50" stays in the
    // single-file form.
    if (argument[0] != '-' || argument[1] == '\0' || IsNegativeNumber(argument)) {
      continue;
    }
    const char *value = nullptr;
    if (argument[1] == '-' ? FindLongOption(argument, &value) != kNone
                           : ShortOption(argument[1]) != kNone) {
      return true;
    }
  }
  return false;
}

// Options and sources may be mixed in any order, so what is required is checked only after the
// loop. On failure *options may be partly filled.
int ParseBatchArguments(int argc, char **argv, BatchOptions *options) {
  *options = BatchOptions{};
  bool havePercent = false;
  bool haveOutput = false;
  bool operandsOnly = false;
  for (int i = 1; i < argc; ++i) {
    const char *argument = argv[i];
    if (operandsOnly || argument[0] != '-' || argument[1] == '\0') {
      options->sources.push_back(argument);
      continue;
    }
    if (std::strcmp(argument, "--") == 0) {
      operandsOnly = true;
      continue;
    }
    if (argument[1] == '-') {
      const char *value = nullptr;
      const Option option = FindLongOption(argument, &value);
      if (option == kNone) {
        return UsageError(std::string("unknown option ") + argument);
      }
      if (TakesValue(option) && value == nullptr) {
        // The next argument is taken as the value even when it starts with a minus, as in
        // "--percent -50". Moving i past it keeps it from being read again as an option or a
        // source.
        if (i + 1 == argc) {
          return UsageError(std::string(argument) + " needs a value");
        }
        value = argv[++i];
      } else if (!TakesValue(option) && value != nullptr) {
        return UsageError(std::string(argument) + ": the option takes no value");
      }
      const int status = Apply(option, value, options, &havePercent, &haveOutput);
      if (status != 0) {
        return status;
      }
      continue;
    }
    // Short options, bundled as in -0q or with a value attached as in -p50.
    for (const char *p = argument + 1; *p != '\0'; ++p) {
      const Option option = ShortOption(*p);
      if (option == kNone) {
        return UsageError(std::string("unknown option -") + *p);
      }
      const char *value = nullptr;
      if (TakesValue(option)) {
        // A value is the rest of this argument if there is any, else the next argument: "-qp50"
        // sets quiet and then reads 50 as the percent.
        if (p[1] != '\0') {
          value = p + 1;
        } else if (i + 1 < argc) {
          value = argv[++i];
        } else {
          return UsageError(std::string("-") + *p + " needs a value");
        }
      }
      const int status = Apply(option, value, options, &havePercent, &haveOutput);
      if (status != 0) {
        return status;
      }
      // The value has used up the rest of the argument or the next one. Without the break, the 5
      // of -p50 would be looked up as an option.
      if (value != nullptr) {
        break;
      }
    }
  }
  if (!havePercent || !haveOutput) {
    return UsageError(havePercent  ? "-p PERCENT needs -o FOLDER"
                      : haveOutput ? "-o FOLDER needs -p PERCENT"
                                   : "many files need -p PERCENT and -o FOLDER");
  }
  // A named list is enough here, even if it later turns out to hold no names.
  if (options->sources.empty() && options->lists.empty()) {
    return UsageError("no SOURCE given");
  }
  return 0;
}

}  // namespace zelvo_tool
