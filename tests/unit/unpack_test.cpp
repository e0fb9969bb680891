/*
 * Checks how tar_call_for turns a zip path and a target folder into tar arguments and a working
 * directory whose paths all pass the code-page check. Each case injects three checks through
 * TarPathChecks: a Latin-1 test, a short-name lookup backed by a per-case map, and a plain name
 * comparison. The expected results show the choice between a path as it is, its short form, and a
 * path relative to a working directory set to the target or the zip's folder. When no form passes,
 * the call fails with a sentence naming only the paths left without one.
 */
#include "install/unpack.hpp"

#include <gtest/gtest.h>

#include <map>

#include "platform/text.hpp"

namespace velmo {
namespace {

// Stands in for the system's ANSI code page: Latin-1 passes, nothing beyond it.
bool latin1_only(std::u16string_view text) {
  // A single code unit above 0xFF fails the whole path, so one Cyrillic letter anywhere forces
  // another form.
  for (char16_t c : text) {
    if (c > 0xFF) return false;
  }
  return true;
}

// Letter case is relative_path's concern (paths_test); these paths spell alike.
bool same_name(std::u16string_view a, std::u16string_view b) { return a == b; }

// Converting to UTF-8 lets failed comparisons print readable text instead of UTF-16 code units.
std::string text(std::u16string_view s) { return utf16_to_utf8(s); }

TEST(Unpack, EachPathGoesInAFormThatPasses) {
  // A Cyrillic user name, as on an English Windows.
  const std::u16string user = u"C:\\Users\\\u0418\u0432\u0430\u043d\\AppData";
  const std::u16string temp_zip = user + u"\\Local\\Temp\\velmo-minecraft-12.zip";
  const std::u16string data = user + u"\\Roaming\\kovrun";
  // A folder named "Σ" is already a valid 8.3 name, so its short form is itself.
  const std::u16string sigma = u"C:\\Users\\\u03a3\\AppData";
  using Shorts = std::map<std::u16string, std::u16string>;
  // Only these two full paths have short forms; any other lookup reaches the end of the map and
  // returns nullopt.
  const Shorts user_shorts = {
      {temp_zip, u"C:\\Users\\D0B8~1\\AppData\\Local\\Temp\\VELMO-~1.ZIP"},
      {data, u"C:\\Users\\D0B8~1\\AppData\\Roaming\\kovrun"}};
  // zip_arg and target_arg are the expected args[1] and args[3]; working_dir stays empty in every
  // case where both arguments pass as they are or as short names.
  struct Case {
    const char* name;
    std::u16string zip, target;
    Shorts shorts;
    std::u16string zip_arg, target_arg, working_dir;
  };
  // Worked example for the no-short-names case: tar starts in the target …\AppData\Roaming\kovrun,
  // so the target is "." and the zip is reached by going up twice to AppData and down through
  // Local\Temp. When only the zip lacks a form, tar starts in the zip's folder, so the zip is
  // named by its file name alone.
  const Case cases[] = {
      {"plain paths as they are", u"C:\\Temp\\a b.zip", u"D:\\Data", {}, u"C:\\Temp\\a b.zip",
       u"D:\\Data", u""},
      {"characters of the code page as they are", u"C:\\Users\\Ren\u00e9e\\a.zip",
       u"C:\\Users\\Ren\u00e9e\\kovrun", {}, u"C:\\Users\\Ren\u00e9e\\a.zip",
       u"C:\\Users\\Ren\u00e9e\\kovrun", u""},
      {"short names", temp_zip, data, user_shorts, user_shorts.at(temp_zip), user_shorts.at(data),
       u""},
      {"only the target by its short name", u"C:\\Temp\\a.zip", data, user_shorts,
       u"C:\\Temp\\a.zip", user_shorts.at(data), u""},
      {"no short names: started in the target", temp_zip, data, {},
       u"..\\..\\Local\\Temp\\velmo-minecraft-12.zip", u".", data},
      {"a short name that is the name itself", sigma + u"\\Local\\Temp\\a.zip",
       sigma + u"\\Roaming\\kovrun",
       {{sigma + u"\\Roaming\\kovrun", sigma + u"\\Roaming\\kovrun"}},
       u"..\\..\\Local\\Temp\\a.zip", u".", sigma + u"\\Roaming\\kovrun"},
      {"the target has no form: the zip as it is", u"D:\\Temp\\a.zip", data, {}, u"D:\\Temp\\a.zip",
       u".", data},
      {"the zip has no form: started in its folder", temp_zip, u"D:\\Data", {},
       u"velmo-minecraft-12.zip", u"D:\\Data", user + u"\\Local\\Temp"},
      {"the zip has no form, the target is reached from its folder",
       user + u"\\Local\\\u0416\\a.zip", data, {}, u"a.zip", u"..\\..\\Roaming\\kovrun",
       user + u"\\Local\\\u0416"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built for each case so the lookup lambda reads that case's map; c outlives the call because
    // the checks are used only inside this iteration.
    const TarPathChecks checks{latin1_only,
                               [&](std::u16string_view path) -> std::optional<std::u16string> {
                                 const auto found = c.shorts.find(std::u16string(path));
                                 if (found == c.shorts.end()) return std::nullopt;
                                 return found->second;
                               },
                               same_name};
    const Result<TarCall> call = tar_call_for(c.zip, c.target, checks);
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(text(call->working_dir), text(c.working_dir));
    // The command line is always -xf, the zip, -C, the target, in that order.
    ASSERT_EQ(call->args.size(), 4u);
    EXPECT_EQ(text(call->args[0]), "-xf");
    EXPECT_EQ(text(call->args[1]), text(c.zip_arg));
    EXPECT_EQ(text(call->args[2]), "-C");
    EXPECT_EQ(text(call->args[3]), text(c.target_arg));
  }
}

TEST(Unpack, NoFormNamesThePathsThatHaveNone) {
  // With no short names at all, only the raw path or a relative path can pass, which is what these
  // failures exercise.
  const TarPathChecks checks{latin1_only, [](std::u16string_view) { return std::nullopt; },
                             same_name};
  struct Case {
    std::u16string zip, target;
    std::string error;
  };
  const Case cases[] = {
      // Another volume: no relative path either way.
      {u"C:\\\u0418\u0432\u0430\u043d\\a.zip", u"D:\\\u041e\u043b\u044f",
       "tar can't be given the paths C:\\Иван\\a.zip and D:\\Оля: they have characters outside "
       "the system's code page."},
      // One volume, but each relative path passes through the other's name.
      {u"C:\\\u0418\u0432\u0430\u043d\\a.zip", u"C:\\\u041e\u043b\u044f",
       "tar can't be given the paths C:\\Иван\\a.zip and C:\\Оля: they have characters outside "
       "the system's code page."},
      // The target passes, but neither the zip nor its own name does.
      {u"C:\\\u0418\\\u0418.zip", u"C:\\Data",
       "tar can't be given the path C:\\И\\И.zip: it has characters outside the system's code "
       "page."},
  };
  for (const Case& c : cases) {
    const Result<TarCall> call = tar_call_for(c.zip, c.target, checks);
    ASSERT_FALSE(call) << text(c.zip);
    // The sentence switches between "the path" and "the paths" according to how many of the two
    // have no form.
    EXPECT_EQ(call.error(), c.error);
  }
}

}  // namespace
}  // namespace velmo
