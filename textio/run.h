#pragma once
// The lifetime of a run: what it owns below the program's own data, its normal end and its
// failure exit.

#include "host/host.h"
#include "textio/channels.h"
#include "textio/failure.h"
#include "textio/field_reader.h"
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

/// The normal end: closes every channel (the plain bulletin's is still open); a failure here is
/// raised like any other. Writes nothing to the console.
void endRun(Run& run, const Where& where = Where::current());

/// The failure exit: drops the statement in progress, writes the report to standard output,
/// closes every open channel (a failure while closing gives one more report with the same place,
/// and the closing goes on), shows the key prompt and waits for a key when standard input and
/// output are both terminals. Gives the exit status: the failure's number.
int reportRunFailure(Run& run, const RunFailure& failure);

}  // namespace molven
