// libFuzzer target for decode_bridge_message, the first reader of every message a page posts:
// whatever the input (not JSON, wrong types, missing or unknown fields, deep nesting), decoding
// must not crash and must either refuse with a description or give a call with a non-empty command
// and an object of arguments that survives being written and decoded again unchanged. The event
// family's readers of those arguments (event name, target) must not crash either.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/app/bridge.hpp"
#include "platform/app/event_registry.hpp"
#include "platform/app/events.hpp"

namespace {

[[noreturn]] void fail(std::string_view what, std::string_view input) {
  std::fprintf(stderr, "bridge message property failed: %.*s\ninput (%zu bytes): \"", static_cast<int>(what.size()),
               what.data(), input.size());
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vex::app::Json;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto call = vex::app::decode_bridge_message(input);
  if (!call) {
    if (call.error().description.empty()) fail("a refusal without a description", input);
    return 0;
  }
  if (call->command.empty()) fail("a call without a command", input);
  if (!call->args.is_object()) fail("arguments that are not an object", input);

  // Written again as the page would write it, the call decodes to the same call.
  const Json written = {{"cmd", call->command}, {"args", call->args}};
  auto again = vex::app::decode_bridge_message(written.dump(-1, ' ', false, Json::error_handler_t::replace));
  if (!again) fail("a decoded call does not decode again", input);
  if (again->command != call->command) fail("the command changed on the second decoding", input);
  // Strings with invalid UTF-8 would be written with replacement characters; compare the others.
  bool valid_utf8 = true;
  try {
    static_cast<void>(written.dump());
  } catch (const Json::type_error&) {
    valid_utf8 = false;
  }
  if (valid_utf8 && again->args != call->args) fail("the arguments changed on the second decoding", input);

  // The event commands' readers of the arguments.
  if (auto event = call->args.find("event"); event != call->args.end() && event->is_string()) {
    auto name = vex::app::validate_event_name(event->get_ref<const std::string&>());
    if (name && *name != event->get_ref<const std::string&>()) fail("a valid event name changed", input);
  }
  if (auto target = call->args.find("target"); target != call->args.end()) {
    auto parsed = vex::app::parse_event_target(*target);
    if (!parsed && parsed.error().description.empty()) fail("a target refusal without a description", input);
  }
  return 0;
}
