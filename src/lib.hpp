// The desktop shell: the start-up wiring, the navigation guard and the deep-link relay.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/app/app.hpp"
#include "platform/app/application_context.hpp"
#include "platform/app/backend.hpp"
#include "platform/app/events.hpp"
#include "platform/app/plugin.hpp"
#include "platform/web/result.hpp"
#include "platform/web/url.hpp"

namespace vex::shell {

// ---- start-up
// ------------------------------------------------------------------------------------

// The name of the shell's own plugin, first on the plugin list.
inline constexpr std::string_view navigation_guard_plugin_name = "navigation-guard";
// The thread that creates the application context: its name (Linux shows at most 15 bytes) and its
// stack, reserved rather than committed.
inline constexpr std::string_view context_thread_name = "create context";
inline constexpr std::size_t context_thread_stack_size = 8U * 1024U * 1024U;
static_assert(context_thread_name.size() <= 15);

// Builds the application and runs it on the backend `make_backend` makes (the program's entry
// point passes the GTK backend's). Does not return: the process ends in the event loop, or with
// exit code 101 on a fatal start-up error.
[[noreturn]] void run(app::BackendFactory make_backend);

// The application builder as run hands it over: "navigation-guard", "shell", "deep-link" in this
// order, and setup_app as the set-up hook. A plugin the platform refuses is a fatal error.
app::AppBuilder new_shell_app_builder();

// Builds the application context on a thread of its own and waits for it. When the thread cannot
// be started, or the build ends with a fatal error, the process ends here with exit code 101.
app::ApplicationContext create_application_context();

// ---- navigation guard
// ----------------------------------------------------------------------------

// The navigation hook of "navigation-guard": allows a navigation only to a host on the allow-list
// (context/hosts.hpp). Byte for byte and case-sensitive; never fails, allocates nothing.
bool is_navigation_allowed(const app::Webview& webview, const web::Url& url);

// The allow-list check on a host text alone: a domain suffix, or an exact host.
bool is_host_allowed(std::string_view host) noexcept;

// ---- deep-link relay
// -----------------------------------------------------------------------------

// The deep-link service's announcement, and the shell's message to the pages.
inline constexpr std::string_view deep_link_event = "deep-link://new-url";
inline constexpr std::string_view relay_event = "vexlora-deep-link";

// The set-up hook: registers deep_link_listener for deep_link_event on the application. Never
// fails.
web::Result<void> setup_app(app::App& app);

// The shell's one event listener: holds `app` for as long as it lives and runs relay_deep_link.
app::EventListener deep_link_listener(app::App app);

// Emits relay_event with the first link of the event's payload (a JSON array of strings) to every
// page; a payload that is not such an array, an empty array and a failed emit are dropped silently.
void relay_deep_link(const app::App& app, app::Event event);

}  // namespace vex::shell
