// What the build checks of the hosts it compiles in: the hosted host is the one our own URL parser
// gives for the hosted address, and every entry of the host table (context/hosts.hpp) is a host as
// that parser gives it, so the navigation guard and the remote origins compare like with like.
// Used by the two programs the build runs for each context (write_hosted_address and
// check_host_table) and by their tests.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/result.hpp"

namespace vex::context::host_tools {

// The host of `address` as the URL parser gives it (web::url_host of web::parse_url). An address
// that does not parse, or whose URL has no host or an empty one, is an error whose text names the
// address.
web::Result<std::string> hosted_host_of(std::string_view address);

// `text` as a C++ string literal, in quotes: printable ASCII as it stands, everything else (and
// the quote, the backslash and '?') escaped in octal.
std::string cpp_string_literal(std::string_view text);

// The generated header context/hosted_address.hpp: `hosted_url` and `hosted_host` for the context.
std::string hosted_address_header(std::string_view address, std::string_view host);

// The host table of a context, as context/hosts.hpp holds it.
struct HostTable {
  std::string_view hosted_url;
  std::string_view hosted_host;
  std::span<const std::string_view> exact_hosts;
  std::span<const std::string_view> domain_suffixes;
  std::span<const std::string_view> remote_origin_hosts;
};

// Every way the table disagrees with the URL parser, one message each, naming the hosted address
// or the entry; empty when it agrees:
// - the hosted address does not parse or has no host, or its host is not the table's hosted host;
// - the hosted host is missing from the exact hosts or from the remote origins;
// - an exact host or remote-origin host is not what the parser gives for it in an https URL (upper
//   case, a non-ASCII name, percent-encoding, a port or anything that does not parse);
// - a domain suffix does not begin with a dot, or a host ending in it is not kept as written.
std::vector<std::string> host_table_problems(const HostTable& table);

}  // namespace vex::context::host_tools
