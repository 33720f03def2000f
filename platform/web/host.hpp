// Host parsing and serialising (https://url.spec.whatwg.org/#hosts-(domains-and-ip-addresses)):
// domains, opaque hosts, IPv4 and IPv6 addresses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/web/result.hpp"
#include "platform/web/url.hpp"

namespace vex::web {

// A parsed, serialised host: its kind (domain, opaque, ipv4, ipv6 or empty) and its serialisation
// (https://url.spec.whatwg.org/#concept-host-serializer; an IPv6 address in brackets).
struct ParsedHost {
  HostKind kind = HostKind::empty;
  std::string text;
};

// https://url.spec.whatwg.org/#concept-host-parser. `input` is UTF-8; `is_opaque` is true for a URL
// that is not special.
Result<ParsedHost> parse_host(std::string_view input, bool is_opaque);

// https://url.spec.whatwg.org/#concept-ipv4-parser: the address as a number.
Result<std::uint32_t> parse_ipv4(std::string_view input);
// https://url.spec.whatwg.org/#concept-ipv6-parser: the eight 16-bit pieces. `input` is the text
// between the brackets.
Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);

// https://url.spec.whatwg.org/#concept-ipv4-serializer, e.g. "192.168.0.1".
std::string serialize_ipv4(std::uint32_t address);
// https://url.spec.whatwg.org/#concept-ipv6-serializer without brackets, e.g. "2001:db8::1".
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) noexcept;

}  // namespace vex::web
