/*
 * Chooses how an unpack's zip and target paths are handed to tar so that each passes the checks in
 * TarPathChecks. tar_call_for tries three shapes in order: both paths absolute (as they are or in
 * short form), then tar started in the target with the zip absolute or relative to it, then tar
 * started in the zip's folder with only the zip's name. When none works it builds one sentence
 * naming each path with no absolute form. unpack_failure_sentence turns an UnpackError into the
 * sentence an optional step reports.
 */
#include "install/unpack.hpp"

#include "platform/text.hpp"

namespace velmo {

namespace {

// The path as it is, else its short form, when that passes.
std::optional<std::u16string> absolute_form(std::u16string_view path, const TarPathChecks& checks) {
  if (checks.passes(path)) return std::u16string(path);
  std::optional<std::u16string> short_form = checks.short_path(path);
  if (short_form && checks.passes(*short_form)) return short_form;
  return std::nullopt;
}

std::optional<std::u16string> relative_form(std::u16string_view path, std::u16string_view base,
                                            const TarPathChecks& checks) {
  // The relative path is computed with checks.same_name comparing names, and kept only if its text
  // passes too.
  std::optional<std::u16string> relative = relative_path(base, path, checks.same_name);
  if (relative && checks.passes(*relative)) return relative;
  return std::nullopt;
}

TarCall tar_call(std::u16string zip, std::u16string target, std::u16string_view working_dir) {
  // Argument order is -xf ZIP -C TARGET; an empty working_dir leaves tar in the installer's own
  // folder.
  return TarCall{{u"-xf", std::move(zip), u"-C", std::move(target)}, std::u16string(working_dir)};
}

}  // namespace

Result<TarCall> tar_call_for(std::u16string_view zip, std::u16string_view target,
                             const TarPathChecks& checks) {
  const std::optional<std::u16string> zip_form = absolute_form(zip, checks);
  const std::optional<std::u16string> target_form = absolute_form(target, checks);
  if (zip_form && target_form) return tar_call(*zip_form, *target_form, {});

  // Started in the target folder.
  if (auto zip_from_target = zip_form ? zip_form : relative_form(zip, target, checks)) {
    // The zip keeps its absolute form when it has one; the target, which failed, becomes "."
    // because tar starts inside it.
    return tar_call(*zip_from_target, u".", target);
  }

  // Started in the zip's folder.
  if (const std::size_t cut = zip.find_last_of(u"\\/"); cut != std::u16string_view::npos) {
    const std::u16string_view folder = zip.substr(0, cut);
    const std::u16string_view name = zip.substr(cut + 1);
    auto target_from_folder = target_form ? target_form : relative_form(target, folder, checks);
    // An empty name comes from a zip path ending in a separator.
    if (!name.empty() && checks.passes(name) && target_from_folder) {
      return tar_call(std::u16string(name), *target_from_folder, folder);
    }
  }

  // The first shape failed, so at least one form is missing and lost holds one or two paths.
  std::vector<std::u16string_view> lost;
  if (!zip_form) lost.push_back(zip);
  if (!target_form) lost.push_back(target);
  if (lost.size() == 1) {
    return fail("tar can't be given the path " + utf16_to_utf8(lost[0]) +
                ": it has characters outside the system's code page.");
  }
  return fail("tar can't be given the paths " + utf16_to_utf8(lost[0]) + " and " +
              utf16_to_utf8(lost[1]) + ": they have characters outside the system's code page.");
}

std::string unpack_failure_sentence(std::string_view what, const UnpackError& error) {
  std::string sentence = "Couldn't unpack ";
  sentence += what;
  // Only a tar that couldn't run gets the hint about tar being missing.
  sentence += error.kind == UnpackError::Kind::TarNotRun ? " (is tar missing?): " : ": ";
  sentence += error.text;
  return sentence;
}

}  // namespace velmo
