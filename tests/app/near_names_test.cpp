// Names near a missing one: what --check offers in place of making the missing file.

#include "app/near_names.h"

#include <gtest/gtest.h>

namespace molven {
namespace {

TEST(NearNames, ByCaseByOneOrTwoCharactersOrByAnUnnamedFileOfTheExtension) {
  struct Case {
    const char* missing;
    const char* entry;
    bool unnamedFile;
    Nearness nearness;
  };
  const std::vector<Case> cases = {
      {"mudflat.cnt", "MUDFLAT.CNT", false, Nearness::SameButCase},
      {"mudflats.cnt", "mudflat.cnt", false, Nearness::OneCharacter},  // one removed
      {"mudflt.cnt", "Mudflat.cnt", false, Nearness::OneCharacter},    // one added, case aside
      {"mudflat.cnt", "mudflta.cnt", false, Nearness::TwoCharacters},  // two changed
      {"bulletns", "bulletins", false, Nearness::OneCharacter},
      {"one.cnt", "two.cnt", false, Nearness::Far},           // three changed
      {"one.cnt", "two.cnt", true, Nearness::SameExtension},  // but no other line names it
      {"reeds.cnt", "tiles.CNT", true, Nearness::SameExtension},
      {"reeds.cnt", "notes.txt", true, Nearness::Far},
      {"reeds", "tiles", true, Nearness::Far},  // no extension to share
      {"a.cnt", "a.cnt", true, Nearness::Far},  // the name itself
      {"x", "abc", false, Nearness::Far},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearnessOf(c.missing, c.entry, c.unnamedFile), c.nearness)
        << c.missing << " and " << c.entry;
  }
  EXPECT_EQ(nearestNames("mudflats.cnt", {"tiles.cnt", "mudflat.cnt", "MUDFLATS.CNT", "mudfla.cnt"},
                         {true, true, true, true}, 3),
            (std::vector<std::string>{"MUDFLATS.CNT", "mudflat.cnt", "mudfla.cnt"}));
}

}  // namespace
}  // namespace molven
