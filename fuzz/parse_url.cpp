// libFuzzer target for parse_url: whatever the input, parsing must not crash, a parsed URL must
// pass validate(), and its href must parse again (alone and against a base) to the same href and
// components. On a property failure the input is printed and the process aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/web/url.hpp"

namespace {

[[noreturn]] void fail(std::string_view what, std::string_view input, std::string_view detail) {
  std::fprintf(stderr, "parse_url property failed: %.*s\ninput (%zu bytes): \"",
               static_cast<int>(what.size()), what.data(), input.size());
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
  std::fprintf(stderr, "\"\ndetail: %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

bool same_components(const vex::web::Url& a, const vex::web::Url& b) {
  return a.href() == b.href() && a.protocol() == b.protocol() && a.username() == b.username() &&
         a.password() == b.password() && a.host() == b.host() && a.hostname() == b.hostname() &&
         a.port() == b.port() && a.pathname() == b.pathname() && a.search() == b.search() &&
         a.hash() == b.hash() && a.host_kind() == b.host_kind() &&
         a.has_opaque_path() == b.has_opaque_path() && a.origin() == b.origin();
}

void check_round_trip(const vex::web::Url& url, std::string_view input) {
  if (!url.validate()) fail("validate() is false", input, url.href());
  const auto host = vex::web::url_host(url);
  if ((url.host_kind() == vex::web::HostKind::none) != !host.has_value())
    fail("url_host and host_kind disagree", input, url.href());
  if (host && *host != url.hostname()) fail("url_host differs from hostname", input, url.href());
  const auto again = vex::web::parse_url(url.href());
  if (!again)
    fail("href does not parse again", input,
         std::string(url.href()) + " : " + again.error().description);
  if (!same_components(url, *again))
    fail("href parses to a different URL", input,
         std::string(url.href()) + " -> " + std::string(again->href()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = vex::web::parse_url(input);
  if (url) check_round_trip(*url, input);

  // The same input as a reference relative to a base with every component, and to a file base.
  static const auto base =
      vex::web::parse_url("https://user:pass@vexlora.com:8443/app/dir/page?q=1#frag");
  static const auto file_base = vex::web::parse_url("file:///C:/dir/file");
  const auto relative = vex::web::parse_url(input, &*base);
  if (relative) check_round_trip(*relative, input);
  const auto file_relative = vex::web::parse_url(input, &*file_base);
  if (file_relative) check_round_trip(*file_relative, input);
  return 0;
}
