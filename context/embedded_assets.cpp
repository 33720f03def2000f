/*
 * Answers lookups in the embedded asset tables. perfect_hashes reduces a key to three 32-bit
 * values, and perfect_hash_index picks a displacement with g and mixes f1 and f2 into an entry
 * index. PerfectHashMap::find then compares that entry's key. assets_lookup decodes the found
 * Brotli bytes with decompress_brotli on each call, while listing pairs each key with its stored
 * compressed bytes and policy-hash queries return views into the static tables.
 */
#include "context/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace vex::context {

namespace {

// The SplitMix64 finalizing step: it adds a fixed increment, then runs two xor-shift-multiply
// rounds and a last xor-shift, so each input bit spreads over the whole output.
constexpr std::uint64_t splitmix64(std::uint64_t x) noexcept {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30U)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27U)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31U);
}

constexpr std::size_t brotli_buffer_size = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

// ---- perfect-hash maps -----------------------------------------------------------------------

PerfectHashes perfect_hashes(std::string_view key, std::uint64_t hash_key) noexcept {
  // FNV-1a over the key's bytes, seeded with the hash key, then mixed.
  std::uint64_t h = 0xcbf29ce484222325ULL ^ hash_key;
  // One FNV-1a step per byte. The cast to unsigned char keeps bytes of 0x80 and above from being
  // sign-extended into the high bits.
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  // g is the upper half of first and f1 its lower half. second remixes first with the hash key, so
  // f2 comes from a further round rather than from the same 64 bits.
  const std::uint64_t first = splitmix64(h);
  const std::uint64_t second = splitmix64(first ^ hash_key);
  return PerfectHashes{.g = static_cast<std::uint32_t>(first >> 32U),
                       .f1 = static_cast<std::uint32_t>(first),
                       .f2 = static_cast<std::uint32_t>(second)};
}

std::size_t perfect_hash_index(const PerfectHashes& hashes,
                               std::span<const Displacement> displacements,
                               std::size_t entry_count) noexcept {
  const Displacement& d = displacements[hashes.g % displacements.size()];
  // The sum is computed in 64 bits. Even with every term at 2^32 − 1 it is (2^32 − 1)^2 + 2(2^32 −
  // 1) = 2^64 − 1, so it cannot wrap. For example, d = (3, 5), f1 = 7, f2 = 1 and 10 entries give
  // 5 + 21 + 1 = 27, index 7.
  const std::uint64_t mixed = std::uint64_t{d.second} +
                              std::uint64_t{hashes.f1} * std::uint64_t{d.first} +
                              std::uint64_t{hashes.f2};
  return static_cast<std::size_t>(mixed % entry_count);
}

// ---- Brotli ------------------------------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> decompress_brotli(
    std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::array<std::uint8_t, brotli_buffer_size> input{};
  std::array<std::uint8_t, brotli_buffer_size> output{};
  std::vector<std::uint8_t> result;
  std::size_t consumed = 0;  // bytes of `compressed` copied into `input` so far
  std::size_t available_in = 0;
  const std::uint8_t* next_in = input.data();

  for (;;) {
    // Refills only once the decoder has taken every byte of the last chunk; 10,000 compressed
    // bytes arrive as 4,096, 4,096 and 1,808.
    if (available_in == 0 && consumed < compressed.size()) {
      const std::size_t chunk = std::min(brotli_buffer_size, compressed.size() - consumed);
      std::memcpy(input.data(), compressed.data() + consumed, chunk);
      consumed += chunk;
      available_in = chunk;
      next_in = input.data();
    }
    std::size_t available_out = output.size();
    std::uint8_t* next_out = output.data();
    const BrotliDecoderResult status = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Appends whatever this round wrote before the status is examined, so the output of the final,
    // successful round is kept.
    result.insert(result.end(), output.data(), next_out);

    switch (status) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // The stream is complete; bytes after it mean the stored asset is not what was meant.
        if (available_in != 0 || consumed != compressed.size()) return std::nullopt;
        return result;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (consumed == compressed.size()) return std::nullopt;  // truncated
        continue;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

// ---- the store -------------------------------------------------------------------------------

void EmbeddedAssetStore::assets_setup(app::App& /*app*/) {}

// Decompresses anew on every call. A key whose stored bytes do not decode gives the same answer as
// an unknown key.
std::optional<std::vector<std::uint8_t>> EmbeddedAssetStore::assets_lookup(
    std::string_view key) const {
  const CompressedAsset* stored = assets_.asset_map.find(key);
  if (stored == nullptr) return std::nullopt;
  return decompress_brotli(*stored);
}

std::vector<app::StoredAsset> EmbeddedAssetStore::assets_list() const {
  std::vector<app::StoredAsset> listed;
  listed.reserve(assets_.asset_map.entries.size());
  for (const auto& entry : assets_.asset_map.entries)
    listed.push_back(app::StoredAsset{entry.key, entry.value});
  return listed;
}

// The shared hashes always come first. A page path that is not in page_hashes yields only those,
// and duplicates are not removed.
std::vector<std::string_view> EmbeddedAssetStore::assets_policy_hashes(
    std::string_view page_path) const {
  std::vector<std::string_view> hashes(assets_.script_hashes.begin(), assets_.script_hashes.end());
  if (const PolicyHashes* page = assets_.page_hashes.find(page_path))
    hashes.insert(hashes.end(), page->begin(), page->end());
  return hashes;
}

}  // namespace vex::context
