// Shortcuts written to disk: content, replacement, missing folders, and the
// failures that must leave nothing behind.
#include "install/shortcuts.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velmo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened reads as an empty vector.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes size copies of fill. A 4096-byte old link lets the tests show that a shorter new link
// truncates it instead of leaving old bytes behind.
void write_file(const fs::path& path, std::size_t size, char fill) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(size, fill);
}

// Little-endian: bytes 0x34 then 0x12 at offset at give 0x1234. at() throws past the end, so a
// short file fails the test instead of reading past it.
std::uint32_t u16_at(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::uint32_t u32_at(const Bytes& b, std::size_t at) { return u16_at(b, at) | (u16_at(b, at + 2) << 16); }

// The four strings of a link without arguments, read back after its item list.
std::vector<std::wstring> link_strings(const Bytes& b) {
  // The item list's size is the u16 at offset 76, and its bytes follow that size field. Each
  // string is a u16 count of UTF-16 units and then the units, so "Velmo" moves on by 2 + 10 = 12
  // bytes.
  std::size_t at = 76 + 2 + u16_at(b, 76);
  std::vector<std::wstring> out;
  for (int i = 0; i < 4; ++i) {
    const std::size_t count = u16_at(b, at);
    std::wstring text;
    for (std::size_t k = 0; k < count; ++k) text += static_cast<wchar_t>(u16_at(b, at + 2 + 2 * k));
    out.push_back(text);
    at += 2 + 2 * count;
  }
  // Exactly four bytes must remain after the strings, which is the terminal block that ends the
  // file.
  EXPECT_EQ(at + 4, b.size());
  return out;
}

// The target is 3000 bytes long, so the size written into the link can be checked.
class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / L"velmo-shortcuts-test";
    std::error_code ec;
    fs::remove_all(root_, ec);
    install_dir_ = root_ / L"Velmo";
    fs::create_directories(install_dir_);
    target_ = install_dir_ / L"kovrun.exe";
    write_file(target_, 3000, 'k');
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root_, install_dir_, target_;
};

TEST_F(Shortcuts, WritesTheLinkAndReplacesAnOldOne) {
  const fs::path link = root_ / L"links" / L"Velmo.lnk";
  fs::create_directories(link.parent_path());
  write_file(link, 4096, 'x');  // longer than the link

  // The target as passed keeps its case in the item list; the relative path
  // takes the name the file really has.
  const fs::path target_as_passed = install_dir_ / L"KOVRUN.EXE";
  ASSERT_TRUE(write_shortcut(link, target_as_passed, install_dir_));
  const Bytes b = read_file(link);
  ASSERT_GT(b.size(), 76u);
  EXPECT_EQ(u32_at(b, 20), 0xDDu);
  EXPECT_EQ(u32_at(b, 24), 0x80u);
  // Offset 52 holds the target's size, 3000 here.
  EXPECT_EQ(u32_at(b, 52), 3000u);
  EXPECT_LT(b.size(), 4096u);  // link_strings checks that the terminal block ends the file

  const auto strings = link_strings(b);
  ASSERT_EQ(strings.size(), 4u);
  EXPECT_EQ(strings[0], L"Velmo");
  EXPECT_EQ(strings[1], L"./kovrun.exe");
  EXPECT_EQ(strings[2], install_dir_.wstring());
  EXPECT_EQ(strings[3], target_as_passed.wstring());
  // The file item, last in the list, carries the name as passed.
  const std::size_t list_end = 76 + 2 + u16_at(b, 76) - 2;
  const std::size_t file_item = list_end - 71;
  EXPECT_EQ(u16_at(b, file_item), 71u);
  // Bytes 14 to 23 of the item hold the name as passed, one byte per character. The relative path
  // in strings[1] uses the name the file has on disk.
  EXPECT_EQ(std::string(b.begin() + file_item + 14, b.begin() + file_item + 24), "KOVRUN.EXE");

  // Written again over itself: same bytes.
  ASSERT_TRUE(write_shortcut(link, target_as_passed, install_dir_));
  // The same inputs give the same bytes, so the output repeats byte for byte.
  EXPECT_EQ(read_file(link), b);
}

