// The shell link bytes: the launcher's link as a golden file, the item encodings,
// and the targets the format can't describe.
#include "platform/shell_link.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Expects lowercase hex digits in pairs. A trailing unpaired digit is ignored.
Bytes from_hex(std::string_view hex) {
  Bytes out;
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  }
  return out;
}

// Reads little-endian. Bytes::at throws on an index past the end, so a buffer that is too short
// fails the test instead of reading outside it.
std::uint32_t u16_at(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::uint32_t u32_at(const Bytes& b, std::size_t at) { return u16_at(b, at) | (u16_at(b, at + 2) << 16); }

Bytes utf16le(std::u16string_view text) {
  Bytes out;
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

Bytes slice(const Bytes& b, std::size_t at, std::size_t size) {
  return Bytes(b.begin() + at, b.begin() + at + size);
}

// The launcher's link, as the install writes it for C:\Games\Velmo (target size 1,234,567).
ShellLink launcher_link(std::uint64_t size = 1234567) {
  auto link = make_file_link(u"C:\\Games\\Velmo\\kovrun.exe", size, u"kovrun.exe");
  EXPECT_TRUE(link) << link.error();
  // make_file_link already sets working_dir to the target's folder. These lines add the name and
  // icon, so the golden file covers all four strings.
  link->name = u"Velmo";
  link->working_dir = u"C:\\Games\\Velmo";
  link->icon_location = u"C:\\Games\\Velmo\\kovrun.exe";
  return *link;
}

TEST(ShellLink, LauncherLinkIsTheGoldenFile) {
  const Bytes golden = from_hex(
      "4c0000000114020000000000c000000000000046dd0000008000000000000000"
      "000000000000000000000000000000000000000087d612000000000001000000"
      "000000000000000000000000e60014001f50e04fd020ea3a6910a2d808002b30"
      "309d19002f433a5c000000000000000000000000000000000000003800310000"
      "00000000000000100047616d657300240008000400efbe00000000000000002a"
      "0000000000470061006d00650073000000140038003100000000000000000010"
      "0056656c6d6f00240008000400efbe00000000000000002a0000000000560065"
      "006c006d006f000000140047003200000000000000000020006b6f7672756e2e"
      "657865002e0008000400efbe00000000000000002a00000000006b006f007600"
      "720075006e002e006500780065000000140000000500560065006c006d006f00"
      "0c002e002f006b006f007600720075006e002e006500780065000e0043003a00"
      "5c00470061006d00650073005c00560065006c006d006f00190043003a005c00"
      "470061006d00650073005c00560065006c006d006f005c006b006f0076007200"
      "75006e002e0065007800650000000000");
  // The field checks below run before the whole-file comparison at the end, so a failure points to
  // the field that differs.
  auto bytes = shell_link_bytes(launcher_link());
  ASSERT_TRUE(bytes) << bytes.error();
  const Bytes& b = *bytes;
  // 432 = 76 header bytes + 2-byte list size + 228 item bytes + 2-byte list terminator + 120
  // string bytes + 4-byte terminal block.
  ASSERT_EQ(b.size(), 432u);

  // Header.
  EXPECT_EQ(u32_at(b, 0), 0x4Cu);
  EXPECT_EQ(slice(b, 4, 16), from_hex("0114020000000000c000000000000046"));
  EXPECT_EQ(u32_at(b, 20), 0xDDu);       // LinkFlags
  EXPECT_EQ(u32_at(b, 24), 0x80u);       // FileAttributes
  EXPECT_EQ(slice(b, 28, 24), Bytes(24, 0));  // times
  EXPECT_EQ(u32_at(b, 52), 1234567u);    // FileSize
  EXPECT_EQ(u32_at(b, 56), 0u);          // IconIndex
  EXPECT_EQ(u32_at(b, 60), 1u);          // ShowCommand
  EXPECT_EQ(slice(b, 64, 12), Bytes(12, 0));  // HotKey, reserved

  // Item list: root, drive, Games, Velmo, kovrun.exe, terminator.
  EXPECT_EQ(u16_at(b, 76), 230u);
  std::size_t at = 78;
  // Each item begins with its own 16-bit size, so adding that size lands on the next item.
  for (std::uint32_t size : {20u, 25u, 56u, 56u, 71u}) {
    EXPECT_EQ(u16_at(b, at), size) << "item at " << at;
    at += size;
  }
  EXPECT_EQ(u16_at(b, at), 0u);
  EXPECT_EQ(slice(b, 78, 20), from_hex("14001f50e04fd020ea3a6910a2d808002b30309d"));
  EXPECT_EQ(slice(b, 98, 6), from_hex("19002f433a5c"));
  // The drive item is 25 bytes: the six bytes checked above, then 19 zero bytes.
  EXPECT_EQ(slice(b, 104, 19), Bytes(19, 0));
  at += 2;
  EXPECT_EQ(at, 308u);

  // Strings: count, then UTF-16LE without terminator.
  for (std::u16string_view text : {std::u16string_view(u"Velmo"), std::u16string_view(u"./kovrun.exe"),
                                   std::u16string_view(u"C:\\Games\\Velmo"),
                                   std::u16string_view(u"C:\\Games\\Velmo\\kovrun.exe")}) {
    // The count is in UTF-16 units, not bytes, and no terminator follows.
    EXPECT_EQ(u16_at(b, at), text.size());
    EXPECT_EQ(slice(b, at + 2, 2 * text.size()), utf16le(text));
    at += 2 + 2 * text.size();
  }
  // 428 = 308 + 12 + 26 + 30 + 52, the four strings each counting 2 plus twice their length.
  EXPECT_EQ(at, 428u);
  EXPECT_EQ(u32_at(b, 428), 0u);  // TerminalBlock

  EXPECT_EQ(b, golden);
}

TEST(ShellLink, StartedLinkHoldsTargetFieldsAndParentFolder) {
  struct Case {
    std::u16string_view target;
    std::u16string_view parent;
  };
  for (const Case& c : {Case{u"C:\\Games\\Velmo\\kovrun.exe", u"C:\\Games\\Velmo"},
                        Case{u"C:\\kovrun.exe", u"C:\\"}}) {
    auto link = make_file_link(c.target, 42, u"KOVRUN.EXE");
    ASSERT_TRUE(link) << link.error();
    EXPECT_EQ(link->link_flags(), 0x99u);
    EXPECT_EQ(link->file_attributes, 0x80u);
    EXPECT_EQ(link->file_size, 42u);
    // The relative path uses the third argument, the canonical name, not the target's own
    // spelling.
    EXPECT_EQ(link->relative_path, u"./KOVRUN.EXE");  // the canonical name, not the target's
    EXPECT_EQ(link->working_dir, std::u16string(c.parent));
    EXPECT_FALSE(link->name);
    EXPECT_FALSE(link->icon_location);
  }
}

TEST(ShellLink, FolderItemForGamesAsSpelledOut) {
  const Bytes expected = {
      0x38, 0x00, 0x31, 0x00,                          // size 56, folder, zero
      0, 0, 0, 0, 0, 0, 0, 0,                          // file size, date and time
      0x10, 0x00,                                      // attributes
      'G', 'a', 'm', 'e', 's', 0x00,                   // short name
      0x24, 0x00, 0x08, 0x00, 0x04, 0x00, 0xEF, 0xBE,  // extension size, version, signature
      0, 0, 0, 0, 0, 0, 0, 0,                          // creation, last access
      0x2A, 0x00, 0, 0, 0, 0,                          //
      'G', 0, 'a', 0, 'm', 0, 'e', 0, 's', 0, 0, 0,    // long name
      0x14, 0x00};
  // For "Games": a 14-byte head, 6 bytes of short name, then a 36-byte extension block holding the
  // 12-byte long name. That gives 14 + 6 + 36 = 56.
  EXPECT_EQ(shell_file_item(u"Games", true), expected);
}

TEST(ShellLink, EvenLengthAsciiNameKeepsOddShortName) {
  const Bytes item = shell_file_item(u"kovrun.exe", false);
  // 71 = 14 + 11 (the ten letters plus NUL, with no padding to an even size) + 46. The extension
  // block's size is 24 fixed bytes + 22 bytes of UTF-16 long name.
  ASSERT_EQ(item.size(), 71u);
  EXPECT_EQ(item[2], 0x32);
  EXPECT_EQ(u16_at(item, 12), 0x20u);
  EXPECT_EQ(slice(item, 14, 11), Bytes({'k', 'o', 'v', 'r', 'u', 'n', '.', 'e', 'x', 'e', 0}));
  // The extension block follows at once, at 14 + 11.
  EXPECT_EQ(u16_at(item, 25), 46u);
  EXPECT_EQ(u16_at(item, 27), 8u);
  EXPECT_EQ(u32_at(item, 29), 0xBEEF0004u);
  EXPECT_EQ(slice(item, 47, 22), utf16le(std::u16string_view(u"kovrun.exe\0", 11)));
  EXPECT_EQ(u16_at(item, 69), 0x14u);
}

TEST(ShellLink, NonAsciiNamesUseUtf16ForBothNames) {
  struct Case {
    std::u16string_view name;
    bool folder;
    std::uint8_t type;
  };
  const Case cases[] = {
      {u"Vélmo", true, 0x35},
      {u"Spiele \U0001F3AE", true, 0x35},  // a surrogate pair counts as two units
      {u"kövrun.exe", false, 0x36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    const Bytes item = shell_file_item(c.name, c.folder);
    // A non-ASCII name is written as UTF-16 plus a two-byte NUL in both name fields. The item is
    // then 14 + names + (24 + names) = 38 + 2 × names. For example, "Vélmo" gives 12 and 62.
    const std::size_t names = 2 * c.name.size() + 2;  // S and L alike
    ASSERT_EQ(item.size(), 38 + 2 * names);
    EXPECT_EQ(u16_at(item, 0), item.size());
    // Non-ASCII names give 0x35 for a folder and 0x36 for a file, where ASCII names give 0x31 and
    // 0x32.
    EXPECT_EQ(item[2], c.type);
    EXPECT_EQ(u16_at(item, 12), c.folder ? 0x10u : 0x20u);
    Bytes name = utf16le(c.name);
    name.push_back(0);
    name.push_back(0);
    EXPECT_EQ(slice(item, 14, names), name);
    EXPECT_EQ(u16_at(item, 14 + names), 24 + names);
    EXPECT_EQ(u32_at(item, 18 + names), 0xBEEF0004u);
    EXPECT_EQ(slice(item, 36 + names, names), name);
    EXPECT_EQ(u16_at(item, 36 + 2 * names), 0x14u);
  }

  // Within a target only the non-ASCII component changes type.
  auto items = shell_link_items(u"C:\\Games\\Vélmo\\kovrun.exe");
  ASSERT_TRUE(items) << items.error();
  const Bytes& b = *items;
  // shell_link_items returns only the concatenated items, with no list size or terminator. The
  // 20-byte root item plus the 25-byte drive item put "Games" at offset 45, and the total is 45 +
  // 56 + 62 + 71.
  EXPECT_EQ(b[45 + 2], 0x31);           // Games
  EXPECT_EQ(b[45 + 56 + 2], 0x35);      // Vélmo
  EXPECT_EQ(u16_at(b, 45 + 56), 62u);
  EXPECT_EQ(b[45 + 56 + 62 + 2], 0x32);  // kovrun.exe
  EXPECT_EQ(b.size(), 45u + 56 + 62 + 71);
}

TEST(ShellLink, DriveLetterKeepsItsCaseAndSeparatorsMayBeSlashes) {
  auto items = shell_link_items(u"d:/Games//Velmo/kovrun.exe");
  ASSERT_TRUE(items) << items.error();
  // Offset 20 starts the drive item, just after the 20-byte root item. Slashes and doubled
  // separators give the same bytes as single backslashes.
  EXPECT_EQ(slice(*items, 20, 6), from_hex("19002f643a5c"));
  auto same = shell_link_items(u"d:\\Games\\Velmo\\kovrun.exe");
  ASSERT_TRUE(same);
  EXPECT_EQ(*items, *same);
}

TEST(ShellLink, FileSizeKeepsTheLow32Bits) {
  const std::uint64_t five_gib = 5ull << 30;
  auto bytes = shell_link_bytes(launcher_link(five_gib));
  ASSERT_TRUE(bytes) << bytes.error();
  // 5 GiB is 5 × 2^30 = 0x140000000. Its low 32 bits are 2^30, and the file's length does not
  // change.
  EXPECT_EQ(u32_at(*bytes, 52), 1u << 30);
  EXPECT_EQ(bytes->size(), 432u);
}

TEST(ShellLink, StringCountsAreUtf16Units) {
  ShellLink link = launcher_link();
  link.working_dir = u"D:\\Spiele \U0001F3AE\\Vélmo";  // 18 units, the emoji two of them
  auto bytes = shell_link_bytes(link);
  ASSERT_TRUE(bytes) << bytes.error();
  // 308 is where the strings start. Skipping the name (2 + 10) and the relative path (2 + 24)
  // reaches the working folder's count.
  const std::size_t at = 308 + 12 + 26;
  EXPECT_EQ(u16_at(*bytes, at), 18u);
  EXPECT_EQ(slice(*bytes, at + 2, 36), utf16le(*link.working_dir));
  // The working folder grows from 2 + 28 bytes to 2 + 36 bytes.
  EXPECT_EQ(bytes->size(), 432u - 30 + 38);
}

TEST(ShellLink, TargetsWithoutDriveLetterPathAreRefused) {
  const std::u16string lone_surrogate = std::u16string(u"C:\\Games\\") + char16_t(0xD800) + u"\\k.exe";
  // Only an absolute path with an ASCII drive letter and at least one component below the root is
  // accepted. Relative, drive-relative, rooted, root-only, UNC, verbatim and device paths, a
  // non-letter drive and a lone surrogate are all refused.
  const std::u16string_view targets[] = {
      u"kovrun.exe",
      u"Games\\kovrun.exe",
      u"C:kovrun.exe",
      u"\\Games\\kovrun.exe",
      u"C:\\",
      u"C:",
      u"",
      u"\\\\server\\share\\kovrun.exe",
      u"\\\\?\\C:\\Games\\kovrun.exe",
      u"\\\\.\\C:\\Games\\kovrun.exe",
      u"1:\\kovrun.exe",
      u"\u00C9:\\kovrun.exe",
      lone_surrogate,
  };
  for (std::u16string_view target : targets) {
    auto items = shell_link_items(target);
    EXPECT_FALSE(items) << std::string(target.begin(), target.end());
    auto link = make_file_link(target, 1, u"k.exe");
    ASSERT_FALSE(link);
    // make_file_link reports its refusal with a non-empty message, not just a missing value.
    EXPECT_FALSE(link.error().empty());
  }
}

TEST(ShellLink, SizesBeyondSixteenBitsAreRefused) {
  // One component whose item would exceed 65,535 bytes.
  const std::u16string huge_name(20000, u'\u00E9');
  // 20000 non-ASCII units give names = 40002 bytes, so the item would be 38 + 80004 bytes, too big
  // for its 16-bit size.
  EXPECT_FALSE(shell_link_items(u"C:\\" + huge_name + u"\\k.exe"));
  // Many components whose sum would.
  std::u16string deep = u"C:";
  for (int i = 0; i < 1200; ++i) deep += u"\\folder";
  // Each "folder" item is 14 + 7 + 24 + 14 = 59 bytes. 1200 of them make 70800 bytes, which
  // overflows the list's 16-bit size.
  EXPECT_FALSE(shell_link_items(deep + u"\\k.exe"));

  ShellLink link = launcher_link();
  link.working_dir = std::u16string(65536, u'x');
  EXPECT_FALSE(shell_link_bytes(link));
  link.working_dir = std::u16string(65535, u'x');
  // String counts are 16 bits, so 65535 units is the largest length accepted.
  EXPECT_TRUE(shell_link_bytes(link));
}

}  // namespace
}  // namespace velmo
