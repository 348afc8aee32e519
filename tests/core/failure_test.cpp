/*
 * Pins the text of each failure number, the layout of a failure report and the way a place is
 * derived from a call site. The expected strings are written out in full, so a change of wording,
 * spacing or line ends fails here.
 */
#include "core/failure.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace molven {
namespace {

TEST(FailureText, EveryNumberHasItsFixedText) {
  // The numbers 1 and 99 have no text of their own and get the same one as 255.
  const std::vector<std::pair<int, const char*>> cases = {
      {4, "Out of DATA"},          {5, "Illegal function call"},    {6, "Overflow"},
      {7, "Out of memory"},        {9, "Subscript out of range"},   {13, "Type mismatch"},
      {14, "Out of string space"}, {24, "Device timeout"},          {25, "Device fault"},
      {27, "Out of paper"},        {52, "Bad file name or number"}, {53, "File not found"},
      {54, "Bad file mode"},       {55, "File already open"},       {57, "Device I/O error"},
      {61, "Disk full"},           {62, "Input past end of file"},  {64, "Bad file name"},
      {67, "Too many files"},      {68, "Device unavailable"},      {70, "Permission denied"},
      {71, "Disk not ready"},      {72, "Disk-media error"},        {75, "Path/File access error"},
      {76, "Path not found"},      {255, "Unprintable error"},      {1, "Unprintable error"},
      {99, "Unprintable error"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(failureText(number), text) << number;
}

TEST(FailureReport, HasTheFixedForm) {
  // Segment and offset are printed as four upper-case hex digits, with leading zeros kept: 0x00C4
  // gives 00C4.
  EXPECT_EQ(failureReport(RunFailure(Failure::FileNotFound, Place{0x1A2B, 0x00C4})),
            "\r\nFile not found in module QX7      at address 1A2B:00C4\r\n");
}

TEST(FailureReport, ThePlaceNamesTheCallSite) {
  // Keep these two calls on adjacent lines: their offsets are expected to differ by exactly one.
  const Place here = Place::of(Where::current());
  const Place next = Place::of(Where::current());
  EXPECT_EQ(here.segment, next.segment);
  EXPECT_EQ(next.offset, here.offset + 1);
}

}  // namespace
}  // namespace molven
