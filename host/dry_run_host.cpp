#include "host/dry_run_host.h"

#include <algorithm>
#include <cstring>

#include "host/own_file_names.h"

namespace molven::host {

DryRunHost::DryRunHost(Host& real) : real_(real) { real_.keepAccessTimes(); }

Refusal DryRunHost::openRead(const std::string& path, Handle& handle) {
  return real_.openRead(path, handle);
}

Refusal DryRunHost::openWrite(const std::string& path, Handle& handle) {
  return real_.openWrite(path, handle);
}

Refusal DryRunHost::openStream(Stream stream, Handle& handle) {
  return real_.openStream(stream, handle);  // its writes are answered here like a file's
}

Transfer DryRunHost::read(Handle handle, std::uint8_t* bytes, std::size_t size) {
  if (isSink(handle)) return {0, Refusal::None};
  const Transfer got = real_.read(handle, bytes, size);
  if (const auto it = overlays_.find(handle); it != overlays_.end()) {
    overlay(handle, it->second.position, bytes, got.bytes);
    it->second.position += got.bytes;
  }
  return got;
}

Transfer DryRunHost::write(Handle, const std::uint8_t*, std::size_t size) {
  return {size, Refusal::None};
}

bool DryRunHost::isCharacterDevice(Handle handle) {
  return !isSink(handle) && real_.isCharacterDevice(handle);
}

bool DryRunHost::isRegularFile(Handle handle) {
  return isSink(handle) || real_.isRegularFile(handle);
}

Refusal DryRunHost::close(Handle handle) {
  overlays_.erase(handle);
  return isSink(handle) ? Refusal::None : real_.close(handle);
}

Refusal DryRunHost::createReplacement(Handle, const std::string& path, Replacement& replacement) {
  const Refusal refusal = real_.probeCreate(path);
  if (refusal != Refusal::None) return refusal;
  replacement.handle = openSink();
  replacement.temporaryPath.clear();
  replacement.targetPath = path;
  return Refusal::None;
}

Refusal DryRunHost::commitReplacement(const Replacement& replacement) {
  return close(replacement.handle);
}

void DryRunHost::discardReplacement(const Replacement& replacement) { close(replacement.handle); }

Refusal DryRunHost::openReadWrite(const std::string& path, Handle& handle) {
  return real_.openReadWrite(path, handle);
}

Refusal DryRunHost::lockExclusive(Handle handle, std::chrono::milliseconds bound) {
  return isSink(handle) ? Refusal::None : real_.lockExclusive(handle, bound);
}

Refusal DryRunHost::holdExclusive(Handle handle, std::chrono::milliseconds bound) {
  return isSink(handle) ? Refusal::None : real_.holdExclusive(handle, bound);
}

bool DryRunHost::stillHeldExclusive(Handle handle) {
  return isSink(handle) || real_.stillHeldExclusive(handle);
}

Refusal DryRunHost::skipHole(Handle handle, std::uint64_t& skipped) {
  skipped = 0;
  if (isSink(handle)) return Refusal::None;
  const Refusal refusal = real_.skipHole(handle, skipped);  // moves a position, changes no byte
  if (const auto it = overlays_.find(handle); it != overlays_.end()) it->second.position += skipped;
  return refusal;
}

Refusal DryRunHost::sizeOf(Handle handle, std::uint64_t& size) {
  size = 0;
  return isSink(handle) ? Refusal::None : real_.sizeOf(handle, size);
}

Transfer DryRunHost::readAt(Handle handle, std::uint64_t offset, std::uint8_t* bytes,
                            std::size_t size) {
  if (isSink(handle)) return {0, Refusal::None};
  const Transfer got = real_.readAt(handle, offset, bytes, size);
  overlay(handle, offset, bytes, got.bytes);
  return got;
}

Transfer DryRunHost::writeAt(Handle handle, std::uint64_t offset, const std::uint8_t* bytes,
                             std::size_t size) {
  if (!isSink(handle)) {
    overlays_[handle].ranges.push_back(
        {offset, size, std::string(reinterpret_cast<const char*>(bytes), size)});
  }
  return {size, Refusal::None};
}

Refusal DryRunHost::zeroRange(Handle handle, std::uint64_t offset, std::uint64_t length) {
  if (!isSink(handle) && length > 0) overlays_[handle].ranges.push_back({offset, length, {}});
  return Refusal::None;
}

Refusal DryRunHost::truncateAt(Handle, std::uint64_t) { return Refusal::None; }

Refusal DryRunHost::reserve(Handle, std::uint64_t) { return Refusal::None; }

Refusal DryRunHost::sync(Handle) { return Refusal::None; }

// A journal could be written where the directory takes a new file and some name of it is free of
// what others put there.
Refusal DryRunHost::writeJournal(const std::string& path, std::string_view) {
  if (real_.journalsSetAside(path).size() == static_cast<std::size_t>(kAlternativeNames)) {
    return Refusal::Unsafe;
  }
  return real_.probeCreate(path);
}

Refusal DryRunHost::readJournal(const std::string& path, std::string& bytes) {
  for (std::string& found : real_.journalsSetAside(path)) {
    if (std::find(setAside_.begin(), setAside_.end(), found) == setAside_.end()) {
      setAside_.push_back(std::move(found));
    }
  }
  return real_.readJournal(path, bytes);
}

void DryRunHost::removeJournal(const std::string&) {}

std::vector<std::string> DryRunHost::journalsSetAside(const std::string& path) {
  return real_.journalsSetAside(path);
}

std::optional<FileIdentity> DryRunHost::identity(const std::string& path) {
  return real_.identity(path);
}

std::optional<FileIdentity> DryRunHost::identityOf(Handle handle) {
  return isSink(handle) ? std::nullopt : real_.identityOf(handle);
}

Refusal DryRunHost::currentDirectory(std::string& directory) {
  return real_.currentDirectory(directory);
}

Refusal DryRunHost::changeDirectory(const std::string& path) {
  return real_.changeDirectory(path);  // changes the process, not the disk
}

Refusal DryRunHost::probeCreate(const std::string& path) { return real_.probeCreate(path); }

// A check waits for the lock of a run under way; it never makes one, and so removes none.
Refusal DryRunHost::lockRun(const std::string& path, bool, std::chrono::milliseconds bound,
                            Handle& handle) {
  return real_.lockRun(path, false, bound, handle);
}

void DryRunHost::unlockRun(Handle handle) { real_.unlockRun(handle); }

void DryRunHost::keepAccessTimes() { real_.keepAccessTimes(); }

// Taking the owner's identity changes the process, not a file: the check is made as the run is.
Refusal DryRunHost::takeOwnersIdentity(const std::string& path, Distrust& distrust) {
  return real_.takeOwnersIdentity(path, distrust);
}

Refusal DryRunHost::checkOwnerAlone(const std::string& path, Distrust& distrust) {
  return real_.checkOwnerAlone(path, distrust);
}

PathFacts DryRunHost::lookAt(const std::string& path) { return real_.lookAt(path); }

std::string DryRunHost::userName() { return real_.userName(); }

bool DryRunHost::isTerminal(Stream stream) { return real_.isTerminal(stream); }

int DryRunHost::terminalWidth() { return real_.terminalWidth(); }

void DryRunHost::writeConsole(std::string_view) {}

void DryRunHost::pause(std::chrono::milliseconds) {}

void DryRunHost::awaitKey() {}

Date DryRunHost::today() { return real_.today(); }

LocalTime DryRunHost::now() { return real_.now(); }

void DryRunHost::overlay(Handle handle, std::uint64_t offset, std::uint8_t* bytes,
                         std::size_t size) const {
  const auto it = overlays_.find(handle);
  if (it == overlays_.end()) return;
  for (const Written& range : it->second.ranges) {
    const std::uint64_t from = std::max(offset, range.offset);
    const std::uint64_t to = std::min(offset + size, range.offset + range.length);
    if (from >= to) continue;
    std::uint8_t* at = bytes + (from - offset);
    const auto length = static_cast<std::size_t>(to - from);  // within `size`
    if (range.bytes.empty()) {
      std::memset(at, 0, length);
    } else {
      std::memcpy(at, range.bytes.data() + (from - range.offset), length);
    }
  }
}

Handle DryRunHost::openSink() { return nextSink_--; }

}  // namespace molven::host
