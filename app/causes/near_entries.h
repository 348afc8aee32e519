#pragma once
// The entries near a missing name that a cause names: files and directories of a name near it
// that no path of the board names, and the sentence that says which line to correct.

#include <string>
#include <vector>

#include "app/causes/cause_row.h"
#include "app/causes/inspection.h"

namespace molven {

/// What kind of entry is looked for near a missing name: a directory, a counter file (also one of
/// its extension that no path of the board names), or another file (by its name alone).
enum class NearKind { Directory, CounterFile, File };

/// The entries of `directory` of the kind asked for near the missing name `missing` (see
/// near_names.h), that no path of the board names and that molven.cfg could name, as absolute
/// names, the nearest first. The directory is listed, nothing opened.
std::vector<std::string> nearEntries(const Inspection& in, const std::string& directory,
                                     const std::string& missing, NearKind kind);

/// "line L of molven.cfg names "X"; N exists: correct the line", `namer` naming the file, for the
/// near entries; files, which no other path of the board names, are said to be so.
std::string nearSentence(const std::string& namer, const std::vector<std::string>& near,
                         bool files);

}  // namespace molven
