/*
 * Checks, on an in-memory host, when a run trusts its configuration and which user it reads it as.
 * Each test shapes what the walk to "/board/molven.cfg" finds, calls openConfiguration inside
 * failureOf, then reads the failure number, the run's distrust record and what the host was asked
 * to do. The first test refuses the walk itself, the second runs as an ordinary user, and the last
 * two run as root, which may switch to an owner. A fresh host and run per row keep one row's
 * identity switch or open handle out of the next.
 */
#include "run/configuration_trust.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/failure_of.h"
#include "support/fake_host.h"

namespace molven {
namespace {

using host::IdentitySwitch;
using host::Refusal;
using host::WalkStep;
using testing::FakeHost;
using testing::Operation;

// Must differ from root's 0 and from the 2000 that stands for another user in the rows below.
constexpr std::uint32_t kSysop = 1000;

/// A host whose board "/board" holds an empty configuration.
FakeHost boardHost() {
  // The fake's current directory is "/board" by default, so the relative name "molven.cfg" passed
  // by the tests leads to this file.
  FakeHost host;
  host.files["/board/molven.cfg"] = "";
  return host;
}

/// Every refusal of root's walk to the configuration ends the run as that refusal's open of the
/// configuration would, before anything else is looked at or opened.
TEST(ConfigurationTrust, AnyRefusalOfTheWalkEndsTheRunThere) {
  const std::vector<std::pair<Refusal, int>> refusals = {{Refusal::AccessDenied, 75},
                                                         {Refusal::Unsafe, 75},
                                                         {Refusal::PathNotFound, 76},
                                                         {Refusal::Other, 53}};
  for (const auto& [refusal, number] : refusals) {
    SCOPED_TRACE(static_cast<int>(refusal));
    FakeHost host = boardHost();
    std::vector<Operation> made;
    // The fault is set before the run is built, so an operation made while building it would show
    // up in the list too. Only the walk is refused; the current directory has to succeed first,
    // because the relative name is resolved against it.
    host.fault = [&, refusal = refusal](Operation operation, const std::string&) {
      made.push_back(operation);
      return operation == Operation::WalkTo ? refusal : Refusal::None;
    };
    molven::Run run(host);
    EXPECT_EQ(testing::failureOf([&] { openConfiguration(run, "molven.cfg", 1); }), number);
    EXPECT_EQ(made, (std::vector<Operation>{Operation::CurrentDirectory, Operation::WalkTo}));
  }
}

/// Run by the sysop: which step of the way to the configuration keeps the run from trusting it.
TEST(ConfigurationTrust, EveryStepBelongsToTheUserOrRootAndNoOneElseMayWriteIt) {
  struct Case {
    const char* name;
    WalkStep step;
    Distrust::Reason reason;
  };
  // The modes are octal: 0775 carries the group's write bit 020 and 0646 the others' write bit
  // 002, and either one is enough for distrust. The sticky bit 01000 excuses such bits on a
  // directory only.
  const std::vector<Case> cases = {
      {"the sysop's own board", {"/board", kSysop, 0755, true, false}, Distrust::Reason::None},
      {"a sticky directory anyone may write", {"/", 0, 01777, true, false}, Distrust::Reason::None},
      {"a link, whose own bits mean nothing",
       {"/board", kSysop, 0777, false, true},
       Distrust::Reason::None},
      {"a directory of another user",
       {"/board", 2000, 0755, true, false},
       Distrust::Reason::OwnedByAnother},
      {"a directory its group may write",
       {"/board", kSysop, 0775, true, false},
       Distrust::Reason::WritableByOthers},
      {"a configuration others may write",
       {"/board/molven.cfg", kSysop, 0646, false, false},
       Distrust::Reason::WritableByOthers},
      {"a configuration anyone may write, its sticky bit meaning nothing for a file",
       {"/board/molven.cfg", kSysop, 01666, false, false},
       Distrust::Reason::WritableByOthers},
      {"a configuration of another user",
       {"/board/molven.cfg", 2000, 0644, false, false},
       Distrust::Reason::OwnedByAnother},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host = boardHost();
    host.user = kSysop;
    // Replaces what the walk finds at this one path. The other steps keep the fake's default,
    // owned by root and writable by root alone, so the row's step decides the outcome.
    host.steps[c.step.path] = c.step;
    molven::Run run(host);
    const int failure = testing::failureOf([&] { openConfiguration(run, "molven.cfg", 1); });
    // The run lives outside the lambda, so its distrust record can still be read after the failure
    // was raised.
    EXPECT_EQ(run.distrust.reason, c.reason);
    if (c.reason == Distrust::Reason::None) {
      EXPECT_EQ(failure, 0);
      EXPECT_NE(run.channels.find(1), nullptr) << "read on channel 1 from the one open";
      continue;
    }
    EXPECT_EQ(failure, 75);
    // The run still exists here, so the handle must have been closed on the way out of
    // openConfiguration, not by the run's destructor.
    EXPECT_EQ(host.openHandles(), 0u) << "a configuration not trusted is not kept open";
    EXPECT_EQ(run.distrust.path, c.step.path);
    EXPECT_EQ(run.distrust.user, c.step.owner);
    EXPECT_EQ(run.distrust.runAs, kSysop);
    EXPECT_TRUE(host.usersBecome.empty()) << "only root takes another identity";
  }
}

/// Run by root: the owner of the board's directory, else of the configuration where nobody but
/// root and that owner could have put it there, is the user the run becomes; otherwise it stays
/// root, and trusts no configuration but root's.
TEST(ConfigurationTrust, RootBecomesTheOwnerOfTheBoardsDirectoryElseOfTheConfiguration) {
  struct Case {
    const char* name;
    WalkStep directory;
    std::optional<std::uint32_t> fileOwner;  ///< none: no configuration
    // The users the host is asked to become, in order; empty when the run stays root.
    std::vector<std::uint32_t> become;
    int failure;
    Distrust::Reason reason = Distrust::Reason::None;
  };
  // Differs from the sysop, so a row shows whether the directory's or the file's owner was chosen.
  // In the first row the run becomes 1000 and then distrusts a file of 2000; in the second, root's
  // directory lets it become 2000 and the open succeeds.
  constexpr std::uint32_t kOutsider = 2000;
  const std::vector<Case> cases = {
      {"the sysop's directory holding another user's configuration",
       {"/board", kSysop, 0755, true, false},
       kOutsider,
       {kSysop},
       75,
       Distrust::Reason::OwnedByAnother},
      {"a user's configuration in root's directory",
       {"/board", 0, 0755, true, false},
       kOutsider,
       {kOutsider},
       0},
      {"root's configuration in root's directory", {"/board", 0, 0755, true, false}, 0, {}, 0},
      {"a user's configuration in root's sticky directory that others may write",
       {"/board", 0, 01777, true, false},
       kOutsider,
       {},
       75,
       Distrust::Reason::OwnedByAnother},
      {"a user's configuration in root's sticky directory that its group may write",
       {"/board", 0, 01775, true, false},
       kOutsider,
       {},
       75,
       Distrust::Reason::OwnedByAnother},
      {"root's configuration in root's sticky directory",
       {"/board", 0, 01777, true, false},
       0,
       {},
       0},
      {"no configuration in root's sticky directory",
       {"/board", 0, 01777, true, false},
       std::nullopt,
       {},
       53},
      {"no configuration in the sysop's directory",
       {"/board", kSysop, 0755, true, false},
       std::nullopt,
       {kSysop},
       53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.steps["/board"] = c.directory;
    // Without an owner, neither the file nor its step may be added: the fake's walk reports a path
    // as existing when either one is there.
    if (c.fileOwner) {
      host.files["/board/molven.cfg"] = "";
      host.steps["/board/molven.cfg"] = {"/board/molven.cfg", *c.fileOwner, 0644, false, false};
    }
    molven::Run run(host);
    const int failure = testing::failureOf([&] { openConfiguration(run, "molven.cfg", 1); });
    EXPECT_EQ(host.usersBecome, c.become);
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(run.distrust.reason, c.reason);
  }
}

/// Each way the switch to the owner's identity can fail, with the failure it ends the run with.
TEST(ConfigurationTrust, AFailedSwitchToTheOwnerEndsTheRunAndTellsWhy) {
  struct Case {
    IdentitySwitch result;
    Distrust::Reason reason;
    int failure;
  };
  for (const Case& c :
       std::vector<Case>{{IdentitySwitch::UnknownUser, Distrust::Reason::OwnerUnknown, 75},
                         {IdentitySwitch::Refused, Distrust::Reason::IdentityRefused, 53},
                         {IdentitySwitch::RootKept, Distrust::Reason::RootKept, 75}}) {
    SCOPED_TRACE(static_cast<int>(c.result));
    FakeHost host = boardHost();
    // A directory owned by the sysop makes root attempt the switch, whose result the row then
    // dictates.
    host.steps["/board"] = {"/board", kSysop, 0755, true, false};
    host.switchResult = c.result;
    // The fake passes this refusal on only with IdentitySwitch::Refused, where Other ends the run
    // with 53, as it does for a refused walk.
    host.switchRefusal = Refusal::Other;
    molven::Run run(host);
    EXPECT_EQ(testing::failureOf([&] { openConfiguration(run, "molven.cfg", 1); }), c.failure);
    EXPECT_EQ(run.distrust.reason, c.reason);
    // The record names the configuration, although it was the directory's owner that root tried to
    // become.
    EXPECT_EQ(run.distrust.path, "/board/molven.cfg");
    EXPECT_EQ(run.distrust.user, kSysop);
  }
}

}  // namespace
}  // namespace molven
