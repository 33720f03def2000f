/*
 * Sorts a request into a RequestKind from its address and its Sec-Fetch-Dest label. The scheme is
 * checked first, without regard to case. The label is then matched exactly against two fixed
 * lists, frames before subresources, and a request with no label or an unlisted one falls to
 * window_candidate.
 */
#include "platform/backend/gtk/web_process/request_kind.hpp"

#include <array>

namespace vex::app::web_process {

namespace {

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) noexcept {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Destinations of a nested document.
constexpr std::array<std::string_view, 5> kFrameDestinations = {"iframe", "frame", "object",
                                                                "embed", "fencedframe"};

// Destinations of requests that never make a document. Every other value, "document" included, is
// treated as the page's own navigation.
constexpr std::array<std::string_view, 18> kSubresourceDestinations = {
    "audio",    "audioworklet", "empty",  "font",        "image",         "json",
    "manifest", "paintworklet", "report", "script",      "serviceworker", "sharedworker",
    "style",    "track",        "video",  "webidentity", "worker",        "xslt"};

// A linear, exact and case-sensitive comparison, so a label of "Image" matches nothing and the
// request counts as window_candidate.
template <std::size_t N>
bool is_one_of(std::string_view value, const std::array<std::string_view, N>& values) noexcept {
  for (std::string_view candidate : values) {
    if (value == candidate) return true;
  }
  return false;
}

}  // namespace

bool is_http_uri(std::string_view uri) noexcept {
  return starts_with_ascii_ci(uri, "http:") || starts_with_ascii_ci(uri, "https:");
}

RequestKind classify_request(std::string_view uri,
                             std::optional<std::string_view> destination) noexcept {
  if (!is_http_uri(uri)) return RequestKind::not_network;
  // No label means an http address the engine does not label, which cannot be told from the page's
  // own navigation.
  if (!destination) return RequestKind::window_candidate;
  if (is_one_of(*destination, kFrameDestinations)) return RequestKind::frame_document;
  if (is_one_of(*destination, kSubresourceDestinations)) return RequestKind::subresource;
  return RequestKind::window_candidate;
}

}  // namespace vex::app::web_process
