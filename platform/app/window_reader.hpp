// The window reader: a window description in JSON (the framework's window keys) to a
// WindowDefinition, and the start address of a window.
#pragma once

#include <string>

#include "platform/app/json.hpp"
#include "platform/app/shell_configuration.hpp"
#include "platform/app/window_definition.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

// Reads a JSON object of window keys. Keys are camelCase; most keys of more than one word are also
// accepted in lower case with hyphens ("min-width" for "minWidth"). A key left out, or given as
// null, keeps its default (the WindowDefinition's initialiser).
//
// Errors, each naming the key:
//  - the description is not an object;
//  - a key this reader does not know (a misspelt key would otherwise fall back to its default
//    without a word);
//  - the same key given in both spellings;
//  - a value of the wrong type, an unknown enumeration value, a malformed colour, URL or
//    data-store identifier.
//
// "url": a text that parses as an absolute URL is an external URL when its scheme is http or https
// and a custom-protocol URL otherwise; any other text is a path within the application's content.
// "backgroundColor": "#rgb", "#rrggbb", "#rrggbbaa" or {"red", "green", "blue", "alpha"} with
// values 0 to 255 ("alpha" may be left out: opaque). "dataStoreIdentifier": 16 numbers 0 to 255.
// Enumerations: "theme" light | dark; "titleBarStyle" visible | transparent | overlay;
// "backgroundThrottling" disabled | suspend | throttle; "scrollBarStyle" default | fluentOverlay.
web::Result<WindowDefinition> read_window_definition(const Json& description);

// The address a window opens: the content path "index.html" stands for the front-end location
// itself; any other content path is resolved against it as a relative URL; an external or
// custom-protocol URL is used as it stands. A content path needs a front-end location that is a
// URL.
web::Result<std::string> resolve_window_url(const WindowDefinition& definition,
                                            const FrontEndSource& front_end);

}  // namespace vex::app
