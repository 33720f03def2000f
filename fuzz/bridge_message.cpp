// libFuzzer target for decode_bridge_message, the first reader of every message a page posts:
// whatever the input (not JSON, wrong types, missing or unknown fields, deep nesting), decoding
// must not crash and must either refuse with a description or give a call with a non-empty command
// and an object of arguments that survives being written and decoded again unchanged. The event
// family's readers of those arguments (event name, target) must not crash either. The page JSON
// parser under it must agree with nlohmann's own parser on every text up to the depth limit and
// refuse every text past it, and an answer's text must read back as the value it was written from.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app/bridge.hpp"
#include "platform/app/event_registry.hpp"
#include "platform/app/events.hpp"
#include "platform/app/page_json.hpp"

namespace {

[[noreturn]] void fail(std::string_view what, std::string_view input) {
  std::fprintf(stderr, "bridge message property failed: %.*s\ninput (%zu bytes): \"",
               static_cast<int>(what.size()), what.data(), input.size());
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
  std::fputs("\"\n", stderr);
  std::abort();
}

// The nesting depth of a value, without recursion.
std::size_t depth_of(const vex::app::Json& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const vex::app::Json*, std::size_t>> open{{&root, 0}};
  while (!open.empty()) {
    auto [value, depth] = open.back();
    open.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *value) open.emplace_back(&child, depth + 1);
  }
  return deepest;
}

void check_page_json(std::string_view input) {
  using vex::app::Json;
  auto parsed = vex::app::parse_page_json(input);
  // nlohmann's parser builds without recursion too; what it makes is dropped without recursion.
  const Json reference =
      Json::parse(input.begin(), input.end(), nullptr, /*allow_exceptions=*/false);
  const bool has_nul = input.find('\0') != std::string_view::npos;
  if (reference.is_discarded() || has_nul) {
    if (parsed) fail("page JSON accepted a text the reference parser refuses", input);
    return;
  }
  const bool too_deep = depth_of(reference) > vex::app::max_page_json_depth;
  if (too_deep == parsed.has_value())
    fail(too_deep ? "page JSON accepted a value too deep"
                  : "page JSON refused a value within the limit",
         input);
  if (!parsed) return;
  if (*parsed != reference) fail("page JSON read another value than the reference parser", input);

  // An answer's text reads back as the value; one byte less than it needs is refused.
  auto text = vex::app::serialise_answer(*parsed);
  if (!text) fail("an answer within the limit was refused", input);
  const Json back = Json::parse(*text, nullptr, false);
  bool valid_utf8 = true;
  try {
    static_cast<void>(parsed->dump());
  } catch (const Json::type_error&) {
    valid_utf8 = false;
  }
  if (valid_utf8 && back != *parsed) fail("an answer's text reads back as another value", input);
  if (!text->empty() && vex::app::serialise_answer(*parsed, text->size() - 1))
    fail("an answer past its limit was written", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vex::app::Json;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_page_json(input);
  auto call = vex::app::decode_bridge_message(input);
  if (!call) {
    if (call.error().description.empty()) fail("a refusal without a description", input);
    return 0;
  }
  if (call->command.empty()) fail("a call without a command", input);
  if (!call->args.is_object()) fail("arguments that are not an object", input);

  // Written again as the page would write it, the call decodes to the same call.
  const Json written = {{"cmd", call->command}, {"args", call->args}};
  auto again =
      vex::app::decode_bridge_message(written.dump(-1, ' ', false, Json::error_handler_t::replace));
  if (!again) fail("a decoded call does not decode again", input);
  if (again->command != call->command) fail("the command changed on the second decoding", input);
  // Strings with invalid UTF-8 would be written with replacement characters; compare the others.
  bool valid_utf8 = true;
  try {
    static_cast<void>(written.dump());
  } catch (const Json::type_error&) {
    valid_utf8 = false;
  }
  if (valid_utf8 && again->args != call->args)
    fail("the arguments changed on the second decoding", input);

  // The event commands' readers of the arguments.
  if (auto event = call->args.find("event"); event != call->args.end() && event->is_string()) {
    auto name = vex::app::validate_event_name(event->get_ref<const std::string&>());
    if (name && *name != event->get_ref<const std::string&>())
      fail("a valid event name changed", input);
  }
  if (auto target = call->args.find("target"); target != call->args.end()) {
    auto parsed = vex::app::parse_event_target(*target);
    if (!parsed && parsed.error().description.empty())
      fail("a target refusal without a description", input);
  }
  return 0;
}
