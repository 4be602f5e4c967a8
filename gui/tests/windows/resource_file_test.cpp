// The Windows resources as compiled: the icon group from icons/icon.ico, the version
// block and the manifest, each under the identifier and language Windows looks for.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reads the whole file as bytes; if the file cannot be opened, the stream yields nothing and the
// result is empty.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Assembles `width` bytes starting at `at`, lowest first: the bytes 0x34 then 0x12 with width 2
// give 0x1234. at() throws std::out_of_range past the end.
std::uint32_t little_endian(const std::string& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{static_cast<unsigned char>(bytes.at(at + i))} << 8 * i;
  return value;
}

// Resource type ordinals and the language identifier as the .res records carry them.
constexpr std::uint16_t rt_icon = 3;
constexpr std::uint16_t rt_group_icon = 14;
constexpr std::uint16_t rt_version = 16;
constexpr std::uint16_t rt_manifest = 24;
constexpr std::uint16_t english_us = 1033;

struct Resource {
  std::uint16_t type;
  std::uint16_t name;
  std::uint16_t language;
  std::string data;
};

// A .res file: records of a header (data size, header size, type and name as ordinals,
// then four fields ending with the language) and the data, each padded to 4 bytes. The
// first record is the empty one that marks the format.
std::vector<Resource> resources_of(const std::string& file) {
  std::vector<Resource> resources;
  // The loop stops once fewer than 32 bytes remain, which is the size of a header whose type and
  // name are both ordinals.
  for (std::size_t at = 0; at + 32 <= file.size();) {
    const std::uint32_t data_size = little_endian(file, at, 4);
    const std::uint32_t header_size = little_endian(file, at + 4, 4);
    // 0xFFFF before the type and before the name marks each as a 16-bit ordinal, and only that
    // layout is parsed.
    if (little_endian(file, at + 8, 2) != 0xFFFF || little_endian(file, at + 12, 2) != 0xFFFF) {
      throw std::runtime_error("a resource named by text");
    }
    // A type of 0 is the empty first record, so it is not kept.
    const auto type = static_cast<std::uint16_t>(little_endian(file, at + 10, 2));
    if (type != 0) {
      resources.push_back({type, static_cast<std::uint16_t>(little_endian(file, at + 14, 2)),
                           static_cast<std::uint16_t>(little_endian(file, at + header_size - 10, 2)),
                           file.substr(at + header_size, data_size)});
    }
    // Rounds up to the next multiple of 4. For example, at 32 with a 32-byte header and 5 bytes of
    // data gives (32+32+5+3) & ~3 = 72.
    at = (at + header_size + data_size + 3) & ~std::size_t{3};
  }
  return resources;
}

// Returns the first record with this type and name, whatever its language, and throws with the
// pair in the message so a missing resource fails the test visibly.
const Resource& resource(const std::vector<Resource>& resources, std::uint16_t type, std::uint16_t name) {
  for (const auto& found : resources) {
    if (found.type == type && found.name == name) return found;
  }
  throw std::runtime_error("no resource " + std::to_string(type) + "/" + std::to_string(name));
}

// Makes each ASCII character two bytes, the character then NUL, so "ab" becomes "a\0b\0", for
// searching UTF-16 text in the block.
std::string utf16(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) out += {c, '\0'};
  return out;
}

// The value of a String entry of the version block: the key, its NUL, padding to 4 bytes,
// then the value up to its NUL.
std::string version_string(const std::string& block, std::string_view key) {
  // The key is searched together with its two-byte NUL, so a key that is the start of a longer key
  // does not match.
  std::size_t at = block.find(utf16(key) + std::string(2, '\0'));
  if (at == std::string::npos) return "<no key>";
  // Skips the key and its NUL, (size + 1) * 2 bytes, then aligns to 4. For "FileVersion": 11 + 1 =
  // 12 characters is 24 bytes, so from 40 it gives 64.
  at = (at + (key.size() + 1) * 2 + 3) & ~std::size_t{3};
  std::string value;
  // Keeps the low byte of each two-byte unit until a two-byte NUL or the end of the block, so only
  // ASCII values read back correctly.
  for (; at + 1 < block.size() && (block[at] != 0 || block[at + 1] != 0); at += 2) value += block[at];
  return value;
}

class ResourceFile : public ::testing::Test {
 protected:
  // Every test gets its own parsed copy of the compiled file. A record named by text makes
  // resources_of throw while the fixture is being built.
  std::vector<Resource> m_resources = resources_of(read_file(KESTRUNE_RESOURCE_FILE));
};

TEST_F(ResourceFile, HoldsTheIconGroupTheVersionBlockAndTheManifestOnly) {
  // A set, so the comparison checks which type and name pairs exist, not how many times each
  // appears.
  std::set<std::pair<int, int>> kinds;
  for (const auto& found : m_resources) {
    kinds.emplace(found.type, found.name);
    EXPECT_EQ(found.language, english_us) << found.type << "/" << found.name;
  }
  EXPECT_EQ(kinds,
            (std::set<std::pair<int, int>>{
                {rt_icon, 1}, {rt_icon, 2}, {rt_icon, 3}, {rt_group_icon, 32512}, {rt_version, 1}, {rt_manifest, 1}}));
}

