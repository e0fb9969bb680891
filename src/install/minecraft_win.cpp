// The Minecraft step: list, parts, join, unpack, jar check.
#include <windows.h>

#include <algorithm>
#include <string>

#include "install/download.hpp"
#include "install/launcher_data.hpp"
#include "install/minecraft.hpp"
#include "install/remove_tree.hpp"
#include "platform/files_win.hpp"
#include "platform/handles_win.hpp"
#include "platform/http.hpp"
#include "platform/text.hpp"
#include "platform/text_win.hpp"

namespace velmo {
namespace fs = std::filesystem;
namespace {

// Each read made while a part is appended to the joined zip uses a buffer of this size on the
// stack.
constexpr DWORD APPEND_BLOCK_BYTES = 8192;

fs::path jar_path(const fs::path& data_dir) {
  std::wstring relative = widen(MINECRAFT_JAR);
  // MINECRAFT_JAR is written with '/', which becomes '\\' to form the Windows path.
  std::replace(relative.begin(), relative.end(), L'/', L'\\');
  return data_dir / L"minecraft" / relative;
}

// Removes the step's temporary files on every way out; the normal path has
// already removed them. Declared before the open zip, so it runs after its close.
struct TemporaryFiles {
  fs::path zip;
  fs::path part;
  ~TemporaryFiles() {
    // part stays empty until the first loop pass names it. Each pass overwrites it, and earlier
    // parts were already removed after their append.
    if (!part.empty()) (void)remove_file(part);
    (void)remove_file(zip);
  }
};

Result<std::vector<std::string>> fetch_names() {
  Result<HttpResponse> response = http_get(MINECRAFT_LIST_URL);
  if (!response) return fail(response.error());
  Result<std::string> text = read_body_text(*response);
  if (!text) return fail("Couldn't read the Minecraft file list: " + text.error());
  // Invalid UTF-8 is refused here, before the list is parsed into names.
  if (!is_valid_utf8(*text)) return fail("Couldn't read the Minecraft file list: the text is not valid UTF-8");
  return minecraft_list_names(*text);
}

// Copies the whole of PART to the end of ZIP.
Status append_part(const fs::path& part, HANDLE zip) {
  unique_file source(CreateFileW(part.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!source) return fail("Disk error: " + last_os_error_text());
  char block[APPEND_BLOCK_BYTES];
  for (;;) {
    DWORD got = 0;
    // A read failure stops the copy; got == 0 at the end of the file is the normal way out.
    if (!ReadFile(source.get(), block, APPEND_BLOCK_BYTES, &got, nullptr))
      return fail("Disk error: " + last_os_error_text());
    if (got == 0) return {};
    // Exactly the bytes read are written, so a short final block is appended whole and nothing
    // more.
    if (auto written = write_to_handle(zip, {block, got}); !written)
      return fail("Disk error: " + written.error());
  }
}

Status minecraft_steps(const JobHandle& job, const KnownFolderLookup& lookup,
                       const ShortPathLookup& short_path) {
  Result<fs::path> data_dir = launcher_data_dir(lookup);
  if (!data_dir) return fail(data_dir.error());
  const fs::path jar = jar_path(*data_dir);
  std::error_code ec;
  // An existing jar means the files are in place and the step is skipped; an error from the check
  // counts as absent.
  if (fs::is_regular_file(jar, ec)) return {};

  Result<std::vector<std::string>> names = fetch_names();
  if (!names) return fail(names.error());
  // Stopping on an empty list also keeps minecraft_part_slice from dividing by zero.
  if (names->empty()) return fail("The Minecraft file list on the server is empty.");
  const std::size_t n = names->size();

  const std::string id = std::to_string(GetCurrentProcessId());
  const std::string zip_name = "velmo-minecraft-" + id + ".zip";
  Result<fs::path> zip_path = temporary_file_path(zip_name);
  if (!zip_path) return fail("Couldn't write to " + zip_name + ": " + zip_path.error());
  TemporaryFiles temp{*zip_path, {}};
  // CREATE_ALWAYS empties any zip left under the same name, and share mode 0 keeps other openers
  // out while parts are appended.
  unique_file zip(CreateFileW(temp.zip.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!zip) return fail("Couldn't write to " + path_text(temp.zip) + ": " + last_os_error_text());

  for (std::size_t i = 0; i < n; ++i) {
    const std::string& name = (*names)[i];
    // The name goes only into the URL; the part file is named by its index.
    if (is_bad_part_name(name)) return fail("Bad file name in the Minecraft file list: " + name);
    temp.part = temp.zip.parent_path() / widen("velmo-minecraft-" + id + "-" + std::to_string(i) + ".part");
    const ProgressSlice slice = minecraft_part_slice(i, n);
    const std::string label = minecraft_part_label(i, n);
    // The name is appended to DOWNLOAD_BASE unchanged, with no escaping.
    if (auto got = download_to_file(std::string(DOWNLOAD_BASE) + name, temp.part, job, slice.lo, slice.hi, label);
        !got)
      return fail(got.error());
    // After each download the bar is set to the slice's end, whatever the download last reported.
    set_step(job, slice.hi, label);
    // Parts are appended in list order, so the list's order decides the byte order of the joined
    // zip.
    if (Status appended = append_part(temp.part, zip.get()); !appended) return appended;
    (void)remove_file(temp.part);
  }
  // The handle has to close before tar reads the zip; with share mode 0, tar's open would
  // otherwise be refused.
  zip.reset();

  set_step(job, 0.955f, "Unpacking Minecraft files");
  // tar unpacks into the data folder itself, so the jar check below expects
  // minecraft/versions/26.3/26.3.jar inside the zip.
  const auto code = unpack_zip(temp.zip, *data_dir, short_path);
  if (!code) return fail(unpack_failure_sentence("the Minecraft files", code.error()));
  (void)remove_file(temp.zip);
  if (*code != 0) return fail("Couldn't unpack the Minecraft files.");

  // The jar is the test of success: a zero exit code without it still skips the step.
  if (!fs::is_regular_file(jar, ec))
    return fail("The Minecraft package didn't contain " + std::string(MINECRAFT_JAR) + ".");
  return {};
}

}  // namespace

void install_minecraft_files(const JobHandle& job, const KnownFolderLookup& lookup,
                             const ShortPathLookup& short_path) {
  // Any failure becomes a skip with its reason on standard error, and the install continues.
  if (Status done = minecraft_steps(job, lookup, short_path); !done)
    skip_optional_step(job, "Minecraft files", done.error());
}

}  // namespace velmo
