/*
 * Keeps what fstat told about opened files in a table indexed by handle, and answers questions
 * about kind and identity from it, falling back to a live fstat where nothing is noted. The system
 * reuses descriptor numbers, so a handle must be forgotten when it is closed, or its old entry
 * would answer for the next file.
 */
#include "host/posix/open_files.h"

#include <cstddef>

namespace molven::host {
namespace {

/// The identity `status` tells.
FileIdentity identityIn(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

void OpenFiles::note(Handle handle, const struct stat& status) {
  if (handle < 0) return;
  const auto at = static_cast<std::size_t>(handle);
  // Noting handle 7 in an empty table makes eight slots; 0 to 6 stay unknown.
  if (at >= found_.size()) found_.resize(at + 1);
  found_[at] = {true, status.st_mode & S_IFMT, identityIn(status)};
}

void OpenFiles::forget(Handle handle) {
  if (handle >= 0 && static_cast<std::size_t>(handle) < found_.size()) {
    found_[static_cast<std::size_t>(handle)] = Found{};
  }
}

std::optional<OpenFiles::Found> OpenFiles::foundFor(Handle handle) const {
  if (handle >= 0 && static_cast<std::size_t>(handle) < found_.size() &&
      found_[static_cast<std::size_t>(handle)].known) {
    return found_[static_cast<std::size_t>(handle)];
  }
  struct stat status {};
  if (::fstat(handle, &status) != 0) return std::nullopt;
  // This answer is not stored, so a handle without a note costs one fstat for each question.
  return Found{true, status.st_mode & S_IFMT, identityIn(status)};
}

std::optional<mode_t> OpenFiles::typeOf(Handle handle) const {
  const std::optional<Found> found = foundFor(handle);
  return found ? std::optional<mode_t>(found->type) : std::nullopt;
}

std::optional<FileIdentity> OpenFiles::identityOf(Handle handle) const {
  const std::optional<Found> found = foundFor(handle);
  return found ? std::optional<FileIdentity>(found->identity) : std::nullopt;
}

}  // namespace molven::host
