// WHATWG URL Standard parsing (https://url.spec.whatwg.org/).
//
// A `Url` keeps its whole serialisation (href) in one buffer plus offsets; every getter returns a
// view into that buffer, valid as long as the `Url` lives and is not modified or moved-from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web/result.hpp"

namespace vex::web {

// Kind of host a parsed URL holds (https://url.spec.whatwg.org/#concept-host).
enum class HostKind : std::uint8_t { none, empty, domain, opaque, ipv4, ipv6 };

class Url {
 public:
  // Serialisations of https://url.spec.whatwg.org/#urlutils-members.
  [[nodiscard]] std::string_view href() const noexcept;
  [[nodiscard]] std::string origin() const;                  // "null" for opaque origins
  [[nodiscard]] std::string_view protocol() const noexcept;  // scheme followed by ":"
  [[nodiscard]] std::string_view scheme() const noexcept;    // scheme without ":"
  [[nodiscard]] std::string_view username() const noexcept;
  [[nodiscard]] std::string_view password() const noexcept;
  [[nodiscard]] std::string_view host() const noexcept;      // hostname, then ":" and port if any
  [[nodiscard]] std::string_view hostname() const noexcept;  // serialised host; IPv6 in brackets
  [[nodiscard]] std::string_view port() const noexcept;      // "" when the port is null
  [[nodiscard]] std::string_view pathname() const noexcept;
  [[nodiscard]] std::string_view search() const noexcept;  // "" or "?" followed by the query
  [[nodiscard]] std::string_view hash() const noexcept;    // "" or "#" followed by the fragment

  [[nodiscard]] bool is_special() const noexcept;  // ftp, file, http, https, ws, wss
  [[nodiscard]] HostKind host_kind() const noexcept;
  [[nodiscard]] bool has_opaque_path() const noexcept;
  // The port as a number; the scheme's default port is never stored (it serialises as "").
  [[nodiscard]] std::optional<std::uint16_t> port_number() const noexcept;

  // Checks the internal offsets against the buffer (for tests and debug builds).
  [[nodiscard]] bool validate() const noexcept;

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.href() == b.href(); }

 private:
  friend class UrlParser;
  std::string buffer_;
  // Offsets into buffer_, laid out as in https://url.spec.whatwg.org/#url-serializing:
  //   https://user:pass@example.com:1234/foo/bar?baz#quux
  //         |     |     |          |    |       |   |
  //         |     |     |          |    |       |   `-- hash_start ("#"; UINT32_MAX: no fragment)
  //         |     |     |          |    |       `------ search_start ("?"; UINT32_MAX: no query)
  //         |     |     |          |    `-------------- pathname_start
  //         |     |     |          `------------------- host_end (":" of the port, if any)
  //         |     |     `------------------------------ host_start (first byte of the hostname)
  //         |     `------------------------------------ username_end (":" of the password or "@")
  //         `------------------------------------------ protocol_end (just past "https:")
  // The username starts after "//". Without a host, username_end = host_start = host_end =
  // protocol_end, and a "/." that keeps a path starting with "//" from reading as a host may sit
  // between host_end and pathname_start. The port's number is kept apart in port_.
  std::uint32_t protocol_end_ = 0;
  std::uint32_t username_end_ = 0;
  std::uint32_t host_start_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t pathname_start_ = 0;
  std::uint32_t search_start_ = UINT32_MAX;  // UINT32_MAX: no query
  std::uint32_t hash_start_ = UINT32_MAX;    // UINT32_MAX: no fragment
  std::optional<std::uint16_t> port_;
  HostKind host_kind_ = HostKind::none;
  bool special_ = false;
  bool opaque_path_ = false;
};

// The basic URL parser with no encoding override and no state override. A null base means none.
// The error's description names the validation failure that made parsing fail. Any length parses
// (work and memory grow linearly with it) up to a serialisation of 4 GiB, which the 32-bit offsets
// cannot hold.
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

// The URL's host as text (the serialised host: a domain lower-cased and converted to ASCII for the
// special schemes, an IPv4 address in dotted decimal, an IPv6 address in brackets; an opaque host
// as written), or nothing when the URL has no host. Allocates nothing: the view borrows from `url`.
std::optional<std::string_view> url_host(const Url& url) noexcept;

}  // namespace vex::web
