// The desktop shell: start-up wiring (run), the navigation guard and the deep-link relay.
#include "src/lib.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "context/context_thread.hpp"
#include "context/embedded_assets.hpp"
#include "context/hosts.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/web/json_helpers.hpp"

namespace vex::shell {

// ---- start-up
// ------------------------------------------------------------------------------------

app::AppBuilder new_shell_app_builder() {
  // 2. The framework's application builder.
  app::AppBuilder builder = app::new_app_builder();

  // 3. The shell's own plugin, whose one hook is the navigation guard.
  app::PluginBuilder guard = app::new_plugin_builder(std::string(navigation_guard_plugin_name));
  app::set_navigation_hook(guard, is_navigation_allowed);
  auto guard_plugin = app::build_plugin(std::move(guard));
  if (!guard_plugin) rt::raise_fatal_error("valid plugin", guard_plugin.error().description);
  app::add_plugin(builder, std::move(*guard_plugin));

  // 4. The shell service.
  app::add_plugin(builder, app::create_shell_plugin());

  // 5. The deep-link service.
  auto deep_link = app::create_deep_link_plugin();
  if (!deep_link) rt::raise_fatal_error("valid plugin", deep_link.error().description);
  app::add_plugin(builder, std::move(*deep_link));

  // 6. The set-up hook; nothing else is set on the builder.
  app::set_setup_hook(builder, setup_app);
  return builder;
}

app::ApplicationContext create_application_context() {
  // 7. The asset store with its three tables empty, moved into the context thread.
  context::EmbeddedAssets assets{};
  auto thread = rt::spawn_named_thread(std::string(context_thread_name), context_thread_stack_size,
                                       [assets]() { return context::run_context_builder(assets); });
  if (!thread)
    rt::raise_fatal_error("unable to create thread with 8MiB stack", thread.error().description);

  // 8. Wait for it at once. The thread has already reported a fatal error of the build.
  auto outcome = rt::join_thread(std::move(*thread));
  if (outcome.panicked()) {
    rt::print_to_stderr("the generated application context failed during its creation\n");
    rt::exit_process(rt::fatal_exit_code);
  }
  return std::move(outcome).value();
}

void run(app::BackendFactory make_backend) {
  // 1. The run time has started and called program_main on the main thread.
  // 2. to 6. The builder with its three plugins and the set-up hook.
  app::AppBuilder builder = new_shell_app_builder();
  // 7. and 8. The application context, built on its own thread.
  app::ApplicationContext context = create_application_context();
  // 9. Hand both over, with the backend the entry point chose; run_app comes back only when
  // building the application failed.
  web::Error error = app::run_app(std::move(builder), std::move(context), make_backend());
  rt::raise_fatal_error("error while running VEXLORA", error.description);
}

// ---- navigation guard
// ----------------------------------------------------------------------------

namespace {

using context::domain_suffixes;
using context::exact_hosts;

// The exact hosts ordered by length, with the range of each length, so a host is compared only with
// the entries of its own length.
constexpr auto hosts_by_length = [] {
  auto sorted = exact_hosts;
  std::sort(sorted.begin(), sorted.end(),
            [](std::string_view a, std::string_view b) { return a.size() < b.size(); });
  return sorted;
}();

constexpr std::size_t longest_exact_host = hosts_by_length.back().size();

struct LengthRange {
  std::uint8_t first = 0;
  std::uint8_t count = 0;
};

constexpr auto ranges_by_length = [] {
  std::array<LengthRange, longest_exact_host + 1> ranges{};
  for (std::size_t i = hosts_by_length.size(); i-- > 0;) {
    auto& range = ranges[hosts_by_length[i].size()];
    range.first = static_cast<std::uint8_t>(i);
    ++range.count;
  }
  return ranges;
}();

constexpr bool table_is_sound() {
  for (std::string_view host : exact_hosts) {
    if (host.empty()) return false;  // a URL without a host must never match
  }
  for (std::string_view suffix : domain_suffixes) {
    if (suffix.size() < 2 || suffix.front() != '.') return false;
  }
  return hosts_by_length.size() < UINT8_MAX;
}
static_assert(table_is_sound(), "every exact host is non-empty and every suffix starts with a dot");

}  // namespace

bool is_host_allowed(std::string_view host) noexcept {
  // 2. A host that ends with a domain suffix.
  for (std::string_view suffix : domain_suffixes) {
    if (host.ends_with(suffix)) return true;
  }
  // 3. A host equal to an exact host: only the entries of the same length are compared.
  if (host.size() > longest_exact_host) return false;
  const LengthRange range = ranges_by_length[host.size()];
  for (std::size_t i = range.first; i < std::size_t{range.first} + range.count; ++i) {
    if (std::memcmp(host.data(), hosts_by_length[i].data(), host.size()) == 0) return true;
  }
  // 4. Anything else.
  return false;
}

bool is_navigation_allowed(const app::Webview& /*webview*/, const web::Url& url) {
  // 1. The host, borrowed from the parsed URL; a URL without one gives the empty text.
  const std::string_view host = web::url_host(url).value_or(std::string_view{});
  return is_host_allowed(host);
}

// ---- deep-link relay
// -----------------------------------------------------------------------------

web::Result<void> setup_app(app::App& app) {
  // 1. A handle of the listener's own.
  app::App handle = app::clone_app_handle(app);
  // 2. The event name (always valid).
  auto name = app::validate_event_name(deep_link_event);
  if (!name) rt::raise_fatal_error("invalid event name", name.error().description);
  // 3. The listener, for the application as its target; its id is not needed.
  static_cast<void>(app::listen_app_event(
      app, std::move(*name), app::EventTarget{.kind = app::EventTarget::Kind::app, .label = {}},
      deep_link_listener(std::move(handle))));
  // 4.
  return {};
}

app::EventListener deep_link_listener(app::App app) {
  return [app = std::move(app)](app::Event event) { relay_deep_link(app, std::move(event)); };
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the event is the relay's to release
void relay_deep_link(const app::App& app, app::Event event) {
  // 1. and 2. A payload that is not a JSON array of strings is dropped.
  auto links = web::parse_json_string_list(event.payload);
  if (!links) return;
  // 3. So is an empty one.
  if (links->empty()) return;
  // 4. and 5. The first link, unexamined, to every page; a failed emit is dropped.
  static_cast<void>(app::emit_app_event(app, relay_event, app::Json(links->front())));
  // 6. The list and the payload are released here.
}

}  // namespace vex::shell
