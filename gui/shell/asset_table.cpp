/*
 * Looks up embedded assets by exact path with a linear search. It inflates one asset's Brotli
 * stream into a buffer sized from its recorded length.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>

namespace kestrune::shell {

const Asset* AssetTable::find(std::string_view path) const {
  const auto found = std::ranges::find(assets, path, &Asset::path);
  return found == assets.end() ? nullptr : &*found;
}

std::optional<std::string> served_bytes(const Asset& asset) {
  std::string bytes(asset.served_size, '\0');
  // This is both input and output: the buffer's capacity going in, the bytes written coming out.
  // Any count other than served_size is refused.
  std::size_t decoded_size = bytes.size();
  const auto result =
      BrotliDecoderDecompress(asset.brotli.size(), reinterpret_cast<const std::uint8_t*>(asset.brotli.data()),
                              &decoded_size, reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.served_size) return std::nullopt;
  return bytes;
}

}  // namespace kestrune::shell
