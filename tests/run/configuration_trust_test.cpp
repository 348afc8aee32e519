#include "run/configuration_trust.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/failure_of.h"
#include "support/fake_host.h"

namespace molven {
namespace {

using host::Refusal;
using testing::FakeHost;
using testing::Operation;

/// Every refusal of the owner's identity ends the run as that refusal's open of the
/// configuration would, before the configuration is checked or anything is opened.
TEST(ConfigurationTrust, AnyRefusalToTakeTheOwnersIdentityEndsTheRunThere) {
  const std::vector<std::pair<Refusal, int>> refusals = {{Refusal::AccessDenied, 75},
                                                         {Refusal::Unsafe, 75},
                                                         {Refusal::PathNotFound, 76},
                                                         {Refusal::Other, 53}};
  for (const auto& [refusal, number] : refusals) {
    SCOPED_TRACE(static_cast<int>(refusal));
    FakeHost host;
    host.files["/board/molven.cfg"] = "";
    std::vector<Operation> made;
    host.fault = [&, refusal = refusal](Operation operation, const std::string&) {
      made.push_back(operation);
      return operation == Operation::TakeOwnersIdentity ? refusal : Refusal::None;
    };
    molven::Run run(host);
    EXPECT_EQ(testing::failureOf([&] { trustConfiguration(run, "molven.cfg"); }), number);
    EXPECT_EQ(made,
              (std::vector<Operation>{Operation::CurrentDirectory, Operation::TakeOwnersIdentity}));
  }
}

}  // namespace
}  // namespace molven
