// The deep-link service: the link of the application's URL scheme that the program was started
// with, kept as the current link for the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/json.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

class App;

// The event the service announces a link with; its payload is a JSON array of strings.
inline constexpr std::string_view deep_link_event = "deep-link://new-url";

struct DeepLinkSettings {
  std::vector<std::string> schemes;  // lower case, as the URL parser writes schemes
};

// Reads the service's entry of the plugin settings: null (no entry), or
// {"desktop": {"schemes": [text...], "domains": [...], "name": text, "role": text}, "mobile": ...}
// where every key is optional. Any other shape or key is an error.
web::Result<DeepLinkSettings> read_deep_link_settings(const Json& settings);

// The service's set-up. `arguments` is the process's command line, the program's name first: when
// it holds exactly one argument after the program's name, and that argument is a URL whose scheme
// is one of the configured schemes, the URL becomes the current link and is announced as
// "deep-link://new-url" with a one-element array. Fails only on malformed settings.
web::Result<void> handle_start_up_deep_link(App& app, const Json& settings,
                                            const std::vector<std::string>& arguments);

// The current link, if the program was started with one.
std::optional<std::string> current_deep_link(const App& app);

}  // namespace vex::app
