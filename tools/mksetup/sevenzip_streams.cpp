/*
 * Supplies the streams on both sides of a 7z compressor. ContentReader joins the sources into one
 * stream and notes a CRC for each, and X86Filter can be laid over it. PackedWriter takes the
 * compressed bytes, encrypts them when it has a key, and tracks the size and CRC of what goes to
 * the file. init_tables must run first, as the CRC, AES and SHA-256 routines depend on what it
 * sets up. Both readers return 0 at the end and on failure alike, so ContentReader::error() has to
 * be checked afterwards.
 */
#include "sevenzip_streams.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include "7zCrc.h"
#include "Aes.h"
#include "Bra.h"
#include "Sha256.h"
}

namespace qvx::mksetup::sevenzip {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// Sha256 casts its raw state_ bytes to CSha256, so size and alignment must fit.
static_assert(sizeof(CSha256) <= 128 && alignof(CSha256) <= 16);
static_assert(AES_NUM_IVMRK_WORDS == 4 * (1 + 1 + 15));
// The AES routines want 16-byte aligned buffers, which operator new gives.
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16);
// X86Filter starts its state_ at a literal 0 in the header, which must remain the converter's
// initial value.
static_assert(Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL == 0);

}  // namespace

void init_tables() {
  static std::once_flag once;
  std::call_once(once, [] {
    CrcGenerateTable();
    AesGenTables();
    Sha256Prepare();
  });
}

Sha256::Sha256() { Sha256_Init(reinterpret_cast<CSha256*>(state_)); }

Sha256& Sha256::add(std::string_view bytes) {
  Sha256_Update(reinterpret_cast<CSha256*>(state_), reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
  return *this;
}

Sha256& Sha256::add_u64(std::uint64_t v) {
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (8 * i));
  return add(std::string_view(b, 8));
}

Digest Sha256::final() {
  Digest d;
  Sha256_Final(reinterpret_cast<CSha256*>(state_), d.data());
  return d;
}

