// A package DLL without "vapo_msg": two exports with the same mixed parameters, one removing
// its arguments itself (stdcall), one leaving that to the caller (cdecl). Each records what it
// received, for the test to read back through probe_record. A third says whether the program
// had set up COM on its thread.
#include <windows.h>
#include <objbase.h>

#include <cstring>

#include "probe_record.h"

namespace {
ProbeRecord g_records[3];  // [1] stdcall, [2] cdecl

int record(int convention, int number, const char* text, const unsigned char* bytes, int second,
           int third) {
  ProbeRecord& r = g_records[convention];
  ++r.calls;
  r.number = number;
  r.text_was_null = text == nullptr;
  r.text[0] = '\0';
  if (text) {
    std::strncpy(r.text, text, sizeof r.text - 1);
    r.text[sizeof r.text - 1] = '\0';
  }
  r.bytes_was_null = bytes == nullptr;
  std::memset(r.bytes, 0, sizeof r.bytes);
  if (bytes) std::memcpy(r.bytes, bytes, 4);
  r.second = second;
  r.third = third;
  return number + second + third;
}
}  // namespace

extern "C" {

__declspec(dllexport) int __stdcall probe_stdcall(int number, const char* text,
                                                  const unsigned char* bytes, int second, int third) {
  return record(1, number, text, bytes, second, third);
}

__declspec(dllexport) int __cdecl probe_cdecl(int number, const char* text,
                                              const unsigned char* bytes, int second, int third) {
  return record(2, number, text, bytes, second, third);
}

// 1 when COM was set up on the calling thread before this call, 0 when it was not.
__declspec(dllexport) int __stdcall probe_ole_ready() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) CoUninitialize();  // balances this call, whichever it was
  return hr == S_FALSE ? 1 : 0;
}

__declspec(dllexport) const ProbeRecord* __cdecl probe_record(int convention) {
  return convention == 1 || convention == 2 ? &g_records[convention] : nullptr;
}

}  // extern "C"
