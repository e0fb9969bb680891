// Environment variables of this process.
#pragma once

#include <optional>
#include <string>

namespace velmo {

// The variable's value as raw OS text: present (even empty) or absent.
std::optional<std::wstring> environment_variable(const wchar_t* name);

}  // namespace velmo
