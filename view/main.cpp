// molven-view: shows a molven bulletin in a modern terminal. Exit status 0 when shown, 1 when the
// file cannot be read or the output cannot be written, 2 for a usage error.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "view/avatar_decoder.h"
#include "view/command_line.h"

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

/// Whether the output gets colour: not when asked not to, nor on anything but a terminal.
bool colourWanted(bool noColorOption) {
  const char* noColor = std::getenv("NO_COLOR");
  const bool noColorSet = noColor != nullptr && noColor[0] != '\0';
  return !noColorOption && !noColorSet && isatty(STDOUT_FILENO) == 1;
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

/// Decodes the open file `fd` to stdout block by block; the exit status.
int stream(int fd, const std::string& path, AvatarDecoder& decoder) {
  std::vector<char> block(kBlockSize);
  for (;;) {
    const ssize_t got = read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return fail(path);
    }
    if (got == 0) {
      break;
    }
    if (!put(stdout, decoder.decode({block.data(), static_cast<std::size_t>(got)}))) {
      return fail("standard output");
    }
  }
  if (!put(stdout, decoder.finish()) || std::fflush(stdout) != 0) {
    return fail("standard output");
  }
  return kShown;
}

/// Shows the file at `path`; the exit status.
int view(const std::string& path, Colour colour) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return fail(path);
  }
  AvatarDecoder decoder(colour);
  const int status = stream(fd, path, decoder);
  close(fd);
  return status;
}

/// Runs the command line; the exit status.
int run(const CommandLine& line) {
  switch (line.action) {
    case Action::Help:
      put(stdout, usageText());
      return kShown;
    case Action::Version:
      put(stdout, versionText());
      return kShown;
    case Action::UsageError:
      put(stderr, "molven-view: " + line.problem + "\n");
      put(stderr, usageText());
      return kUsageError;
    case Action::View:
      break;
  }
  return view(line.path, colourWanted(line.noColor) ? Colour::On : Colour::Off);
}

}  // namespace

}  // namespace molven::view

/// Parses the command line and runs it.
int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return molven::view::run(molven::view::parseCommandLine(arguments));
}
