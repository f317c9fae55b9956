/*
 * Converts text between Windows-1251 and UTF-8 and lower-cases Windows-1251, without consulting
 * the system locale. Both directions share the table for bytes 0x80 to 0xBF: encoding indexes it
 * by byte, decoding searches it for the code point, while the letters from 0xC0 up are plain
 * arithmetic. Going from UTF-8, each position that is not ASCII is first offered to the sequence
 * decoder, and what it refuses is copied byte by byte.
 */
#include "core/Cp1251.h"

#include <cstdint>

namespace core {
namespace {

// Code points of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr uint16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Three bytes are enough here, as the callers' largest value is 0xFFFD. For 0x0410 the two-byte
// branch gives 0xC0 | 0x10 and 0x80 | 0x10, that is D0 90.
void AppendUtf8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// Bytes 0x80..0xFF whose lower-case form is another byte; all the others are their own.
struct CaseFold {
  uint8_t upper;
  uint8_t lower;
};
constexpr CaseFold kHighCaseFolds[] = {
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
    {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
    {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
};

constexpr char kNoCharacter = '?';

// The Windows-1251 byte of a code point, or kNoCharacter.
char CodePointToCp1251(uint32_t codePoint) {
  if (codePoint < 0x80) return static_cast<char>(codePoint);
  if (codePoint >= 0x0410 && codePoint <= 0x044F) return static_cast<char>(0xC0 + (codePoint - 0x0410));
  for (int i = 0; i < 64; ++i) {
    // 0x20AC sits at index 8, so it yields 0x88, the byte that indexes it in the other direction.
    if (kHighHalf[i] == codePoint) return static_cast<char>(0x80 + i);
  }
  return kNoCharacter;
}

// Decodes one complete, shortest-form UTF-8 sequence at text[at]. Returns its length,
// or 0 when the bytes there are not one (a stray byte, a cut or overlong sequence).
size_t DecodeUtf8(std::string_view text, size_t at, uint32_t& codePoint) {
  const auto lead = static_cast<uint8_t>(text[at]);
  size_t length = 0;
  uint32_t minimum = 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  // Checked before any following byte is read; at is inside the text, so the subtraction cannot
  // wrap.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // E0 82 90 has a valid shape but decodes to 0x90, below the 0x800 a three-byte form must reach,
  // so it is refused.
  if (codePoint < minimum || codePoint > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (const char c : cp1251) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else if (byte < 0xC0) {
      AppendUtf8(out, kHighHalf[byte - 0x80]);
    } else {
      AppendUtf8(out, 0x0410u + (byte - 0xC0u));
    }
  }
  return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t at = 0;
  while (at < utf8.size()) {
    uint32_t codePoint = 0;
    const size_t length = static_cast<uint8_t>(utf8[at]) < 0x80 ? 0 : DecodeUtf8(utf8, at, codePoint);
    if (length == 0) {
      // ASCII arrives here too. Only one byte is consumed, so a sequence starting right after a
      // stray byte is still recognised.
      out += utf8[at++];
    } else {
      out += CodePointToCp1251(codePoint);  // U+FFFD finds 0x98 in the table
      at += length;
    }
  }
  return out;
}

char LowerCp1251(char c) {
  const auto byte = static_cast<uint8_t>(c);
  if (byte >= 'A' && byte <= 'Z') return static_cast<char>(byte + 32);
  if (byte >= 0xC0 && byte <= 0xDF) return static_cast<char>(byte + 32);
  if (byte >= 0x80) {
    // Small letters are not in the upper column, so they fall through and come back unchanged.
    for (const CaseFold fold : kHighCaseFolds) {
      if (fold.upper == byte) return static_cast<char>(fold.lower);
    }
  }
  return c;
}

std::string LowerCp1251(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerCp1251(c);
  return out;
}

}  // namespace core
