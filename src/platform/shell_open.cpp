#include "platform/shell_open.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <ole2.h>

#include "platform/text_convert.h"

namespace qvx {

void ole_for_this_thread() {
  // One thread runs the program; only the first call does the work. A failure is not fatal:
  // what needs OLE then fails on its own and says so.
  static const HRESULT ole = OleInitialize(nullptr);
  (void)ole;
}

bool shell_open(std::string_view target, std::string_view working_directory) {
  // The shell's verbs may run extensions, which need OLE on this thread.
  ole_for_this_thread();
  const std::wstring file = widen(target);
  const std::wstring directory = widen(working_directory);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpFile = file.c_str();
  info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
  info.nShow = SW_SHOWNORMAL;
  // An existing path is opened through its shell item, so its default verb is the one the
  // shell shows in bold. Wine honours SEE_MASK_INVOKEIDLIST only when the item list is given.
  PIDLIST_ABSOLUTE item = nullptr;
  if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) item = ILCreateFromPathW(file.c_str());
  if (item) {
    info.fMask |= SEE_MASK_INVOKEIDLIST;
    info.lpIDList = item;
  }
  const BOOL ok = ShellExecuteExW(&info);
  if (item) ILFree(item);
  return ok != FALSE;
}

}  // namespace qvx
