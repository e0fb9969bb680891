/*
 * Matches a path's last component against PRODUCT_NAME, comparing its UTF-8 text with ASCII case
 * ignored; a path without a last component never matches.
 */
#include "install/folder_name.hpp"

#include "install/constants.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace velmo {

bool is_product_folder_name(std::u16string_view path) {
  const auto last = last_path_component(path);
  return last && equals_ascii_ignore_case(utf16_to_utf8(*last), PRODUCT_NAME);
}

}  // namespace velmo
