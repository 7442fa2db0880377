// Whether this Windows keeps the access list a folder is created with. Wine answers every query
// with an access list of its own making, so there the private folders' lists cannot be observed
// and the tests that read them say so instead of passing.
#pragma once

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "platform/files.h"
#include "platform/text_convert.h"

namespace qvx::test {

inline bool access_lists_are_kept() {
  static const bool kept = [] {
    const Text folder = temp_dir() + "qvx_access_list_probe";
    remove_tree(folder);
    PSECURITY_DESCRIPTOR wanted = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1,
                                                              &wanted, nullptr)) {
      return false;
    }
    SECURITY_ATTRIBUTES sa{sizeof sa, wanted, FALSE};
    const bool made = CreateDirectoryW(widen(folder).c_str(), &sa) != 0;
    LocalFree(wanted);
    if (!made) return false;
    PSECURITY_DESCRIPTOR got = nullptr;
    PACL dacl = nullptr;
    bool protected_list = false;
    if (GetNamedSecurityInfoW(widen(folder).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &got) == ERROR_SUCCESS) {
      SECURITY_DESCRIPTOR_CONTROL control = 0;
      DWORD revision = 0;
      protected_list = GetSecurityDescriptorControl(got, &control, &revision) && (control & SE_DACL_PROTECTED);
      LocalFree(got);
    }
    remove_tree(folder);
    return protected_list;
  }();
  return kept;
}

}  // namespace qvx::test
