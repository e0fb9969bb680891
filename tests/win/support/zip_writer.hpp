// Small zip files for the tests: entries stored or deflated, names as given
// (a name ending in '/' is a folder).
#pragma once

#include <string>
#include <vector>

namespace velmo::test {

struct ZipEntry {
  std::string name;
  std::string content;
  bool deflate = false;
};

std::string make_zip(const std::vector<ZipEntry>& entries);

}  // namespace velmo::test
