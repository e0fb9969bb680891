// Names shared by the engine and the window.
#pragma once

#include <string_view>

namespace velmo {

inline constexpr std::string_view PRODUCT_NAME = "Velmo";
inline constexpr std::u16string_view PRODUCT_NAME_W = u"Velmo";
inline constexpr std::u16string_view LAUNCHER_EXE = u"kovrun.exe";
inline constexpr std::u16string_view UNINSTALLER_EXE = u"uninstall.exe";
inline constexpr std::u16string_view UNINSTALL_KEY =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmo";
// The launcher's own folder name under the application data folders.
inline constexpr std::u16string_view LAUNCHER_DATA_FOLDER = u"kovrun";

}  // namespace velmo
