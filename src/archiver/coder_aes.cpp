// 7zAES: AES-256-CBC with a key made by SHA-256 over 2^N rounds of salt + password (UTF-16LE) +
// round counter. There is no check value, so a wrong password shows up later as corrupt data.
#include <algorithm>
#include <cstring>

#include "Aes.h"
#include "Sha256.h"
#include "archiver/source.h"

namespace qvx::arc {
namespace {

// Decrypts a folder's AES-coded stream as a pull-style source. make_aes builds an AesSource and
// runs init before handing it out, since read relies on the buffers and cipher state that init
// sets up. init parses the coder properties and takes the key from the cache, which calls
// derive_key only on a miss. read then pulls ciphertext from the inner source, decrypts whole
// blocks in place and serves them until the promised size is reached.
constexpr unsigned kMaxCyclesPower = 24;  // what 7-Zip accepts; 0x3F means "no hashing"

AesKeyCache::Key derive_key(unsigned cycles, std::span<const std::uint8_t> salt, const std::u16string& password) {
  std::vector<std::uint8_t> pw;
  pw.reserve(password.size() * 2);
  for (char16_t c : password) {
    pw.push_back(static_cast<std::uint8_t>(c));
    pw.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  AesKeyCache::Key key{};
  if (cycles == 0x3F) {
    // Salt and then password bytes go straight into the key; bytes past its end are dropped and a
    // shorter input leaves zeros behind.
    std::size_t n = 0;
    for (std::uint8_t b : salt)
      if (n < key.size()) key[n++] = b;
    for (std::uint8_t b : pw)
      if (n < key.size()) key[n++] = b;
    return key;
  }
  // One buffer of salt + password + counter hashed per round, as 7-Zip does.
  std::vector<std::uint8_t> block(salt.begin(), salt.end());
  block.insert(block.end(), pw.begin(), pw.end());
  // The counter sits at the end, so each round rewrites only these 8 bytes, low byte first.
  std::size_t counter_at = block.size();
  block.resize(block.size() + 8, 0);
  CSha256 sha;
  Sha256_Init(&sha);
  const std::uint64_t rounds = 1ull << cycles;
  for (std::uint64_t i = 0; i < rounds; ++i) {
    for (int k = 0; k < 8; ++k) block[counter_at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i >> (8 * k));
    Sha256_Update(&sha, block.data(), block.size());
  }
  Sha256_Final(&sha, key.data());
  return key;
}

class AesSource final : public Source {
 public:
  AesSource(SourcePtr in, std::uint64_t size) : in_(std::move(in)), left_(size) {}

  Code init(const Coder& c, DecodeContext& ctx) {
    const auto& p = c.props;
    if (p.empty()) return Code::not_support;
    unsigned cycles = p[0] & 0x3F;
    std::size_t salt_size = 0, iv_size = 0;
    if (p[0] & 0xC0) {
      if (p.size() < 2) return Code::not_support;
      // Both sizes add a flag bit to a nibble. Properties starting 0x53 0x07 give 19 for cycles,
      // no salt and an IV of 1 + 7 = 8 bytes, so exactly 10 bytes are required.
      salt_size = ((p[0] >> 7) & 1u) + (p[1] >> 4);
      iv_size = ((p[0] >> 6) & 1u) + (p[1] & 0x0Fu);
      if (p.size() != 2 + salt_size + iv_size) return Code::not_support;
    } else if (p.size() != 1) {
      return Code::not_support;
    }
    if (cycles > kMaxCyclesPower && cycles != 0x3F) return Code::not_support;
    if (!ctx.password) return Code::password;
    std::span<const std::uint8_t> salt(p.data() + (p.size() >= 2 ? 2 : 1), salt_size);
    // A stored IV shorter than a block keeps zeros in its remaining bytes.
    std::uint8_t iv[AES_BLOCK_SIZE] = {};
    std::memcpy(iv, p.data() + 2 + salt_size, iv_size);
    const auto& key = ctx.keys.get(cycles == 0x3F ? cycles : std::min(cycles, ctx.aes_cycles_cap), salt, *ctx.password);
    if (!state_.allocate(ctx.memory, AES_NUM_IVMRK_WORDS * 4) || !buf_.allocate(ctx.memory, kStreamBuffer))
      return Code::no_memory;
    auto* aes = reinterpret_cast<UInt32*>(state_.data());
    // The IV fills the first four words of the state and the key schedule follows, hence aes + 4
    // below.
    AesCbc_Init(aes, iv);
    Aes_SetKey_Dec(aes + 4, key.data(), static_cast<unsigned>(key.size()));
    return Code::ok;
  }

  Code read(std::uint8_t* out, std::size_t n, std::size_t& got) override {
    got = 0;
    std::uint8_t* b = buf_.data();
    // The buffer holds plaintext up to plain_ and undecrypted bytes from there to end_. With 40
    // bytes read, 32 are decrypted and 8 move to the front for the next fill; under 16 bytes,
    // plain_ stays 0 and the loop reads on.
    while (pos_ == plain_) {
      if (left_ == 0) return Code::ok;
      std::memmove(b, b + plain_, end_ - plain_);
      end_ -= plain_;
      pos_ = plain_ = 0;
      std::size_t g = 0;
      Code c = in_->read(b + end_, buf_.size() - end_, g);
      if (failed(c)) return c;
      if (g == 0) return Code::file_crc;  // fewer blocks than the output needs
      end_ += g;
      std::size_t blocks = end_ / AES_BLOCK_SIZE;
      g_AesCbc_Decode(reinterpret_cast<UInt32*>(state_.data()), b, blocks);
      plain_ = static_cast<std::size_t>(std::min<std::uint64_t>(blocks * AES_BLOCK_SIZE, left_));
      // With 20 bytes left and 32 decrypted, this drops the last 12, which must not be taken for
      // ciphertext.
      if (plain_ < blocks * AES_BLOCK_SIZE) end_ = plain_;  // padding behind the data
    }
    got = std::min(n, plain_ - pos_);
    std::memcpy(out, b + pos_, got);
    pos_ += got;
    left_ -= got;
    return Code::ok;
  }

 private:
  SourcePtr in_;
  std::uint64_t left_;
  Buffer state_;
  Buffer buf_;
  std::size_t pos_ = 0, plain_ = 0, end_ = 0;
};

}  // namespace

const AesKeyCache::Key& AesKeyCache::get(unsigned cycles, std::span<const std::uint8_t> salt,
                                         const std::u16string& password) {
  for (const auto& it : items_)
    if (it.cycles == cycles && std::equal(it.salt.begin(), it.salt.end(), salt.begin(), salt.end())) return it.key;
  items_.push_back({cycles, std::vector<std::uint8_t>(salt.begin(), salt.end()), derive_key(cycles, salt, password)});
  return items_.back().key;
}

// out is set only when init succeeds, but in is consumed either way.
Code make_aes(const Coder& c, SourcePtr in, std::uint64_t size, DecodeContext& ctx, SourcePtr& out) {
  auto s = std::make_unique<AesSource>(std::move(in), size);
  Code r = s->init(c, ctx);
  if (!failed(r)) out = std::move(s);
  return r;
}

}  // namespace qvx::arc
