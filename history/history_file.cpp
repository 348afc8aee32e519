#include "history/history_file.h"

#include <vector>

#include "core/refusal_failure.h"
#include "history/history_text.h"
#include "paths/canonical_path.h"

namespace molven {
namespace {

using host::Refusal;

// The piece of the file read at once while it is scanned.
constexpr std::size_t kScanPiece = 64 * 1024;

void raiseOn(Refusal refusal, HostStep step, const Where& where) {
  if (refusal != Refusal::None) raiseRunFailure(failureFor(refusal, step), where);
}

// Fails with FileAlreadyOpen when the history is one of the run's other files.
void refuseSharedHistory(Run& run, const Text& configurationPath,
                         const Configuration& configuration, const DoorTable& doors,
                         const Text& path, const Where& where) {
  const std::optional<FileKey> history = run.channels.fileKeyOf(path);
  if (!history) return;
  std::vector<Text> others = {configurationPath, configuration.plainBulletinPath,
                              configuration.avatarBulletinPath};
  for (int door = 1; door <= doorsToHandle(configuration); ++door) {
    others.push_back(doors.entry(door).path);
  }
  for (const Text& other : others) {
    const std::optional<FileKey> key = run.channels.fileKeyOf(other);
    if (key && key->isSameFileAs(*history)) raiseRunFailure(Failure::FileAlreadyOpen, where);
  }
}

}  // namespace

HistoryFile::HistoryFile(Run& run, const Text& configurationPath,
                         const Configuration& configuration, const DoorTable& doors,
                         HistoryUse& use, const Where& where)
    : host_(run.host) {
  std::string directory;
  raiseOn(host_.currentDirectory(directory), HostStep::OpenOutput, where);
  name_ = canonicalPath(*use.path, directory, where);
  refuseSharedHistory(run, configurationPath, configuration, doors, *use.path, where);
  const Refusal refusal = host_.openReadWrite(name_, handle_);
  if (refusal == Refusal::NotFound) {
    raiseOn(host_.probeCreate(name_), HostStep::Create, where);
    return;
  }
  raiseOn(refusal, HostStep::OpenOutput, where);
  openExisting(where);
  use.found = true;
  use.runs = shape_.runs;
}

HistoryFile::~HistoryFile() {
  if (handle_ >= 0) host_.close(handle_);
}

void HistoryFile::openExisting(const Where& where) {
  if (!host_.isRegularFile(handle_)) raiseRunFailure(Failure::PathFileAccessError, where);
  HistoryScanner scanner;
  std::vector<std::uint8_t> piece(kScanPiece);
  for (;;) {
    const host::Transfer got = host_.readAt(handle_, size_, piece.data(), piece.size());
    raiseOn(got.refusal, HostStep::Transfer, where);
    if (got.bytes == 0) break;
    scanner.add({reinterpret_cast<const char*>(piece.data()), got.bytes});
    size_ += got.bytes;
  }
  shape_ = scanner.shape();
  if (shape_.kind == HistoryShape::Kind::Foreign) raiseRunFailure(Failure::BadFileMode, where);
}

void HistoryFile::append(const Text& block, const Where& where) {
  if (block.empty()) return;
  const bool headed = handle_ >= 0 && shape_.kind == HistoryShape::Kind::History;
  const Text bytes = headed ? block : Text(kHistoryHeader) + block;
  if (handle_ < 0) return makeNew(bytes, where);
  appendInPlace(bytes, where);
}

void HistoryFile::appendInPlace(const Text& bytes, const Where& where) {
  const std::uint64_t end = shape_.wholeEnd;
  if (size_ > end) raiseOn(host_.truncateAt(handle_, end), HostStep::Transfer, where);
  const host::Transfer written = host_.writeAt(
      handle_, end, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  Refusal refusal = written.refusal;
  if (refusal == Refusal::None && written.bytes < bytes.size()) refusal = Refusal::DiskFull;
  if (refusal == Refusal::None) refusal = host_.sync(handle_);
  if (refusal != Refusal::None) {
    host_.truncateAt(handle_, end);  // no part of a block is left behind
    raiseOn(refusal, HostStep::Transfer, where);
  }
}

void HistoryFile::makeNew(const Text& bytes, const Where& where) {
  host::Replacement made;
  raiseOn(host_.createReplacement(-1, name_, made), HostStep::Create, where);
  const host::Transfer written =
      host_.write(made.handle, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  Refusal refusal = written.refusal;
  if (refusal == Refusal::None && written.bytes < bytes.size()) refusal = Refusal::DiskFull;
  if (refusal != Refusal::None) {
    host_.discardReplacement(made);
    raiseOn(refusal, HostStep::Transfer, where);
  }
  raiseOn(host_.commitReplacement(made), HostStep::Transfer, where);
}

}  // namespace molven
