#include "main/folder_dialog.hpp"

#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace velmo {

namespace {

constexpr std::u16string_view VERBATIM_PREFIX = u"\\\\?\\";
constexpr std::u16string_view VERBATIM_UNC_PREFIX = u"\\\\?\\UNC\\";

// "/" separates like "\" except in "\\?\" paths.
bool ends_in_separator(std::u16string_view path) {
  if (path.empty()) return false;
  return path.back() == u'\\' || (path.back() == u'/' && !path.starts_with(VERBATIM_PREFIX));
}

// PATH without the separators at its end, as long as a name stays last: a root
// ("C:\", "\\server\share\") is left whole.
std::u16string_view without_trailing_separators(std::u16string_view path) {
  while (ends_in_separator(path) && last_path_component(path.substr(0, path.size() - 1))) {
    path.remove_suffix(1);
  }
  return path;
}

}  // namespace

std::optional<std::u16string> folder_dialog_parent(std::u16string_view install_dir) {
  const std::u16string_view path = without_trailing_separators(install_dir);
  const std::optional<std::u16string_view> name = last_path_component(path);
  if (!name) return std::nullopt;
  // The name is a piece of PATH; what stands before it is the parent.
  const auto before = static_cast<std::size_t>(name->data() - path.data());
  const std::u16string_view parent = without_trailing_separators(path.substr(0, before));
  if (parent.empty()) return std::nullopt;
  return std::u16string(parent);
}

std::u16string without_verbatim_prefix(std::u16string_view path) {
  // "UNC" in any letter case, as the system takes it.
  if (equals_ascii_ignore_case(path.substr(0, VERBATIM_UNC_PREFIX.size()), VERBATIM_UNC_PREFIX)) {
    return u"\\\\" + std::u16string(path.substr(VERBATIM_UNC_PREFIX.size()));
  }
  if (path.starts_with(VERBATIM_PREFIX)) path.remove_prefix(VERBATIM_PREFIX.size());
  return std::u16string(path);
}

}  // namespace velmo
