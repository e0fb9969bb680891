#include "install/shortcuts.hpp"

#include "install/constants.hpp"
#include "platform/files_win.hpp"
#include "platform/shell_link.hpp"
#include "platform/shell_link_win.hpp"
#include "platform/text.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

// A path as link text: characters that aren't valid become U+FFFD.
std::u16string link_text(const std::filesystem::path& path) {
  return utf8_to_utf16(path_text(path));
}

}  // namespace

Status write_shortcut(const std::filesystem::path& link_path, const std::filesystem::path& target,
                      const std::filesystem::path& working_dir) {
  // Everything that can fail on the target comes before anything is created.
  auto link = prepare_file_link(target);
  if (!link) return fail("Shortcut failed: " + link.error());
  link->name = std::u16string(PRODUCT_NAME_W);
  link->working_dir = link_text(working_dir);
  link->icon_location = link_text(target);

  auto bytes = shell_link_bytes(*link);
  if (!bytes) return fail("Shortcut failed: " + bytes.error());

  // A folder that can't be made shows in the write's own error.
  (void)create_folder_chain(link_path.parent_path());
  if (auto written = write_shell_link(*bytes, link_path); !written) {
    return fail("Shortcut failed: " + written.error());
  }
  return {};
}

}  // namespace velmo
