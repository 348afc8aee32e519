#include "textio/run.h"

namespace molven {

Run::Run(host::Host& runHost)
    : host(runHost),
      channels(runHost),
      writer(channels, runHost),
      inputIsTerminal(runHost.isTerminal(host::Stream::Input)),
      outputIsTerminal(runHost.isTerminal(host::Stream::Output)) {}

}  // namespace molven
