// The channel plugin "vexlora-channel".
//
//   fetch  {id} -> the data queued under channel id `id`, which is removed; an id with nothing
//          queued (never used, or already fetched) is an error. The command is exempt from the
//          authority check (app::channel_fetch_command), so it hands out nothing but what the
//          platform queued for a page.
#include "platform/app/plugins/channel.hpp"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/app/app.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/app/plugins/bridge_args.hpp"

namespace vex::app {
namespace {

struct ChannelStore {
  std::mutex lock;
  std::uint32_t last_id = 0;
  std::map<std::uint32_t, Json> queued;
};

web::Result<Json> fetch(const Invoke& invoke) {
  auto id = bridge_args::required_u32(invoke, "id");
  if (!id) return std::move(id).error();
  auto data = take_channel_data(invoke.app, *id);
  if (!data) return web::make_error("no data queued for channel " + std::to_string(*id));
  return std::move(*data);
}

}  // namespace

std::uint32_t queue_channel_data(const App& app, Json data) {
  auto& store = app.managed<ChannelStore>();
  std::lock_guard guard(store.lock);
  std::uint32_t id = ++store.last_id;
  while (id == 0 || store.queued.contains(id)) id = ++store.last_id;
  store.queued.emplace(id, std::move(data));
  return id;
}

std::optional<Json> take_channel_data(const App& app, std::uint32_t id) {
  auto& store = app.managed<ChannelStore>();
  std::lock_guard guard(store.lock);
  auto found = store.queued.find(id);
  if (found == store.queued.end()) return std::nullopt;
  Json data = std::move(found->second);
  store.queued.erase(found);
  return data;
}

Plugin create_channel_plugin() {
  PluginBuilder builder = new_plugin_builder(std::string(channel_plugin_name));
  add_plugin_command(builder, "fetch", Command{fetch, CommandThread::task});
  return std::move(*build_plugin(std::move(builder)));
}

}  // namespace vex::app
