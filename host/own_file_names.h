#pragma once
// The names of molven's own files beside a board file NAME: its replacements
// (".NAME.molven-XXXXXX"), the journal of its rewrite in place (".NAME.molven-journal") and the
// run lock beside molven.cfg (".molven.cfg.molven-lock"). Each fits within the longest name a
// directory takes (NAME_MAX, 255 bytes) whatever NAME's length, and stays the same from one run to
// the next, so that a run finds what a killed one left. A journal or a lock has alternative names
// ("-1" to "-7" after it), taken in turn where something molven may not trust lies at a name and
// may not be moved aside (to ".NAME.molven-journal.molven-set-aside-XXXXXX", say).

#include <string>
#include <string_view>

namespace molven::host {

/// What every replacement name of `targetName` starts with; six letters or digits follow it.
/// A long name keeps only its first 200 bytes (the letters tell one run's replacements apart).
std::string replacementPrefix(std::string_view targetName);

/// The name of the journal beside `targetName`. A name too long for ".NAME.molven-journal" keeps
/// its first 200 bytes and adds a 64-bit hash of the whole name in hexadecimal, so that two long
/// names alike in their first bytes keep journals of their own.
/// `alternative` 1 to kAlternativeNames - 1 names the journal where the names before it are taken.
std::string journalName(std::string_view targetName, int alternative = 0);

/// The name of the run lock beside the configuration file `targetName`, and its alternatives as
/// `journalName`'s.
std::string runLockName(std::string_view targetName, int alternative = 0);

/// What the name given to something moved aside from `takenName` (a journal's or a run lock's
/// name it squatted) starts with; six letters or digits follow it. A name too long for that keeps
/// its first 200 bytes.
std::string setAsidePrefix(std::string_view takenName);

/// How many names a journal or a run lock may have: the first and its alternatives.
inline constexpr int kAlternativeNames = 8;

}  // namespace molven::host
