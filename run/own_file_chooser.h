#pragma once
// Molven's own file beside a board file (a counter's journal, the run lock beside molven.cfg),
// chosen among its names: the first, then its alternatives (see host/own_file_names.h). A file at
// a name is molven's only when this process's user made it (own_file.h); whatever else lies
// there is set aside: never read, written, locked or removed, only moved aside from the first
// name where the host may. What lies at each name is as one look at all of them found it, and a
// file opened as molven's must be the one that look saw.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace molven {

/// The names of one of molven's own files in one directory, and what lies at each.
class OwnFileChooser {
 public:
  /// The name of a file of molven's own beside `targetName`, the first (0) or an alternative.
  using NameOf = std::string (*)(std::string_view targetName, int alternative);

  /// The file named by `nameOf` beside the target `directory` was reached for.
  OwnFileChooser(host::Host& host, host::Directory& directory, NameOf nameOf);

  /// Looks at every name, again where it looked before.
  host::Refusal look();
  /// Looks again at name `n` alone.
  host::Refusal lookAt(std::size_t n);
  /// How many names the file has.
  std::size_t count() const { return names_.size(); }
  /// Name `n`.
  const std::string& name(std::size_t n) const { return names_[n]; }
  /// Whether name `n` held a file of molven's own at its last look.
  bool isOwn(std::size_t n);
  /// Whether nothing lay at name `n` at its last look.
  bool isFree(std::size_t n) const { return !facts_[n].exists; }
  /// The first name that held a file of molven's own at the last look, else `count()`.
  std::size_t firstOwn();
  /// Opens name `n`, seen as molven's, as `how` says: `Unsafe` when the file opened is not the
  /// one seen (the name changed since).
  host::Refusal openSeen(std::size_t n, host::BesideOpen how, std::unique_ptr<host::File>& file);
  /// Makes a new file (mode 0600) at name `n`, seen free: `Unsafe` when something lies there now.
  host::Refusal make(std::size_t n, std::unique_ptr<host::File>& file);
  /// Moves what lies at name `n` aside (see host::Directory::moveAside): that name is free then.
  host::Refusal moveAside(std::size_t n);
  /// The paths of what lies at the names and is set aside, in the names' order.
  std::vector<std::string> setAside();

 private:
  host::Host& host_;
  host::Directory& directory_;
  std::vector<std::string> names_;       ///< the first first
  std::vector<host::EntryFacts> facts_;  ///< what lies at each, as last looked at
};

}  // namespace molven
