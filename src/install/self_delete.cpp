/*
 * Keeps the one pending self-delete record in a process-wide slot and builds, as plain text, the
 * cmd arguments and the child's environment block for it. The slot is filled by
 * store_pending_self_delete and emptied by take_pending_self_delete under the same mutex, so each
 * stored record is taken at most once. self_delete_environment collects the names that the paths
 * enclose in percent signs through percent_names, gives up when one of them is a fixed name, and
 * hands the rest to environment_block. That function drops those names, adds the path variables
 * and sorts everything by name.
 */
#include "install/self_delete.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace velmo {

// ---- the slot ----------------------------------------------------------------------

namespace {

struct PendingSelfDelete {
  std::mutex mutex;
  std::optional<SelfDelete> record;
};

PendingSelfDelete pending_self_delete;

// The name of "NAME=VALUE"; a leading '=' belongs to the name ("=C:=C:\x").
std::u16string_view name_of(std::u16string_view entry) {
  // The search starts at 1 so that a leading '=' stays in the name: "=C:=C:\x" finds '=' at 3 and
  // gives "=C:". An entry without any '=' is all name.
  const std::size_t eq = entry.find(u'=', 1);
  return eq == std::u16string_view::npos ? entry : entry.substr(0, eq);
}

}  // namespace

void store_pending_self_delete(SelfDelete record) {
  std::lock_guard lock(pending_self_delete.mutex);
  pending_self_delete.record = std::move(record);
}

std::optional<SelfDelete> take_pending_self_delete() {
  std::lock_guard lock(pending_self_delete.mutex);
  // The exchange leaves the slot empty, so a second take right after gives nothing.
  return std::exchange(pending_self_delete.record, std::nullopt);
}

// ---- the command -------------------------------------------------------------------

std::u16string self_delete_arguments(bool remove_dir) {
  // /V:OFF: no delayed expansion, whatever the registry says, so '!' stays literal.
  std::u16string text = u"/V:OFF /C ping 127.0.0.1 -n 3 >nul & del /f /q \"%";
  // Only the variable's name goes into the text; cmd puts the path in its place inside the quotes
  // when it runs.
  text += SELF_DELETE_EXE_VARIABLE;
  text += u"%\"";
  if (remove_dir) {
    text += u" & rmdir \"%";
    text += SELF_DELETE_DIR_VARIABLE;
    text += u"%\"";
  }
  return text;
}

std::vector<std::u16string> percent_names(std::u16string_view text) {
  std::vector<std::u16string> names;
  std::size_t open = text.find(u'%');
  while (open != std::u16string_view::npos) {
    const std::size_t close = text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) break;
    const std::u16string_view whole = text.substr(open + 1, close - open - 1);
    // Without a ':' the cut is the whole text, so it is added once. "X:~1,2" gives "X" and then
    // "X:~1,2", and "=C:" gives only "=C:" because its cut is empty.
    const std::u16string_view name = whole.substr(0, whole.find(u':'));
    if (!name.empty()) names.emplace_back(name);
    if (whole.size() != name.size()) names.emplace_back(whole);  // "%=C:%" names "=C:"
    // The closing sign also opens the next pair: in "%A%B%" the pairs are 0..2 and 2..4, so both
    // "A" and "B" are taken.
    open = close;
  }
  return names;
}

std::vector<std::u16string> environment_strings(std::u16string_view block) {
  std::vector<std::u16string> strings;
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find(u'\0', start);
    if (end == std::u16string_view::npos) end = block.size();
    // An empty string ends the block, and anything after it is ignored. A block that lacks its
    // final NUL still gives its last string.
    if (end == start) break;  // the closing empty string
    strings.emplace_back(block.substr(start, end - start));
    start = end + 1;
  }
  return strings;
}

std::u16string environment_block(const std::vector<std::u16string>& strings,
                                 const std::vector<std::u16string>& drop,
                                 const std::vector<EnvironmentVariable>& set,
                                 CompareNames compare) {
  const auto left_out = [&](std::u16string_view name) {
    for (const auto& d : drop) {
      if (compare(name, d) == 0) return true;
    }
    for (const auto& s : set) {
      if (compare(name, s.name) == 0) return true;
    }
    return false;
  };
  std::vector<std::u16string> entries;
  for (const auto& entry : strings) {
    // Empty strings are skipped. Names in SET are dropped here too, so an inherited value never
    // sits next to the new one.
    if (!entry.empty() && !left_out(name_of(entry))) entries.push_back(entry);
  }
  for (const auto& s : set) entries.push_back(s.name + u'=' + s.value);
  // By name alone: "A=1" goes before "A-B=2" although '=' sorts after '-'.
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    return compare(name_of(a), name_of(b)) < 0;
  });
  std::u16string block;
  for (const auto& entry : entries) {
    block += entry;
    block += u'\0';
  }
  // This extra NUL follows the last string's own NUL and closes the block.
  block += u'\0';
  return block;
}

std::optional<std::u16string> self_delete_environment(const std::vector<std::u16string>& strings,
                                                      std::u16string_view exe_path,
                                                      std::u16string_view dir_to_remove,
                                                      CompareNames compare) {
  std::vector<std::u16string> drop = percent_names(exe_path);
  for (auto& name : percent_names(dir_to_remove)) drop.push_back(std::move(name));
  // Names that no environment can take away: ours, and the ones cmd makes up itself.
  static constexpr std::u16string_view FIXED_NAMES[] = {
      SELF_DELETE_EXE_VARIABLE, SELF_DELETE_DIR_VARIABLE, u"CD", u"DATE", u"TIME", u"RANDOM",
      u"ERRORLEVEL", u"CMDEXTVERSION", u"CMDCMDLINE", u"HIGHESTNUMANODENUMBER", u"__CD__",
      u"__APPDIR__"};
  for (const auto& name : drop) {
    for (std::u16string_view fixed : FIXED_NAMES) {
      // A fixed name can't be taken out of the child's environment, so a path naming one gives
      // nothing and no command is started.
      if (compare(name, fixed) == 0) return std::nullopt;
    }
  }
  drop.emplace_back(SELF_DELETE_DIR_VARIABLE);  // never pass on one from our own parent
  std::vector<EnvironmentVariable> set{{std::u16string(SELF_DELETE_EXE_VARIABLE),
                                        std::u16string(exe_path)}};
  if (!dir_to_remove.empty()) {
    set.push_back({std::u16string(SELF_DELETE_DIR_VARIABLE), std::u16string(dir_to_remove)});
  }
  return environment_block(strings, drop, set, compare);
}

}  // namespace velmo
