#include "counters/counter_journal.h"

#include <utility>

#include "host/own_file.h"
#include "host/own_file_names.h"

namespace molven {

using host::Refusal;

CounterJournal::CounterJournal(host::Host& host, host::Directory& directory)
    : host_(host), directory_(directory) {}

Refusal CounterJournal::look() {
  if (looked_) return lookRefusal_;
  looked_ = true;
  for (int alternative = 0; alternative < host::kAlternativeNames; ++alternative) {
    names_.push_back(host::journalName(directory_.targetName(), alternative));
  }
  lookRefusal_ = directory_.look(names_, facts_);
  return lookRefusal_;
}

bool CounterJournal::isOwn(const host::EntryFacts& facts) {
  return host::isOwnFile(facts, host_.effectiveUser());
}

Refusal CounterJournal::openSeen(std::size_t n, host::BesideOpen how,
                                 std::unique_ptr<host::File>& file) {
  host::EntryFacts opened;
  if (const Refusal refusal = directory_.open(names_[n], how, file, opened);
      refusal != Refusal::None) {
    return refusal;
  }
  if (!isOwn(opened) || opened.identity != facts_[n].identity) {
    file.reset();  // swapped since it was seen
    return Refusal::Unsafe;
  }
  chosen_ = names_[n];
  return Refusal::None;
}

Refusal CounterJournal::read(std::string& bytes) {
  if (const Refusal refusal = look(); refusal != Refusal::None) return refusal;
  for (std::size_t n = 0; n < names_.size(); ++n) {
    if (!isOwn(facts_[n])) continue;
    std::unique_ptr<host::File> file;
    if (const Refusal refusal = openSeen(n, host::BesideOpen::Read, file);
        refusal != Refusal::None) {
      return refusal;
    }
    std::uint8_t buffer[512];
    bytes.clear();
    for (;;) {
      const host::Transfer got = file->read(buffer, sizeof buffer);
      if (got.refusal != Refusal::None) return got.refusal;
      if (got.bytes == 0) break;
      bytes.append(reinterpret_cast<const char*>(buffer), got.bytes);
      if (bytes.size() > 4096) break;  // no journal is this long: not one of ours
    }
    return Refusal::None;
  }
  return Refusal::NotFound;
}

Refusal CounterJournal::write(std::string_view bytes) {
  if (const Refusal refusal = look(); refusal != Refusal::None) return refusal;
  std::unique_ptr<host::File> file;
  bool made = false;
  for (std::size_t n = 0; n < names_.size() && !file; ++n) {
    if (!isOwn(facts_[n])) continue;
    if (const Refusal refusal = openSeen(n, host::BesideOpen::Write, file);
        refusal != Refusal::None) {
      return refusal;
    }
  }
  if (!file) moveAsideFirstName();
  for (std::size_t n = 0; n < names_.size() && !file; ++n) {
    if (facts_[n].exists) continue;
    host::EntryFacts opened;
    const Refusal refusal = directory_.open(names_[n], host::BesideOpen::CreateNew, file, opened);
    if (refusal == Refusal::Unsafe) continue;  // put there meanwhile: not molven's
    if (refusal != Refusal::None) return refusal;
    chosen_ = names_[n];
    made = true;
  }
  if (!file) return Refusal::Unsafe;
  const Refusal refusal = store(*file, bytes, made);
  if (refusal != Refusal::None) remove();
  return refusal;
}

void CounterJournal::moveAsideFirstName() {
  if (!facts_.front().exists || isOwn(facts_.front())) return;
  std::string setAside;
  if (directory_.moveAside(names_.front(), setAside) == Refusal::None) {
    facts_.front() = host::EntryFacts{};
  }
}

Refusal CounterJournal::store(host::File& file, std::string_view bytes, bool made) {
  const host::Transfer put =
      file.writeAt(0, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  Refusal refusal = put.refusal != Refusal::None ? put.refusal
                    : made                       ? Refusal::None
                                                 : file.cut(bytes.size());
  if (refusal == Refusal::None) refusal = file.sync();
  const Refusal closed = file.close();
  return refusal != Refusal::None ? refusal : closed;
}

void CounterJournal::remove() {
  if (chosen_.empty()) return;
  directory_.remove(chosen_);
  chosen_.clear();
}

std::vector<std::string> CounterJournal::setAside() {
  std::vector<std::string> paths;
  if (look() != Refusal::None) return paths;
  for (std::size_t n = 0; n < names_.size(); ++n) {
    if (facts_[n].exists && !isOwn(facts_[n])) {
      paths.push_back(directory_.path() + "/" + names_[n]);
    }
  }
  return paths;
}

std::vector<std::string> journalsSetAside(host::Host& host, const std::string& counterPath) {
  std::unique_ptr<host::Directory> directory;
  if (host.directoryBeside(counterPath, directory) != Refusal::None) return {};
  return CounterJournal(host, *directory).setAside();
}

}  // namespace molven
