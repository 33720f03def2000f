#include "platform/web/url_pattern_canonicalize.hpp"

#include <array>
#include <charconv>
#include <utility>

#include "platform/web/character_sets.hpp"
#include "platform/web/host.hpp"
#include "platform/web/url.hpp"

namespace vex::web::url_pattern {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> special_schemes = {{
    {"ftp", "21"},
    {"file", ""},
    {"http", "80"},
    {"https", "443"},
    {"ws", "80"},
    {"wss", "443"},
}};

// The basic URL parser first removes all ASCII tab or newline from its input.
std::string without_tab_or_newline(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (!chars::is_ascii_tab_or_newline(c)) out.push_back(c);
  }
  return out;
}

std::string percent_encode(std::string_view value, const chars::ByteTable& set) {
  std::string out;
  out.reserve(value.size());
  chars::percent_encode_append(out, value, set);
  return out;
}

Error canonicalize_error(std::string_view component, std::string_view value, std::string_view why) {
  return make_error("invalid URL pattern: the " + std::string(component) + " \"" +
                    std::string(value) + "\" " + std::string(why));
}

}  // namespace

bool is_special_scheme(std::string_view scheme) noexcept {
  for (const auto& [name, port] : special_schemes) {
    if (name == scheme) return true;
  }
  return false;
}

std::string_view default_port(std::string_view scheme) noexcept {
  for (const auto& [name, port] : special_schemes) {
    if (name == scheme) return port;
  }
  return {};
}

