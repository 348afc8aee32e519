/*
 * Finds, reads, writes and removes the one journal that belongs to a counter file. The names are
 * judged by `names_`, and the bytes go through a `host::File`. `read` and `write` both start with
 * `look()` and note the name they opened or made in `chosen_`. `remove()` goes by `chosen_` alone,
 * so it does nothing before one of them has got that far.
 */
#include "counters/counter_journal.h"

#include <utility>

#include "host/own_file_names.h"

namespace molven {

using host::Refusal;

CounterJournal::CounterJournal(host::Host& host, host::Directory& directory)
    : directory_(directory), names_(host, directory, host::journalName) {}

Refusal CounterJournal::look() {
  // A refusal is kept like a success: after one failed look, later reads and writes on this object
  // return it without looking again.
  if (looked_) return lookRefusal_;
  looked_ = true;
  lookRefusal_ = names_.look();
  return lookRefusal_;
}

Refusal CounterJournal::openSeen(std::size_t n, host::BesideOpen how,
                                 std::unique_ptr<host::File>& file) {
  if (const Refusal refusal = names_.openSeen(n, how, file); refusal != Refusal::None) {
    return refusal;
  }
  chosen_ = names_.name(n);
  return Refusal::None;
}

Refusal CounterJournal::read(std::string& bytes) {
  if (const Refusal refusal = look(); refusal != Refusal::None) return refusal;
  if (const std::size_t n = names_.firstOwn(); n < names_.count()) {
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
      // Tested after the append: eight full reads give exactly 4096 bytes and go on, a ninth can
      // end at 4608. The result is still `None`; `parseJournal` turns down text that does not
      // match its recorded length.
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
  if (const std::size_t n = names_.firstOwn(); n < names_.count()) {
    if (const Refusal refusal = openSeen(n, host::BesideOpen::Write, file);
        refusal != Refusal::None) {
      return refusal;
    }
  }
  // Must come before the loop, which starts at name 0 and so takes the first name if this freed
  // it.
  if (!file) moveAsideFirstName();
  for (std::size_t n = 0; n < names_.count() && !file; ++n) {
    if (!names_.isFree(n)) continue;
    const Refusal refusal = names_.make(n, file);
    if (refusal == Refusal::Unsafe) continue;  // put there meanwhile: not molven's
    if (refusal != Refusal::None) return refusal;
    chosen_ = names_.name(n);
    made = true;
  }
  if (!file) return Refusal::Unsafe;
  const Refusal refusal = store(*file, bytes, made);
  if (refusal != Refusal::None) remove();
  return refusal;
}

void CounterJournal::moveAsideFirstName() {
  if (names_.isFree(0) || names_.isOwn(0)) return;
  names_.moveAside(0);
}

Refusal CounterJournal::store(host::File& file, std::string_view bytes, bool made) {
  const host::Transfer put =
      file.writeAt(0, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  // Old bytes past the new end would break the length check in `parseJournal`: 90 bytes written
  // over 120 leave 30 until the cut.
  Refusal refusal = put.refusal != Refusal::None ? put.refusal
                    : made                       ? Refusal::None
                                                 : file.cut(bytes.size());
  if (refusal == Refusal::None) refusal = file.sync();
  // Closed even after a refusal, but the earlier refusal is the one returned.
  const Refusal closed = file.close();
  return refusal != Refusal::None ? refusal : closed;
}

void CounterJournal::remove() {
  if (chosen_.empty()) return;
  directory_.remove(chosen_);
  chosen_.clear();
}

std::vector<std::string> CounterJournal::setAside() {
  if (look() != Refusal::None) return {};
  return names_.setAside();
}

std::vector<std::string> journalsSetAside(host::Host& host, const std::string& counterPath) {
  std::unique_ptr<host::Directory> directory;
  // A directory that cannot be opened gives an empty list, just as when nothing is set aside.
  if (host.directoryBeside(counterPath, directory) != Refusal::None) return {};
  return CounterJournal(host, *directory).setAside();
}

}  // namespace molven
