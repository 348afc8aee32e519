#pragma once
// Faults made for real on a run of the binary: strace as the run's wrapper, either recording the
// system calls the run makes or making one of them fail (or kill the run) as the kernel would.
//
// Calls are numbered as strace's --inject counts them: from 1, over every call of one name the
// run's process makes, its start-up (the loader, the C library) included.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace molven::e2e {

/// Whether strace is installed and allowed to trace a process here (a container may forbid it).
bool straceCanTrace();

/// A RunOptions::wrapper that records every system call of the run, with the path of each file
/// descriptor shown (strace -y), into `logFile`.
std::vector<std::string> recordingCalls(const std::string& logFile);

/// A RunOptions::wrapper that runs the binary under strace with `inject` (for example
/// "fsync:error=EIO:when=3" or "rename:signal=KILL:when=1") and discards the trace.
std::vector<std::string> injecting(std::string_view inject);

/// The system calls one recorded run made.
class CallLog {
 public:
  /// Reads what `recordingCalls(logFile)` recorded of a run on the board at `boardPath`.
  CallLog(const std::string& logFile, const std::string& boardPath);

  /// The numbers of the calls of `name` whose line holds `needle` (any, when empty), among those
  /// the run made from the first that names its board or a file of it on: the calls of the
  /// program itself, not of its start-up.
  std::vector<int> numbers(std::string_view name, std::string_view needle = {}) const;

 private:
  std::vector<std::string> names_;  ///< the name of each call, in order
  std::vector<std::string> lines_;  ///< its line in the trace
  std::size_t firstOfProgram_ = 0;  ///< the index of the first call that names a board file
};

/// `files` with each date text in them ("MM-DD-YYYY", as the bulletins show it) made
/// "##-##-####", so that what runs on different days leave compares equal.
std::map<std::string, std::string> withoutDates(std::map<std::string, std::string> files);

}  // namespace molven::e2e
