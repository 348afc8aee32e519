// The self-contained build's reader of the passwd and group files, on fixture files: the groups a
// user is given are exactly those whose member lists name it.

#include "host/posix/user_database_files.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace molven::host {
namespace {

namespace fs = std::filesystem;

/// A passwd and a group file in a scratch directory, removed when the test ends.
class UserFiles {
 public:
  UserFiles(const std::string& passwd, const std::string& group)
      : root_(fs::temp_directory_path() / ("user-files-" + std::to_string(::getpid()))) {
    fs::create_directories(root_);
    std::ofstream(root_ / "passwd") << passwd;
    std::ofstream(root_ / "group") << group;
  }
  ~UserFiles() { fs::remove_all(root_); }
  UserFiles(const UserFiles&) = delete;
  UserFiles& operator=(const UserFiles&) = delete;

  /// Looks `uid` up in the two files.
  bool lookUp(uid_t uid, UserEntry& user) const {
    return lookUpUserIn(passwd(), root_ / "group", uid, user);
  }
  /// The passwd file.
  std::string passwd() const { return root_ / "passwd"; }

 private:
  fs::path root_;
};

const char* const kPasswd =
    "root:x:0:0:root:/root:/bin/bash\n"
    "bobby:x:1001:1001::/home/bobby:/bin/sh\n"
    "bob:x:1002:1002::/home/bob:/bin/sh\n"
    "bob2:x:1002:3000::/home/bob2:/bin/sh\n"
    "eve:x:1003:staff::/home/eve:/bin/sh\n";

const char* const kGroup =
    "bobby:x:1001:\n"
    "bob:x:1002:\n"
    "bobbys:x:2001:bobby\n"
    "first:x:2002:bob,carol\n"
    "middle:x:2003:alice,bob,carol\n"
    "last:x:2004:carol,bob\n"
    "near:x:2005:bo,obby,bobb,ob,bob_\n"
    "broken:x:many:bob\n"
    "short:x:2006\n"
    "middle:x:2003:bob\n";

TEST(UserDatabaseFiles, AUserGainsExactlyTheGroupsWhoseMembersNameIt) {
  const UserFiles files(kPasswd, kGroup);
  UserEntry bob;
  ASSERT_TRUE(files.lookUp(1002, bob));
  EXPECT_EQ(bob.name, "bob") << "the first entry of its number";
  EXPECT_EQ(bob.group, 1002u);
  // Not bobbys (only bobby is in it), nor a list naming bo, obby, bobb, ob or bob_; each group
  // once, its primary group first.
  EXPECT_EQ(bob.groups, (std::vector<gid_t>{1002, 2002, 2003, 2004}));

  UserEntry bobby;
  ASSERT_TRUE(files.lookUp(1001, bobby));
  EXPECT_EQ(bobby.groups, (std::vector<gid_t>{1001, 2001}));
}

TEST(UserDatabaseFiles, NoEntryAPrimaryGroupThatIsNoNumberOrAFileMissingIsNoUser) {
  const UserFiles files(kPasswd, kGroup);
  UserEntry user;
  EXPECT_FALSE(files.lookUp(4242, user)) << "no entry";
  EXPECT_FALSE(files.lookUp(1003, user)) << "its primary group no number";
  EXPECT_FALSE(lookUpUserIn("/nonexistent/passwd", "/etc/group", 0, user)) << "no passwd file";
  EXPECT_FALSE(lookUpUserIn(files.passwd(), "/nonexistent/group", 1002, user)) << "no group file";
}

}  // namespace
}  // namespace molven::host
