#pragma once
// The channels the run's files are opened on: a fixed plan, kept the same from run to run
// because which failure a run meets can depend on it (a file already open on the channel asked
// for, or on another one).
//
//   channel 1        molven.cfg, closed once the door table is read
//   channel i        door i's counter file, read then rewritten, closed before door i + 1
//   channel 3        the plain bulletin, open until the end of the run
//   channel 4        the AVATAR bulletin, closed when written
//
// Channels 1, 3 and 4 are shared with the counter files of doors 1, 3 and 4: each phase closes
// its files before the next opens its own.

#include <cstdint>

namespace molven {

/// The channel of each of the run's files.
struct ChannelPlan {
  /// The configuration file's channel.
  static constexpr std::int16_t kConfiguration = 1;
  /// Door `door`'s counter file's channel.
  static constexpr std::int16_t counterOf(int door) { return static_cast<std::int16_t>(door); }
  /// The plain bulletin's channel.
  static constexpr std::int16_t kPlainBulletin = 3;
  /// The AVATAR bulletin's channel.
  static constexpr std::int16_t kAvatarBulletin = 4;
};

}  // namespace molven
