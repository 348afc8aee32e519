// The journal that lets a rewrite in place survive a kill, on POSIX: a file of the run's own
// beside the file rewritten.

#include "host/posix/journal_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/own_file_names.h"
#include "host/path_components.h"
#include "host/posix/descriptor.h"
#include "host/posix/in_place.h"
#include "host/posix/own_file.h"
#include "host/posix/refusal_of.h"
#include "host/posix/safe_path.h"

namespace molven::host::posix {

namespace {

/// The journal beside the real target of `path`, reached safely: its directory and the name the
/// journal has there.
struct JournalPlace {
  RealTarget target;
  std::string name;
};

/// The place of the journal last written or read, and the path it is beside, kept until the
/// journal is removed: the removal reaches the same directory through the same descriptor, with
/// nothing left to resolve that could fail.
JournalPlace lastPlace;
std::string lastPath;

/// Lets go of the last place.
void forgetPlace() {
  lastPath.clear();
  lastPlace = JournalPlace{};
}

Refusal placeJournal(const std::string& path, JournalPlace*& place) {
  place = &lastPlace;
  if (path == lastPath && lastPlace.target.directory) return Refusal::None;
  forgetPlace();
  if (const Refusal refusal = resolveRealTarget(path, lastPlace.target); refusal != Refusal::None) {
    return refusal;
  }
  lastPath = path;
  return Refusal::None;
}

/// The journal's names in its directory (see own_file_names.h).
OwnFilePlace journalNames(const JournalPlace& place) {
  return {place.target.directory->get(),
          [&name = place.target.name](int alternative) { return journalName(name, alternative); }};
}

}  // namespace

Refusal writeJournal(const std::string& path, std::string_view bytes) {
  JournalPlace* place = nullptr;
  Descriptor journal;
  if (const Refusal refusal = placeJournal(path, place); refusal != Refusal::None) return refusal;
  if (const Refusal refusal =
          openOwnFile(journalNames(*place), O_WRONLY, true, journal, place->name);
      refusal != Refusal::None) {
    forgetPlace();
    return refusal;
  }
  const int fd = journal.get();
  const Transfer put =
      writeAt(fd, 0, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  Refusal refusal = put.refusal != Refusal::None                             ? put.refusal
                    : put.bytes < bytes.size()                               ? Refusal::DiskFull
                    : ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ? refusalOf(errno)
                    : ::fsync(fd) != 0                                       ? refusalOf(errno)
                                                                             : Refusal::None;
  if (::close(journal.release()) != 0 && refusal == Refusal::None && errno != EINTR) {
    refusal = refusalOf(errno);
  }
  if (refusal != Refusal::None) {
    ::unlinkat(place->target.directory->get(), place->name.c_str(), 0);
    forgetPlace();
  }
  return refusal;
}

Refusal readJournal(const std::string& path, std::string& bytes) {
  JournalPlace* place = nullptr;
  Descriptor journal;
  if (const Refusal refusal = placeJournal(path, place); refusal != Refusal::None) return refusal;
  if (const Refusal refusal =
          openOwnFile(journalNames(*place), O_RDONLY | O_NOATIME, false, journal, place->name);
      refusal != Refusal::None) {
    forgetPlace();  // no journal to remove: nothing to keep the place for
    return refusal;
  }
  char buffer[512];
  bytes.clear();
  for (ssize_t got; (got = ::read(journal.get(), buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      return refusalOf(errno);
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > 4096) break;  // no journal is this long: not one of ours
  }
  return Refusal::None;
}

void removeJournal(const std::string& path) {
  JournalPlace* place = nullptr;
  if (placeJournal(path, place) == Refusal::None && !place->name.empty()) {
    ::unlinkat(place->target.directory->get(), place->name.c_str(), 0);
  }
  forgetPlace();
}

std::vector<std::string> journalsSetAside(const std::string& path) {
  RealTarget target;
  if (resolveRealTarget(path, target) != Refusal::None) return {};
  JournalPlace place{std::move(target), {}};
  std::vector<std::string> paths = namesPassedOver(journalNames(place));
  for (std::string& name : paths) name = directoryOf(place.target.path) + "/" + name;
  return paths;
}

}  // namespace molven::host::posix
