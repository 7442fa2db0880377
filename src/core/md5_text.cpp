/*
 * Runs the whole input through one MD5 context and gives the 16-byte digest as lower-case hex
 * text.
 */
#include "core/md5_text.h"

#include "Md5.h"

namespace qvx {

Text md5_text(std::string_view bytes) {
  CMd5 md5;
  Md5_Init(&md5);
  Md5_Update(&md5, reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
  Byte digest[MD5_DIGEST_SIZE];
  Md5_Final(&md5, digest);
  return hex_lower(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace qvx
