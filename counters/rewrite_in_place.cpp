#include "counters/rewrite_in_place.h"

#include <charconv>
#include <cstring>

#include "counters/counter_journal.h"

namespace molven {
namespace {

using host::Refusal;

constexpr std::string_view kJournalHeader = "molven rewrite in place\n";

const std::uint8_t* bytesOf(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

/// Writes all of `bytes` at `offset`: a short write is a full disk.
Refusal writeWhole(host::Host& host, host::Handle handle, std::uint64_t offset,
                   std::string_view bytes) {
  const host::Transfer put = host.writeAt(handle, offset, bytesOf(bytes), bytes.size());
  if (put.refusal != Refusal::None) return put.refusal;
  return put.bytes < bytes.size() ? Refusal::DiskFull : Refusal::None;
}

/// Zeros after the new bytes, then the new bytes: the consumed bytes then read as the new count.
Refusal overwriteConsumed(host::Host& host, host::Handle handle, std::uint64_t consumed,
                          std::string_view bytes) {
  if (consumed > bytes.size()) {
    if (const Refusal r = host.zeroRange(handle, bytes.size(), consumed - bytes.size());
        r != Refusal::None) {
      return r;
    }
  }
  return writeWhole(host, handle, 0, bytes);
}

/// Reads one unsigned decimal number and the byte after it, which must be `end`.
bool readNumber(std::string_view& text, std::uint64_t& number, char end) {
  const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || next == text.data() + text.size() || *next != end) return false;
  text.remove_prefix(static_cast<std::size_t>(next - text.data()) + 1);
  return true;
}

}  // namespace

std::string journalText(const Journal& journal) {
  std::string text(kJournalHeader);
  for (const std::uint64_t number :
       {journal.identity.device, journal.identity.inode, journal.consumed,
        static_cast<std::uint64_t>(journal.bytes.size())}) {
    text += std::to_string(number);
    text += ' ';
  }
  text.back() = '\n';
  return text + journal.bytes;
}

std::optional<Journal> parseJournal(std::string_view text) {
  if (!text.starts_with(kJournalHeader)) return std::nullopt;
  text.remove_prefix(kJournalHeader.size());
  Journal journal;
  std::uint64_t length = 0;
  if (!readNumber(text, journal.identity.device, ' ') ||
      !readNumber(text, journal.identity.inode, ' ') || !readNumber(text, journal.consumed, ' ') ||
      !readNumber(text, length, '\n') || length == 0 || text.size() != length ||
      !text.ends_with("\r\n")) {
    return std::nullopt;
  }
  journal.bytes = std::string(text);
  return journal;
}

RewriteRefusal recoverRewrite(host::Host& host, const std::string& path, host::Handle handle,
                              std::vector<std::string>& setAside) {
  CounterJournal journalFile(host, path);
  std::string text;
  const Refusal read = journalFile.read(text);
  setAside = journalFile.setAside();
  if (const Refusal r = read; r != Refusal::None) {
    // Looking for the journal is part of opening the counter file.
    return {r == Refusal::NotFound ? Refusal::None : r, HostStep::OpenInput};
  }
  // The journal is of the file held, whatever the name reaches now.
  const std::optional<Journal> journal = parseJournal(text);
  if (journal && host.identityOf(handle) == journal->identity) {
    std::uint64_t size = 0;
    if (const Refusal r = host.sizeOf(handle, size); r != Refusal::None) return {r};
    std::string start(journal->bytes.size(), '\0');
    const host::Transfer got =
        host.readAt(handle, 0, reinterpret_cast<std::uint8_t*>(start.data()), start.size());
    if (got.refusal != Refusal::None) return {got.refusal};
    start.resize(got.bytes);
    if (size >= journal->consumed && start != journal->bytes) {
      if (const Refusal r = overwriteConsumed(host, handle, journal->consumed, journal->bytes);
          r != Refusal::None) {
        return {r};
      }
      if (const Refusal r = host.sync(handle); r != Refusal::None) return {r};
    }
  }
  journalFile.remove();
  return {};
}

RewriteRefusal rewriteInPlace(host::Host& host, const std::string& path, const CountedFile& counted,
                              std::string_view bytes) {
  const std::uint64_t consumed = counted.consumed;
  const bool journaled = consumed > kOnePage;
  CounterJournal journalFile(host, path);
  if (!journaled) {
    std::string padded(bytes);
    // At most a page: a size on every architecture.
    if (consumed > padded.size()) {
      padded.append(static_cast<std::size_t>(consumed - padded.size()), '\0');
    }
    if (const Refusal r = writeWhole(host, counted.handle, 0, padded); r != Refusal::None)
      return {r};
  } else {
    const std::optional<host::FileIdentity> identity = host.identityOf(counted.handle);
    const Journal journal{identity.value_or(host::FileIdentity{}), consumed, std::string(bytes)};
    // Without its journal the file is left as it was: a directory that takes no new file refuses
    // the rewrite (75) rather than risk the count to a kill.
    if (const Refusal r = journalFile.write(journalText(journal)); r != Refusal::None) {
      return {r, r == Refusal::DiskFull ? HostStep::Transfer : HostStep::Create};
    }
    if (const Refusal r = overwriteConsumed(host, counted.handle, consumed, bytes);
        r != Refusal::None) {
      return {r};
    }
  }
  const std::uint64_t written = std::max<std::uint64_t>(consumed, bytes.size());
  std::uint64_t size = written;
  if (!counted.exclusive || !host.stillHeldExclusive(counted.handle)) {
    if (const Refusal r = host.sizeOf(counted.handle, size); r != Refusal::None) return {r};
  }
  if (size == written) {
    if (const Refusal r = host.truncateAt(counted.handle, bytes.size()); r != Refusal::None)
      return {r};
  }
  if (const Refusal r = host.sync(counted.handle); r != Refusal::None) return {r};
  if (journaled) journalFile.remove();
  return {};
}

}  // namespace molven
