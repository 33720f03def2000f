// Parsing JSON text that a page sent (bridge messages and with them every command's arguments and
// event payloads): the one parser for such text, bounded in depth while it parses.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/app/json.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

// Arrays and objects nested deeper than this are refused. The parse itself keeps no stack frame
// per level, and a value of at most this depth is safe to copy and serialise, which recurse.
inline constexpr std::size_t max_page_json_depth = 128;

// Parses exactly one JSON value (whitespace around it aside). Text that is not JSON, holds a NUL
// byte, or nests deeper than `max_depth` is an error; the parse stops at the first level too deep,
// having built no more than that.
web::Result<Json> parse_page_json(std::string_view text,
                                  std::size_t max_depth = max_page_json_depth);

}  // namespace vex::app
