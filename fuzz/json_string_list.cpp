// libFuzzer target for parse_json_string_list. Whatever the input, nothing may throw or crash. A
// list that is accepted must survive a round trip through nlohmann's dump and be what nlohmann's
// own parser reads from the text; a text nlohmann reads as an array of strings must be accepted
// (apart from the NUL byte and byte order mark, which we refuse on purpose). On a property
// failure the input is printed and the process aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/web/json_helpers.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view input) {
  std::fprintf(stderr, "json_string_list property failed: %s\ninput (%zu bytes): \"", what,
               input.size());
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}

bool is_string_array(const nlohmann::json& value) {
  if (!value.is_array()) return false;
  for (const auto& element : value) {
    if (!element.is_string()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto list = vex::web::parse_json_string_list(input);

  // nlohmann's DOM parser as the reference; it never throws with allow_exceptions false.
  const nlohmann::json reference =
      nlohmann::json::parse(input.begin(), input.end(), nullptr, false);
  const bool refused_on_purpose =
      input.find('\0') != std::string_view::npos || input.starts_with("\xEF\xBB\xBF");

  if (!list) {
    if (list.error().description.empty()) fail("an error without a description", input);
    if (!refused_on_purpose && !reference.is_discarded() && is_string_array(reference)) {
      fail("refused a text that is an array of strings", input);
    }
    return 0;
  }
  if (reference.is_discarded() || !is_string_array(reference))
    fail("accepted a text that is not an array of strings", input);
  if (reference.get<std::vector<std::string>>() != *list)
    fail("read different strings than the reference", input);

  // Round trip: dump (which throws on invalid UTF-8, so that is checked too) and read again.
  std::string dumped;
  try {
    dumped = nlohmann::json(*list).dump();
  } catch (const nlohmann::json::exception&) {
    fail("an accepted string is not valid UTF-8", input);
  }
  const auto again = vex::web::parse_json_string_list(dumped);
  if (!again || *again != *list) fail("the dumped list does not read back the same", input);
  return 0;
}
