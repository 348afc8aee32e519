/*
 * Loads a file in blocks through the host and cuts it at each LF into copied lines, noting the
 * byte-order mark and missing CRs on the way. The methods then answer from those lines alone. A
 * file that fails to load leaves `read` false and no lines.
 */
#include "board/configuration_lines.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace molven {
namespace {

constexpr std::size_t kMostBytes = 1 << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes of `path`, up to kMostBytes; false when it cannot be opened or read.
bool readBytes(host::Host& host, const std::string& path, std::string& bytes) {
  std::unique_ptr<host::File> file;
  if (host.open(path, host::OpenMode::Read, file) != host::Refusal::None) return false;
  std::uint8_t block[4096];
  bool ok = true;
  // Reaching the limit is no failure: a longer file is cut there, perhaps in mid-line.
  while (bytes.size() < kMostBytes) {
    const host::Transfer got = file->read(block, sizeof block);
    if (got.refusal != host::Refusal::None) ok = false;
    if (got.bytes == 0 || !ok) break;
    bytes.append(reinterpret_cast<const char*>(block), got.bytes);
  }
  return ok;
}

}  // namespace

int ConfigurationLines::doorLines() const {
  int doors = 0;
  for (std::size_t n = 4; n < lines.size(); ++n) {
    if (!isBlankLine(lines[n])) ++doors;
  }
  return doors;
}

std::string ConfigurationLines::line(int number) const {
  if (number < 1 || static_cast<std::size_t>(number) > lines.size()) return {};
  return lines[static_cast<std::size_t>(number - 1)];
}

bool isBlankLine(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

ConfigurationLines readConfigurationLines(host::Host& host, const std::string& path) {
  ConfigurationLines found;
  std::string bytes;
  if (!readBytes(host, path, bytes)) return found;
  found.read = true;
  std::string_view rest(bytes);
  if (rest.starts_with(kByteOrderMark)) {
    found.byteOrderMark = true;
    rest.remove_prefix(kByteOrderMark.size());
  }
  found.lastLineEnded = rest.ends_with('\n');
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line with no LF is not counted as lacking a CR, and keeps one it ends with.
    if (end != std::string_view::npos) {
      if (line.ends_with('\r')) {
        line.remove_suffix(1);
      } else if (found.linesWithoutCr++ == 0) {
        // The line is not stored yet, hence the 1: in "a\r\nb\n", `lines` holds one entry at "b",
        // giving 2.
        found.firstWithoutCr = static_cast<int>(found.lines.size()) + 1;
      }
    }
    found.lines.emplace_back(line);
    // Skipping the LF too means a final line end adds no empty line.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return found;
}

}  // namespace molven