namespace {

// True when `value` is a whole scheme as the scheme start and scheme states take it: an ASCII
// alpha followed by ASCII alphanumerics, "+", "-" and ".".
bool is_scheme_text(std::string_view value) noexcept {
  if (value.empty() || !chars::is_ascii_alpha(value.front())) return false;
  for (const char c : value.substr(1)) {
    if (!chars::is_ascii_alphanumeric(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// True when the path state of a URL that is not special (with a host) keeps `value` as it is: it
// starts with "/", holds only ASCII alphanumerics and "-._~!$&'()*+,;=:@/" (nothing to
// percent-encode, trim, strip or end the path), and has no "." or ".." segment.
bool is_canonical_path_text(std::string_view value) noexcept {
  if (value.empty() || value.front() != '/') return false;
  for (const char c : value) {
    if (chars::is_ascii_alphanumeric(c)) continue;
    if (std::string_view("-._~!$&'()*+,;=:@/").find(c) == std::string_view::npos) return false;
  }
  std::size_t start = 1;
  while (start <= value.size()) {
    std::size_t end = value.find('/', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view segment = value.substr(start, end - start);
    if (segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

// Lower-case ASCII letters, digits, "-" and "." only (none of them a forbidden domain code point).
bool is_lower_case_ascii_domain(std::string_view value) noexcept {
  for (const char c : value) {
    if ((c < 'a' || c > 'z') && !chars::is_ascii_digit(c) && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // A scheme of scheme code points only parses, and comes out ASCII lower-cased: no dummy URL.
  if (is_scheme_text(value)) {
    std::string scheme(value);
    for (char& c : scheme) c = chars::to_ascii_lower(c);
    return scheme;
  }
  // Let parseResult be the result of running the basic URL parser given value followed by
  // "://dummy.invalid/".
  auto parsed = parse_url(std::string(value) + "://dummy.invalid/");
  if (!parsed) return canonicalize_error("protocol", value, "is not a valid scheme");
  return std::string(parsed->scheme());
}

// "Set the username" and "set the password": UTF-8 percent-encode with the userinfo set.
Result<std::string> canonicalize_username(std::string_view value) {
  return percent_encode(value, chars::userinfo_percent_encode_set);
}

Result<std::string> canonicalize_password(std::string_view value) {
  return percent_encode(value, chars::userinfo_percent_encode_set);
}

Result<std::string> canonicalize_hostname(std::string_view value, std::string_view protocol) {
  if (value.empty()) return std::string();
  const bool special = protocol.empty() || is_special_scheme(protocol);
  // A domain already in its ASCII form (lower-case letters, digits, "-" and ".") that does not end
  // in a number is its own host serialisation: nothing ends the host early, domain to ASCII keeps
  // it, and no IPv4 parse applies.
  if (special && is_lower_case_ascii_domain(value) && !ends_in_a_number(value))
    return std::string(value);
  const std::string input = without_tab_or_newline(value);
  // The hostname state with the hostname state override: the host ends at "/", "?", "#" (and "\"
  // for a special URL); a ":" outside brackets fails; anything after the end is ignored.
  std::string buffer;
  bool inside_brackets = false;
  for (const char c : input) {
    if (c == ':' && !inside_brackets) return canonicalize_error("hostname", value, "holds a port");
    if (c == '/' || c == '?' || c == '#' || (special && c == '\\')) break;
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
    buffer.push_back(c);
  }
  if (buffer.empty()) {
    if (special) return canonicalize_error("hostname", value, "is empty");
    return std::string();
  }
  auto host = parse_host(buffer, !special);
  if (!host)
    return canonicalize_error("hostname", value,
                              "is not a valid host: " + host.error().description);
  return std::move(host->text);
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (const char c : value) {
    if (!chars::is_ascii_hex_digit(c) && c != '[' && c != ']' && c != ':') {
      return canonicalize_error("hostname", value, "is not an IPv6 address");
    }
    result.push_back(chars::to_ascii_lower(c));
  }
  return result;
}

Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  const std::string input = without_tab_or_newline(value);
  // The port state with a state override: leading ASCII digits make the port, the first other
  // code point ends it; no digit at all fails.
  std::size_t digits = 0;
  while (digits < input.size() && chars::is_ascii_digit(input[digits])) ++digits;
  if (digits == 0) return canonicalize_error("port", value, "is not a number");
  std::uint32_t port = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    port = port * 10 + static_cast<std::uint32_t>(input[i] - '0');
    if (port > 65535) return canonicalize_error("port", value, "is out of range");
  }
  std::string text = std::to_string(port);
  if (protocol && default_port(*protocol) == text) return std::string();
  return text;
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // A path the path state would keep as it is needs no dummy URL.
  if (is_canonical_path_text(value)) return std::string(value);
  const bool leading_slash = value.front() == '/';
  const std::string modified = leading_slash ? std::string(value) : "/-" + std::string(value);
  // Parse as the path of a URL that is not special (as the standard's dummy URL is). Under the
  // path start state override "?" and "#" are path code points and nothing is trimmed, so the
  // code points that would end or be trimmed from a whole URL are percent-encoded first, exactly
  // as the path state would encode them; the parser then does the rest (dot segments).
  const std::string encoded =
      percent_encode(without_tab_or_newline(modified), chars::path_percent_encode_set);
  auto parsed = parse_url("vexlora-pattern://dummy" + encoded);
  if (!parsed) return canonicalize_error("pathname", value, "is not a valid path");
  std::string result(parsed->pathname());
  if (!leading_slash) result.erase(0, 2);
  return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const std::string input = without_tab_or_newline(value);
  // The opaque path state: "?" or "#" ends the path; a space before them is encoded; every other
  // code point is UTF-8 percent-encoded with the C0 control set.
  std::string result;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '?' || c == '#') break;
    if (c == ' ') {
      const char next = i + 1 < input.size() ? input[i + 1] : '\0';
      result += (next == '?' || next == '#') ? "%20" : " ";
      continue;
    }
    chars::percent_encode_append(result, std::string_view(&input[i], 1),
                                 chars::c0_control_percent_encode_set);
  }
  return result;
}

Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  // The query state with a state override on a URL that is not special: "#" does not end it.
  return percent_encode(without_tab_or_newline(value), chars::query_percent_encode_set);
}

Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  return percent_encode(without_tab_or_newline(value), chars::fragment_percent_encode_set);
}

}  // namespace vex::web::url_pattern
