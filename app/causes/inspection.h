#pragma once
// What the causes look at on a checked board: where the run stopped and the file it stopped at,
// that file's names, and the words the causes' sentences share.

#include <optional>
#include <string>
#include <vector>

#include "app/causes/cause_row.h"

namespace molven {

/// Where the checked run stopped, or where it ended.
const Progress& progressOf(const Inspection& in);

/// Whether the checked run stops in `stage`.
bool stopsIn(const Inspection& in, Stage stage);

/// The file the run stops at, as molven.cfg names it: molven.cfg, the counter file of the door it
/// stops at, or the bulletin it writes; nothing while it looks for shared files.
std::optional<Text> fileAtStop(const Inspection& in);

/// The absolute name of `path` on the board, or nothing when the run's rules refuse the name.
std::optional<std::string> absoluteName(const Inspection& in, const Text& path);

/// The absolute name of the file the run stops at, or nothing.
std::optional<std::string> nameAtStop(const Inspection& in);

/// A name in a command the sysop may paste: quoted unless it holds only safe bytes.
std::string inCommand(const std::string& name);

/// The texts one after another, ", " between them.
std::string joined(const std::vector<std::string>& texts);

/// "NAME (owner O, group G, mode M)".
std::string withFacts(const std::string& name, const host::PathFacts& facts);

/// "USER, the user the run runs as", for a sentence.
std::string runsAs(const Inspection& in);

/// The line of molven.cfg that holds `field`: line `usual` where it does, else the first that
/// does; 0 where none does.
int lineHolding(const Inspection& in, const Text& field, int usual);

/// What names `file`, in a sentence's words: the line of molven.cfg that holds it (line `usual`
/// where that one does), or the --history option where `usual` is 0.
std::string namerOf(const Inspection& in, const Text& file, int usual);

/// What names the file the run stops at (see namerOf).
std::string namerAtStop(const Inspection& in);

}  // namespace molven
