// A path in another letter case, for the tests of paths that Windows compares
// ignoring case.
#pragma once

#include <filesystem>

namespace velmo::test {

// PATH with every letter in lower case (the system's own lower-case mapping).
std::filesystem::path in_lower_case(const std::filesystem::path& path);

}  // namespace velmo::test
