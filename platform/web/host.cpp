#include "platform/web/host.hpp"

#include <optional>

#include "platform/web/character_sets.hpp"
#include "platform/web/idna.hpp"

namespace vex::web {
namespace {

// https://url.spec.whatwg.org/#ipv4-number-parser. Values beyond 2^32 saturate: every caller
// refuses them all the same.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) noexcept {
  // 1. If input is the empty string, then return failure.
  if (input.empty()) return std::nullopt;
  // 2. Let R be 10.
  unsigned radix = 10;
  // 3. If input contains at least two code points and the first two code points are either "0X"
  //    or "0x", then remove the first two code points from input and set R to 16.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // 4. Otherwise, if input contains at least two code points and the first code point is U+0030
    //    (0), then remove the first code point from input and set R to 8.
    input.remove_prefix(1);
    radix = 8;
  }
  // 5. If input is the empty string, then return (0, true).
  if (input.empty()) return 0;
  // 6. If input contains a code point that is not a radix-R digit, then return failure.
  // 7. Let output be the mathematical integer value that is represented by input in radix-R
  //    notation, using ASCII hex digits for digits with values 0 through 15.
  constexpr std::uint64_t saturated = (std::uint64_t{1} << 32U) + 1;
  std::uint64_t output = 0;
  for (const char c : input) {
    unsigned digit = 0;
    if (radix == 16 && chars::is_ascii_hex_digit(c)) {
      digit = chars::hex_value_unsafe(c);
    } else if (radix == 10 && chars::is_ascii_digit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    output = output * radix + digit;
    if (output > saturated) output = saturated;
  }
  // 8. Return (output, validationError).
  return output;
}

// The parts of `input` strictly split on U+002E (.)
// (https://infra.spec.whatwg.org/#strictly-split), at most 6 of them: `count` tells how many there
// are, up to 7 meaning "more than 6".
struct DotParts {
  std::array<std::string_view, 6> parts;
  std::size_t count = 0;
};
DotParts split_on_dots(std::string_view input) noexcept {
  DotParts out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    if (out.count == out.parts.size()) {
      out.count = out.parts.size() + 1;
      return out;
    }
    out.parts[out.count++] =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
Result<ParsedHost> parse_opaque_host(std::string_view input) {
  // 1. If input contains a forbidden host code point, host-invalid-code-point validation error,
  //    return failure.
  for (const char c : input) {
    if (chars::in_set(chars::forbidden_host_code_points, c)) {
      return make_error("host-invalid-code-point: the host contains a forbidden code point");
    }
  }
  // 2. (Validation errors only: non-URL code points and stray "%".)
  // 3. Return the result of running UTF-8 percent-encode on input using the C0 control
  //    percent-encode set.
  ParsedHost host;
  host.kind = input.empty() ? HostKind::empty : HostKind::opaque;
  chars::percent_encode_append(host.text, input, chars::c0_control_percent_encode_set);
  return host;
}

}  // namespace

bool ends_in_a_number(std::string_view input) noexcept {
  // 1. Let parts be the result of strictly splitting input on U+002E (.).
  // 2. If the last item in parts is the empty string, then: if parts's size is 1, return false;
  //    remove the last item from parts.
  if (!input.empty() && input.back() == '.') {
    if (input.size() == 1) return false;
    input.remove_suffix(1);
  } else if (input.empty()) {
    return false;
  }
  // 3. Let last be the last item in parts.
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  // 4. If last is non-empty and contains only ASCII digits, then return true.
  if (!last.empty()) {
    bool all_digits = true;
    for (const char c : last) all_digits = all_digits && chars::is_ascii_digit(c);
    if (all_digits) return true;
  }
  // 5. If parsing last as an IPv4 number does not return failure, then return true.
  // 6. Return false.
  return parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
  // 1. Let parts be the result of strictly splitting input on U+002E (.).
  DotParts split = split_on_dots(input);
  // 2. If the last item in parts is the empty string, then: IPv4-empty-part validation error; if
  //    parts's size is greater than 1, then remove the last item from parts.
  if (split.count <= split.parts.size() && split.parts[split.count - 1].empty() && split.count > 1)
    --split.count;
  // 3. If parts's size is greater than 4, IPv4-too-many-parts validation error, return failure.
  if (split.count > 4) {
    return make_error("IPv4-too-many-parts: an IPv4 address has more than four parts");
  }
  // 4. Let numbers be an empty list.
  std::array<std::uint64_t, 4> numbers{};
  // 5. For each part of parts: let result be the result of parsing part; if result is failure,
  //    IPv4-non-numeric-part validation error, return failure; append result[0] to numbers.
  for (std::size_t i = 0; i < split.count; ++i) {
    const auto number = parse_ipv4_number(split.parts[i]);
    if (!number) {
      return make_error("IPv4-non-numeric-part: an IPv4 address part is not a number");
    }
    numbers[i] = *number;
  }
  const std::size_t count = split.count;
  // 6. (Validation error only: an item greater than 255.)
  // 7. If any but the last item in numbers is greater than 255, then return failure.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) {
      return make_error("IPv4-out-of-range-part: an IPv4 address part is greater than 255");
    }
  }
  // 8. If the last item in numbers is greater than or equal to 256^(5 - numbers's size), then
  //    return failure.
  const std::uint64_t limit = std::uint64_t{1} << (8U * (5U - count));
  if (numbers[count - 1] >= limit) {
    return make_error("IPv4-out-of-range-part: the IPv4 address is out of range");
  }
  // 9. Let ipv4 be the last item in numbers.
  std::uint64_t ipv4 = numbers[count - 1];
  // 10. Remove the last item from numbers.
  // 11. Let counter be 0.
  // 12. For each n of numbers: increment ipv4 by n × 256^(3 - counter); increment counter by 1.
  for (std::size_t counter = 0; counter + 1 < count; ++counter) {
    ipv4 += numbers[counter] << (8U * (3U - counter));
  }
  // 13. Return ipv4.
  return static_cast<std::uint32_t>(ipv4);
}

Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  // 1. Let address be a new IPv6 address whose IPv6 pieces are all 0.
  std::array<std::uint16_t, 8> address{};
  // 2. Let pieceIndex be 0.
  std::size_t piece_index = 0;
  // 3. Let compress be null.
  std::optional<std::size_t> compress;
  // 4. Let pointer be a pointer for input.
  std::size_t pointer = 0;
  const auto at = [&](std::size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };
  // 5. If c is U+003A (:), then: if remaining does not start with U+003A (:),
  //    IPv6-invalid-compression validation error, return failure; increase pointer by 2;
  //    increase pieceIndex by 1 and then set compress to pieceIndex.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') {
      return make_error("IPv6-invalid-compression: an IPv6 address begins with a single \":\"");
    }
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  // 6. While c is not the EOF code point:
  while (at(pointer) != -1) {
    // 6.1. If pieceIndex is 8, IPv6-too-many-pieces validation error, return failure.
    if (piece_index == 8) {
      return make_error("IPv6-too-many-pieces: an IPv6 address has more than eight pieces");
    }
    // 6.2. If c is U+003A (:), then: if compress is non-null, IPv6-multiple-compression validation
    //      error, return failure; increase pointer and pieceIndex by 1, set compress to
    //      pieceIndex, and then continue.
    if (at(pointer) == ':') {
      if (compress) {
        return make_error("IPv6-multiple-compression: an IPv6 address has more than one \"::\"");
      }
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    // 6.3. Let value and length be 0.
    unsigned value = 0;
    std::size_t length = 0;
    // 6.4. While length is less than 4 and c is an ASCII hex digit, set value to value × 0x10 + c
    //      interpreted as hexadecimal number, and increase pointer and length by 1.
    while (length < 4 && at(pointer) != -1 && chars::is_ascii_hex_digit(input[pointer])) {
      value = value * 0x10 + chars::hex_value_unsafe(input[pointer]);
      ++pointer;
      ++length;
    }
    // 6.5. If c is U+002E (.), then:
    if (at(pointer) == '.') {
      // 6.5.1. If length is 0, IPv4-in-IPv6-invalid-code-point validation error, return failure.
      if (length == 0) {
        return make_error("IPv4-in-IPv6-invalid-code-point: an embedded IPv4 address is malformed");
      }
      // 6.5.2. Decrease pointer by length.
      pointer -= length;
      // 6.5.3. If pieceIndex is greater than 6, IPv4-in-IPv6-too-many-pieces validation error,
      //        return failure.
      if (piece_index > 6) {
        return make_error("IPv4-in-IPv6-too-many-pieces: an IPv6 address has too many pieces");
      }
      // 6.5.4. Let numbersSeen be 0.
      int numbers_seen = 0;
      // 6.5.5. While c is not the EOF code point:
      while (at(pointer) != -1) {
        // 6.5.5.1. Let ipv4Piece be null.
        int ipv4_piece = -1;
        // 6.5.5.2. If numbersSeen is greater than 0, then: if c is U+002E (.) and numbersSeen is
        //          less than 4, then increase pointer by 1; otherwise,
        //          IPv4-in-IPv6-invalid-code-point validation error, return failure.
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return make_error(
                "IPv4-in-IPv6-invalid-code-point: an embedded IPv4 address is malformed");
          }
        }
        // 6.5.5.3. If c is not an ASCII digit, IPv4-in-IPv6-invalid-code-point validation error,
        //          return failure.
        if (at(pointer) == -1 || !chars::is_ascii_digit(input[pointer])) {
          return make_error(
              "IPv4-in-IPv6-invalid-code-point: an embedded IPv4 address is malformed");
        }
        // 6.5.5.4. While c is an ASCII digit:
        while (at(pointer) != -1 && chars::is_ascii_digit(input[pointer])) {
          // 1. Let number be c interpreted as decimal number.
          const int number = input[pointer] - '0';
          // 2. If ipv4Piece is null, then set ipv4Piece to number. Otherwise, if ipv4Piece is 0,
          //    IPv4-in-IPv6-invalid-code-point validation error, return failure. Otherwise, set
          //    ipv4Piece to ipv4Piece × 10 + number.
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return make_error(
                "IPv4-in-IPv6-invalid-code-point: an embedded IPv4 part has a leading zero");
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          // 3. If ipv4Piece is greater than 255, IPv4-in-IPv6-out-of-range-part validation error,
          //    return failure.
          if (ipv4_piece > 255) {
            return make_error(
                "IPv4-in-IPv6-out-of-range-part: an embedded IPv4 part is greater than 255");
          }
          // 4. Increase pointer by 1.
          ++pointer;
        }
        // 6.5.5.5. Set address[pieceIndex] to address[pieceIndex] × 0x100 + ipv4Piece.
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        // 6.5.5.6. Increase numbersSeen by 1.
        ++numbers_seen;
        // 6.5.5.7. If numbersSeen is 2 or 4, then increase pieceIndex by 1.
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      // 6.5.6. If numbersSeen is not 4, IPv4-in-IPv6-too-few-parts validation error, return
      //        failure.
      if (numbers_seen != 4) {
        return make_error("IPv4-in-IPv6-too-few-parts: an embedded IPv4 address has too few parts");
      }
      // 6.5.7. Break.
      break;
    }
    // 6.6. Otherwise, if c is U+003A (:): increase pointer by 1; if c is the EOF code point,
    //      IPv6-invalid-code-point validation error, return failure.
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == -1) {
        return make_error("IPv6-invalid-code-point: an IPv6 address ends with a single \":\"");
      }
    } else if (at(pointer) != -1) {
      // 6.7. Otherwise, if c is not the EOF code point, IPv6-invalid-code-point validation error,
      //      return failure.
      return make_error("IPv6-invalid-code-point: an IPv6 address holds an invalid code point");
    }
    // 6.8. Set address[pieceIndex] to value.
    address[piece_index] = static_cast<std::uint16_t>(value);
    // 6.9. Increase pieceIndex by 1.
    ++piece_index;
  }
  // 7. If compress is non-null, then: let swaps be pieceIndex - compress; set pieceIndex to 7;
  //    while pieceIndex is not 0 and swaps is greater than 0, swap address[pieceIndex] with
  //    address[compress + swaps - 1], and then decrease both pieceIndex and swaps by 1.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // 8. Otherwise, if compress is null and pieceIndex is not 8, IPv6-too-few-pieces validation
    //    error, return failure.
    return make_error("IPv6-too-few-pieces: an IPv6 address has fewer than eight pieces");
  }
  // 9. Return address.
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  // Four numbers, most significant first, in decimal, joined by U+002E (.).
  char text[16];
  std::size_t length = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned n = (address >> static_cast<unsigned>(shift)) & 0xFFU;
    if (n >= 100) text[length++] = static_cast<char>('0' + n / 100);
    if (n >= 10) text[length++] = static_cast<char>('0' + n / 10 % 10);
    text[length++] = static_cast<char>('0' + n % 10);
    if (shift != 0) text[length++] = '.';
  }
  return std::string(text, length);
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // 1. Let output be the empty string.
  std::string output;
  output.reserve(39);
  // 2. Let compress be an index to the first IPv6 piece in the first longest sequences of
  //    address's IPv6 pieces that are 0. If there is no sequence of address's IPv6 pieces that are
  //    0 that is longer than 1, then set compress to null.
  std::optional<std::size_t> compress;
  std::size_t longest = 1;
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < address.size() && address[end] == 0) ++end;
    if (end - i > longest) {
      longest = end - i;
      compress = i;
    }
    i = end;
  }
  // 3. Let ignore0 be false.
  bool ignore0 = false;
  // 4. For each pieceIndex in the range 0 to 7, inclusive:
  static constexpr char hex[] = "0123456789abcdef";
  for (std::size_t piece_index = 0; piece_index < address.size(); ++piece_index) {
    // 4.1. If ignore0 is true and address[pieceIndex] is 0, then continue.
    if (ignore0 && address[piece_index] == 0) continue;
    // 4.2. Otherwise, if ignore0 is true, set ignore0 to false.
    ignore0 = false;
    // 4.3. If compress is pieceIndex, then: let separator be "::" if pieceIndex is 0, and U+003A
    //      (:) otherwise; append separator to output; set ignore0 to true and continue.
    if (compress == piece_index) {
      output += piece_index == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    // 4.4. Append address[pieceIndex], represented as the shortest possible lowercase hexadecimal
    //      number, to output.
    const unsigned piece = address[piece_index];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> static_cast<unsigned>(shift)) & 0xFU;
      if (digit != 0 || started || shift == 0) {
        output.push_back(hex[digit]);
        started = true;
      }
    }
    // 4.5. If pieceIndex is not 7, then append U+003A (:) to output.
    if (piece_index != 7) output.push_back(':');
  }
  // 5. Return output.
  return output;
}

