#pragma once
// How far the run has come: the step under way and the door it handles, set only by the step
// the phase enters, so that a failure is placed on the phase, the door and the file it stopped
// at, and what --check says of it is what the run set.

#include <exception>

namespace molven {

/// The step of the run under way.
enum class Stage {
  Configuration,
  SharedFiles,
  HistoryFile,  ///< opening and reading the history file, before any counter file is touched
  Counter,
  PlainBulletin,
  AvatarBulletin,
  End,
  History,  ///< appending the run's block to the history file, after the bulletins
};

/// Where the run is: its step and, in the consolidation or the search for shared files, the door
/// whose counter file it handles. Only a ProgressStep changes it. Between two steps it keeps the
/// last step's stage and door; a step left by a failure stays entered, so a failure found outside
/// every step is a phase that entered none.
class Progress {
 public:
  /// The step under way, or the last one left.
  Stage stage() const { return stage_; }
  /// The door the step handles, 0 where it handles none.
  int door() const { return door_; }
  /// Whether a step is under way (or was left by a failure).
  bool inStep() const { return inStep_; }

 private:
  friend class ProgressStep;
  Stage stage_ = Stage::Configuration;
  int door_ = 0;
  bool inStep_ = false;
};

/// A step of the run, for as long as it lives: from its making, `progress` names `stage` and no
/// door. Left normally, the step is over; left by a failure, it stays entered and names the door
/// it last handled.
class [[nodiscard]] ProgressStep {
 public:
  ProgressStep(Progress& progress, Stage stage)
      : progress_(progress), failuresAtEntry_(std::uncaught_exceptions()) {
    progress_ = Progress{};
    progress_.stage_ = stage;
    progress_.inStep_ = true;
  }
  ~ProgressStep() {
    if (std::uncaught_exceptions() == failuresAtEntry_) progress_.inStep_ = false;
  }
  ProgressStep(const ProgressStep&) = delete;
  ProgressStep& operator=(const ProgressStep&) = delete;

  /// The step handles door `door` from now on.
  void atDoor(int door) { progress_.door_ = door; }

 private:
  Progress& progress_;
  int failuresAtEntry_;
};

/// Runs `phase` as the step `stage` of the run whose progress is `progress`.
template <class Phase>
void inStep(Progress& progress, Stage stage, const Phase& phase) {
  const ProgressStep step(progress, stage);
  phase();
}

}  // namespace molven
