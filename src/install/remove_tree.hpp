// Removing files and folders without following links: a link (a symbolic link or
// a junction) met at the top or anywhere inside is removed as a link, and what it
// points to is left whole. Other reparse points (a cloud-synced folder's
// placeholders, deduplicated files) are the files and folders they appear as. A
// read-only file, folder or link is removed too, as Windows' own removal tools do.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace velmo {

// An entry's attributes, links not followed, and its reparse tag (0 unless the
// attributes carry FILE_ATTRIBUTE_REPARSE_POINT).
struct EntryAttributes {
  unsigned long attributes = 0;
  unsigned long reparse_tag = 0;
};

// What an entry is to the removal, from its attributes and its reparse tag.
enum class EntryKind { File, Folder, Link };

// Only a name surrogate (a symbolic link, a junction) is a link. A reparse point
// whose tag the system didn't give (0, never a real tag) counts as a link too, so
// that nothing unknown is followed.
EntryKind entry_kind(const EntryAttributes& entry);

struct FolderEntry {
  std::wstring name;
  EntryAttributes attributes;  // as the listing reports them
};

// The entry `path` itself, or the system's error text.
Result<EntryAttributes> entry_attributes(const std::filesystem::path& path);

// The direct entries of `dir` ("." and ".." left out). A folder that can't be
// listed gives nothing; an error part-way ends the list where it stopped.
std::vector<FolderEntry> list_folder(const std::filesystem::path& dir);

// Deletes the file or link `path` (a link as a link, of either kind), read-only or
// not; a read-only one whose removal fails keeps its attribute. A folder is
// refused. The error is the system's text.
Status remove_file(const std::filesystem::path& path);

// Clears the read-only attribute of `path` itself (a link's own, never its
// target's), so that it can be removed later; nothing changes when it has none.
Status clear_read_only(const std::filesystem::path& path);

// Removes `path`, whose attributes a listing or entry_attributes gave, whatever
// it is: a file is deleted, a link is removed as a link, a folder is removed with
// everything in it. Stops at the first failure with the system's error text; what
// was removed before stays removed.
Status remove_tree(const std::filesystem::path& path, const EntryAttributes& entry);

}  // namespace velmo
