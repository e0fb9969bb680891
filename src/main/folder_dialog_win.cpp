#include "main/folder_dialog_win.hpp"

#include <windows.h>

#include <shobjidl.h>

#include <system_error>
#include <utility>

#include "platform/com_win.hpp"
#include "platform/text.hpp"
#include "platform/text_win.hpp"

namespace velmo {

namespace {

constexpr std::wstring_view VERBATIM_PREFIX = L"\\\\?\\";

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
  if (!current_install_dir.has_relative_path()) return std::nullopt;  // a root has no parent
  const std::filesystem::path parent = current_install_dir.parent_path();
  if (parent.empty()) return std::nullopt;
  std::error_code error;
  const auto status = std::filesystem::status(parent, error);
  if (error || !std::filesystem::exists(status)) return std::nullopt;
  std::wstring text = parent.native();
  if (!is_valid_utf16(as_u16(text))) return std::nullopt;
  if (text.starts_with(VERBATIM_PREFIX)) text.erase(0, VERBATIM_PREFIX.size());
  return text;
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
