// The window set-up's view of the real system under Wine: environment variables
// as raw OS text and the default install folder.
#include <windows.h>

#include <gtest/gtest.h>

#include "main/app.hpp"
#include "platform/known_folders_win.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Sets (or with nullptr removes) a variable for the test's length.
class ScopedVariable {
 public:
  // Calling GetEnvironmentVariableW with no buffer returns the size needed including the
  // terminator, and 0 means the variable is absent; the second call returns the length without the
  // terminator, so for "ab" the buffer of 3 is cut to 2.
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size != 0) {
      old_.emplace(size, L'\0');
      old_->resize(GetEnvironmentVariableW(name, old_->data(), size));
    }
    SetEnvironmentVariableW(name, value);
  }
  // Puts back the saved value, or removes the variable if it was absent before.
  ~ScopedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

TEST(WindowEnvironment, ReduceMotionByExistenceEvenEmpty) {
  // The environment is taken once, yet each block expects the current variable, so every query
  // must read the system at call time.
  const AppEnvironment env = system_environment();
  {
    // Only absence turns reduce motion off; an empty value, "0" and a lone surrogate that is not
    // valid UTF-16 all count as set.
    ScopedVariable unset(L"VELMO_REDUCE_MOTION", nullptr);
    EXPECT_FALSE(env.reduce_motion());
  }
  {
    ScopedVariable empty(L"VELMO_REDUCE_MOTION", L"");
    EXPECT_TRUE(env.reduce_motion());
  }
  {
    ScopedVariable set(L"VELMO_REDUCE_MOTION", L"0");
    EXPECT_TRUE(env.reduce_motion());
  }
  {
    const wchar_t lone_surrogate[] = {0xD800, 0};
    ScopedVariable odd(L"VELMO_REDUCE_MOTION", lone_surrogate);
    EXPECT_TRUE(env.reduce_motion());
  }
}

TEST(WindowEnvironment, WindirUnchangedOrAbsent) {
  const AppEnvironment env = system_environment();
  {
    ScopedVariable set(L"WINDIR", L"D:\\Win dows");
    EXPECT_EQ(env.windir(), std::optional<fs::path>(fs::path(L"D:\\Win dows")));
    EXPECT_EQ(fonts_folder(env.windir()), fs::path(L"D:\\Win dows\\Fonts"));
  }
  {
    ScopedVariable empty(L"WINDIR", L"");
    // An empty WINDIR stays an empty path and yields the relative "Fonts"; only an absent one
    // falls back to C:\Windows\Fonts.
    EXPECT_EQ(env.windir(), std::optional<fs::path>(fs::path()));
    EXPECT_EQ(fonts_folder(env.windir()), fs::path(L"Fonts"));
  }
  {
    ScopedVariable unset(L"WINDIR", nullptr);
    EXPECT_EQ(env.windir(), std::nullopt);
    EXPECT_EQ(fonts_folder(env.windir()), fs::path(L"C:\\Windows\\Fonts"));
  }
  {
    // 600 characters is beyond MAX_PATH (260), so the read must not depend on a fixed-size buffer.
    const std::wstring long_value(600, L'x');
    ScopedVariable set(L"WINDIR", long_value.c_str());
    EXPECT_EQ(env.windir(), std::optional<fs::path>(fs::path(long_value)));
  }
}

TEST(WindowEnvironment, LocalAppDataAndFontFiles) {
  const AppEnvironment env = system_environment();
  EXPECT_EQ(env.local_app_data(), known_folder_path(KnownFolder::LocalAppData));
  ASSERT_TRUE(env.local_app_data());
  // With no chosen folder, the install folder is LocalAppData\Programs\Velmo.
  EXPECT_EQ(default_install_dir(std::nullopt, env.local_app_data()),
            *known_folder_path(KnownFolder::LocalAppData) / L"Programs" / L"Velmo");

  // a file under a name that is not ASCII reads whole
  const fs::path dir = fs::temp_directory_path() / L"h7-fonts-\u00e9\u4e2d";
  // The error code keeps create and remove from throwing; a failed create shows up in the
  // CreateFileW assertion.
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The explicit length of 6 keeps the leading zero bytes, which a plain C string would cut off.
  const std::string bytes("\x00\x01\x02ttf", 6);
  {
    HANDLE f = CreateFileW((dir / L"segoeui.ttf").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
  }
  const auto got = env.read_file(dir / L"segoeui.ttf");
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(got->begin(), got->end()), bytes);
  // A file that does not exist gives an empty result.
  EXPECT_FALSE(env.read_file(dir / L"consola.ttf"));
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace velmo
