#pragma once
// The journal of a counter file's rewrite in place, beside the counter's real target under one of
// its names (".NAME.molven-journal", then "-1" to "-7", see host/own_file_names.h). A journal is
// molven's only when this process's user made it: a regular file of one name (no hard link) that
// the user owns, never reached through a link. Whatever else lies at a name -- another user's
// file, a link, a directory, a FIFO, a hard link -- is set aside: never read, applied, written or
// removed. Where the host may move it aside (a directory of the user's own, or a run as root), what
// lies at the first name is moved aside to a name of its own, every byte kept, and the journal is
// written under the first name; elsewhere under the next free name. Every name is looked at, so a
// journal written under a later name is found also once the names before it are free again.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "run/own_file_chooser.h"

namespace molven {

/// The journal of one counter file, looked for once at its names.
class CounterJournal {
 public:
  /// The journal of the counter file whose directory is `directory` (the one its open went
  /// through).
  CounterJournal(host::Host& host, host::Directory& directory);

  /// The bytes of the journal of molven's (no more than a little over a page: a longer file is
  /// none of its journals), `NotFound` when there is none.
  host::Refusal read(std::string& bytes);
  /// Stores `bytes` durably as the journal: under the name of a journal of molven's already
  /// there, else under the first name, what lies there moved aside where the host may, else under
  /// the first free name, cut to them. `Unsafe` when every name holds something
  /// set aside; a journal a refusal stopped is removed.
  host::Refusal write(std::string_view bytes);
  /// Removes the journal read or written, if any.
  void remove();
  /// The paths of what lies at the journal's names and is set aside, in the names' order.
  std::vector<std::string> setAside();

 private:
  /// Looks at the journal's names, the first time only.
  host::Refusal look();
  /// Opens name `n`, seen as a journal of molven's, as `how` says: `Unsafe` when the file opened
  /// is not the one seen.
  host::Refusal openSeen(std::size_t n, host::BesideOpen how, std::unique_ptr<host::File>& file);
  /// Moves what lies at the first name aside where it is not molven's and the host may move it:
  /// that name is free then.
  void moveAsideFirstName();
  /// Writes, syncs and closes the journal just opened, and cuts it after `bytes` where it is not
  /// one just `made` (a file made empty needs no cut, which some network shares refuse).
  host::Refusal store(host::File& file, std::string_view bytes, bool made);

  host::Directory& directory_;
  OwnFileChooser names_;
  bool looked_ = false;
  host::Refusal lookRefusal_ = host::Refusal::None;
  std::string chosen_;  ///< the name read or written, else empty
};

/// The paths of what lies at the journal names of the counter file `counterPath` and is set aside
/// (see CounterJournal).
std::vector<std::string> journalsSetAside(host::Host& host, const std::string& counterPath);

}  // namespace molven
