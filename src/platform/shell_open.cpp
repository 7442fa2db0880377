#include "platform/shell_open.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/text_convert.h"

namespace qvx {

bool shell_open(std::string_view target, std::string_view working_directory) {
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
