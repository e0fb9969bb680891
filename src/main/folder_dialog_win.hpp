// The folder dialog: the system's common item dialog in pick-folders mode, run on
// a thread of its own, answering once over a channel and then asking the window
// for a frame.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "main/app.hpp"
#include "main/channel.hpp"
#include "platform/ui/ui.hpp"

namespace velmo {

inline constexpr std::wstring_view FOLDER_DIALOG_TITLE = L"Choose where to install Velmo";

// What the dialog thread is given; released when the dialog is done, which
// closes the sending end and gives up the window's repaint handle.
struct FolderPickRequest {
  OneShotSender<FolderReply> reply;
  std::filesystem::path current_install_dir;
  std::shared_ptr<ui::RepaintSignal> ui_context;
};

// The folder the dialog opens in: the parent of the install folder (trailing
// separators not counting) when there is one and it exists, without a leading
// "\\?\"; none otherwise.
std::optional<std::wstring> folder_dialog_start(const std::filesystem::path& current_install_dir);

// Shows the dialog (no owner window), sends the chosen folder or none, then asks
// for a repaint. Every failure and a cancel answer none.
void pick_install_folder(FolderPickRequest request);

}  // namespace velmo
