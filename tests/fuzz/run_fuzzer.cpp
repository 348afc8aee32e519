// A whole run on an in-memory board. The input's first two bytes choose a host operation to
// refuse: its number in the run (0 for none) and the refusal; the third the console: 0 for
// redirected standard input and output, else a terminal of that many columns. The rest is split
// at each pair of 0x1A bytes (nothing after a 0x1A is ever read, so no file loses anything by
// it): molven.cfg, then the counter files c1, c2 and c3 of the board's directory; further parts
// are dropped.
//
// Properties: the run ends normally or with a RunFailure, which is then reported as the program's
// entry does; afterwards no file is left open and no replacement is left beside its target; and
// every name the host is handed is canonical: absolute, with no empty, "." or ".." component.
// Crashes, leaks and undefined behaviour are for the sanitizers to catch.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/molven.h"
#include "fuzz/check.h"
#include "paths/canonical_path.h"
#include "support/fake_host.h"

namespace molven::fuzz {
namespace {

/// What separates the files in the input.
constexpr std::string_view kSeparator = "\x1A\x1A";

/// The files of the board, in the order of the input's parts.
constexpr const char* kFiles[] = {"/board/molven.cfg", "/board/c1", "/board/c2", "/board/c3"};

/// Absolute, "/"-joined, with no empty, "." or ".." component; "/" alone is the root.
bool isCanonical(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.size() > kMaxCanonicalLength) return false;
  if (path == "/") return true;
  for (std::size_t at = 1; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view component = path.substr(at, end - at);
    if (component.empty() || component == "." || component == "..") return false;
    at = end + 1;
  }
  return true;
}

/// The in-memory host, checking each name it is handed and noting the files a run writes.
class WatchingHost : public testing::FakeHost {
 public:
  /// The paths opened for writing.
  std::set<std::string> written;

  using FakeHost::open;
  host::Refusal open(const std::string& path, host::OpenMode mode,
                     std::unique_ptr<host::File>& file,
                     std::unique_ptr<host::Directory>* through) override {
    if (mode != host::OpenMode::ReadWrite) checkName(path);
    if (mode == host::OpenMode::Write) written.insert(path);
    return FakeHost::open(path, mode, file, through);
  }
  host::Refusal directoryBeside(const std::string& path,
                                std::unique_ptr<host::Directory>& directory) override {
    checkName(path);
    return FakeHost::directoryBeside(path, directory);
  }
  std::optional<host::FileIdentity> identity(const std::string& path) override {
    checkName(path);
    return FakeHost::identity(path);
  }

 private:
  static void checkName(const std::string& path) {
    fuzz::check(isCanonical(path), "the host is handed canonical names only");
  }
};

/// Every refusal a host operation can give.
constexpr host::Refusal kRefusals[] = {
    host::Refusal::NotFound,
    host::Refusal::PathNotFound,
    host::Refusal::AccessDenied,
    host::Refusal::WriteProtected,
    host::Refusal::SharingViolation,
    host::Refusal::NoFreeHandle,
    host::Refusal::DirectoryFull,
    host::Refusal::DiskFull,
    host::Refusal::DeviceError,
    host::Refusal::DeviceUnavailable,
    host::Refusal::Other,
};

/// Refuses host operation number `refused` (counted from 1) with the refusal `kind` picks.
void refuseOne(testing::FakeHost& host, std::uint8_t refused, std::uint8_t kind) {
  if (refused == 0) return;
  const host::Refusal refusal = kRefusals[kind % std::size(kRefusals)];
  host.fault = [refused, refusal, operations = 0](testing::Operation, const std::string&) mutable {
    return ++operations == refused ? refusal : host::Refusal::None;
  };
}

/// What the input's first bytes choose.
struct Setting {
  std::uint8_t refused = 0;        ///< the number of the host operation refused, 0 for none
  std::uint8_t refusal = 0;        ///< picks the refusal
  std::uint8_t terminalWidth = 0;  ///< 0: redirected; else a terminal of that many columns

  static constexpr std::size_t kSize = 3;
  explicit Setting(const std::uint8_t* bytes)
      : refused(bytes[0]), refusal(bytes[1]), terminalWidth(bytes[2]) {}
};

/// Runs molven on the board that `input` holds, as `setting` says, and checks what it left.
void runBoard(const Setting& setting, std::string_view input) {
  WatchingHost host;
  refuseOne(host, setting.refused, setting.refusal);
  host.stdinTerminal = host.stdoutTerminal = setting.terminalWidth != 0;
  host.width = setting.terminalWidth;
  for (const char* file : kFiles) {
    const std::size_t end = std::min(input.find(kSeparator), input.size());
    host.files[file] = std::string(input.substr(0, end));
    if (end == input.size()) break;
    input.remove_prefix(end + kSeparator.size());
  }
  molven::runBoard(host);
  check(host.openHandles() == 0, "no file is left open");
  for (const std::string& temporary : host.replacementsMade) {
    check(!host.files.count(temporary) || host.written.count(temporary),
          "no replacement is left beside its target");
  }
}

}  // namespace
}  // namespace molven::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using molven::fuzz::Setting;
  if (size < Setting::kSize) return 0;
  molven::fuzz::runBoard(
      Setting(data), {reinterpret_cast<const char*>(data) + Setting::kSize, size - Setting::kSize});
  return 0;
}
