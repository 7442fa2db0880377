/*
 * Reads a PE image straight from its bytes, without loading it, to tell whether it is one, whether
 * it has a certificate table, and what data a resource holds. Each public function parses the
 * headers afresh, and nothing is kept between calls. The resource lookup turns the resource
 * directory's RVA into a file offset through the section table, then walks down the type, name and
 * language levels. Reads are bounds-checked first, so a truncated or malformed image ends in an
 * empty result.
 */
#include "pe_resource.h"

namespace qvx::mksetup {
namespace {

// Little-endian reads that refuse to leave the buffer.
struct Reader {
  std::string_view bytes;
  // Compares n with the bytes left after at instead of adding the two, so a huge at or n cannot
  // wrap round and pass.
  bool has(std::uint64_t at, std::uint64_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
  std::optional<std::uint32_t> u32(std::uint64_t at) const {
    if (!has(at, 4)) return std::nullopt;
    std::uint32_t v = 0;
    // Goes from the highest byte down: 78 56 34 12 gives 0x12345678. The unsigned cast keeps a
    // byte such as 0x90 from being sign-extended over the others.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  }
  std::optional<std::uint16_t> u16(std::uint64_t at) const {
    if (!has(at, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
  }
};

struct Section {
  std::uint32_t rva = 0;
  std::uint32_t virtual_size = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
};

// The two directory fields stay 0 when the entry is absent, which the callers take as none. r only
// views the caller's bytes, so an Image must not outlive them.
struct Image {
  Reader r;
  std::uint32_t resource_rva = 0;
  std::uint32_t certificates_size = 0;
  std::vector<Section> sections;

  // The file offset of n bytes at an RVA, when they lie in one section's raw data.
  std::optional<std::uint64_t> offset_of(std::uint32_t rva, std::uint32_t n) const {
    for (const Section& s : sections) {
      if (rva < s.rva) continue;
      const std::uint64_t into = rva - s.rva;
      // Measured against the raw size, since what a section has beyond it exists only in memory.
      // For a section at RVA 0x3000 with raw offset 0x1200, RVA 0x3010 gives file offset 0x1210.
      if (into + n > s.raw_size) continue;
      const std::uint64_t at = static_cast<std::uint64_t>(s.raw_offset) + into;
      if (!r.has(at, n)) return std::nullopt;
      return at;
    }
    return std::nullopt;
  }
};

std::optional<Image> parse_headers(std::string_view bytes) {
  Image img{Reader{bytes}, 0, 0, {}};
  const Reader& r = img.r;
  if (!r.has(0, 0x40) || bytes[0] != 'M' || bytes[1] != 'Z') return std::nullopt;
  const auto pe = r.u32(0x3C);
  // 24 bytes are the 4-byte signature and the 20-byte file header, which covers the reads at +6
  // and +20 below.
  if (!pe || !r.has(*pe, 24) || bytes.substr(*pe, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
  const auto sections = r.u16(*pe + 6);
  const auto optional_size = r.u16(*pe + 20);
  const std::uint64_t opt = std::uint64_t{*pe} + 24;
  const auto magic = r.u16(opt);
  if (!sections || !optional_size || !magic) return std::nullopt;
  std::uint64_t dirs_count_at;
  // 0x10B is PE32 and 0x20B is PE32+, whose 64-bit stack and heap sizes push the directory count
  // 16 bytes further.
  if (*magic == 0x10B) {
    dirs_count_at = opt + 92;
  } else if (*magic == 0x20B) {
    dirs_count_at = opt + 108;
  } else {
    return std::nullopt;
  }
  const auto dir_count = r.u32(dirs_count_at);
  // A data directory entry counts when it exists and lies inside the optional header.
  auto directory = [&](unsigned index) -> std::optional<std::uint64_t> {
    const std::uint64_t at = dirs_count_at + 4 + std::uint64_t{index} * 8;
    if (!dir_count || *dir_count <= index || at + 8 > opt + *optional_size) return std::nullopt;
    return at;
  };
  if (const auto at = directory(2)) img.resource_rva = r.u32(*at).value_or(0);
  // An entry is an address followed by a size; for certificates only the size is wanted.
  if (const auto at = directory(4)) img.certificates_size = r.u32(*at + 4).value_or(0);
  // The section table starts where the optional header ends by its declared size, not at a fixed
  // place.
  const std::uint64_t table = opt + *optional_size;
  for (std::uint16_t i = 0; i < *sections; ++i) {
    const std::uint64_t at = table + std::uint64_t{i} * 40;
    if (!r.has(at, 40)) return std::nullopt;
    img.sections.push_back(Section{*r.u32(at + 12), *r.u32(at + 8), *r.u32(at + 16), *r.u32(at + 20)});
  }
  return img;
}

// A resource name is a 16-bit length followed by that many UTF-16 units, without a terminator.
// Each byte of want is compared with one unit, so want has to be ASCII.
bool name_equals(const Image& img, std::uint64_t root, std::uint32_t offset, std::string_view want) {
  const auto len = img.r.u16(root + offset);
  if (!len || *len != want.size() || !img.r.has(root + offset + 2, std::uint64_t{*len} * 2)) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    std::uint16_t c = *img.r.u16(root + offset + 2 + 2 * i);
    auto upper = [](std::uint32_t ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; };
    if (upper(c) != upper(static_cast<unsigned char>(want[i]))) return false;
  }
  return true;
}

struct Entry {
  std::uint32_t name;
  std::uint32_t target;
};

// The entries of the directory at `dir` (an offset from the resource root).
std::optional<std::vector<Entry>> entries(const Image& img, std::uint64_t root, std::uint32_t dir) {
  // A directory is a 16-byte header ending in the counts of named and of id entries, followed by 8
  // bytes for each entry.
  const auto named = img.r.u16(root + dir + 12);
  const auto ids = img.r.u16(root + dir + 14);
  if (!named || !ids) return std::nullopt;
  std::vector<Entry> out;
  for (std::uint32_t i = 0; i < std::uint32_t{*named} + *ids; ++i) {
    const std::uint64_t at = root + dir + 16 + std::uint64_t{i} * 8;
    const auto name = img.r.u32(at);
    const auto target = img.r.u32(at + 4);
    if (!name || !target) return std::nullopt;
    out.push_back({*name, *target});
  }
  return out;
}

// Set in an entry's name, it marks the offset of a string instead of an integer id; set in its
// target, it marks a subdirectory instead of a data entry. The remaining bits are offsets from the
// resource root.
constexpr std::uint32_t kHighBit = 0x80000000u;

}  // namespace

bool is_pe_image(std::string_view image) { return parse_headers(image).has_value(); }

bool has_signature(std::string_view image) {
  const auto img = parse_headers(image);
  return img && img->certificates_size != 0;
}

std::optional<Bytes> find_named_type_resource(std::string_view image, std::string_view type_name,
                                              std::uint16_t id) {
  const auto img = parse_headers(image);
  if (!img || img->resource_rva == 0) return std::nullopt;
  const auto root = img->offset_of(img->resource_rva, 16);
  if (!root) return std::nullopt;

  // Three fixed levels (type, name, language), so a directory that points back at itself ends
  // the walk after three steps at most.
  const auto types = entries(*img, *root, 0);
  if (!types) return std::nullopt;
  std::optional<std::uint32_t> names_dir;
  for (const Entry& e : *types) {
    if ((e.name & kHighBit) && (e.target & kHighBit) &&
        name_equals(*img, *root, e.name & ~kHighBit, type_name)) {
      names_dir = e.target & ~kHighBit;
      break;
    }
  }
  if (!names_dir) return std::nullopt;
  const auto names = entries(*img, *root, *names_dir);
  if (!names) return std::nullopt;
  std::optional<std::uint32_t> languages_dir;
  for (const Entry& e : *names) {
    if (!(e.name & kHighBit) && (e.name & 0xFFFF) == id && (e.target & kHighBit)) {
      languages_dir = e.target & ~kHighBit;
      break;
    }
  }
  if (!languages_dir) return std::nullopt;
  const auto languages = entries(*img, *root, *languages_dir);
  if (!languages || languages->empty() || ((*languages)[0].target & kHighBit)) return std::nullopt;

  // The entry's target counts from the resource root, but the address stored in the data entry is
  // an RVA, so it has to go through the section table again.
  const std::uint64_t data_entry = *root + (*languages)[0].target;
  const auto data_rva = img->r.u32(data_entry);
  const auto data_size = img->r.u32(data_entry + 4);
  if (!data_rva || !data_size) return std::nullopt;
  const auto at = img->offset_of(*data_rva, *data_size);
  if (!at) return std::nullopt;
  return Bytes(image.substr(*at, *data_size));
}

}  // namespace qvx::mksetup
