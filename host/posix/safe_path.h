#pragma once
// Paths resolved safely: component by component through descriptors, so that no component can
// be swapped between its check and its use, and never from one user's directory or link into a
// file, directory or link of another user (a step out of a directory or link of root may lead
// anywhere). A less trusted user can so never steer a more trusted run into a third party's file:
// a door user may plant a link in its own directory, but the link leads nowhere that user does
// not own.

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/posix/descriptor.h"

namespace molven::host {

/// Whether a path may step from `from` (a directory or a link) to `to`: it may when `from`
/// belongs to root or both belong to one user.
bool isSafeStep(const struct stat& from, const struct stat& to);

/// Where an absolute path really leads: the directory that holds the name of its target, that
/// name (never a link, ".", or ".."), and the target itself when it exists.
struct RealTarget {
  /// The directory holding `name`, open for path operations only: shared with every other path
  /// resolved through it.
  std::shared_ptr<const Descriptor> directory;
  std::string name;     ///< the target's name in `directory`
  std::string path;     ///< the target's absolute path, every link followed
  struct stat from {};  ///< the directory or link the last step came from
  bool exists = false;
  struct stat status {};  ///< the target, when it exists
};

/// A directory or a link that a resolution passed on its way to the target.
struct PassedStep {
  std::string path;  ///< its absolute path ("/" for the root)
  struct stat status {};
};

/// Whether a resolution looks at the last component of the path it is given, or leaves that to
/// the open that follows.
enum class LastComponent {
  LookedAt,
  LeftToTheOpen,  ///< taken to exist, with no status: its open (which never follows a link) tells
};

/// The walks that reached the directory holding a path's last component by the path's own
/// components (no link's text still to follow), by those components "/"-joined. Each such
/// directory is walked to once; every later path in it or below it goes on from the descriptor
/// that walk opened. Only these are kept open, and at most kMostReached of them, the earliest
/// reached let go first: a board's files lie in a few directories, however deep those are, and a
/// board whose doors each keep their counter in a directory of their own holds no more.
class WalkedDirectories {
 public:
  WalkedDirectories();
  ~WalkedDirectories();
  WalkedDirectories(const WalkedDirectories&) = delete;
  WalkedDirectories& operator=(const WalkedDirectories&) = delete;

  /// Resolves the absolute `path` from "/", one component at a time, each opened relative to the
  /// one before without following it (a directory walked to before, by the same components, is
  /// gone on from as it was found then); a link is followed by its text (an absolute one from "/"
  /// again), at most 40 in all. Every step is checked with `isSafeStep`: an unsafe one refuses the
  /// whole path with `Unsafe`. A missing last component is not refused (`exists` is false); a
  /// missing or non-directory component before it is `PathNotFound`. With `passed`, every
  /// directory entered and every link followed is added to it, in the order of the walk.
  Refusal resolve(const std::string& path, RealTarget& target,
                  std::vector<PassedStep>* passed = nullptr,
                  LastComponent last = LastComponent::LookedAt);
  /// Lets go of the directories walked to so far: the next resolution walks from "/" again, with
  /// the permissions this process has now.
  void forget();

  /// The walks kept.
  struct Kept;

 private:
  std::unique_ptr<Kept> kept_;
};

/// Opens the target `target` names (as `openat` with `flags`, never following a link) and checks
/// the step into it; `Unsafe` when it may not be entered, `NotFound` when it no longer exists,
/// `Other` with errno ELOOP when a link has taken its place. `status` is the opened file's.
Refusal openRealTarget(const RealTarget& target, int flags, Descriptor& opened,
                       struct stat& status);

}  // namespace molven::host
