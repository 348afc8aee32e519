#include "host/dry_run_host.h"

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
  return real_.read(handle, bytes, size);
}

Transfer DryRunHost::write(Handle, const std::uint8_t*, std::size_t size) {
  return {size, Refusal::None};
}

Refusal DryRunHost::truncateHere(Handle) { return Refusal::None; }

bool DryRunHost::isCharacterDevice(Handle handle) {
  return !isSink(handle) && real_.isCharacterDevice(handle);
}

Refusal DryRunHost::close(Handle handle) {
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

Refusal DryRunHost::sizeOf(Handle handle, std::uint64_t& size) {
  size = 0;
  return isSink(handle) ? Refusal::None : real_.sizeOf(handle, size);
}

Transfer DryRunHost::readAt(Handle handle, std::uint64_t offset, std::uint8_t* bytes,
                            std::size_t size) {
  if (isSink(handle)) return {0, Refusal::None};
  return real_.readAt(handle, offset, bytes, size);
}

Transfer DryRunHost::writeAt(Handle, std::uint64_t, const std::uint8_t*, std::size_t size) {
  return {size, Refusal::None};
}

Refusal DryRunHost::zeroRange(Handle, std::uint64_t, std::uint64_t) { return Refusal::None; }

Refusal DryRunHost::truncateAt(Handle, std::uint64_t) { return Refusal::None; }

Refusal DryRunHost::sync(Handle) { return Refusal::None; }

Refusal DryRunHost::writeJournal(const std::string&, std::string_view) { return Refusal::None; }

Refusal DryRunHost::readJournal(const std::string& path, std::string& bytes) {
  return real_.readJournal(path, bytes);
}

void DryRunHost::removeJournal(const std::string&) {}

std::optional<FileIdentity> DryRunHost::identity(const std::string& path) {
  return real_.identity(path);
}

Refusal DryRunHost::currentDirectory(std::string& directory) {
  return real_.currentDirectory(directory);
}

Refusal DryRunHost::changeDirectory(const std::string& path) {
  return real_.changeDirectory(path);  // changes the process, not the disk
}

Refusal DryRunHost::probeCreate(const std::string& path) { return real_.probeCreate(path); }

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

Handle DryRunHost::openSink() { return nextSink_--; }

}  // namespace molven::host