Result<ParsedHost> parse_host(std::string_view input, bool is_opaque) {
  // 1. If input starts with U+005B ([), then: if input does not end with U+005D (]),
  //    IPv6-unclosed validation error, return failure; return the result of IPv6 parsing input
  //    with its leading U+005B ([) and trailing U+005D (]) removed.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') {
      return make_error("IPv6-unclosed: an IPv6 address is missing the closing \"]\"");
    }
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::move(address).error();
    ParsedHost host;
    host.kind = HostKind::ipv6;
    host.text.reserve(41);
    host.text.push_back('[');
    host.text += serialize_ipv6(*address);
    host.text.push_back(']');
    return host;
  }
  // 2. If isOpaque is true, then return the result of opaque-host parsing input.
  if (is_opaque) return parse_opaque_host(input);
  // 3. Assert: input is not the empty string.
  // 4. Let domain be the result of running UTF-8 decode without BOM on the percent-decoding of
  //    input. (ICU decodes the UTF-8 below; an invalid sequence becomes U+FFFD, which UTS #46
  //    disallows.)
  // 5. Let asciiDomain be the result of running domain to ASCII with domain and false.
  // 6. If asciiDomain is failure, then return failure.
  const bool has_percent = input.find('%') != std::string_view::npos;
  auto ascii_domain =
      has_percent ? domain_to_ascii(chars::percent_decode(input)) : domain_to_ascii(input);
  if (!ascii_domain) return std::move(ascii_domain).error();
  // 7. If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain.
  if (ends_in_a_number(*ascii_domain)) {
    auto address = parse_ipv4(*ascii_domain);
    if (!address) return std::move(address).error();
    return ParsedHost{HostKind::ipv4, serialize_ipv4(*address)};
  }
  // 8. Return asciiDomain.
  return ParsedHost{HostKind::domain, std::move(*ascii_domain)};
}

}  // namespace vex::web
