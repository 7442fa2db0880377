#include "startup/single_instance.h"

#include <windows.h>

#include "core/md5_text.h"
#include "platform/text_convert.h"
#include "platform/unique_resource.h"

namespace qvx {

Text setup_mutex_name(std::string_view product_name) { return "Global\\qvxsetup-" + md5_text(product_name); }

bool claim_setup_instance(std::string_view product_name) {
  // Released by the system when the process ends, however it ends.
  static unique_handle held;
  unique_handle mutex(CreateMutexW(nullptr, FALSE, widen(setup_mutex_name(product_name)).c_str()));
  const DWORD error = GetLastError();
  // A mutex made by another user's setup may not open for this one: that setup runs too.
  if (!mutex) return error != ERROR_ACCESS_DENIED;
  if (error == ERROR_ALREADY_EXISTS) return false;
  held = std::move(mutex);
  return true;
}

}  // namespace qvx
