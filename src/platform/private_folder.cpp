#include "platform/private_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/package_file.h"
#include "platform/text_convert.h"

namespace qvx {
namespace {

// A folder that vanished between its creation and its lock (another run's sweep took it for
// an ended one) is made again under a new name.
constexpr int kCreateAttempts = 20;

struct LocalTraits {
  using type = HLOCAL;
  static type invalid() { return nullptr; }
  static void close(type h) { ::LocalFree(h); }
};
using unique_local = unique_resource<LocalTraits>;

struct OwnFolder {
  Text path;
  unique_file lock;
};
std::vector<OwnFolder>& own_folders() {
  static std::vector<OwnFolder> folders;
  return folders;
}

bool process_is_elevated() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  unique_handle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated != 0;
}

// The user's SID as text ("S-1-5-21-..."); empty when the token cannot be read.
std::wstring user_sid_text() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  unique_handle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buf(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buf.data(), size, &size)) return {};
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, &text)) return {};
  unique_local owner(text);
  return text;
}

// The SIDs the access list names, as SDDL: Administrators and SYSTEM when elevated (the
// user's own unelevated programs are then shut out), the user otherwise.
std::vector<std::wstring> allowed_sids() {
  if (process_is_elevated()) return {L"BA", L"SY"};
  const std::wstring user = user_sid_text();
  return user.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{user};
}

// "P": protected, so nothing of the temporary folder's access list is inherited; "OICI": files
// and folders made inside get the same entries.
unique_local private_descriptor() {
  const std::vector<std::wstring> sids = allowed_sids();
  if (sids.empty()) return {};
  std::wstring sddl = L"D:P";
  for (const std::wstring& sid : sids) sddl += L"(A;OICI;FA;;;" + sid + L")";
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr)) {
    return {};
  }
  return unique_local(sd);
}

// The owner lock: this process alone writes it, and nobody may delete it while it is open.
unique_file take_lock(const Text& folder) {
  return unique_file(CreateFileW(widen(folder + "\\" + Text(kOwnerLockName)).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool same_sid(PSID sid, const std::wstring& sddl_sid) {
  PSID other = nullptr;
  if (!ConvertStringSidToSidW(sddl_sid.c_str(), &other)) return false;
  unique_local owner(other);
  return EqualSid(sid, other) != 0;
}

// A fresh folder base + fresh name with the private access list; with_lock, its owner lock
// taken too. Created here, never found in place: a folder that exists already may be anyone's.
Text create_private_folder(const Text& base, bool with_lock) {
  const unique_local sd = private_descriptor();
  if (!sd) return {};
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.lpSecurityDescriptor = sd.get();
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const Text folder = base + fresh_temp_name_in(base);
    if (!CreateDirectoryW(widen(folder).c_str(), &sa)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return {};
    }
    if (!with_lock) return folder;
    unique_file lock = take_lock(folder);
    if (!lock) continue;
    own_folders().push_back({folder, std::move(lock)});
    return folder;
  }
  return {};
}

}  // namespace

Text make_private_folder(const Text& parent, std::string_view prefix) {
  return create_private_folder(parent + Text(prefix), true);
}

Text make_private_temp_folder(const Text& parent) { return create_private_folder(parent, false); }

void sweep_private_folders(const Text& parent, std::string_view prefix) {
  WIN32_FIND_DATAW fd;
  unique_find find(FindFirstFileW(widen(parent + Text(prefix) + "*").c_str(), &fd));
  if (!find) return;
  do {
    const std::wstring name = fd.cFileName;
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == L"." || name == L"..") continue;
    const std::wstring folder = widen(parent) + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      RemoveDirectoryW(folder.c_str());  // a link is removed, never followed
      continue;
    }
    const bool ended = DeleteFileW((folder + L"\\" + widen(kOwnerLockName)).c_str()) ||
                       GetLastError() == ERROR_FILE_NOT_FOUND;
    if (ended) remove_tree(parent + narrow(name));
  } while (FindNextFileW(find.get(), &fd));
}

std::vector<void (*)()>& let_go_routines() {
  static std::vector<void (*)()> routines;
  return routines;
}

void on_private_folders_removal(void (*let_go)()) {
  if (std::find(let_go_routines().begin(), let_go_routines().end(), let_go) == let_go_routines().end()) {
    let_go_routines().push_back(let_go);
  }
}

std::vector<Text>& containers() {
  static std::vector<Text> folders;
  return folders;
}

void remove_at_end_when_empty(const Text& folder) {
  if (std::find(containers().begin(), containers().end(), folder) == containers().end()) {
    containers().push_back(folder);
  }
}

void remove_own_private_folders() {
  for (void (*let_go)() : let_go_routines()) let_go();
  for (OwnFolder& f : own_folders()) {
    f.lock.reset();
    remove_tree(f.path);
  }
  own_folders().clear();
  // Only an empty folder is removed: another run's folders in it keep it.
  for (const Text& folder : containers()) RemoveDirectoryW(widen(folder).c_str());
  containers().clear();
}

bool has_private_access_list(const Text& folder) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (GetNamedSecurityInfoW(widen(folder).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &raw) != ERROR_SUCCESS) {
    return false;
  }
  unique_local sd(raw);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!dacl || !GetSecurityDescriptorControl(sd.get(), &control, &revision) || !(control & SE_DACL_PROTECTED)) {
    return false;
  }
  const std::vector<std::wstring> expected = allowed_sids();
  std::vector<bool> seen(expected.size(), false);
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return false;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceFlags & INHERITED_ACE) return false;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;  // a deny entry grants nothing
    PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    bool known = false;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      if (same_sid(sid, expected[k])) known = seen[k] = true;
    }
    if (!known) return false;
  }
  for (bool s : seen) {
    if (!s) return false;
  }
  return !expected.empty();
}

unique_file write_and_hold(const Text& path, std::string_view bytes) {
  const std::wstring wide = widen(path);
  {
    unique_file out(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!out) return {};
    std::size_t done = 0;
    while (done < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
      DWORD put = 0;
      if (!WriteFile(out.get(), bytes.data() + done, chunk, &put, nullptr) || put == 0) return {};
      done += put;
    }
  }
  // Loading maps the file for reading and execution, which this share mode allows; writing,
  // renaming and deleting it are refused while the handle is open. A writer that got in before
  // this open makes it fail.
  unique_file held(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!held) return {};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(held.get(), &size) || static_cast<std::uint64_t>(size.QuadPart) != bytes.size()) return {};
  std::vector<char> back(bytes.size());
  std::size_t got_total = 0;
  while (got_total < back.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(back.size() - got_total, 1u << 24));
    DWORD got = 0;
    if (!ReadFile(held.get(), back.data() + got_total, chunk, &got, nullptr) || got == 0) return {};
    got_total += got;
  }
  if (std::string_view(back.data(), back.size()) != bytes) return {};
  return held;
}

}  // namespace qvx
