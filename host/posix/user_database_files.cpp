/*
 * Finds a user by number in a passwd file, then gathers its groups from a group file. The second
 * pass needs the name and primary group stored by the first, so a false return can leave the entry
 * partly filled.
 */
#include "host/posix/user_database_files.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace molven::host {
namespace {

/// The colon-separated fields of a line of /etc/passwd or /etc/group.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t colon = line.find(':', start);
    // The last field has no colon, and substr cuts the oversized length to what remains. "a:x:5:"
    // gives four fields, the last empty.
    fields.push_back(line.substr(start, colon - start));
    if (colon == std::string_view::npos) return fields;
    start = colon + 1;
  }
}

/// Whether `text` is the decimal number `id`.
bool isNumber(std::string_view text, unsigned long id) { return text == std::to_string(id); }

/// The number in `text`; false when it is none.
bool numberOf(std::string_view text, gid_t& id) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  id = static_cast<gid_t>(value);
  // Where unsigned long is wider than a 32-bit gid_t, 4294967296 narrows to 0 and is refused here,
  // not taken for group 0.
  return value == id;
}

/// Whether `name` is one of the comma-separated `members`.
bool isMember(std::string_view members, std::string_view name) {
  for (std::size_t start = 0; start <= members.size();) {
    // The end of the list counts as a comma: for "a,b", start goes 0, 2, 4 and the loop ends.
    const std::size_t comma = std::min(members.find(',', start), members.size());
    if (members.substr(start, comma - start) == name) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

bool lookUpUserIn(const std::string& passwdPath, const std::string& groupPath, uid_t uid,
                  UserEntry& user) {
  std::ifstream passwd(passwdPath);
  if (!passwd) return false;
  bool found = false;
  for (std::string line; !found && std::getline(passwd, line);) {
    const auto fields = fieldsOf(line);
    if (fields.size() < 4 || !isNumber(fields[2], uid)) continue;
    // A malformed primary group fails the whole lookup; later lines are not tried.
    if (!numberOf(fields[3], user.group)) return false;
    user.name = std::string(fields[0]);
    found = true;
  }
  if (!found) return false;
  std::ifstream group(groupPath);
  if (!group) return false;
  // The primary group comes from the passwd entry, since its group line need not list the user.
  user.groups = {user.group};
  for (std::string line; std::getline(group, line);) {
    const auto fields = fieldsOf(line);
    gid_t id = 0;
    if (fields.size() < 4 || !numberOf(fields[2], id) || !isMember(fields[3], user.name)) continue;
    if (std::find(user.groups.begin(), user.groups.end(), id) == user.groups.end()) {
      user.groups.push_back(id);
    }
  }
  return true;
}

bool lookUpUser(uid_t uid, UserEntry& user) {
  return lookUpUserIn("/etc/passwd", "/etc/group", uid, user);
}

}  // namespace molven::host
