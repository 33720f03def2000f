// The embedded-asset store: web content the program could carry inside itself, with the
// content-security-policy hashes that belong to it. This application carries none, so its tables
// are empty and every page comes from the hosted address; the store still works for tables that are
// not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app/asset_store.hpp"

namespace vex::context {

// ---- perfect-hash maps
// ---------------------------------------------------------------------------

// The three hashes of a key under a map's 64-bit hash key: `g` picks a displacement, `f1` and `f2`
// are displaced into an entry's index.
struct PerfectHashes {
  std::uint32_t g = 0;
  std::uint32_t f1 = 0;
  std::uint32_t f2 = 0;
};
using Displacement = std::pair<std::uint32_t, std::uint32_t>;

PerfectHashes perfect_hashes(std::string_view key, std::uint64_t hash_key) noexcept;

// The entry index of a key: (d.second + f1 * d.first + f2) mod entry_count, with
// d = displacements[g mod displacements.size()]. Both lists must be non-empty.
std::size_t perfect_hash_index(const PerfectHashes& hashes,
                               std::span<const Displacement> displacements,
                               std::size_t entry_count) noexcept;

// A map built ahead of time whose every key lands on its own entry. A key that is not in the map
// lands on some entry too, so the entry's key is compared before it answers. Refers only to static
// data.
template <class Value>
struct PerfectHashMap {
  struct Entry {
    std::string_view key;
    Value value;
  };
  std::uint64_t hash_key = 0;
  std::span<const Displacement> displacements;
  std::span<const Entry> entries;

  [[nodiscard]] const Value* find(std::string_view key) const noexcept {
    if (entries.empty() || displacements.empty()) return nullptr;
    const Entry& entry =
        entries[perfect_hash_index(perfect_hashes(key, hash_key), displacements, entries.size())];
    return entry.key == key ? &entry.value : nullptr;
  }
};

// ---- the asset-store value
// -----------------------------------------------------------------------

using CompressedAsset = std::span<const std::uint8_t>;  // Brotli (RFC 7932)
using PolicyHashes = std::span<const std::string_view>;

// The three tables; default-constructed, all are empty.
struct EmbeddedAssets {
  PerfectHashMap<CompressedAsset> asset_map;  // asset key -> compressed bytes
  PolicyHashes script_hashes;                 // inline-script hashes of every page
  PerfectHashMap<PolicyHashes> page_hashes;   // page path -> that page's hashes
};

// Decodes a Brotli stream, reading and writing through two 4,096-byte buffers. Nothing when the
// bytes are not one complete, well-formed stream (truncated, corrupt, or followed by more bytes).
std::optional<std::vector<std::uint8_t>> decompress_brotli(
    std::span<const std::uint8_t> compressed);

// The owned store over an EmbeddedAssets value.
class EmbeddedAssetStore final : public app::AssetStore {
 public:
  explicit EmbeddedAssetStore(EmbeddedAssets assets) noexcept : assets_(assets) {}

  // Nothing to prepare.
  void assets_setup(app::App& app) override;
  // The decompressed asset; nothing when the key is unknown (or its stored bytes do not decode).
  std::optional<std::vector<std::uint8_t>> assets_lookup(std::string_view key) const override;
  // Every (key, compressed bytes) pair, in table order.
  std::vector<app::StoredAsset> assets_list() const override;
  // The hashes that apply to every page, then the page's own.
  std::vector<std::string_view> assets_policy_hashes(std::string_view page_path) const override;

  [[nodiscard]] const EmbeddedAssets& assets() const noexcept { return assets_; }

 private:
  EmbeddedAssets assets_;
};

}  // namespace vex::context
