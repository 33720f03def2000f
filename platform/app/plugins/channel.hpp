// The bridge's channel plugin: data too large to hand to the page in one event or reply is queued
// under a channel id, and the page fetches it with app::channel_fetch_command.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/app/json.hpp"

namespace vex::app {

class App;

// Queues `data` for the page and gives the channel id to tell the page. Each id is used once.
std::uint32_t queue_channel_data(const App& app, Json data);

// Takes the data queued under `id` (what "fetch" does): it is handed out once, then gone.
std::optional<Json> take_channel_data(const App& app, std::uint32_t id);

}  // namespace vex::app
