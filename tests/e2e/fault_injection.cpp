#include "e2e/fault_injection.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace molven::e2e {
namespace {

/// The name of the system call a trace line records ("openat" of "123 openat(...) = 3"), or
/// empty for a line that records none ("+++ exited with 0 +++", "--- SIGCHLD ... ---").
std::string callName(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() &&
         (std::isdigit(static_cast<unsigned char>(line[at])) || line[at] == ' ')) {
    ++at;
  }
  const std::size_t start = at;
  while (at < line.size() &&
         (std::isalnum(static_cast<unsigned char>(line[at])) || line[at] == '_')) {
    ++at;
  }
  if (at == start || at == line.size() || line[at] != '(') return {};
  return std::string(line.substr(start, at - start));
}

/// Whether the ten bytes at the start of `text` are a date text: "MM-DD-YYYY", digits and dashes.
bool isDateText(std::string_view text) {
  for (std::size_t i = 0; i < 10; ++i) {
    const bool dash = i == 2 || i == 5;
    if (dash ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

bool straceCanTrace() {
  static const bool can = std::system("strace -f -o /dev/null true >/dev/null 2>&1") == 0;
  return can;
}

std::vector<std::string> recordingCalls(const std::string& logFile) {
  return {"strace", "-f", "-y", "-o", logFile};
}

std::vector<std::string> injecting(std::string_view inject) {
  return {"strace", "-f", "-o", "/dev/null", "--inject=" + std::string(inject)};
}

CallLog::CallLog(const std::string& logFile, const std::string& boardPath) {
  std::ifstream log(logFile);
  if (!log) throw std::runtime_error("cannot read the call log " + logFile);
  // A file of the board, or the board itself as the current directory: getcwd("/board", ...).
  const std::string boardFile = boardPath + "/";
  const std::string boardQuoted = "\"" + boardPath + "\"";
  bool boardSeen = false;
  for (std::string line; std::getline(log, line);) {
    std::string name = callName(line);
    if (name.empty()) continue;
    if (!boardSeen && (line.find(boardFile) != std::string::npos ||
                       line.find(boardQuoted) != std::string::npos)) {
      boardSeen = true;
      firstOfProgram_ = names_.size();
    }
    names_.push_back(std::move(name));
    lines_.push_back(std::move(line));
  }
  if (!boardSeen)
    throw std::runtime_error("the call log " + logFile + " never names a file of the board");
}

std::vector<int> CallLog::numbers(std::string_view name, std::string_view needle) const {
  std::vector<int> found;
  int number = 0;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] != name) continue;
    ++number;
    if (i >= firstOfProgram_ && lines_[i].find(needle) != std::string::npos)
      found.push_back(number);
  }
  return found;
}

std::map<std::string, std::string> withoutDates(std::map<std::string, std::string> files) {
  for (auto& [name, bytes] : files) {
    for (std::size_t at = 0; at + 10 <= bytes.size(); ++at) {
      if (isDateText(std::string_view(bytes).substr(at, 10))) bytes.replace(at, 10, "##-##-####");
    }
  }
  return files;
}

}  // namespace molven::e2e