Bytes utf16le(std::u16string_view s) {
  Bytes out;
  out.reserve(s.size() * 2);
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

Digest aes_key(std::u16string_view password) {
  const Bytes pw = utf16le(password);
  const Bytes unit = pw + Bytes(8, '\0');
  // Many rounds per update: the round number sits in the last eight bytes of each unit (the
  // upper four stay zero, there are only 2^19 rounds).
  constexpr std::uint32_t kUnroll = 64;
  // Each pass hashes 64 rounds, so 2^19 rounds take 8192 updates. With a two-character password a
  // unit is 4 + 8 = 12 bytes and the buffer 768.
  Bytes buf;
  buf.reserve(unit.size() * kUnroll);
  Sha256 h;
  for (std::uint32_t r = 0; r < (1u << kAesCyclesPower); r += kUnroll) {
    buf.clear();
    for (std::uint32_t i = r; i < r + kUnroll; ++i) {
      const std::size_t at = buf.size() + pw.size();
      buf += unit;
      // Little-endian: round 300 is stored as 2C 01 00 00.
      for (int k = 0; k < 4; ++k) buf[at + k] = static_cast<char>(i >> (8 * k));
    }
    h.add(buf);
  }
  return h.final();
}

bool looks_like_x86_program(std::string_view head) {
  if (head.size() < 0x40 || head[0] != 'M' || head[1] != 'Z') return false;
  // The four bytes at 0x3C give the offset of the PE header, lowest byte first. A head too short
  // to reach that header counts as no program.
  std::uint32_t pe = 0;
  for (int i = 3; i >= 0; --i) pe = pe << 8 | static_cast<unsigned char>(head[0x3C + i]);
  // The first test keeps the unsigned subtraction from wrapping.
  if (pe > head.size() || head.size() - pe < 6) return false;
  if (head.substr(pe, 4) != std::string_view("PE\0\0", 4)) return false;
  const unsigned machine = static_cast<unsigned char>(head[pe + 4]) | static_cast<unsigned char>(head[pe + 5]) << 8;
  return machine == 0x14C || machine == 0x8664;
}

// Moving index_ past the last source makes every later read return 0, so a failure is final.
std::size_t ContentReader::failed(std::string message) {
  error_ = std::move(message);
  index_ = sources_.size();
  return 0;
}

// n must be above 0, since getting no bytes is taken as the end of the current source. A source
// with an empty path must have content set.
std::size_t ContentReader::read(char* into, std::size_t n) {
  while (index_ < sources_.size()) {
    const Source& s = sources_[index_];
    if (!started_) {
      started_ = true;
      done_ = 0;
      crc_ = CRC_INIT_VAL;
      if (!s.path.empty()) {
        file_.reset(std::fopen(s.path.c_str(), "rb"));
        if (!file_) return failed("cannot read " + s.path);
      }
    }
    std::size_t got = 0;
    if (s.path.empty()) {
      got = static_cast<std::size_t>(std::min<std::uint64_t>(n, s.content->size() - done_));
      std::memcpy(into, s.content->data() + done_, got);
    } else {
      // One byte more than expected is asked for, so that a file that grew is noticed.
      got = std::fread(into, 1, static_cast<std::size_t>(std::min<std::uint64_t>(n, s.size - done_ + 1)), file_.get());
      if (got == 0 && std::ferror(file_.get())) return failed("cannot read " + s.path);
      if (done_ + got > s.size) return failed(s.path + " grew while it was archived");
    }
    if (got > 0) {
      crc_ = CrcUpdate(crc_, into, got);
      done_ += got;
      return got;
    }
    if (done_ != s.size) return failed(s.path + " shrank while it was archived");
    // An empty source gets here too, on its first pass, so the CRCs stay in step with the sources.
    crcs_.push_back(CRC_GET_DIGEST(crc_));
    file_.reset();
    started_ = false;
    ++index_;
  }
  return 0;
}

// Keeps pos_ <= ready_ <= filled_: handed out, converted, and merely loaded.
std::size_t X86Filter::read(char* into, std::size_t n) {
  // The converter needs a few bytes of look-ahead and leaves them for the next call; only at
  // the end of the stream do the last bytes pass unconverted, as the decoder leaves them.
  while (pos_ == ready_) {
    if (eof_) {
      if (ready_ == filled_) return 0;
      ready_ = filled_;
      break;
    }
    // Moves the unconverted tail to the front to make room. If 65536 bytes were loaded and 65532
    // converted, 4 bytes move and 65532 are free.
    std::memmove(buf_.data(), buf_.data() + pos_, filled_ - pos_);
    filled_ -= pos_;
    ready_ -= pos_;
    pos_ = 0;
    const std::size_t got = reader_.read(buf_.data() + filled_, buf_.size() - filled_);
    if (got == 0) {
      eof_ = true;
      continue;
    }
    filled_ += got;
    Byte* from = reinterpret_cast<Byte*>(buf_.data()) + ready_;
    Byte* to = z7_BranchConvSt_X86_Enc(from, filled_ - ready_, pc_, &state_);
    // Advances only by what was converted, so that the tail keeps its true stream position when it
    // is offered again.
    pc_ += static_cast<std::uint32_t>(to - from);
    ready_ += static_cast<std::size_t>(to - from);
  }
  const std::size_t take = std::min(n, ready_ - pos_);
  std::memcpy(into, buf_.data() + pos_, take);
  pos_ += take;
  return take;
}

PackedWriter::PackedWriter(ByteFile& file, const Digest* key, const Iv& iv) : file_(file), key_(key) {
  if (key_) {
    // Words 0 to 3 hold the IV, which each encryption call updates; the key mode and round keys
    // start at word 4.
    AesCbc_Init(aes_, iv.data());
    Aes_SetKey_Enc(aes_ + 4, key_->data(), 32);
    block_.resize(kChunk);
  }
}

// A failed write is remembered in failed_, so later successful writes cannot hide it.
bool PackedWriter::put(const unsigned char* data, std::size_t n) {
  if (!file_.write(std::string_view(reinterpret_cast<const char*>(data), n))) failed_ = true;
  written_ += n;
  crc_ = CrcUpdate(crc_, data, n);
  return !failed_;
}

std::uint32_t PackedWriter::packed_crc() const { return CRC_GET_DIGEST(crc_); }

bool PackedWriter::write(const unsigned char* data, std::size_t n) {
  plain_size_ += n;
  if (!key_) return put(data, n);
  pending_.insert(pending_.end(), data, data + n);
  // Encryption waits for at least 1 MiB of whole blocks. With 1048580 bytes pending, 1048576 are
  // encrypted and 4 stay for the next call; until then the return value is true though nothing was
  // written.
  const std::size_t whole = pending_.size() / AES_BLOCK_SIZE * AES_BLOCK_SIZE;
  return whole < kChunk || encrypt(whole);
}

// n must be a multiple of 16. The CBC chain carries on in aes_, so splitting into chunks does not
// change the result.
bool PackedWriter::encrypt(std::size_t n) {
  for (std::size_t at = 0; at < n; at += kChunk) {
    const std::size_t len = std::min(kChunk, n - at);
    std::memcpy(block_.data(), pending_.data() + at, len);
    g_AesCbc_Encode(aes_, block_.data(), len / AES_BLOCK_SIZE);
    if (!put(block_.data(), len)) return false;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
  return true;
}

bool PackedWriter::finish() {
  if (!key_) return !failed_;
  // 20 pending bytes become (20 + 15) / 16 * 16 = 32; an exact multiple, or nothing pending, gets
  // no padding.
  pending_.resize((pending_.size() + AES_BLOCK_SIZE - 1) / AES_BLOCK_SIZE * AES_BLOCK_SIZE, 0);
  return encrypt(pending_.size()) && !failed_;
}

}  // namespace qvx::mksetup::sevenzip
