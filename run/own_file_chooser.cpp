/*
 * Picks among candidate names by what was last seen at each. The names and their facts run in
 * parallel: look() fills all the facts, lookAt() and moveAside() replace one entry, and the
 * queries read them without asking the directory again. So a look has to come before firstOwn(),
 * openSeen() or setAside().
 */
#include "run/own_file_chooser.h"

#include "host/own_file_names.h"
#include "run/own_file.h"

namespace molven {

using host::Refusal;

OwnFileChooser::OwnFileChooser(host::Host& host, host::Directory& directory, NameOf nameOf)
    : host_(host), directory_(directory) {
  for (int alternative = 0; alternative < host::kAlternativeNames; ++alternative) {
    names_.push_back(nameOf(directory.targetName(), alternative));
  }
  facts_.resize(names_.size());
}

Refusal OwnFileChooser::look() { return directory_.look(names_, facts_); }

Refusal OwnFileChooser::lookAt(std::size_t n) {
  std::vector<host::EntryFacts> seen;
  const Refusal refusal = directory_.look({names_[n]}, seen);
  // A failed look leaves the earlier facts in place.
  if (refusal == Refusal::None) facts_[n] = seen.front();
  return refusal;
}

bool OwnFileChooser::isOwn(std::size_t n) {
  // Where nothing lies, nothing is molven's: the host is not asked whose the process is.
  return facts_[n].exists && isOwnFile(facts_[n], host_.effectiveUser());
}

std::size_t OwnFileChooser::firstOwn() {
  std::size_t n = 0;
  while (n < count() && !isOwn(n)) ++n;
  return n;
}

Refusal OwnFileChooser::openSeen(std::size_t n, host::BesideOpen how,
                                 std::unique_ptr<host::File>& file) {
  host::EntryFacts opened;
  if (const Refusal refusal = directory_.open(names_[n], how, file, opened);
      refusal != Refusal::None) {
    return refusal;
  }
  // This judges the facts of the opened file, since the name may lead elsewhere by now; ownership
  // is tested again because the same file can gain a hard link after the look.
  if (!isOwnFile(opened, host_.effectiveUser()) || opened.identity != facts_[n].identity) {
    file.reset();  // swapped since it was seen
    return Refusal::Unsafe;
  }
  return Refusal::None;
}

Refusal OwnFileChooser::make(std::size_t n, std::unique_ptr<host::File>& file) {
  host::EntryFacts opened;
  // The stored facts are not updated, so the name still reads as free until the next look.
  return directory_.open(names_[n], host::BesideOpen::CreateNew, file, opened);
}

Refusal OwnFileChooser::moveAside(std::size_t n) {
  std::string setAside;
  const Refusal refusal = directory_.moveAside(names_[n], setAside);
  if (refusal == Refusal::None) facts_[n] = host::EntryFacts{};
  return refusal;
}

std::vector<std::string> OwnFileChooser::setAside() {
  std::vector<std::string> paths;
  for (std::size_t n = 0; n < count(); ++n) {
    if (!isFree(n) && !isOwn(n)) paths.push_back(directory_.path() + "/" + names_[n]);
  }
  return paths;
}

}  // namespace molven
