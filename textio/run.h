#pragma once
// What a run owns below the program's own data.

#include "host/host.h"
#include "textio/channels.h"
#include "textio/line_writer.h"

namespace molven {

/// Everything a run owns below the program's data: the host it runs on, its channels and its one
/// LineWriter. Making one is the start of the run: no channel is open yet, and it notes whether
/// standard input and output are terminals.
struct Run {
  explicit Run(host::Host& runHost);

  host::Host& host;
  ChannelTable channels;
  LineWriter writer;
  bool inputIsTerminal;
  bool outputIsTerminal;
};

}  // namespace molven
