#pragma once
// Rewriting a counter file in place while doors may append to it. The file keeps its inode, so
// its owner, group, mode, ACLs, extended attributes and hard links stay as they are, and a door
// that holds it open keeps writing to the file its name reaches.
//
// The first `consumed` bytes (the ones the count took) become the new bytes; every byte after
// them is kept. At every moment -- a kill, a failed call -- the file reads as the same count plus
// whatever doors appended:
//   - a file of one page or less gets the new bytes followed by zeros over its consumed bytes in
//     one write within one page, which a kill cannot split; 0x00 bytes read as nothing (a field of
//     them as 0), so the file reads as the new count plus the appended lines;
//   - a longer file first gets a journal beside it (its identity, the consumed length, the new
//     bytes), then zeros over the consumed bytes after the new bytes' length (a hole, where the
//     file system can punch one), then the new bytes; the next run's `recoverRewrite` completes a
//     rewrite the journal shows unfinished, so the appended lines are read once and the consumed
//     ones never again.
// Two sets of rules, chosen once before the first write:
//   - under a lease still held (no other process has the file open, and one that opens it now
//     waits until the handle is closed), the new bytes may be longer than the consumed ones, and
//     the file is then cut to the new bytes;
//   - otherwise no byte is written past the consumed ones, which are the only bytes the count
//     read, and the file is never cut: it keeps its length (the zeros, the lines appended after
//     them) until a run under a lease cuts it. Where the new bytes do not fit in the consumed ones
//     (an empty file, a last line without its end, a count whose text grows), the file is left
//     as it is: it reads as its count already.
// A file over a page whose journal cannot be had (its directory takes no new file, or every
// journal name holds what molven may not use) is left as it is too: it is counted, only not made
// shorter.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/refusal_failure.h"
#include "host/host.h"

namespace molven {

/// The longest counter file rewritten in one write, without a journal.
inline constexpr std::uint64_t kOnePage = 4096;

/// The counter file a rewrite in place replaces the counted bytes of.
struct CountedFile {
  host::File& file;            ///< open for reading and writing
  bool exclusive = false;      ///< a lease was taken on it (see File::hold)
  std::uint64_t consumed = 0;  ///< the bytes the count took, which the rewrite replaces
};

/// A refusal a rewrite in place met, and the step of the run it counts as: the journal is a file
/// the rewrite creates (its bytes finding no room are a transfer's full disk); everything else is
/// a transfer on the counter file.
struct RewriteRefusal {
  host::Refusal refusal = host::Refusal::None;
  HostStep step = HostStep::Transfer;
  explicit operator bool() const { return refusal != host::Refusal::None; }
  Failure failure() const { return failureFor(refusal, step); }
};

/// What a journal records of one rewrite in place.
struct Journal {
  host::FileIdentity identity;
  std::uint64_t consumed = 0;
  std::string bytes;  ///< the new bytes
  friend bool operator==(const Journal&, const Journal&) = default;
};

/// The journal's bytes: a header line, the identity, the consumed length and the new bytes' length
/// on one line, then the new bytes.
std::string journalText(const Journal& journal);
/// The journal `text` holds, or nothing when it is not a whole journal (a kill while it was
/// written: its rewrite never began).
std::optional<Journal> parseJournal(std::string_view text);

/// Completes a rewrite of the counter file open as `file` in `directory`, that a journal beside it
/// shows unfinished -- the file still at least as long as its consumed bytes and not yet starting
/// with the new ones -- and removes the journal. A journal of another file than the one open on
/// `handle` (the name reached a different one), a torn one or one with bytes past its recorded
/// length is removed unused. Only a journal this process's user made is ever read (see
/// counters/counter_journal.h); `setAside` gets the paths of what else lies at its names.
RewriteRefusal recoverRewrite(host::Host& host, host::Directory& directory, host::File& file,
                              std::vector<std::string>& setAside);

/// Replaces the first `counted.consumed` bytes of the counter file in `directory` by `bytes` (a
/// count in record form) by the rules above, keeping every byte after them, and makes it durable. A
/// file the rules leave as it is is no refusal.
RewriteRefusal rewriteInPlace(host::Host& host, host::Directory& directory,
                              const CountedFile& counted, std::string_view bytes);

}  // namespace molven
