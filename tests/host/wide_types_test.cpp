// Every architecture's build reads files past 2 GiB and shows dates past 2038: a 32-bit one too
// has a 64-bit off_t and time_t, and its C library works with them.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <ctime>

namespace molven {
namespace {

static_assert(sizeof(off_t) == 8, "a file offset must reach past 2 GiB");
static_assert(sizeof(time_t) == 8, "a time must reach past 2038");

TEST(WideTypes, ADatePast2038IsThatDate) {
  const time_t newYear2040 = 2208988800;  // 2040-01-01 00:00:00 UTC
  struct tm date {};
  ASSERT_NE(::gmtime_r(&newYear2040, &date), nullptr);
  EXPECT_EQ(date.tm_year + 1900, 2040);
  EXPECT_EQ(date.tm_mon, 0);
  EXPECT_EQ(date.tm_mday, 1);
}

}  // namespace
}  // namespace molven
