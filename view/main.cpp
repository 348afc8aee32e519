// molven-view: shows a molven bulletin in a modern terminal, or writes it as a web page, and the
// door history molven keeps as a table or, on the page, a chart. Exit status 0 when shown, 1 when
// a file cannot be read (or the history is malformed) or the output cannot be written, 2 for a
// usage error.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "view/avatar_decoder.h"
#include "view/command_line.h"
#include "view/door_usage.h"
#include "view/history_error.h"
#include "view/history_reader.h"
#include "view/html_screen.h"
#include "view/system_files.h"
#include "view/terminal_screen.h"
#include "view/usage_chart.h"
#include "view/usage_table.h"
#include "view/wide_text.h"

namespace molven::view {

namespace {

/// Exit status: shown (or help or version given).
constexpr int kShown = 0;
/// Exit status: the file could not be read or the output written.
constexpr int kFailed = 1;
/// Exit status: the command line was wrong.
constexpr int kUsageError = 2;

/// Bytes read from the file at a time.
constexpr std::size_t kBlockSize = 64 * 1024;

/// The FILE that stands for standard input.
constexpr std::string_view kStandardInput = "-";

/// The descriptor of standard input.
constexpr int kStandardInputFile = 0;

/// Whether the terminal text gets colour.
bool colourWanted(ColourWhen when) {
  if (when != ColourWhen::Auto) {
    return when == ColourWhen::Always;
  }
  const char* noColor = std::getenv("NO_COLOR");
  const bool noColorSet = noColor != nullptr && noColor[0] != '\0';
  return !noColorSet && outputIsTerminal();
}

/// Reports `what` failing with the current errno on stderr; returns the failure status.
int fail(std::string_view what) {
  std::fprintf(stderr, "molven-view: %.*s: %s\n", static_cast<int>(what.size()), what.data(),
               std::strerror(errno));
  return kFailed;
}

/// Writes `text` to `file`; false when it could not be written.
bool put(std::FILE* file, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

/// Writes what the screen has appended to `out` so far to stdout and empties `out`.
bool drain(std::string& out) {
  const bool written = put(stdout, out);
  out.clear();
  return written;
}

/// Reads the open file `fd`, called `name` in reports, to its end, handing each block to `take`,
/// which returns false when the output could not be written; the exit status.
template <typename Take>
int readBlocks(int fd, std::string_view name, Take take) {
  std::vector<char> block(kBlockSize);
  for (;;) {
    const long long got = readSome(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return fail(name);
    }
    if (got == 0) {
      return kShown;
    }
    if (!take(std::string_view(block.data(), static_cast<std::size_t>(got)))) {
      return fail("standard output");
    }
  }
}

/// Decodes the open file `fd`, called `name` in reports, onto `screen`, whose output collects in
/// `out`, and writes it to stdout block by block; the exit status.
int stream(int fd, std::string_view name, Screen& screen, std::string& out) {
  AvatarDecoder decoder(screen);
  const int status = readBlocks(fd, name, [&](std::string_view block) {
    decoder.decode(block);
    return drain(out);
  });
  if (status != kShown) {
    return status;
  }
  decoder.finish();
  if (!drain(out) || std::fflush(stdout) != 0) {
    return fail("standard output");
  }
  return kShown;
}

/// Reads the door history at `path` into `usage`; the exit status. A malformed history is
/// reported as PATH:LINE: why.
int readHistory(const std::string& path, DoorUsage& usage) {
  const int fd = openForReading(path);
  if (fd < 0) {
    return fail(path);
  }
  HistoryReader reader(usage);
  int status = kFailed;
  try {
    status = readBlocks(fd, path, [&](std::string_view block) {
      reader.feed(block);
      return true;
    });
  } catch (const HistoryError& error) {
    std::fprintf(stderr, "molven-view: %s:%ld: %s\n", path.c_str(), error.line(), error.what());
  }
  closeFile(fd);
  return status;
}

/// The title of the web page of the file at `path`: its last component.
std::string_view pageTitle(std::string_view path) {
  if (path == kStandardInput) {
    return "Bulletin";
  }
  return path.substr(path.find_last_of(kPathSeparators) + 1);
}

/// The screen the command line asks for, appending to `out`, with `belowScreen` under a page's
/// screen.
std::unique_ptr<Screen> makeScreen(const CommandLine& line, std::string& out,
                                   std::string belowScreen) {
  if (line.html) {
    return std::make_unique<HtmlScreen>(pageTitle(line.path), out, std::move(belowScreen));
  }
  return std::make_unique<TerminalScreen>(colourWanted(line.colour) ? Colour::On : Colour::Off,
                                          out);
}

/// Shows the bulletin the command line names, with `belowScreen` under a page's screen; the exit
/// status.
int viewBulletin(const CommandLine& line, std::string belowScreen) {
  const bool fromStandardInput = line.path == kStandardInput;
  const int fd = fromStandardInput ? kStandardInputFile : openForReading(line.path);
  if (fd < 0) {
    return fail(line.path);
  }
  std::string out;
  const int status = stream(fd, fromStandardInput ? "standard input" : line.path,
                            *makeScreen(line, out, std::move(belowScreen)), out);
  if (!fromStandardInput) {
    closeFile(fd);
  }
  return status;
}

/// Writes `text` to stdout (the help, the version, the history's table); the exit status.
int tell(std::string_view text) {
  if (!put(stdout, text) || std::fflush(stdout) != 0) {
    return fail("standard output");
  }
  return kShown;
}

/// Shows what the command line asks for: the bulletin, the history's table, or the bulletin's page
/// with the history's chart; the exit status.
int view(const CommandLine& line) {
  if (line.history.empty()) {
    return viewBulletin(line, {});
  }
  DoorUsage usage(line.days);
  const int status = readHistory(line.history, usage);
  if (status != kShown) {
    return status;
  }
  if (line.html) {
    return viewBulletin(line, usageChart(usage.window()));
  }
  const Colour colour = colourWanted(line.colour) ? Colour::On : Colour::Off;
  return tell(usageTable(usage.window(), colour));
}

/// Runs the command line; the exit status.
int run(const CommandLine& line) {
  switch (line.action) {
    case Action::Help: return tell(helpText());
    case Action::Version: return tell(versionText());
    case Action::UsageError:
      put(stderr, "molven-view: " + line.problem + "\n");
      put(stderr, usageText());
      put(stderr, "Try 'molven-view --help' for more information.\n");
      return kUsageError;
    case Action::View: break;
  }
  return view(line);
}

}  // namespace

}  // namespace molven::view

namespace {

/// Parses the command line and runs it.
int runArguments(const std::vector<std::string>& texts) {
  molven::view::prepareStandardStreams();
  const std::vector<std::string_view> arguments(texts.begin(), texts.end());
  return molven::view::run(molven::view::parseCommandLine(arguments));
}

}  // namespace

#if defined(_WIN32)
/// Takes the arguments as Windows gives them, UTF-16, each kept whole in UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> texts;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view argument(argv[i]);
    texts.push_back(molven::view::utf8Of(std::u16string(argument.begin(), argument.end())));
  }
  return runArguments(texts);
}
#else
/// Takes the arguments as bytes.
int main(int argc, char** argv) {
  return runArguments(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
