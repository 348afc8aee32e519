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

/// Writes all of `bytes` at `offset`.
Refusal writeWhole(host::File& file, std::uint64_t offset, std::string_view bytes) {
  return file.writeAt(offset, bytesOf(bytes), bytes.size()).refusal;
}

/// Zeros after the new bytes, then the new bytes: the consumed bytes then read as the new count.
Refusal overwriteConsumed(host::File& file, std::uint64_t consumed, std::string_view bytes) {
  if (consumed > bytes.size()) {
    if (const Refusal r = file.zero(bytes.size(), consumed - bytes.size()); r != Refusal::None) {
      return r;
    }
  }
  return writeWhole(file, 0, bytes);
}

/// Whether a journal refused with `refusal` cannot be had at all: its directory takes no new file,
/// or every name of it holds what molven may not use.
bool withoutJournal(Refusal refusal) {
  return refusal == Refusal::AccessDenied || refusal == Refusal::WriteProtected ||
         refusal == Refusal::Unsafe;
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

RewriteRefusal recoverRewrite(host::Host& host, host::Directory& directory, host::File& file,
                              std::vector<std::string>& setAside) {
  CounterJournal journalFile(host, directory);
  std::string text;
  const Refusal read = journalFile.read(text);
  setAside = journalFile.setAside();
  if (const Refusal r = read; r != Refusal::None) {
    // Looking for the journal is part of opening the counter file.
    return {r == Refusal::NotFound ? Refusal::None : r, HostStep::OpenInput};
  }
  // The journal is of the file held, whatever the name reaches now.
  const std::optional<Journal> journal = parseJournal(text);
  if (journal && file.identity() == journal->identity) {
    std::uint64_t size = 0;
    if (const Refusal r = file.size(size); r != Refusal::None) return {r};
    std::string start(journal->bytes.size(), '\0');
    const host::Transfer got =
        file.readAt(0, reinterpret_cast<std::uint8_t*>(start.data()), start.size());
    if (got.refusal != Refusal::None) return {got.refusal};
    start.resize(got.bytes);
    if (size >= journal->consumed && start != journal->bytes) {
      if (const Refusal r = overwriteConsumed(file, journal->consumed, journal->bytes);
          r != Refusal::None) {
        return {r};
      }
      if (const Refusal r = file.sync(); r != Refusal::None) return {r};
    }
  }
  journalFile.remove();
  return {};
}

RewriteRefusal rewriteInPlace(host::Host& host, host::Directory& directory,
                              const CountedFile& counted, std::string_view bytes) {
  // Looked at once, before the first write: a process that opens the file from now on waits for
  // the lease far longer (lease-break-time) than the rewrite takes.
  const bool leased = counted.exclusive && counted.file.stillHeld();
  const std::uint64_t consumed = counted.consumed;
  if (!leased && bytes.size() > consumed) return {};  // it reads as its count already
  const bool journaled = consumed > kOnePage;
  CounterJournal journalFile(host, directory);
  if (!journaled) {
    std::string padded(bytes);
    // At most a page: a size on every architecture.
    if (consumed > padded.size()) {
      padded.append(static_cast<std::size_t>(consumed - padded.size()), '\0');
    }
    if (const Refusal r = writeWhole(counted.file, 0, padded); r != Refusal::None) return {r};
  } else {
    const std::optional<host::FileIdentity> identity = counted.file.identity();
    const Journal journal{identity.value_or(host::FileIdentity{}), consumed, std::string(bytes)};
    const Refusal journaling = journalFile.write(journalText(journal));
    // Without its journal the file is left as it was, counted but not made shorter.
    if (withoutJournal(journaling)) return {};
    if (journaling != Refusal::None) {
      return {journaling, journaling == Refusal::DiskFull ? HostStep::Transfer : HostStep::Create};
    }
    if (const Refusal r = overwriteConsumed(counted.file, consumed, bytes); r != Refusal::None) {
      return {r};
    }
  }
  if (leased) {
    if (const Refusal r = counted.file.cut(bytes.size()); r != Refusal::None) return {r};
  }
  if (const Refusal r = counted.file.sync(); r != Refusal::None) return {r};
  if (journaled) journalFile.remove();
  return {};
}

}  // namespace molven
