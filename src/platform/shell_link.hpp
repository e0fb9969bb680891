// Shell link (.lnk) files, built as bytes. Pure: the Windows side
// (shell_link_win.hpp) reads the target and writes the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace velmo {

// LinkFlags bits this writer uses.
inline constexpr std::uint32_t LINK_HAS_TARGET_ID_LIST = 0x01;
inline constexpr std::uint32_t LINK_HAS_NAME = 0x04;
inline constexpr std::uint32_t LINK_HAS_RELATIVE_PATH = 0x08;
inline constexpr std::uint32_t LINK_HAS_WORKING_DIR = 0x10;
inline constexpr std::uint32_t LINK_HAS_ICON_LOCATION = 0x40;
inline constexpr std::uint32_t LINK_IS_UNICODE = 0x80;

inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL_VALUE = 0x80;

// A link to a file. Each string that is set also sets its flag.
struct ShellLink {
  std::uint32_t file_attributes = FILE_ATTRIBUTE_NORMAL_VALUE;
  std::uint32_t file_size = 0;  // the low 32 bits of the target's size
  std::vector<std::uint8_t> items;  // the target's item list, without size and terminator
  std::optional<std::u16string> name;
  std::optional<std::u16string> relative_path;
  std::optional<std::u16string> working_dir;
  std::optional<std::u16string> icon_location;

  std::uint32_t link_flags() const;
};

// One file item of an item list: a folder item or the target's file item.
std::vector<std::uint8_t> shell_file_item(std::u16string_view name, bool is_folder);

// The item list of `target` ("X:\folder\...\file"): the computer item, the drive
// item and one file item per component. Fails for a target that doesn't begin
// with a drive letter and root separator, names nothing after it, isn't valid
// UTF-16, or is too long for the format's 16-bit sizes.
Result<std::vector<std::uint8_t>> shell_link_items(std::u16string_view target);

// Starts a link for the file `target` of `file_size` bytes whose canonical file
// name is `canonical_name`: item list, "./" + canonical name as relative path,
// the target's parent folder as working folder.
Result<ShellLink> make_file_link(std::u16string_view target, std::uint64_t file_size,
                                 std::u16string_view canonical_name);

// The whole file: header, item list, string data, terminal block. Fails only
// when a string is too long for its 16-bit count.
Result<std::vector<std::uint8_t>> shell_link_bytes(const ShellLink& link);

}  // namespace velmo
