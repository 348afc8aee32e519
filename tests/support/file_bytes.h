#pragma once
// The bytes of a file of the build machine, for tests that look at what a program wrote.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace molven::testing {

/// Every byte of the file at `path`, as it is; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace molven::testing
