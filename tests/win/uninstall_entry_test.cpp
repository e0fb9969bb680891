// The uninstall entry in this prefix's HKCU: every test starts and ends without the key.
#include "install/uninstall_entry.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "install/constants.hpp"
#include "platform/handles_win.hpp"
#include "platform/text_win.hpp"

namespace velmo {
namespace {

// The entry's key path under HKEY_CURRENT_USER, widened once for every helper below.
const std::wstring KEY = to_wide(UNINSTALL_KEY);

struct RawValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

// Produces UTF-16 little-endian bytes with a terminating zero unit by default, so L"AB" gives 41
// 00 42 00 00 00.
std::vector<BYTE> bytes_of(std::wstring_view units, bool with_nul = true) {
  std::vector<BYTE> out;
  for (wchar_t c : units) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  if (with_nul) out.insert(out.end(), {0, 0});
  return out;
}

// Little-endian, so 1025 gives 01 04 00 00.
std::vector<BYTE> dword_bytes(DWORD v) {
  return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
          static_cast<BYTE>(v >> 24)};
}

// The key is created if it is missing. An ASSERT failure here returns from this helper only: the
// failure is recorded and the calling test goes on.
void set_raw(const wchar_t* name, DWORD type, const std::vector<BYTE>& bytes) {
  unique_hkey key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, KEY.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key.get(), name, 0, type, bytes.data(),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
}

// Returns nothing when the key or the value is missing, or when either query fails. The first
// query learns the size, the second reads the data.
std::optional<RawValue> get_raw(const wchar_t* name) {
  unique_hkey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KEY.c_str(), 0, KEY_READ, key.put())) return std::nullopt;
  RawValue v;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), name, nullptr, &v.type, nullptr, &size)) return std::nullopt;
  v.bytes.resize(size);
  if (RegQueryValueExW(key.get(), name, nullptr, &v.type, v.bytes.data(), &size)) {
    return std::nullopt;
  }
  // The second query stores the byte count it actually wrote, so the vector is trimmed to it.
  v.bytes.resize(size);
  return v;
}

bool key_exists() {
  unique_hkey key;
  return RegOpenKeyExW(HKEY_CURRENT_USER, KEY.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// The key's value names, sorted.
std::vector<std::wstring> value_names() {
  unique_hkey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KEY.c_str(), 0, KEY_READ, key.put())) return {};
  std::vector<std::wstring> names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumValueW overwrites the length with the count it copied, so the length is reset to the
    // buffer's capacity on every pass. Any result other than success ends the loop.
    DWORD length = std::size(name);
    if (RegEnumValueW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr)) break;
    names.emplace_back(name, length);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class UninstallEntry : public ::testing::Test {
 protected:
  // Deleting in both SetUp and TearDown keeps a key left by a crashed run out of every test. The
  // result is ignored because the key is usually absent.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, KEY.c_str()); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, KEY.c_str()); }
};

// ---- registered_install_dir ------------------------------------------------------

TEST_F(UninstallEntry, MissingKeyOrValueGivesNothing) {
  EXPECT_FALSE(registered_install_dir());
  // A key that exists but has no InstallLocation also gives nothing.
  set_raw(L"DisplayName", REG_SZ, bytes_of(L"Velmo"));
  EXPECT_FALSE(registered_install_dir());
}

TEST_F(UninstallEntry, ReadsInstallLocationByType) {
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
    std::optional<std::wstring> expected;
  };
  // 0xD800 is a high surrogate followed by 'l', so it has no partner.
  const std::wstring lone = std::wstring(L"C:\\Ve") + wchar_t(0xD800) + L"lmo\\x";
  // String types give their text, and other types give nothing. REG_EXPAND_SZ stays unexpanded,
  // REG_MULTI_SZ is joined with '\n', an unpaired surrogate becomes U+FFFD, and empty or NUL-only
  // data gives an empty text rather than nothing.
  const Case cases[] = {
      {"plain", REG_SZ, bytes_of(L"C:\\Games\\Velmo"), L"C:\\Games\\Velmo"},
      {"empty", REG_SZ, {}, L""},
      {"only NUL", REG_SZ, bytes_of(L""), L""},
      {"several NULs", REG_SZ, bytes_of(std::wstring(3, L'\0')), L""},
      {"dword", REG_DWORD, dword_bytes(5), std::nullopt},
      {"binary", REG_BINARY, bytes_of(L"C:\\V"), std::nullopt},
      {"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}, std::nullopt},
      {"expand kept", REG_EXPAND_SZ, bytes_of(L"%LOCALAPPDATA%\\Programs\\Velmo"),
       L"%LOCALAPPDATA%\\Programs\\Velmo"},
      {"multi", REG_MULTI_SZ, bytes_of(std::wstring(L"A\0B\0", 4)), L"A\nB"},
      {"lone surrogate", REG_SZ, bytes_of(lone), L"C:\\Ve\uFFFDlmo\\x"},
      {"relative", REG_SZ, bytes_of(L"Velmo"), L"Velmo"},
  };
  for (const auto& c : cases) {
    set_raw(L"InstallLocation", c.type, c.bytes);
    const auto dir = registered_install_dir();
    // ASSERT stops the loop at the first mismatch, so *c.expected below is only read when it holds
    // a value.
    ASSERT_EQ(dir.has_value(), c.expected.has_value()) << c.name;
    if (dir) {
      EXPECT_EQ(dir->native(), *c.expected) << c.name;
    }
  }
}

