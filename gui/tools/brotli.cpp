/*
 * Compresses in one call into a buffer sized by the encoder's worst-case bound for this input,
 * then trims it to the size the encoder wrote back. A false return from the encoder becomes the
 * error text.
 */
#include "tools/brotli.h"

#include <brotli/encode.h>

#include <cstdint>

namespace kestrune::tools {

std::expected<std::string, std::string> brotli_compress(std::string_view bytes) {
  std::string stream(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t stream_size = stream.size();
  const bool done = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, bytes.size(),
                                          reinterpret_cast<const std::uint8_t*>(bytes.data()), &stream_size,
                                          reinterpret_cast<std::uint8_t*>(stream.data())) == BROTLI_TRUE;
  if (!done) return std::unexpected("Brotli compression failed");
  stream.resize(stream_size);
  return stream;
}

}  // namespace kestrune::tools
