// The provider of embedded web content that an application context owns: a value together with its
// table of operations. The framework consults it only for its own address for embedded pages.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vex::app {

class App;

// One stored asset as (key, compressed bytes).
struct StoredAsset {
  std::string_view key;
  std::span<const std::uint8_t> bytes;
};

// The table of operations, in slot order.
class AssetStore {
 public:
  virtual ~AssetStore() = default;
  virtual void assets_setup(App& app) = 0;
  virtual std::optional<std::vector<std::uint8_t>> assets_lookup(std::string_view key) const = 0;
  virtual std::vector<StoredAsset> assets_list() const = 0;
  virtual std::vector<std::string_view> assets_policy_hashes(std::string_view page_path) const = 0;
};

}  // namespace vex::app
