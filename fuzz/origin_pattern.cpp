// The command authority's decision for a call: fuzzed page address, command key and window label
// against the application's own authority, and a fuzzed origin pattern text.
//
// Checks: nothing crashes; a decision depends only on its inputs (the same call twice gives the
// same answer); every admitting entry really admits the call (a local entry only for a local call,
// a remote entry only when its pattern matches the page); a parsed origin pattern keeps its text.
//
// Input layout: three fields separated by '\n': page address, command key, window label; the page
// field is also tried as an origin pattern text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "context/application_context_builder.hpp"
#include "platform/app/command_authority.hpp"

namespace {

const vex::app::CommandAuthority& authority() {
  static const vex::app::ApplicationContext context =
      vex::context::build_application_context(vex::context::EmbeddedAssets{});
  return context.command_authority;
}

[[noreturn]] void fail(const char* what, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", what, static_cast<int>(input.size()), input.data());
  std::abort();
}

std::string_view next_field(std::string_view& rest) {
  const auto end = rest.find('\n');
  std::string_view field = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return field;
}

void check_decision(std::string_view key, std::string_view window,
                    const vex::app::CallOrigin& origin, const vex::web::Url* page,
                    std::string_view input) {
  const auto first = vex::app::resolve_command_access(authority(), key, window, window, origin);
  const auto second = vex::app::resolve_command_access(authority(), key, window, window, origin);
  if (first.has_value() != second.has_value()) fail("the same call was decided two ways", input);
  if (!first) return;
  if (first->size() != second->size())
    fail("the same call was admitted by different entries", input);
  if (first->empty()) fail("an admitted call came with no entry", input);
  for (const auto& entry : *first) {
    if (const auto* remote = std::get_if<vex::app::OriginRemote>(&entry.origin)) {
      if (page == nullptr) fail("a remote entry admitted a local call", input);
      if (!remote->pattern.matcher->test(*page))
        fail("a remote entry admitted a page it does not match", input);
    } else if (page != nullptr) {
      fail("a local entry admitted a remote call", input);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view rest = input;
  const std::string_view page_text = next_field(rest);
  const std::string_view key = next_field(rest);
  const std::string_view window = next_field(rest);

  check_decision(key, window, vex::app::CallOrigin{vex::app::CallOriginLocal{}}, nullptr, input);
  if (auto page = vex::web::parse_url(page_text)) {
    check_decision(key, window, vex::app::CallOrigin{vex::app::CallOriginRemote{&*page}}, &*page,
                   input);
  }

  if (auto pattern = vex::app::parse_origin_pattern(page_text)) {
    if (pattern->source_text != page_text) fail("an origin pattern lost its text", input);
    if (pattern->matcher == nullptr) fail("an origin pattern has no matcher", input);
  }
  return 0;
}
