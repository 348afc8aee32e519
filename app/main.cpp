// molven: consolidates a board's door counter files and writes its two usage bulletins. It takes
// no arguments; it reads molven.cfg from the current directory.

#include <new>

#include "app/molven.h"
#include "host/host.h"

int main() {
  using namespace molven;
  host::Host& host = host::posixHost();
  try {
    Run run(host);
    try {
      runMolven(run);
      return 0;
    } catch (const RunFailure& failure) {
      return reportRunFailure(run, failure);
    } catch (const std::bad_alloc&) {
      return reportRunFailure(run, RunFailure(14, Place{}));
    }
  } catch (const std::bad_alloc&) {
    const Text report = startupFailureReport("Out of memory");
    host.writeConsole(reinterpret_cast<const std::uint8_t*>(report.data()), report.size());
    return 1;
  }
}
