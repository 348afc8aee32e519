#pragma once
// The names of molven's own files beside a board file NAME: its replacements
// (".NAME.molven-XXXXXX") and the journal of its rewrite in place (".NAME.molven-journal").
// Each fits within the longest name a directory takes (NAME_MAX, 255 bytes) whatever NAME's
// length, and stays the same from one run to the next, so that a run finds what a killed one left.

#include <string>
#include <string_view>

namespace molven::host {

/// What every replacement name of `targetName` starts with; six letters or digits follow it.
/// A long name keeps only its first 200 bytes (the letters tell one run's replacements apart).
std::string replacementPrefix(std::string_view targetName);

/// The name of the journal beside `targetName`. A name too long for ".NAME.molven-journal" keeps
/// its first 200 bytes and adds a 64-bit hash of the whole name in hexadecimal, so that two long
/// names alike in their first bytes keep journals of their own.
std::string journalName(std::string_view targetName);

}  // namespace molven::host
