// Shell link files on disk: a link prepared from a real target, and written out.
// Errors of the system read "io:" followed by its error text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/result.hpp"
#include "platform/shell_link.hpp"

namespace velmo {

// Reads the target's metadata (following links) and its canonical name, and
// starts a link to it (see make_file_link). Fails for a folder.
Result<ShellLink> prepare_file_link(const std::filesystem::path& target);

// Creates or truncates the file at `link_path` and writes a link's bytes (from
// shell_link_bytes) to it. The folder must exist.
Status write_shell_link(std::span<const std::uint8_t> bytes, const std::filesystem::path& link_path);

}  // namespace velmo