TEST_F(UninstallEntry, LongValueIsReadWhole) {
  std::wstring path = L"C:\\";
  while (path.size() < 1500) path += L"abcdefghi\\";
  path += L"Velmo";
  // Guards that the value stays over 2048 bytes, so the read must still return it whole at this
  // length.
  ASSERT_GT((path.size() + 1) * 2, 2048u);
  set_raw(L"InstallLocation", REG_SZ, bytes_of(path));
  const auto dir = registered_install_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->native(), path);
}

// ---- write_uninstall_entry -------------------------------------------------------

TEST_F(UninstallEntry, InstallOverAnEarlierOneRewritesAllNineValues) {
  // The earlier install's nine values are rewritten below.
  ASSERT_TRUE(write_uninstall_entry(L"C:\\Old\\Velmo", "0.9", 5000));
  // A value the writer doesn't own must survive the rewrite.
  set_raw(L"Other", REG_SZ, bytes_of(L"keep me"));
  set_raw(L"DisplayName", REG_DWORD, dword_bytes(7));  // wrong type, must be replaced

  // Non-ASCII text checks that the path is stored as UTF-16 unchanged.
  const std::wstring dir = L"C:\\Users\\T\u00ebst User\\AppData\\Local\\Programs\\Velmo";
  // 1049600 bytes / 1024 = 1025 KiB, the EstimatedSize expected below.
  auto written = write_uninstall_entry(dir, "1.2.3-\u00df", 1049600);
  ASSERT_TRUE(written) << written.error();

  const struct {
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> bytes;
  } expected[] = {
      {L"DisplayName", REG_SZ, bytes_of(L"Velmo")},
      {L"DisplayVersion", REG_SZ, bytes_of(L"1.2.3-\u00df")},
      {L"Publisher", REG_SZ, bytes_of(L"Velmo")},
      {L"InstallLocation", REG_SZ, bytes_of(dir)},
      {L"DisplayIcon", REG_SZ, bytes_of(dir + L"\\kovrun.exe")},
      {L"UninstallString", REG_SZ, bytes_of(L"\"" + dir + L"\\uninstall.exe\" --uninstall")},
      {L"EstimatedSize", REG_DWORD, dword_bytes(1025)},
      {L"NoModify", REG_DWORD, dword_bytes(1)},
      {L"NoRepair", REG_DWORD, dword_bytes(1)},
      {L"Other", REG_SZ, bytes_of(L"keep me")},
  };
  for (const auto& e : expected) {
    const auto v = get_raw(e.name);
    ASSERT_TRUE(v) << narrow(e.name);
    EXPECT_EQ(v->type, e.type) << narrow(e.name);
    EXPECT_EQ(v->bytes, e.bytes) << narrow(e.name);
  }
  // The folder that was written reads back through registered_install_dir.
  EXPECT_EQ(registered_install_dir()->native(), dir);
}

TEST_F(UninstallEntry, FolderTextKeepsItsFormAndReplacesLoneSurrogates) {
  // 0xDC00 is a lone low surrogate, and the path ends in a backslash.
  const std::wstring lone = std::wstring(L"D:\\X") + wchar_t(0xDC00) + L"\\Velmo\\";
  ASSERT_TRUE(write_uninstall_entry(lone, "0.1.0", 0));
  EXPECT_EQ(get_raw(L"InstallLocation")->bytes, bytes_of(L"D:\\X\uFFFD\\Velmo\\"));
  // The trailing backslash is not doubled when kovrun.exe is appended.
  EXPECT_EQ(get_raw(L"DisplayIcon")->bytes, bytes_of(L"D:\\X\uFFFD\\Velmo\\kovrun.exe"));
  EXPECT_EQ(get_raw(L"EstimatedSize")->bytes, dword_bytes(0));
}

