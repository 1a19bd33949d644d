// What a compressed file holds, read with the libraries themselves: every gzip member or zstd
// frame in turn, joined. A damaged or cut-off stream reads as nothing (std::nullopt).
#pragma once

#include <zlib.h>
#include <zstd.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/rules/split_rules.h"

namespace varkello::testing {

inline std::optional<std::string> GunzipAll(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + 15) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int result = Z_OK;
    char buffer[65536];
    while (result == Z_OK) {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      result = inflate(&stream, Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - stream.avail_out);
      if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // cut off
    }
    const std::size_t used = bytes.size() - stream.avail_in;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    bytes.remove_prefix(used);
  }
  return out;
}

inline std::optional<std::string> UnzstdAll(std::string_view bytes) {
  ZSTD_DCtx* context = ZSTD_createDCtx();
  std::string out;
  ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
  std::size_t left = 0;
  char buffer[65536];
  while (in.pos < in.size) {
    ZSTD_outBuffer made{buffer, sizeof buffer, 0};
    left = ZSTD_decompressStream(context, &made, &in);
    if (ZSTD_isError(left)) break;
    out.append(buffer, made.pos);
  }
  // Whatever the frame still holds back once all input went in.
  while (!ZSTD_isError(left) && left != 0) {
    ZSTD_outBuffer made{buffer, sizeof buffer, 0};
    left = ZSTD_decompressStream(context, &made, &in);
    if (ZSTD_isError(left) || made.pos == 0) break;
    out.append(buffer, made.pos);
  }
  ZSTD_freeDCtx(context);
  if (ZSTD_isError(left) || left != 0) return std::nullopt;
  return out;
}

// What a file compressed in format holds.
inline std::optional<std::string> DecompressedAs(Compression::Format format,
                                                 std::string_view bytes) {
  return format == Compression::Format::gzip ? GunzipAll(bytes) : UnzstdAll(bytes);
}

}  // namespace varkello::testing
