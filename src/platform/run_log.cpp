#include "platform/run_log.h"

#include <windows.h>

#include <string>

#include "platform/text_convert.h"
#include "platform/unique_resource.h"

namespace qvx {
namespace {

unique_file g_log;

std::wstring system_text_wide(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  // One line: the system's texts end with a line break and may hold more.
  for (wchar_t& c : text) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  while (!text.empty() && text.back() == L' ') text.pop_back();
  return text;
}

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Writes at once, so a run that ends abruptly keeps every line written before.
void write_wide_line(const std::wstring& text) {
  if (!g_log) return;
  SYSTEMTIME t;
  GetLocalTime(&t);
  wchar_t stamp[32];
  wsprintfW(stamp, L"%04u-%02u-%02u %02u:%02u:%02u ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  const std::string line = utf8(stamp + text) + "\r\n";
  DWORD written = 0;
  (void)WriteFile(g_log.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Digits through the program's own formatter: std::to_wstring would link the C library's
// whole printf.
std::wstring number(std::int64_t v) { return widen(dec(v)); }

}  // namespace

bool open_run_log(std::string_view path) {
  g_log = unique_file(CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!g_log) return false;
  // The byte order mark tells editors on a Chinese system that this is not GBK.
  DWORD written = 0;
  (void)WriteFile(g_log.get(), "\xEF\xBB\xBF", 3, &written, nullptr);
  return true;
}

bool run_log_open() { return static_cast<bool>(g_log); }

void log_line(std::string_view text) {
  if (g_log) write_wide_line(widen(text));
}

void log_failure(std::string_view text, std::uint32_t system_error) {
  if (!g_log) return;
  std::wstring line = L"失败: " + widen(text);
  if (system_error != 0) {
    const std::wstring why = system_text_wide(system_error);
    line += L" (系统错误 " + number(system_error) + (why.empty() ? L"" : L": " + why) + L")";
  }
  write_wide_line(line);
}

void log_exit_code(int exit_code) {
  if (!g_log) return;
  write_wide_line(L"退出代码 " + number(exit_code));
  g_log = unique_file();
}

Text system_error_text(std::uint32_t system_error) {
  const std::wstring why = system_text_wide(system_error);
  return why.empty() ? dec(static_cast<std::int64_t>(system_error)) : narrow(why);
}

}  // namespace qvx
