// Decoding one UTF-8 code point at a time, for the matchers that count characters (glob "?",
// classes) rather than bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace vex::web::utf8 {

// What decode() gives for a byte that does not start a well-formed sequence.
inline constexpr char32_t invalid = 0xFFFFFFFFU;

struct Decoded {
  char32_t code_point = invalid;
  std::size_t length = 1;  // bytes consumed, at least 1
};

// Decodes the code point that starts at text[pos]; pos < text.size() is the caller's to check
// (hence _unsafe). Overlong forms, surrogates and values above U+10FFFF are ill-formed: they give
// `invalid` with length 1, so the caller moves on by one byte.
constexpr Decoded decode_unsafe(std::string_view text, std::size_t pos) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(pos);
  if (lead < 0x80U) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2, value = lead & 0x1FU, minimum = 0x80;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3, value = lead & 0x0FU, minimum = 0x800;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4, value = lead & 0x07U, minimum = 0x10000;
  } else {
    return {};
  }
  if (text.size() - pos < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned next = byte(pos + i);
    if ((next & 0xC0U) != 0x80U) return {};
    value = (value << 6U) | (next & 0x3FU);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

// True when every byte of `text` belongs to a well-formed UTF-8 sequence.
constexpr bool is_valid(std::string_view text) noexcept {
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_unsafe(text, pos);
    if (d.code_point == invalid) return false;
    pos += d.length;
  }
  return true;
}

}  // namespace vex::web::utf8

#include <string>

namespace vex::web::utf8 {

// The code points of `text`; each byte of an ill-formed sequence becomes U+FFFD, as converting a
// byte string to a scalar value string does.
inline std::u32string to_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_unsafe(text, pos);
    out.push_back(d.code_point == invalid ? U'\uFFFD' : d.code_point);
    pos += d.length;
  }
  return out;
}

inline void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6U)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3FU)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12U)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3FU)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18U)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3FU)));
  }
}

inline std::string from_code_points(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) append(out, c);
  return out;
}

}  // namespace vex::web::utf8
