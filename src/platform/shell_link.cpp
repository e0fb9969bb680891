/*
 * Builds the bytes of a Windows shortcut file in memory, without calling the system.
 * shell_link_items turns an absolute drive path into an ID list: the computer folder, the drive,
 * then one file item per name from shell_file_item. make_file_link fills a ShellLink with that
 * list, a relative path and a working folder. shell_link_bytes writes the header, the ID list, the
 * strings and the terminal block, and fails on any size that doesn't fit its 16-bit field.
 */
#include "platform/shell_link.hpp"

#include "platform/text.hpp"

#include "platform/paths.hpp"

namespace velmo {

namespace {

constexpr std::size_t HEADER_SIZE = 0x4C;
constexpr std::size_t MAX_U16 = 0xFFFF;

// 00021401-0000-0000-C000-000000000046, the shell link class.
constexpr std::uint8_t LINK_CLSID[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// {20D04FE0-3AEA-1069-A2D8-08002B30309D}, the shell's computer folder.
constexpr std::uint8_t MY_COMPUTER_CLSID[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                                0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put_u16(out, value & 0xFFFF);
  put_u16(out, value >> 16);
}

void put_zeros(std::vector<std::uint8_t>& out, std::size_t count) { out.insert(out.end(), count, 0); }

void put_utf16(std::vector<std::uint8_t>& out, std::u16string_view text) {
  for (char16_t unit : text) put_u16(out, unit);
}

bool is_ascii(std::u16string_view text) {
  for (char16_t unit : text) {
    if (unit > 0x7F) return false;
  }
  return true;
}

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The folder part of a target that passed shell_link_items: everything before
// its last separator, the root separator kept.
std::u16string_view parent_text(std::u16string_view target) {
  auto is_separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  // For "C:\a\b.txt", trailing separators are skipped and the last separator is at index 4, giving
  // "C:\a". For "C:\b.txt" the search finds index 2, which is below 3, so the root "C:\" is kept.
  std::size_t end = target.size();
  while (end > 3 && is_separator(target[end - 1])) --end;
  end = target.find_last_of(u"\\/", end - 1);
  while (end > 3 && is_separator(target[end - 1])) --end;
  return target.substr(0, end < 3 ? 3 : end);
}

}  // namespace

// A flag is set for each optional part that is present, so the header matches what
// shell_link_bytes writes after it.
std::uint32_t ShellLink::link_flags() const {
  std::uint32_t flags = LINK_IS_UNICODE;
  if (!items.empty()) flags |= LINK_HAS_TARGET_ID_LIST;
  if (name) flags |= LINK_HAS_NAME;
  if (relative_path) flags |= LINK_HAS_RELATIVE_PATH;
  if (working_dir) flags |= LINK_HAS_WORKING_DIR;
  if (icon_location) flags |= LINK_HAS_ICON_LOCATION;
  return flags;
}

std::vector<std::uint8_t> shell_file_item(std::u16string_view name, bool is_folder) {
  const bool ascii = is_ascii(name);
  // An ASCII name is stored once as single bytes and again as UTF-16 in the extension block. For
  // "a.txt", short is 6 and long is 12, so the item is 38 + 6 + 12 = 56 bytes.
  const std::size_t short_size = ascii ? name.size() + 1 : 2 * name.size() + 2;
  const std::size_t long_size = 2 * name.size() + 2;
  std::vector<std::uint8_t> item;
  item.reserve(38 + short_size + long_size);
  put_u16(item, static_cast<std::uint32_t>(38 + short_size + long_size));
  std::uint8_t type = is_folder ? 0x31 : 0x32;
  if (!ascii) type += 4;  // 0x35 / 0x36: names in UTF-16
  item.push_back(type);
  item.push_back(0);
  put_u32(item, 0);  // file size
  put_u32(item, 0);  // modification date and time
  // File attributes: directory for a folder, archive for a file.
  put_u16(item, is_folder ? 0x0010 : 0x0020);
  if (ascii) {
    for (char16_t unit : name) item.push_back(static_cast<std::uint8_t>(unit));
    item.push_back(0);
  } else {
    put_utf16(item, name);
    put_u16(item, 0);
  }
  // Extension block 0xBEEF0004, which holds the long name.
  put_u16(item, static_cast<std::uint32_t>(24 + long_size));
  put_u16(item, 0x0008);
  put_u32(item, 0xBEEF0004);
  put_u32(item, 0);  // creation date and time
  put_u32(item, 0);  // last access date and time
  put_u16(item, 0x002A);
  put_u32(item, 0);
  put_utf16(item, name);
  put_u16(item, 0);
  put_u16(item, 0x0014);
  return item;
}

Result<std::vector<std::uint8_t>> shell_link_items(std::u16string_view target) {
  if (!is_valid_utf16(target)) return fail("the target's path is not valid Unicode");
  const auto parts = path_components(target);
  // Needs a drive prefix, the root and at least one name, so "C:\" alone and "\\srv\share\a" are
  // both refused.
  if (parts.size() < 3 || parts[0].size() != 2 || !is_ascii_letter(parts[0][0]) ||
      parts[1] != u"\\") {
    return fail("the target is not an absolute path that begins with a drive letter");
  }
  std::vector<std::uint8_t> items;
  // The computer folder.
  put_u16(items, 0x14);
  items.push_back(0x1F);
  items.push_back(0x50);
  items.insert(items.end(), std::begin(MY_COMPUTER_CLSID), std::end(MY_COMPUTER_CLSID));
  // The drive.
  put_u16(items, 0x19);
  items.push_back(0x2F);
  // The drive letter is copied as one byte, which the ASCII-letter check on parts[0] allows.
  items.push_back(static_cast<std::uint8_t>(target[0]));
  items.push_back(':');
  items.push_back('\\');
  put_zeros(items, 19);
  for (std::size_t i = 2; i < parts.size(); ++i) {
    const auto item = shell_file_item(parts[i], i + 1 < parts.size());
    if (item.size() > MAX_U16) return fail("the target's path is too long for a shortcut");
    items.insert(items.end(), item.begin(), item.end());
  }
  // IDListSize counts the items and the two bytes of the terminator.
  if (items.size() + 2 > MAX_U16) return fail("the target's path is too long for a shortcut");
  return items;
}

Result<ShellLink> make_file_link(std::u16string_view target, std::uint64_t file_size,
                                 std::u16string_view canonical_name) {
  auto items = shell_link_items(target);
  if (!items) return fail(std::move(items.error()));
  ShellLink link;
  // The header field is 32 bits wide, and the cast keeps the low 32 bits of a larger size.
  link.file_size = static_cast<std::uint32_t>(file_size);
  link.items = std::move(*items);
  link.relative_path = u"./" + std::u16string(canonical_name);
  link.working_dir = std::u16string(parent_text(target));
  return link;
}

Result<std::vector<std::uint8_t>> shell_link_bytes(const ShellLink& link) {
  // The four optional strings, in the order StringData stores them. The same array drives both the
  // sizing and the writing, so the two passes agree.
  const std::optional<std::u16string>* strings[] = {&link.name, &link.relative_path,
                                                    &link.working_dir, &link.icon_location};
  std::size_t strings_size = 0;
  for (const auto* text : strings) {
    if (!*text) continue;
    // A string's length goes into a 16-bit field counted in characters, hence the limit; each
    // string costs 2 count bytes plus 2 per character.
    if ((*text)->size() > MAX_U16) return fail("a text is too long for a shortcut");
    strings_size += 2 + 2 * (*text)->size();
  }
  // Checked here as well because a ShellLink's items need not come from shell_link_items.
  if (link.items.size() + 2 > MAX_U16) return fail("the target's path is too long for a shortcut");

  std::vector<std::uint8_t> out;
  out.reserve(HEADER_SIZE + 4 + link.items.size() + strings_size + 4);
  // ShellLinkHeader.
  put_u32(out, HEADER_SIZE);
  // After the size field come 72 more header bytes (16 + 4 + 4 + 24 + 4 + 4 + 4 + 2 + 10), so the
  // header totals 0x4C = 76.
  out.insert(out.end(), std::begin(LINK_CLSID), std::end(LINK_CLSID));
  put_u32(out, link.link_flags());
  put_u32(out, link.file_attributes);
  put_zeros(out, 24);  // creation, access and write times
  put_u32(out, link.file_size);
  put_u32(out, 0);  // icon index
  put_u32(out, 1);  // SW_SHOWNORMAL
  put_u16(out, 0);  // hot key
  put_zeros(out, 10);  // reserved
  // LinkTargetIDList.
  if (!link.items.empty()) {
    put_u16(out, static_cast<std::uint32_t>(link.items.size() + 2));
    out.insert(out.end(), link.items.begin(), link.items.end());
    put_u16(out, 0);
  }
  // StringData, in the format's order.
  for (const auto* text : strings) {
    if (!*text) continue;
    // The count is in UTF-16 units rather than bytes, and no terminator follows the text.
    put_u16(out, static_cast<std::uint32_t>((*text)->size()));
    put_utf16(out, **text);
  }
  put_u32(out, 0);  // terminal block
  return out;
}

}  // namespace velmo