TEST_F(ResourceFile, TheIconGroupIsIconIcoWith256Png128And32Bitmaps) {
  const std::string ico = read_file(KESTRUNE_ICONS_DIR "/icon.ico");
  const std::string& group = resource(m_resources, rt_group_icon, 32512).data;
  // A 6-byte group header plus one 14-byte entry for each of 3 images: 48 bytes.
  ASSERT_EQ(group.size(), 6u + 3 * 14);
  EXPECT_EQ(little_endian(group, 2, 2), 1u);  // icons, not cursors
  EXPECT_EQ(little_endian(group, 4, 2), 3u);

  const struct {
    unsigned size_byte;
    std::uint32_t bytes;  // 0: whatever the PNG holds
  } expected[] = {{0, 0}, {128, 67624}, {32, 4264}};
  for (std::size_t i = 0; i < 3; ++i) {
    // Group entries are 14 bytes and .ico directory entries are 16. Both keep the byte count at
    // offset 8, but at offset 12 the group has a 2-byte id where the file has a 4-byte offset.
    const std::size_t entry = 6 + i * 14;
    const std::size_t ico_entry = 6 + i * 16;
    EXPECT_EQ(little_endian(group, entry, 1), expected[i].size_byte) << i;
    EXPECT_EQ(little_endian(group, entry + 1, 1), expected[i].size_byte) << i;
    // Each entry must record 32 in the two bytes at offset 6.
    EXPECT_EQ(little_endian(group, entry + 6, 2), 32u) << i;
    const std::uint32_t bytes = little_endian(group, entry + 8, 4);
    if (expected[i].bytes != 0) {
      EXPECT_EQ(bytes, expected[i].bytes) << i;
    }
    const auto id = static_cast<std::uint16_t>(little_endian(group, entry + 12, 2));
    // The images are numbered 1, 2, 3 in directory order.
    EXPECT_EQ(id, i + 1);
    // Each icon resource must be exactly the bytes that the matching .ico entry points at: the
    // offset at +12 and the length at +8.
    EXPECT_EQ(resource(m_resources, rt_icon, id).data,
              ico.substr(little_endian(ico, ico_entry + 12, 4), little_endian(ico, ico_entry + 8, 4)))
        << i;
  }
  // Only the first image is checked for a PNG signature.
  EXPECT_TRUE(resource(m_resources, rt_icon, 1).data.starts_with("\x89PNG\r\n\x1a\n"));
}

TEST_F(ResourceFile, TheVersionBlockNamesTheProductAndVersion090) {
  const std::string& block = resource(m_resources, rt_version, 1).data;
  // The fixed part is found by its signature, so the test does not depend on the header lengths
  // that come before it.
  const std::size_t fixed = block.find("\xBD\x04\xEF\xFE");
  ASSERT_NE(fixed, std::string::npos) << "no VS_FIXEDFILEINFO";
  const std::uint32_t field_values[] = {
      0x00000009, 0x00000000,  // file version 0.9 . 0.0
      0x00000009, 0x00000000,  // product version
      0x3F,       0x0,         // flags mask, flags
      0x00040004, 0x1,         // Windows NT 32-bit, application
      0x0,                     // subtype
  };
  // The fields start 8 bytes past the signature and are four bytes each.
  for (std::size_t i = 0; i < std::size(field_values); ++i) {
    EXPECT_EQ(little_endian(block, fixed + 8 + i * 4, 4), field_values[i]) << "field " << i;
  }

  EXPECT_NE(block.find(utf16("000004b0")), std::string::npos);
  const std::pair<std::string_view, std::string_view> strings[] = {{"CompanyName", "marvolent"},
                                                                   {"FileDescription", "kestrune"},
                                                                   {"FileVersion", "0.9.0"},
                                                                   {"ProductName", "kestrune"},
                                                                   {"ProductVersion", "0.9.0"}};
  // A missing key reads back as "<no key>", which names the failure in the message.
  for (const auto& [key, value] : strings) EXPECT_EQ(version_string(block, key), value) << key;
  // One translation: language 0x0000, code page 0x04B0.
  const std::size_t translation = block.find(utf16("Translation") + std::string(2, '\0'));
  ASSERT_NE(translation, std::string::npos);
  // "Translation" plus its NUL is 12 UTF-16 units, 24 bytes, and the value follows at the next
  // multiple of 4.
  EXPECT_EQ(little_endian(block, (translation + 24 + 3) & ~std::size_t{3}, 4), 0x04B00000u);
}

TEST_F(ResourceFile, TheManifestAsksForCommonControls6Only) {
  const std::string manifest = read_file(KESTRUNE_WINDOWS_DIR "/kestrune.manifest");
  // The manifest resource must match the manifest file byte for byte.
  EXPECT_EQ(resource(m_resources, rt_manifest, 1).data, manifest);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\""), std::string::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
  // The manifest text must contain neither of these settings.
  EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
  EXPECT_EQ(manifest.find("requestedExecutionLevel"), std::string::npos);
}

}  // namespace
