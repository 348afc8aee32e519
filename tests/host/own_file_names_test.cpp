/*
 * Checks that the names made for a file's journal and replacements hold the file's whole name
 * while it fits, and otherwise stay within NAME_MAX yet still differ between near-identical names.
 */
#include "host/own_file_names.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#ifndef NAME_MAX
#define NAME_MAX 255  // Windows: the longest name an NTFS directory entry takes, in UTF-16 units
#endif

namespace molven::host {
namespace {

TEST(OwnFileNames, AShortNameKeepsItsWholeNameInItsJournalsAndReplacements) {
  EXPECT_EQ(journalName("door.cnt"), ".door.cnt.molven-journal");
  EXPECT_EQ(replacementPrefix("doors.txt"), ".doors.txt.molven-");
  // The leading dot and ".molven-journal" add 16 characters, so this name's journal comes to
  // exactly NAME_MAX.
  const std::string longest(NAME_MAX - 16, 'x');  // ".NAME.molven-journal" just fits
  EXPECT_EQ(journalName(longest), "." + longest + ".molven-journal");
}

TEST(OwnFileNames, ALongNameGetsNamesWithinTheLimitThatTellItFromItsNeighbours) {
  constexpr std::size_t kNameMax = NAME_MAX;
  // At NAME_MAX - 15 the plain journal name would be one character too long, the first length that
  // must be shortened.
  for (const std::size_t length : {kNameMax - 15, kNameMax - 1, kNameMax}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'x');
    std::string neighbour = name;
    neighbour.back() = 'y';
    EXPECT_LE(journalName(name).size(), NAME_MAX);
    EXPECT_LE(replacementPrefix(name).size() + 6, NAME_MAX);
    EXPECT_TRUE(journalName(name).starts_with("." + name.substr(0, 200) + "."));
    EXPECT_TRUE(journalName(name).ends_with(".molven-journal"));
    EXPECT_NE(journalName(name), journalName(neighbour));
  }
}

}  // namespace
}  // namespace molven::host