TEST_F(Shortcuts, FiveGibTargetGivesItsLow32Bits) {
  {
    // A sparse 5 GiB file: the size is set, no data written.
    HANDLE file = CreateFileW(target_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    // 5 << 30 is 5,368,709,120. Its low 32 bits are 5·2^30 − 2^32 = 2^30, the value expected at
    // offset 52.
    size.QuadPart = 5ll << 30;
    const bool sized = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(sized);
  }
  const fs::path link = root_ / L"links" / L"Velmo.lnk";
  auto written = write_shortcut(link, target_, install_dir_);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(u32_at(read_file(link), 52), 1u << 30);
  std::error_code ec;
  // The target is cut back to nothing before TearDown removes the folder. Errors are ignored.
  fs::resize_file(target_, 0, ec);
}

TEST_F(Shortcuts, CreatesAMissingStartMenuFolder) {
  const fs::path roaming = root_ / L"Roaming";
  // Only the roaming folder is known, and shortcut_paths gives the one Start Menu link under it.
  auto lookup = [&](KnownFolder id) -> std::optional<fs::path> {
    if (id == KnownFolder::RoamingAppData) return roaming;
    return std::nullopt;
  };
  const auto paths = shortcut_paths(lookup);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].wstring(), roaming.wstring() + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Velmo.lnk");

  // The Start Menu\Programs folders do not exist yet, so write_shortcut must create them.
  auto written = write_shortcut(paths[0], target_, install_dir_);
  ASSERT_TRUE(written) << written.error();
  const Bytes b = read_file(paths[0]);
  ASSERT_GT(b.size(), 76u);
  // 0x4C is 76, the offset where link_strings starts reading.
  EXPECT_EQ(u32_at(b, 0), 0x4Cu);
  EXPECT_EQ(link_strings(b)[3], target_.wstring());
}

TEST_F(Shortcuts, MissingTargetCreatesNothing) {
  const fs::path programs = root_ / L"Roaming" / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs";
  const fs::path link = programs / L"Velmo.lnk";
  auto written = write_shortcut(link, install_dir_ / L"missing.exe", install_dir_);
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Shortcut failed: io:")) << written.error();
  EXPECT_TRUE(written.error().ends_with("(os error 2)")) << written.error();
  // A missing target fails with the system's error 2 before any folder is made, so even Roaming
  // stays absent.
  EXPECT_FALSE(fs::exists(root_ / L"Roaming"));
  EXPECT_FALSE(fs::exists(link));
}

TEST_F(Shortcuts, TargetsThatCantBeLinkedFailWithoutCreatingAnything) {
  const fs::path link_dir = root_ / L"links";
  const fs::path link = link_dir / L"Velmo.lnk";
  const fs::path old_current = fs::current_path();
  // The current folder is the install folder, so the relative name does resolve to an existing
  // file. The relative name is still refused.
  fs::current_path(install_dir_);
  const fs::path targets[] = {
      L"kovrun.exe",  // relative, though it exists
      install_dir_,   // a folder
  };
  for (const fs::path& target : targets) {
    auto written = write_shortcut(link, target, install_dir_);
    ASSERT_FALSE(written) << target.string();
    EXPECT_TRUE(written.error().starts_with("Shortcut failed: ")) << written.error();
    EXPECT_FALSE(fs::exists(link_dir)) << target.string();
  }
  fs::current_path(old_current);
}

TEST_F(Shortcuts, LinkThatCantBeOpenedStaysAsItWas) {
  const fs::path link = root_ / L"links" / L"Velmo.lnk";
  fs::create_directories(link.parent_path());
  write_file(link, 10, 'x');
  // Another program holds the old link without sharing.
  HANDLE held = CreateFileW(link.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto written = write_shortcut(link, target_, install_dir_);
  CloseHandle(held);
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Shortcut failed: io:")) << written.error();
  EXPECT_TRUE(written.error().ends_with("(os error 32)")) << written.error();
  // The held link keeps its ten old bytes.
  EXPECT_EQ(read_file(link), Bytes(10, 'x'));
}

}  // namespace
}  // namespace velmo
