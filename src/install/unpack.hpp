// How the paths of an unpack reach tar. The system's tar reads its command line
// through the ANSI code page: a character outside it is lost or replaced by a
// look-alike, so each path goes in a form that survives that, or not at all.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.hpp"
#include "platform/result.hpp"

namespace velmo {

// The arguments of "tar -xf ZIP -C TARGET" and the folder tar starts in (empty:
// the installer's own).
struct TarCall {
  std::vector<std::u16string> args;
  std::u16string working_dir;
};

// A path's short (8.3) form, or nothing.
using ShortPathLookup = std::function<std::optional<std::u16string>(std::u16string_view)>;

struct TarPathChecks {
  // The text reaches tar unchanged.
  std::function<bool(std::u16string_view)> passes;
  ShortPathLookup short_path;
  SameName same_name;
};

// The first of these whose every path passes, each path as it is, else by its
// short form, else (in the last two) relative to the folder tar starts in:
//   tar -xf ZIP -C TARGET
//   tar -xf ZIP -C .           started in TARGET
//   tar -xf NAME -C TARGET     started in the zip's folder, NAME the zip's name
// When none does, the sentence names each path that has no form of its own.
Result<TarCall> tar_call_for(std::u16string_view zip, std::u16string_view target,
                             const TarPathChecks& checks);

// Why an unpack didn't run.
struct UnpackError {
  enum class Kind {
    PathNotPassable,  // tar can't be given a path (the text says which)
    TarNotRun,        // tar can't be found, started or waited for (the system's text)
  };
  Kind kind;
  std::string text;
};

// An optional step's sentence for a failed unpack of WHAT ("the game files").
std::string unpack_failure_sentence(std::string_view what, const UnpackError& error);

}  // namespace velmo
