// The read-only attribute, set as "attrib +r" sets it, for the tests of removals
// that must not stop at it. Wine keeps it on files only: there a folder's is
// dropped at once, and a folder never refuses removal.
#pragma once

#include <filesystem>

namespace velmo::test {

// Adds the read-only attribute to PATH; a failure fails the calling test.
void make_read_only(const std::filesystem::path& path);

bool is_read_only(const std::filesystem::path& path);

}  // namespace velmo::test
