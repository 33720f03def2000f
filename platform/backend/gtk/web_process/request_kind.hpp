// Which requests of a web page may be the page's own document.
//
// The engine labels every request to a potentially trustworthy address (https, and http to the
// loopback host names) with the kind of its destination (the Sec-Fetch-Dest header field), before
// the page or anything else sees it; a page cannot set that field. A frame's document is labelled
// "iframe" (also for object and embed), the main frame's "document". Requests to other http
// addresses carry no label at all, so they cannot be told apart and count as the page's own.
#pragma once

#include <optional>
#include <string_view>

namespace vex::app::web_process {

enum class RequestKind {
  not_network,       // not http(s): the window's process decides these before they start
  frame_document,    // the document of a frame inside the page: frames load what the page embeds
  subresource,       // an image, script, style, font, fetch, ...: not a navigation
  window_candidate,  // the page's own document, or a request the engine did not label
};

// Whether `uri` is an http or https address (the only requests the engine labels).
[[nodiscard]] bool is_http_uri(std::string_view uri) noexcept;

// `destination` is the request's Sec-Fetch-Dest value, or nullopt when it has none.
[[nodiscard]] RequestKind classify_request(std::string_view uri,
                                           std::optional<std::string_view> destination) noexcept;

}  // namespace vex::app::web_process