// The KiB value is the byte count divided by 1024 and rounded down, then cut to 32 bits. For
// example, 1049599 gives 1024 and 1023 gives 0.
TEST_F(UninstallEntry, EstimatedSizeIsWholeKibInLow32Bits) {
  const struct {
    std::uint64_t bytes;
    DWORD kib;
  } cases[] = {
      {1048576, 1024},
      {1049599, 1024},
      {1049600, 1025},
      {1023, 0},
      {(std::uint64_t{1} << 42) + 2048, 2},  // 2^42 bytes is 2^32 KiB: the high bits drop
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_uninstall_entry(L"C:\\Velmo", "1", c.bytes));
    const auto v = get_raw(L"EstimatedSize");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->bytes, dword_bytes(c.kib)) << c.bytes;
  }
}

// The writer's registry calls failing as Windows' can where Wine's won't (it
// enforces no access rules on keys): the key refused, or a value refused part-way
// (the key deleted meanwhile, or the system out of resources). The first failure
// ends the writing with the system's text for its code; what was written stays.
TEST_F(UninstallEntry, FailedRegistryCallEndsTheWritingWithTheSystemsText) {
  // The writer is expected to set the values in exactly this order; the tried list is compared
  // with a prefix of it.
  const std::vector<std::wstring> all_values = {
      L"DisplayName", L"DisplayVersion", L"Publisher", L"InstallLocation", L"DisplayIcon",
      L"UninstallString", L"EstimatedSize", L"NoModify", L"NoRepair"};
  const struct {
    const char* name;
    const wchar_t* refused;  // the value whose write fails; nullptr: the key itself
    LSTATUS code;
  } cases[] = {
      {"key", nullptr, ERROR_ACCESS_DENIED},
      {"first value", L"DisplayName", ERROR_KEY_DELETED},
      {"last value", L"NoRepair", ERROR_NO_SYSTEM_RESOURCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the key, because the previous case left some values behind.
    RegDeleteTreeW(HKEY_CURRENT_USER, KEY.c_str());
    std::vector<std::wstring> tried;
    UninstallEntryCalls calls;
    if (c.refused == nullptr) {
      // The refused creation returns the code without making the key, so no value is ever tried.
      calls.create_key = [&](const wchar_t*, HKEY*) { return c.code; };
    }
    // Every attempt is recorded, and each call except the refused one goes to the real registry
    // write.
    calls.set_value = [&](HKEY key, const wchar_t* name, DWORD type, const BYTE* data,
                          DWORD size) {
      tried.emplace_back(name);
      if (c.refused != nullptr && tried.back() == c.refused) return c.code;
      return set_key_value(key, name, type, data, size);
    };

    auto r = write_uninstall_entry(L"C:\\Velmo", "1", 1, calls);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "Couldn't register the uninstaller: " + os_error_text(static_cast<DWORD>(c.code)));

    // Nothing after the refused call is tried; everything before it is written.
    const auto refused_at = c.refused == nullptr
                                ? all_values.begin()
                                : std::find(all_values.begin(), all_values.end(), c.refused) + 1;
    EXPECT_EQ(tried, std::vector<std::wstring>(all_values.begin(), refused_at));
    if (c.refused == nullptr) {
      EXPECT_FALSE(key_exists());
    } else {
      // The refused value was never stored, so it is dropped. With DisplayName refused, the key
      // exists with no values.
      tried.pop_back();
      std::sort(tried.begin(), tried.end());
      EXPECT_EQ(value_names(), tried);
    }
  }
}

// ---- delete_uninstall_entry ------------------------------------------------------

TEST_F(UninstallEntry, DeleteRemovesKeyWithSubkeysAndIsSilentWhenMissing) {
  ASSERT_TRUE(write_uninstall_entry(L"C:\\Velmo", "1", 1));
  {
    unique_hkey sub;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (KEY + L"\\Sub").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, sub.put(), nullptr),
              ERROR_SUCCESS);
  }
  delete_uninstall_entry();
  EXPECT_FALSE(key_exists());
  // A second deletion with the key already gone must neither fail the test nor recreate the key.
  delete_uninstall_entry();
  EXPECT_FALSE(key_exists());
  // The parent key stays.
  unique_hkey parent;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                          L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                          KEY_READ, parent.put()),
            ERROR_SUCCESS);
}

}  // namespace
}  // namespace velmo
