// Two keys name one file by the host's identity where both have one, whatever their names, and by
// their canonical names where either has none (a file not made yet).

#include "textfiles/file_key.h"

#include <gtest/gtest.h>

namespace molven {
namespace {

TEST(FileKey, OneFileByIdentityWhereBothHaveOneElseByName) {
  const host::FileIdentity first{1, 10};
  const host::FileIdentity second{1, 11};
  struct Case {
    const char* what;
    FileKey one;
    FileKey other;
    bool same;
  };
  const Case cases[] = {
      {"two names of one file (a link, a hard link)",
       {"/b/a.cnt", first},
       {"/b/b.cnt", first},
       true},
      {"one name that reached two files", {"/b/a.cnt", first}, {"/b/a.cnt", second}, false},
      {"a file not made yet and one by its name", {"/b/a.cnt", {}}, {"/b/a.cnt", first}, true},
      {"a file not made yet and another name", {"/b/a.cnt", {}}, {"/b/b.cnt", first}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.one.isSameFileAs(c.other), c.same);
    EXPECT_EQ(isAmong(c.one, {{"/b/x.cnt", std::nullopt}, c.other}), c.same);
  }
}

}  // namespace
}  // namespace molven
