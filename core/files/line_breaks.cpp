// Line breaking for piece files.
#include "core/files/line_breaks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varkello {

// Every CR becomes an LF, and an LF right after a CR goes: the rule of Add, byte by byte. 16
// bytes at a time where the processor has SSE2 (every x86-64): CRs replaced by LFs in a vector,
// stored whole, and the few LFs that go then taken out of what was stored.
std::size_t FileBytesConverter::AddInto(std::string_view bytes, char* out) {
  std::size_t made = 0;
  std::size_t at = 0;
  bool afterCr = afterCarriageReturn_;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; at + 16 <= bytes.size(); at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    const __m128i isCr = _mm_cmpeq_epi8(chunk, cr);
    const auto crs = static_cast<unsigned>(_mm_movemask_epi8(isCr));
    const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)));
    unsigned gone = lfs & ((crs << 1) | (afterCr ? 1U : 0U));
    afterCr = (crs >> 15) != 0;
    chunk = _mm_or_si128(_mm_andnot_si128(isCr, chunk), _mm_and_si128(isCr, lf));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + made), chunk);
    std::size_t kept = 16;
    // Each LF that goes is closed over by the bytes after it, moved one place back with one
    // vector load and store (out has room past them); from the last one back, so that the
    // places of those before stay.
    while (gone != 0) {
      const int last = 31 - __builtin_clz(gone);
      char* gap = out + made + last;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(gap),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(gap + 1)));
      --kept;
      gone &= ~(1U << last);
    }
    made += kept;
  }
#endif
  for (; at < bytes.size(); ++at) {
    const char byte = bytes[at];
    if (byte == '\n' && afterCr) {
      afterCr = false;
      continue;
    }
    afterCr = byte == '\r';
    out[made++] = afterCr ? '\n' : byte;
  }
  afterCarriageReturn_ = afterCr;
  if (made > 0) last_ = out[made - 1];
  return made;
}

// The converter hands out views into the piece, cut only at CRs, and its own LFs; so every
// line's bytes lie in one view, and a line ends at each LF handed out.
std::vector<std::string_view> BreakLines(std::string_view piece) {
  std::vector<std::string_view> lines;
  std::string_view line;
  const auto takeFileBytes = [&](std::string_view fileBytes) {
    for (std::size_t end; (end = fileBytes.find('\n')) != std::string_view::npos;) {
      lines.push_back(line.empty() ? fileBytes.substr(0, end) : line);
      line = {};
      fileBytes.remove_prefix(end + 1);
    }
    if (!fileBytes.empty()) line = fileBytes;
  };
  FileBytesConverter converter;
  converter.Add(piece, takeFileBytes);
  converter.Finish(takeFileBytes);
  return lines;
}

}  // namespace varkello
