// Byte classes of the WHATWG URL Standard: the percent-encode sets
// (https://url.spec.whatwg.org/#percent-encoded-bytes) and the code point classes the parser asks
// about, as 256-entry tables built at compile time. The parser works on UTF-8 bytes: every class
// below is defined on ASCII, and every byte of a multi-byte sequence (0x80 and above) is in each
// percent-encode set, so encoding byte by byte equals "UTF-8 percent-encode" code point by code
// point.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vex::web::chars {

using ByteTable = std::array<bool, 256>;

namespace detail {

consteval ByteTable c0_control_set() {
  ByteTable table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    table[c] = c <= 0x1F || c > 0x7E;
  }
  return table;
}

consteval ByteTable with(ByteTable table, std::string_view extra) {
  for (const char c : extra) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}

consteval ByteTable only(std::string_view members) { return with(ByteTable{}, members); }

}  // namespace detail

// https://url.spec.whatwg.org/#c0-control-percent-encode-set
inline constexpr ByteTable c0_control_percent_encode_set = detail::c0_control_set();
// https://url.spec.whatwg.org/#fragment-percent-encode-set
inline constexpr ByteTable fragment_percent_encode_set =
    detail::with(c0_control_percent_encode_set, " \"<>`");
// https://url.spec.whatwg.org/#query-percent-encode-set
inline constexpr ByteTable query_percent_encode_set =
    detail::with(c0_control_percent_encode_set, " \"#<>");
// https://url.spec.whatwg.org/#special-query-percent-encode-set
inline constexpr ByteTable special_query_percent_encode_set =
    detail::with(query_percent_encode_set, "'");
// https://url.spec.whatwg.org/#path-percent-encode-set
inline constexpr ByteTable path_percent_encode_set =
    detail::with(query_percent_encode_set, "?^`{}");
// https://url.spec.whatwg.org/#userinfo-percent-encode-set
inline constexpr ByteTable userinfo_percent_encode_set =
    detail::with(path_percent_encode_set, "/:;=@[\\]^|");

// https://url.spec.whatwg.org/#forbidden-host-code-point
inline constexpr ByteTable forbidden_host_code_points = [] {
  ByteTable table = detail::only(std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17));
  return table;
}();
// https://url.spec.whatwg.org/#forbidden-domain-code-point: the forbidden host code points, the C0
// controls, U+0025 (%) and U+007F DELETE.
inline constexpr ByteTable forbidden_domain_code_points = [] {
  ByteTable table = detail::with(forbidden_host_code_points, "%\x7f");
  for (std::size_t c = 0; c <= 0x1F; ++c) {
    table[c] = true;
  }
  return table;
}();

// https://url.spec.whatwg.org/#c0-control-or-space
constexpr bool is_c0_control_or_space(char c) noexcept {
  return static_cast<unsigned char>(c) <= 0x20;
}
// https://infra.spec.whatwg.org/#ascii-tab-or-newline
constexpr bool is_ascii_tab_or_newline(char c) noexcept {
  return c == '\t' || c == '\n' || c == '\r';
}
constexpr bool is_ascii_alpha(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_hex_digit(char c) noexcept {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool is_ascii_alphanumeric(char c) noexcept {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
constexpr char to_ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
// Value of an ASCII hex digit; only for bytes where is_ascii_hex_digit holds.
constexpr unsigned hex_value_unsafe(char c) noexcept {
  if (c <= '9') return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>(to_ascii_lower(c) - 'a' + 10);
}

constexpr bool in_set(const ByteTable& set, char c) noexcept {
  return set[static_cast<unsigned char>(c)];
}

// https://url.spec.whatwg.org/#string-percent-encode-after-encoding for UTF-8: appends `input` to
// `out`, each byte in `set` as "%XX" with upper-case hex digits.
inline void percent_encode_append(std::string& out, std::string_view input, const ByteTable& set) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::size_t done = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (!in_set(set, input[i])) continue;
    out.append(input.data() + done, i - done);  // the run that needs no encoding, at once
    const auto byte = static_cast<unsigned char>(input[i]);
    const char encoded[3] = {'%', hex[byte >> 4U], hex[byte & 0xFU]};
    out.append(encoded, 3);
    done = i + 1;
  }
  out.append(input.data() + done, input.size() - done);
}

// Index of the first byte of `input` at or after `from` that is in `set`, or input.size().
constexpr std::size_t find_first_in(std::string_view input, std::size_t from,
                                    const ByteTable& set) noexcept {
  for (std::size_t i = from; i < input.size(); ++i) {
    if (in_set(set, input[i])) return i;
  }
  return input.size();
}

// Code points that end a run of ordinary input in the parser's states, for special and other URLs.
inline constexpr ByteTable path_delimiters_special = detail::only("/\\?#");
inline constexpr ByteTable path_delimiters = detail::only("/?#");
inline constexpr ByteTable authority_delimiters_special = detail::only("@/\\?#");
inline constexpr ByteTable authority_delimiters = detail::only("@/?#");
inline constexpr ByteTable host_delimiters_special = detail::only(":/\\?#[]");
inline constexpr ByteTable host_delimiters = detail::only(":/?#[]");
inline constexpr ByteTable opaque_path_delimiters = detail::only("?# ");

// https://url.spec.whatwg.org/#percent-decode: "%XX" with two hex digits becomes the byte; any
// other
// "%" stays as it is.
inline std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out.push_back(
          static_cast<char>(hex_value_unsafe(input[i + 1]) * 16 + hex_value_unsafe(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace vex::web::chars
