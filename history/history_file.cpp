#include "history/history_file.h"

#include <vector>

#include "core/refusal_failure.h"
#include "history/history_text.h"
#include "paths/canonical_path.h"

namespace molven {
namespace {

using host::Refusal;

// The piece of the file read at once while it is scanned, and the first tail a run reads to find
// the last block's start (a block of 255 doors takes about 16 KiB); a longer one is read in
// windows four times as long each time.
constexpr std::size_t kScanPiece = 64 * 1024;
constexpr std::uint64_t kFirstTail = 64 * 1024;

void raiseOn(Refusal refusal, HostStep step, const Where& where) {
  if (refusal != Refusal::None) raiseRunFailure(failureFor(refusal, step), where);
}

// Fails with FileAlreadyOpen when the history is one of the run's other files.
void refuseSharedHistory(Run& run, const Configuration& configuration, const DoorTable& doors,
                         const Text& path, const Where& where) {
  const std::optional<FileKey> history = run.channels.fileKeyOf(path);
  if (!history) return;
  std::vector<FileKey> others{run.configurationKey};
  std::vector<Text> paths = {configuration.plainBulletinPath, configuration.avatarBulletinPath};
  for (int door = 1; door <= doorsToHandle(configuration); ++door) {
    paths.push_back(doors.entry(door).path);
  }
  for (const Text& other : paths) {
    if (std::optional<FileKey> key = run.channels.fileKeyOf(other)) others.push_back(*key);
  }
  if (isAmong(*history, others)) raiseRunFailure(Failure::FileAlreadyOpen, where);
}

}  // namespace

HistoryFile::HistoryFile(Run& run, const Configuration& configuration, const DoorTable& doors,
                         HistoryUse& use, const Where& where)
    : host_(run.host) {
  std::string directory;
  raiseOn(host_.currentDirectory(directory), HostStep::OpenOutput, where);
  name_ = canonicalPath(*use.path, directory, where);
  refuseSharedHistory(run, configuration, doors, *use.path, where);
  std::unique_ptr<host::Directory> through;
  const Refusal refusal = host_.open(name_, host::OpenMode::ReadWrite, file_, &through);
  if (refusal == Refusal::NotFound) {
    std::unique_ptr<host::Directory> beside;
    Refusal probed = host_.directoryBeside(name_, beside);
    if (probed == Refusal::None) probed = beside->probeCreate();
    raiseOn(probed, HostStep::Create, where);
    return;
  }
  raiseOn(refusal, HostStep::OpenOutput, where);
  openExisting(use.countRuns, where);
  use.found = true;
  if (use.countRuns) use.runs = shape_.runs;
}

HistoryFile::~HistoryFile() = default;

void HistoryFile::openExisting(bool countRuns, const Where& where) {
  if (!file_->isRegularFile()) raiseRunFailure(Failure::PathFileAccessError, where);
  raiseOn(file_->size(size_), HostStep::Transfer, where);
  shape_ = countRuns ? scanFrom(HistoryScanner(), 0, where) : scanTail(where);
  if (shape_.kind == HistoryShape::Kind::Foreign) raiseRunFailure(Failure::BadFileMode, where);
}

// The shape of the file read by `scanner` from `offset` to its end.
HistoryShape HistoryFile::scanFrom(HistoryScanner scanner, std::uint64_t offset,
                                   const Where& where) {
  std::vector<std::uint8_t> piece(kScanPiece);
  while (offset < size_ && !scanner.isForeign()) {
    const host::Transfer got = file_->readAt(offset, piece.data(), piece.size());
    raiseOn(got.refusal, HostStep::Transfer, where);
    if (got.bytes == 0) break;
    scanner.add({reinterpret_cast<const char*>(piece.data()), got.bytes});
    offset += got.bytes;
  }
  return scanner.shape();
}

// The shape of the file from the start of its last block, whole or torn: the last line start in
// the tail where a block's first record begins and from which the rest reads as blocks. Where the
// tail shows none (a short or a foreign file), the whole file decides.
HistoryShape HistoryFile::scanTail(const Where& where) {
  const std::uint64_t header = kHistoryHeader.size();
  if (size_ < header || readRange(0, header, where) != kHistoryHeader) {
    return scanFrom(HistoryScanner(), 0, where);
  }
  for (std::uint64_t window = kFirstTail;; window *= 4) {
    const std::uint64_t start = size_ - header > window ? size_ - window : header;
    const std::string tail = readRange(start, size_ - start, where);
    for (std::size_t at = tail.size(); at-- > 0;) {
      const bool lineStart = at >= 2 ? tail.compare(at - 2, 2, "\r\n") == 0 : at == 0;
      if (!lineStart || (at == 0 && start != header)) continue;
      const std::string_view rest = std::string_view(tail).substr(at);
      if (!HistoryScanner::startsBlock(rest)) continue;
      HistoryScanner scanner(start + at);
      scanner.add(rest);
      if (!scanner.isForeign()) return scanner.shape();
    }
    if (start == header) return scanFrom(HistoryScanner(), 0, where);
  }
}

// The `length` bytes of the file from `offset`, or fewer where it ends sooner.
std::string HistoryFile::readRange(std::uint64_t offset, std::uint64_t length, const Where& where) {
  std::string bytes(static_cast<std::size_t>(length), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const host::Transfer got = file_->readAt(
        offset + done, reinterpret_cast<std::uint8_t*>(bytes.data() + done), bytes.size() - done);
    raiseOn(got.refusal, HostStep::Transfer, where);
    if (got.bytes == 0) break;
    done += got.bytes;
  }
  bytes.resize(done);
  return bytes;
}

void HistoryFile::append(const Text& block, const Where& where) {
  if (block.empty()) return;
  const bool headed = file_ && shape_.kind == HistoryShape::Kind::History;
  const Text bytes = headed ? block : Text(kHistoryHeader) + block;
  if (!file_) return makeNew(bytes, where);
  appendInPlace(bytes, where);
}

void HistoryFile::appendInPlace(const Text& bytes, const Where& where) {
  const std::uint64_t end = shape_.wholeEnd;
  if (size_ > end) raiseOn(file_->cut(end), HostStep::Transfer, where);
  Refusal refusal =
      file_->writeAt(end, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())
          .refusal;
  if (refusal == Refusal::None) refusal = file_->sync();
  if (refusal != Refusal::None) {
    file_->cut(end);  // no part of a block is left behind
    raiseOn(refusal, HostStep::Transfer, where);
  }
}

void HistoryFile::makeNew(const Text& bytes, const Where& where) {
  std::unique_ptr<host::Replacement> made;
  raiseOn(host_.createReplacement(nullptr, name_, made), HostStep::Create, where);
  const Refusal refusal =
      made->write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()).refusal;
  if (refusal != Refusal::None) {
    made.reset();  // discarded: nothing is put in place
    raiseOn(refusal, HostStep::Transfer, where);
  }
  raiseOn(made->commit(), HostStep::Transfer, where);
}

}  // namespace molven
