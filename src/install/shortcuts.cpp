#include "install/shortcuts.hpp"

#include <initializer_list>
#include <string_view>

#include "install/constants.hpp"

namespace velmo {

namespace {

// `base` joined with each name, one backslash between the parts (none added
// after a base that already ends in a separator).
std::filesystem::path join_names(const std::filesystem::path& base,
                                 std::initializer_list<std::string_view> names) {
  using Char = std::filesystem::path::value_type;
  std::filesystem::path::string_type text = base.native();
  for (std::string_view name : names) {
    if (!text.empty() && text.back() != Char('\\') && text.back() != Char('/')) text += Char('\\');
    for (char c : name) text += static_cast<Char>(c);  // the names are ASCII
  }
  return std::filesystem::path(std::move(text));
}

}  // namespace

std::vector<std::filesystem::path> shortcut_paths(const KnownFolderLookup& lookup) {
  const std::string link_name = std::string(PRODUCT_NAME) + ".lnk";
  std::vector<std::filesystem::path> paths;
  if (auto desktop = lookup(KnownFolder::Desktop)) {
    paths.push_back(join_names(*desktop, {link_name}));
  }
  if (auto roaming = lookup(KnownFolder::RoamingAppData)) {
    paths.push_back(
        join_names(*roaming, {"Microsoft", "Windows", "Start Menu", "Programs", link_name}));
  }
  return paths;
}

}  // namespace velmo
