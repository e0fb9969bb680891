// settings.json: what is kept, what is refused, and the exact pretty form.
#include "install/settings_json.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace velmo {
namespace {

// The raw string holds single backslashes, and FRESH shows them doubled, as JSON escaping writes
// them.
constexpr std::string_view DIR = R"(C:\Users\Ann\AppData\Roaming\kovrun\minecraft)";

// The selected name and the folder are fixed, so each test varies only the old file's text.
std::string update(std::optional<std::string_view> old_text) {
  return updated_settings_text(old_text, "velmo-1.0.1", DIR);
}

// This is the exact expected output: keys in byte order, two-space indent, and no trailing
// newline.
const std::string FRESH =
    "{\n"
    "  \"minecraft_dir\": \"C:\\\\Users\\\\Ann\\\\AppData\\\\Roaming\\\\kovrun\\\\minecraft\",\n"
    "  \"selected\": \"velmo-1.0.1\"\n"
    "}";

// The object counts as one level. For example, nested(3) is {"a": [[]]}, with depth - 1 = 2
// bracket pairs.
std::string nested(int depth) {
  // An object whose member "a" holds DEPTH - 1 nested arrays.
  return "{\"a\": " + std::string(static_cast<std::size_t>(depth - 1), '[') +
         std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
}

TEST(SettingsJson, MissingFileGivesTheFourLines) { EXPECT_EQ(update(std::nullopt), FRESH); }

TEST(SettingsJson, RefusedDocumentsStartFromAnEmptyObject) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"array", "[1, 2]"},
      {"string", "\"text\""},
      {"null", "null"},
      {"number", "3"},
      {"invalid", "{\"a\": }"},
      {"text after the object", "{\"a\": 1} x"},
      {"second object", "{\"a\": 1}{}"},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}"},
      {"not UTF-8", "{\"a\": \"\xFF\"}"},
      {"lone surrogate escape", "{\"a\": \"\\ud800\"}"},
      {"comment", "{\"a\": 1 /* c */}"},
      {"depth 129", nested(129)},
      {"number too large for a double", "{\"a\": 1e400}"},
  };
  // Every refused document gives the same text as a missing file. Nothing from it is kept, not
  // even the members that parsed.
  for (const auto& c : cases) EXPECT_EQ(update(c.text), FRESH) << c.what;
}

TEST(SettingsJson, DepthOf128IsKept) {
  const std::string out = update(nested(128));
  EXPECT_NE(out, FRESH);
  // The 128-level document is kept, and its non-empty arrays are spread over several lines.
  EXPECT_NE(out.find("\"a\": [\n"), std::string::npos);
  // Brackets inside strings don't count as nesting.
  EXPECT_NE(update("{\"s\": \"" + std::string(200, '[') + "\"}"), FRESH);
}

TEST(SettingsJson, WhiteSpaceAroundTheDocumentIsAllowed) {
  EXPECT_EQ(update(" \t\r\n{}\r\n "), FRESH);
}

TEST(SettingsJson, MembersAreKeptSortedAndReindented) {
  const std::string old =
      R"({"zeta": {"b": [1, {"y": true, "x": null}], "a": {}}, "selected": 42, "Alpha": [], )"
      R"("minecraft_dir": {"old": 1}})";
  // Members are sorted at every level ("x" before "y" inside the array's object). The old
  // minecraft_dir object is replaced by the string. Empty containers stay as "{}" and "[]" on one
  // line.
  EXPECT_EQ(update(old),
            "{\n"
            "  \"Alpha\": [],\n"
            "  \"minecraft_dir\": \"C:\\\\Users\\\\Ann\\\\AppData\\\\Roaming\\\\kovrun\\\\minecraft\",\n"
            "  \"selected\": \"velmo-1.0.1\",\n"
            "  \"zeta\": {\n"
            "    \"a\": {},\n"
            "    \"b\": [\n"
            "      1,\n"
            "      {\n"
            "        \"x\": null,\n"
            "        \"y\": true\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "}");
}

TEST(SettingsJson, SelectedOfAnyTypeIsReplaced) {
  for (const char* old : {R"({"selected": 7})", R"({"selected": {"a": 1}})",
                          R"({"selected": [1]})", R"({"selected": null})",
                          R"({"selected": "other"})"})
    EXPECT_EQ(update(old), FRESH) << old;
}

TEST(SettingsJson, DuplicateKeysKeepTheLastValue) {
  const std::string out = update(R"({"k": 1, "k": 2})");
  // "k" sorts before "minecraft_dir", so a comma follows its line.
  EXPECT_NE(out.find("\"k\": 2,\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\"k\": 1"), std::string::npos) << out;
}

TEST(SettingsJson, KeysAreSortedByBytes) {
  // Upper case before lower case, and non-ASCII (lead byte >= 0xC2) after ASCII.
  const std::string out = update(R"({"é": 1, "b": 2, "B": 3})");
  const auto upper = out.find("\"B\"");
  const auto lower = out.find("\"b\"");
  const auto accented = out.find("\"\xC3\xA9\"");
  // 'B' (0x42) comes before 'b' (0x62), which comes before the lead byte 0xC3 of "é".
  EXPECT_LT(upper, lower);
  EXPECT_LT(lower, accented);
}

TEST(SettingsJson, StringEscapes) {
  const std::string old = R"({"s": "q\" b\\ \b\t\n\f\r \u0001\u001f \/ \u007f é \u00e9 \ud83d\ude00"})";
  const std::string out = update(old);
  EXPECT_NE(out.find("\"s\": \"q\\\" b\\\\ \\b\\t\\n\\f\\r \\u0001\\u001f / \x7f \xC3\xA9 \xC3\xA9 "
                     "\xF0\x9F\x98\x80\""),
            std::string::npos)
      << out;
  // The written path's backslashes are doubled, its slashes are not escaped.
  const std::string with_slash = updated_settings_text(std::nullopt, "velmo-1.0.1", "a/b\\c");
  EXPECT_NE(with_slash.find("\"minecraft_dir\": \"a/b\\\\c\""), std::string::npos);
}

TEST(SettingsJson, Numbers) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"0", "0"},
      {"-5", "-5"},
      {"1.50", "1.5"},
      {"1e2", "100.0"},
      {"1.0", "1.0"},
      {"-0.0", "-0.0"},
      {"0.001", "0.001"},
      {"1e-7", "1e-7"},
      {"1.5e-7", "1.5e-7"},
      {"1e100", "1e100"},
      {"-2.5E+20", "-2.5e20"},
      {"1e15", "1000000000000000.0"},
      {"1e16", "1e16"},
      {"0.1", "0.1"},
      {"123456.789", "123456.789"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
  };
  for (const auto& c : cases) {
    // "n" sorts after "minecraft_dir" but before "selected", so its line always ends with a comma.
    const std::string out = update(std::string(R"({"n": )") + c.in + "}");
    EXPECT_NE(out.find(std::string("\"n\": ") + c.out + ",\n"), std::string::npos)
        << c.in << " gave " << out;
  }
}

TEST(SettingsJson, FloatFormRoundTrips) {
  // Each printed form must parse back to the very same double, including the smallest subnormal
  // and the largest finite value.
  for (double v : {0.1 + 0.2, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, 123e-5, 4.35})
    EXPECT_EQ(std::strtod(format_json_float(v).c_str(), nullptr), v) << format_json_float(v);
  // The shortest exact form is kept, not a rounded one such as 0.3.
  EXPECT_EQ(format_json_float(0.30000000000000004), "0.30000000000000004");
  EXPECT_EQ(format_json_float(5e-324), "5e-324");
}

}  // namespace
}  // namespace velmo
