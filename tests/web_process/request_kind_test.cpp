// Which requests the web processes' module puts to the guard: every request the engine did not
// label as a frame's document or a subresource counts as the page's own.
#include "platform/backend/gtk/web_process/request_kind.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vex::app::web_process {
namespace {

struct Case {
  const char* name;
  std::string_view uri;
  std::optional<std::string_view> destination;
  RequestKind expected;
};

class ClassifyRequest : public ::testing::TestWithParam<Case> {};

TEST_P(ClassifyRequest, GivesTheKind) {
  const Case& c = GetParam();
  EXPECT_EQ(classify_request(c.uri, c.destination), c.expected);
}

constexpr std::string_view kPage = "https://embed.example/frame.html";

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyRequest,
    ::testing::Values(
        // The main frame's document, labelled or not.
        Case{"document", kPage, "document", RequestKind::window_candidate},
        Case{"https_without_label", kPage, std::nullopt, RequestKind::window_candidate},
        Case{"http_without_label", "http://embed.example/", std::nullopt,
             RequestKind::window_candidate},
        Case{"upper_case_scheme", "HTTPS://embed.example/", std::nullopt,
             RequestKind::window_candidate},
        // Frames: iframe (also what object and embed get), and the other nested kinds.
        Case{"iframe", kPage, "iframe", RequestKind::frame_document},
        Case{"frame", kPage, "frame", RequestKind::frame_document},
        Case{"object", kPage, "object", RequestKind::frame_document},
        Case{"embed", kPage, "embed", RequestKind::frame_document},
        Case{"fencedframe", kPage, "fencedframe", RequestKind::frame_document},
        // Subresources.
        Case{"image", kPage, "image", RequestKind::subresource},
        Case{"script", kPage, "script", RequestKind::subresource},
        Case{"fetch", kPage, "empty", RequestKind::subresource},
        Case{"style", kPage, "style", RequestKind::subresource},
        Case{"font", kPage, "font", RequestKind::subresource},
        // Values the engine does not make count as the page's own.
        Case{"empty_label", kPage, "", RequestKind::window_candidate},
        Case{"upper_case_label", kPage, "IFRAME", RequestKind::window_candidate},
        Case{"padded_label", kPage, " iframe", RequestKind::window_candidate},
        Case{"two_labels", kPage, "iframe, document", RequestKind::window_candidate},
        Case{"unknown_label", kPage, "nested-document", RequestKind::window_candidate},
        // Not http(s): decided before the request starts.
        Case{"data", "data:text/html,x", std::nullopt, RequestKind::not_network},
        Case{"blob", "blob:https://embed.example/1", "document", RequestKind::not_network},
        Case{"file", "file:///etc/hosts", std::nullopt, RequestKind::not_network},
        Case{"look_alike_scheme", "httpx://embed.example/", std::nullopt, RequestKind::not_network},
        Case{"empty_uri", "", std::nullopt, RequestKind::not_network}),
    [](const ::testing::TestParamInfo<Case>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace vex::app::web_process
