#include "view/system_files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "view/wide_text.h"
#else
#include <unistd.h>
#endif

namespace molven::view {

#if defined(_WIN32)

namespace {

/// The console's output code page before prepareStandardStreams, put back at the end.
UINT savedOutputCodePage = 0;
/// The console's output mode before prepareStandardStreams, put back at the end.
DWORD savedOutputMode = 0;

/// Puts the console's code page and mode back as they were.
void restoreConsole() {
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  SetConsoleMode(console, savedOutputMode);
  SetConsoleOutputCP(savedOutputCodePage);
}

/// `text` as Windows' wide characters.
std::wstring wideOf(std::u16string_view text) { return {text.begin(), text.end()}; }

/// The absolute name of `path`, as Windows completes it from the current directory (its "." and
/// ".." resolved, "/" made "\\"), with its last component a file's name even where the system
/// would take it for a device ("nul.avt"); empty when it cannot.
std::wstring fullPathOf(const std::wstring& path) {
  // Completed as the directory of a name below it, the last component is one like any other.
  const std::wstring below = path + L"\\x";
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(below.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length < 2) return {};
    if (length < full.size()) {
      full.resize(length - 2);
      return full;
    }
    full.resize(length);
  }
}

}  // namespace

void prepareStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  if (GetConsoleMode(console, &savedOutputMode) == 0) return;
  savedOutputCodePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleMode(console, savedOutputMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  std::atexit(restoreConsole);
}

bool outputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

int openForReading(const std::string& path) {
  const std::u16string wide = utf16Of(path);
  const std::wstring full = fullPathOf(wideOf(wide));
  if (full.empty()) {
    errno = ENOENT;
    return -1;
  }
  const std::u16string extended = extendedPath(std::u16string(full.begin(), full.end()));
  return _wopen(wideOf(extended).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

long long readSome(int fd, char* bytes, std::size_t size) {
  return _read(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

void closeFile(int fd) { _close(fd); }

#else

void prepareStandardStreams() {}

bool outputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

int openForReading(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

long long readSome(int fd, char* bytes, std::size_t size) { return read(fd, bytes, size); }

void closeFile(int fd) { close(fd); }

#endif

}  // namespace molven::view
