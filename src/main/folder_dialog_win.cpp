#include "main/folder_dialog_win.hpp"

#include <windows.h>

#include <shobjidl.h>

#include <utility>

#include "main/folder_dialog.hpp"
#include "platform/com_win.hpp"
#include "platform/text.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

// The dialog from creation to its answer; every object is released on return.
FolderReply show_folder_dialog(const std::optional<std::wstring>& start) {
  com_ptr<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, dialog.put_void()))) {
    return std::nullopt;
  }
  if (start) {
    com_ptr<IShellItem> folder;
    // A start folder that the shell cannot parse is left out.
    if (SUCCEEDED(SHCreateItemFromParsingName(start->c_str(), nullptr, IID_IShellItem,
                                              folder.put_void()))) {
      if (FAILED(dialog->SetFolder(folder.get()))) return std::nullopt;
    }
  }
  const std::wstring title(FOLDER_DIALOG_TITLE);
  if (FAILED(dialog->SetTitle(title.c_str()))) return std::nullopt;
  if (FAILED(dialog->SetOptions(FOS_PICKFOLDERS))) return std::nullopt;
  if (FAILED(dialog->Show(nullptr))) return std::nullopt;  // a cancel included

  com_ptr<IShellItem> chosen;
  if (FAILED(dialog->GetResult(chosen.put()))) return std::nullopt;
  unique_cotaskmem_string name;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, name.put())) || !name) return std::nullopt;
  const std::wstring_view text(name.get());
  // A path that is not valid UTF-16 would be installed into under a mangled
  // name; it counts as no answer.
  if (!is_valid_utf16(as_u16(text))) return std::nullopt;
  return std::filesystem::path(std::wstring(text));
}

}  // namespace

std::optional<std::wstring> folder_dialog_start(const std::filesystem::path& current_install_dir) {
  const std::optional<std::u16string> parent = folder_dialog_parent(as_u16(current_install_dir.native()));
  if (!parent) return std::nullopt;
  // It exists when its attributes can be read (the C runtime's stat refuses
  // "\\?\C:\").
  if (GetFileAttributesW(to_wide(*parent).c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if (!is_valid_utf16(*parent)) return std::nullopt;
  return to_wide(without_verbatim_prefix(*parent));
}

void pick_install_folder(FolderPickRequest request) {
  const std::optional<std::wstring> start = folder_dialog_start(request.current_install_dir);
  FolderReply answer;
  {
    const unique_com_init com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (com.ok()) answer = show_folder_dialog(start);
  }  // CoUninitialize here, after the dialog has been released
  (void)request.reply.send(std::move(answer));  // the window may be gone
  if (request.ui_context) request.ui_context->request_repaint();
}

}  // namespace velmo
