/*
 * Builds, runs and tears down one application around a single shared AppState, which every App
 * handle points to. The builder only collects plugins and a set-up hook; build_app moves them into
 * the AppState, then starts the window runtime and task threads, sets up the core plugins and the
 * channel plugin, and only then sets up the builder's own plugins. run_event_loop makes the
 * windows and calls the hook on the loop's first event. The backend calls back into AppState for
 * navigations and destroyed windows. registry_lock guards the window and web view registry, and
 * managed_lock guards the per-type managed state.
 */
#include "platform/app/app.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/app/app_state.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/app/profile_folders.hpp"
#include "platform/app/resource_table.hpp"
#include "platform/app/window_reader.hpp"
#include "platform/runtime/runtime.hpp"

namespace vex::app {

// ---- the builder ----------------------------------------------------------------------------

AppBuilder new_app_builder() {
  AppBuilder builder;
  // A hook that succeeds, so a builder never given set_setup_hook still passes the set-up on
  // Ready.
  builder.setup_hook_ = [](App&) { return web::Result<void>{}; };
  return builder;
}

void add_plugin(AppBuilder& builder, Plugin plugin) {
  // A replaced plugin does not keep its place: adding "a", "b", then "a" again leaves the list as
  // "b", "a".
  std::erase_if(builder.plugins_, [&](const Plugin& p) { return p.name() == plugin.name(); });
  builder.plugins_.push_back(std::move(plugin));
}

void set_setup_hook(AppBuilder& builder, SetupHook hook) { builder.setup_hook_ = std::move(hook); }

// ---- the handle -----------------------------------------------------------------------------

const ApplicationContext& App::context() const { return state_->context; }
Backend& App::backend() const { return *state_->backend; }

std::vector<std::string> App::plugin_names() const {
  std::vector<std::string> names;
  names.reserve(state_->plugins.size());
  for (const auto& plugin : state_->plugins) names.push_back(plugin->name());
  return names;
}

// The copies are taken under the lock so callers can walk them without holding it; the order is
// label order, since the registry is a std::map.
std::vector<Webview> App::webviews() const {
  std::lock_guard guard(state_->registry_lock);
  std::vector<Webview> all;
  all.reserve(state_->webviews.size());
  for (const auto& [label, webview] : state_->webviews) all.push_back(webview);
  return all;
}

// The transparent std::less<> comparator lets the lookup use the string_view without building a
// std::string.
std::optional<Webview> App::find_webview(std::string_view label) const {
  std::lock_guard guard(state_->registry_lock);
  auto found = state_->webviews.find(label);
  if (found == state_->webviews.end()) return std::nullopt;
  return found->second;
}

std::shared_ptr<void> App::managed_slot(std::type_index type,
                                        std::shared_ptr<void> (*make)()) const {
  // Creation happens under the lock, so two threads asking first for the same type get the same
  // object and make() runs only once per type.
  std::lock_guard guard(state_->managed_lock);
  auto& slot = state_->managed[type];
  if (!slot) slot = make();
  return slot;
}

void App::spawn_task(std::function<void()> task) const { state_->tasks.spawn(std::move(task)); }

// A plain copy; both handles share the same AppState.
App clone_app_handle(const App& app) { return app; }

// ---- the manager ----------------------------------------------------------------------------

AppState::AppState(ApplicationContext context_value, std::unique_ptr<Backend> backend_value,
                   SetupHook setup_hook_value)
    : context(std::move(context_value)),
      backend(std::move(backend_value)),
      setup_hook(std::move(setup_hook_value)) {
  // Only a RemoteUrl front end sets front_end_url; any other location, or none, leaves it empty.
  const auto& location = context.configuration.build_section.front_end_location;
  if (location) {
    if (const auto* remote = std::get_if<RemoteUrl>(&*location)) front_end_url = remote->url;
  }
}

// The pool is stopped in the body, before any member is destroyed, so queued tasks finish while
// the context, backend and plugins still exist.
AppState::~AppState() { tasks.stop(); }

bool AppState::on_navigation(std::string_view webview_label, std::string_view url) {
  // handle() uses shared_from_this, so this works only while the AppState is owned by a
  // shared_ptr, as build_app arranges.
  return dispatch_navigation(handle(), webview_label, url);
}

void AppState::on_window_destroyed(std::string_view window_label) {
  bool last = false;
  std::vector<std::string> gone;
  {
    std::lock_guard guard(registry_lock);
    windows.erase(std::string(window_label));
    std::erase_if(webviews, [&](const auto& entry) {
      if (entry.second.window_label != window_label) return false;
      gone.push_back(entry.first);
      return true;
    });
    // Computed inside the lock so it reflects this erase and not a later window creation.
    last = windows.empty();
  }
  // The resources the window's pages held go with them.
  for (const auto& label : gone) handle().managed<ResourceTables>().forget(label);
  // The application ends with its last window.
  if (last) backend->exit_event_loop(0);
}

// ---- building the application -------------------------------------------------------------

void set_webview_runtime_folder(const ShellConfiguration& configuration) {
  const auto& install = configuration.packaging_section.windows_packaging.webview_runtime_install;
  const auto* pinned = std::get_if<PinnedRuntime>(&install);
  if (pinned == nullptr) return;
  std::error_code error;
  // If /proc/self/exe cannot be read, the current working directory is used instead. Example:
  // executable /opt/app/bin/app with pinned path "runtime" gives /opt/app/bin/runtime.
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  auto folder = (error ? std::filesystem::current_path() : executable.parent_path()) / pinned->path;
  ::setenv("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.c_str(), 1);
}

namespace {

// Threads that run the asynchronous bridge commands.
constexpr unsigned task_thread_count = 4;

const Json& settings_of(const AppState& state, const std::string& plugin_name) {
  // A static empty value, so a plugin without settings still gets a reference that outlives the
  // call.
  static const Json none;
  const auto& settings = state.context.configuration.plugin_settings;
  auto found = settings.find(plugin_name);
  return found == settings.end() ? none : found->second;
}

// Sets a core plugin up at once and appends it behind the plugins already on the list.
web::Result<void> add_plugin_to_app(AppState& state, App& app, Plugin plugin) {
  // The plugin is set up before it is stored, so one that fails never joins the list.
  if (auto setup = plugin.setup(app, settings_of(state, plugin.name())); !setup) {
    return web::make_error("failed to set up plugin " + plugin.name() + ": " +
                           setup.error().description);
  }
  state.plugins.push_back(std::make_shared<const Plugin>(std::move(plugin)));
  return {};
}

web::Result<void> register_core_plugins(AppState& state, App& app) {
  // Fixed order; the first failure returns at once, and the plugins added before it stay on the
  // list.
  for (auto make :
       {create_path_plugin, create_event_plugin, create_window_plugin, create_webview_plugin,
        create_app_plugin, create_resources_plugin, create_image_plugin, create_menu_plugin}) {
    if (auto added = add_plugin_to_app(state, app, make()); !added) return added;
  }
  return {};
}

// Sets up the application's own plugins, in list order.
web::Result<void> initialize_plugins(AppState& state, App& app, std::size_t count) {
  // Only the first `count` entries are set up: build_app put the builder's plugins at the front,
  // and the core and channel plugins, already set up, come after them.
  for (std::size_t i = 0; i < count; ++i) {
    const Plugin& plugin = *state.plugins[i];
    if (auto setup = plugin.setup(app, settings_of(state, plugin.name())); !setup) {
      return web::make_error("failed to set up plugin " + plugin.name() + ": " +
                             setup.error().description);
    }
  }
  return {};
}

}  // namespace

web::Result<App> build_app(AppBuilder builder, ApplicationContext context,
                           std::unique_ptr<Backend> backend) {
  auto state = std::make_shared<AppState>(std::move(context), std::move(backend),
                                          std::move(builder.setup_hook_));
  App app = state->handle();
  // Counted before any core plugin is appended, because initialize_plugins relies on this prefix.
  const std::size_t own_plugins = builder.plugins_.size();
  for (auto& plugin : builder.plugins_)
    state->plugins.push_back(std::make_shared<const Plugin>(std::move(plugin)));

  // The environment variable is set before create_window_runtime, so the runtime that is created
  // sees it.
  set_webview_runtime_folder(state->context.configuration);
  if (auto runtime = state->backend->create_window_runtime(state->host()); !runtime)
    return std::move(runtime).error();
  if (auto tasks = state->tasks.start(task_thread_count); !tasks) return std::move(tasks).error();
  if (auto core = register_core_plugins(*state, app); !core) return std::move(core).error();
  if (auto channel = add_plugin_to_app(*state, app, create_channel_plugin()); !channel) {
    return std::move(channel).error();
  }
  // The builder's plugins are set up last, so their set-ups can rely on the core and channel
  // plugins being ready.
  if (auto own = initialize_plugins(*state, app, own_plugins); !own) return std::move(own).error();
  return app;
}

// ---- Ready ----------------------------------------------------------------------------------

namespace {

web::Result<void> create_configured_window(AppState& state, const WindowDefinition& definition) {
  const auto& front_end = state.context.configuration.build_section.front_end_location;
  if (!front_end) return web::make_error("the application has no front-end location");
  auto url = resolve_window_url(definition, *front_end);
  if (!url) return std::move(url).error();
  const std::string& identifier = state.context.configuration.identifier;
  WebviewCreateRequest request{
      .window_label = definition.label,
      .webview_label = definition.label,
      .definition = &definition,
      .url = std::move(*url),
      .icon = state.context.default_window_icon,
      .init_scripts = state.context.global_api_scripts.value_or(GlobalApiScripts{}),
      .data_directory = definition.data_directory.value_or(user_data_home() / identifier),
      .cache_directory = user_cache_home() / identifier,
  };
  // The web view's profile and cache folders, with any missing parent, and writable: a page whose
  // storage the engine cannot keep must not be shown as if it could.
  if (auto data = prepare_writable_folder(request.data_directory, "profile folder"); !data)
    return data;
  // Both folders are checked before anything is registered, so a failure here leaves the registry
  // untouched.
  if (auto cache = prepare_writable_folder(request.cache_directory, "cache folder"); !cache)
    return cache;
  {
    // The window and web view are registered before create_window, so navigations raised while the
    // window is being created go through dispatch_navigation's hooks. An unregistered web view
    // would be allowed without asking.
    std::lock_guard guard(state.registry_lock);
    state.windows.insert(definition.label);
    state.webviews.insert_or_assign(definition.label, Webview{definition.label, definition.label});
  }
  if (auto created = state.backend->create_window(request); !created) {
    // On failure both entries are removed again, so no label is left behind for a window that does
    // not exist.
    std::lock_guard guard(state.registry_lock);
    state.windows.erase(definition.label);
    state.webviews.erase(definition.label);
    return std::move(created).error();
  }
  return {};
}

}  // namespace

web::Result<void> run_setup_on_ready(App& app) {
  AppState& state = app.state();
  // Windows are created in configuration order; those with create unset are skipped, and the first
  // failure leaves the later windows uncreated and the hook not called.
  for (const auto& definition : state.context.configuration.app_section.windows) {
    if (!definition.create) continue;
    if (auto created = create_configured_window(state, definition); !created) return created;
  }
  if (state.context.asset_store) state.context.asset_store->assets_setup(app);
  if (state.setup_hook) return state.setup_hook(app);
  return {};
}

web::Result<int> run_event_loop(App& app) {
  std::optional<web::Error> failure;
  // The lambda cannot return the error through the backend, so it stores it in `failure` and ends
  // the loop with code 101.
  int code = app.backend().run_event_loop([&] {
    if (auto ready = run_setup_on_ready(app); !ready) {
      failure = std::move(ready).error();
      app.backend().exit_event_loop(101);
    }
  });
  // A set-up failure takes precedence over the loop's exit code.
  if (failure) return std::move(*failure);
  return code;
}

void shutdown_app(App& app) {
  AppState& state = app.state();
  state.tasks.stop();
  std::map<std::type_index, std::shared_ptr<void>> managed;
  {
    // The map is swapped out under the lock and cleared outside it. The mutex is not recursive, so
    // a destructor that reaches managed() while the lock was held would deadlock.
    std::lock_guard guard(state.managed_lock);
    managed.swap(state.managed);
  }
  managed.clear();  // listeners holding application handles go here
  // The plugins are released after the managed state, so values that plugins placed there are
  // dropped while the plugins still exist.
  state.plugins.clear();
  state.setup_hook = nullptr;
}

web::Error run_app(AppBuilder builder, ApplicationContext context,
                   std::unique_ptr<Backend> backend) {
  auto app = build_app(std::move(builder), std::move(context), std::move(backend));
  if (!app) return std::move(app).error();
  auto code = run_event_loop(*app);
  if (!code) rt::raise_fatal_error("Failed to setup app", std::move(code).error().description);
  rt::exit_process(*code);
}

// ---- navigation -------------------------------------------------------------------------------

bool dispatch_navigation(const App& app, std::string_view webview_label,
                         std::string_view url_text) {
  // No web view of this platform has a navigation handler of its own.
  // A web view the application does not manage is allowed without asking.
  auto webview = app.find_webview(webview_label);
  if (!webview) return true;
  // A text that does not parse is refused, like a refused host: the engine's own URL parser can
  // load addresses this one does not accept, and letting those through unasked would let any page
  // past the hooks.
  auto url = web::parse_url(url_text);
  if (!url) return false;
  // Every plugin's hook, in list order; the first refusal cancels.
  for (const auto& plugin : app.state().plugins) {
    if (!plugin->navigation_allowed(*webview, *url)) return false;
  }
  return true;
}

}  // namespace vex::app
