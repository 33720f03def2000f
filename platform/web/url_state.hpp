// The states of the basic URL parser (https://url.spec.whatwg.org/#concept-basic-url-parser).
#pragma once

#include <cstdint>

namespace vex::web {

// Each enumerator is stored in one byte and takes its value from its position, so scheme_start is
// 0 and fragment is 20. A value-initialised state{} is therefore scheme_start. Adding an
// enumerator anywhere but the end shifts every later value, which matters wherever these states
// are stored or compared as integers.
enum class state : std::uint8_t {
  scheme_start,                   // https://url.spec.whatwg.org/#scheme-start-state
  scheme,                         // https://url.spec.whatwg.org/#scheme-state
  no_scheme,                      // https://url.spec.whatwg.org/#no-scheme-state
  special_relative_or_authority,  // https://url.spec.whatwg.org/#special-relative-or-authority-state
  path_or_authority,              // https://url.spec.whatwg.org/#path-or-authority-state
  relative,                       // https://url.spec.whatwg.org/#relative-state
  relative_slash,                 // https://url.spec.whatwg.org/#relative-slash-state
  special_authority_slashes,      // https://url.spec.whatwg.org/#special-authority-slashes-state
  special_authority_ignore_slashes,  // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
  authority,                         // https://url.spec.whatwg.org/#authority-state
  host,                              // https://url.spec.whatwg.org/#host-state
  hostname,                          // https://url.spec.whatwg.org/#hostname-state
  port,                              // https://url.spec.whatwg.org/#port-state
  file,                              // https://url.spec.whatwg.org/#file-state
  file_slash,                        // https://url.spec.whatwg.org/#file-slash-state
  file_host,                         // https://url.spec.whatwg.org/#file-host-state
  path_start,                        // https://url.spec.whatwg.org/#path-start-state
  path,                              // https://url.spec.whatwg.org/#path-state
  // The enumerator name and the linked anchor use different wording; both refer to the same state.
  opaque_path,                       // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
  query,                             // https://url.spec.whatwg.org/#query-state
  // Last of the 21 states; the underlying byte holds any value up to 255, so the count is far from
  // its limit.
  fragment,                          // https://url.spec.whatwg.org/#fragment-state
};

}  // namespace vex::web
