// Starting programs by bare name, the pure part: argument quoting, the command
// line and the search order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// One argument as the C runtime's parser reads it back: quoted when it is empty or
// holds a space or a tab; quotes and the backslashes before them are escaped.
std::u16string quote_argument(std::u16string_view arg);

// "\"NAME\"" followed by each argument after one space.
std::u16string build_command_line(std::u16string_view program_name,
                                  const std::vector<std::u16string>& args);

// Looks for NAME.exe in each folder in order; gives the first that exists.
std::optional<std::u16string> find_program_in(
    std::u16string_view bare_name, const std::vector<std::u16string>& folders,
    const std::function<bool(const std::u16string&)>& is_file);

// Splits a PATH value at ';', dropping empty entries and surrounding quotes.
std::vector<std::u16string> split_path_variable(std::u16string_view value);

inline constexpr std::string_view PROGRAM_NOT_FOUND = "program not found";

}  // namespace velmo
