#include "host/posix/removal_report.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

namespace molven::host {
namespace {

/// A line for standard error built in place: what does not fit is cut off.
class ReportLine {
 public:
  /// Adds `text` as it is.
  void add(std::string_view text) {
    for (const char c : text) put(c);
  }
  /// Adds `text` with each control byte as \xNN.
  void addShown(std::string_view text) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte != 0x7F) {
        put(c);
        continue;
      }
      put('\\');
      put('x');
      put(kDigits[byte >> 4]);
      put(kDigits[byte & 0xF]);
    }
  }
  /// Writes the line, ended by LF, to standard error.
  void send() {
    if (used_ == kSize) --used_;
    put('\n');
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, bytes_.data(), used_);
  }

 private:
  static constexpr std::size_t kSize = 4096;
  void put(char c) {
    if (used_ < kSize) bytes_[used_++] = c;
  }
  std::array<char, kSize> bytes_{};
  std::size_t used_ = 0;
};

}  // namespace

bool removeOrReport(int directory, const char* name, std::string_view directoryPath) {
  if (::unlinkat(directory, name, 0) == 0 || errno == ENOENT) return true;
  const int error = errno;
  ReportLine line;
  line.add("molven: cannot remove '");
  line.addShown(directoryPath);
  line.addShown(name);
  line.add("': ");
  const char* reason = ::strerrordesc_np(error);
  line.add(reason != nullptr ? reason : "unknown error");
  line.send();
  return false;
}

}  // namespace molven::host
