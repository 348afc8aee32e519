#pragma once
// Reading a history file from its start, to find where its whole blocks end: the place the next
// block goes. A block is whole when it holds as many records as its `doors` field says, all with
// the same `run` and `doors`, numbered 1, 2, ... in order, the last ended by CR LF. What follows
// the last whole block and could be the start of one more (the file ends inside it) is a torn
// tail that a killed run left; anything else that is not a header or a record is no history
// molven keeps. Pure; memory that does not grow with the file.

#include <cstdint>
#include <string>
#include <string_view>

namespace molven {

/// What a history file holds.
struct HistoryShape {
  enum class Kind {
    Empty,    ///< nothing, or part of the header only: the header is still to be written
    History,  ///< the header and whole blocks, perhaps followed by a torn tail
    Foreign,  ///< something other than a history: it is never written to
  };
  Kind kind = Kind::Empty;
  std::uint64_t runs = 0;      ///< the whole blocks
  std::uint64_t wholeEnd = 0;  ///< the length up to the end of the last whole block (or header)
};

/// Takes a file's bytes in order, in pieces of any length, and tells its shape at the end.
class HistoryScanner {
 public:
  /// A scanner of a whole file, from its first byte.
  HistoryScanner() = default;
  /// A scanner of the bytes from `blockStart` on, where a block starts: what lies before is taken
  /// as a header and whole blocks, and the runs are counted from there.
  explicit HistoryScanner(std::uint64_t blockStart);
  /// Whether `bytes` start as the first record of a block: a `run`, a `doors` and door 1.
  static bool startsBlock(std::string_view bytes);

  /// The next bytes of the file.
  void add(std::string_view bytes);
  /// The shape of the file whose bytes were all added.
  HistoryShape shape() const;
  /// Whether the bytes added so far are already no history, whatever follows.
  bool isForeign() const { return state_ == State::Foreign; }

 private:
  enum class State { Header, FieldStart, Unquoted, Quoted, QuoteInQuoted, LineEnd, Foreign };

  void take(char byte);
  void endField();
  void endRecord();
  void refuse() { state_ = State::Foreign; }

  State state_ = State::Header;
  std::uint64_t at_ = 0;  ///< the bytes taken
  HistoryShape shape_;
  int field_ = 0;            ///< the field under way in the record (0 is `run`)
  std::string kept_;         ///< the field under way, when it is one of the first three
  std::string run_;          ///< the record's `run`
  std::string blockRun_;     ///< the block's `run`
  long doors_ = 0;           ///< the record's `doors`
  long blockDoors_ = 0;      ///< the block's `doors`; 0 between blocks
  long door_ = 0;            ///< the record's `door`
  long recordsInBlock_ = 0;  ///< the records of the block under way
};

}  // namespace molven
