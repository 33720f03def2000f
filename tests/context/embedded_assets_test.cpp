// The embedded-asset store: empty tables, and the Brotli path with tables made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "context/embedded_assets.hpp"

namespace vex::context {
namespace {

std::vector<std::uint8_t> read_fixture(const std::string& name) {
  std::ifstream in(std::string(VEXLORA_TEST_DATA_DIR) + "/context/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

TEST(EmbeddedAssets, EmptyStoreAnswersAbsentEverywhere) {
  EmbeddedAssetStore store{EmbeddedAssets{}};
  for (const char* key : {"index.html", "/index.html", "", "assets/app.js"}) {
    EXPECT_FALSE(store.assets_lookup(key).has_value()) << key;
    EXPECT_TRUE(store.assets_policy_hashes(key).empty()) << key;
  }
  EXPECT_TRUE(store.assets_list().empty());
}

// A perfect-hash table over `keys`, made the way a build tool would: search the displacement of
// each bucket until every key lands on its own entry.
template <class Value>
struct MadeTable {
  std::vector<Displacement> displacements;
  std::vector<typename PerfectHashMap<Value>::Entry> entries;
  PerfectHashMap<Value> map;
};

template <class Value>
MadeTable<Value> make_table(const std::vector<std::pair<std::string_view, Value>>& items,
                            std::uint64_t hash_key) {
  MadeTable<Value> made;
  const std::size_t n = items.size();
  const std::size_t buckets = (n + 1) / 2;
  made.displacements.assign(buckets, {0, 0});
  std::vector<std::vector<std::size_t>> by_bucket(buckets);
  for (std::size_t i = 0; i < n; ++i)
    by_bucket[perfect_hashes(items[i].first, hash_key).g % buckets].push_back(i);
  std::vector<int> slot_of(n, -1);
  std::vector<bool> taken(n, false);
  // The largest buckets first, while most entries are free.
  std::vector<std::size_t> order(buckets);
  for (std::size_t b = 0; b < buckets; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return by_bucket[a].size() > by_bucket[b].size();
  });
  for (std::size_t b : order) {
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < 256 && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < 256 && !placed; ++d2) {
        made.displacements[b] = {d1, d2};
        std::set<std::size_t> slots;
        bool ok = true;
        for (std::size_t i : by_bucket[b]) {
          const std::size_t slot =
              perfect_hash_index(perfect_hashes(items[i].first, hash_key), made.displacements, n);
          ok = ok && !taken[slot] && slots.insert(slot).second;
        }
        if (!ok) continue;
        for (std::size_t i : by_bucket[b]) {
          const std::size_t slot =
              perfect_hash_index(perfect_hashes(items[i].first, hash_key), made.displacements, n);
          taken[slot] = true;
          slot_of[i] = static_cast<int>(slot);
        }
        placed = true;
      }
    }
    EXPECT_TRUE(placed) << "bucket " << b;
    if (!placed) return made;  // an empty table: every lookup fails, visibly
  }
  made.entries.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    made.entries[static_cast<std::size_t>(slot_of[i])] = {items[i].first, items[i].second};
  made.map = PerfectHashMap<Value>{hash_key, made.displacements, made.entries};
  return made;
}

class EmbeddedAssetsWithContent : public ::testing::Test {
 protected:
  void SetUp() override {
    page = read_fixture("page.html");
    page_br = read_fixture("page.html.br");
    noise = read_fixture("noise.bin");
    noise_br = read_fixture("noise.bin.br");
    truncated_br.assign(page_br.begin(),
                        page_br.begin() + static_cast<std::ptrdiff_t>(page_br.size() / 2));
    trailing_br = page_br;
    trailing_br.push_back(0x00);
    garbage = {'n', 'o', 't', ' ', 'b', 'r', 'o', 't', 'l', 'i'};
    assets_table = make_table<CompressedAsset>({{"index.html", page_br},
                                                {"noise.bin", noise_br},
                                                {"cut.html", truncated_br},
                                                {"trailing.html", trailing_br},
                                                {"garbage.bin", garbage}},
                                               0x5eed);
    pages_table = make_table<PolicyHashes>({{"index.html", page_hashes}}, 42);
    assets = EmbeddedAssets{assets_table.map, script_hashes, pages_table.map};
  }

  std::vector<std::uint8_t> page, page_br, noise, noise_br, truncated_br, trailing_br, garbage;
  static constexpr std::string_view script_hashes[] = {"'sha256-common='"};
  static constexpr std::string_view page_hashes[] = {"'sha256-index-one='", "'sha256-index-two='"};
  MadeTable<CompressedAsset> assets_table;
  MadeTable<PolicyHashes> pages_table;
  EmbeddedAssets assets;
};

TEST_F(EmbeddedAssetsWithContent, LookupDecompressesAcrossManyBuffers) {
  EmbeddedAssetStore store{assets};
  ASSERT_GT(page.size(), 4U * 4096U) << "the text must span several output buffers";
  ASSERT_GT(noise_br.size(), 2U * 4096U) << "the noise must span several input buffers";
  auto html = store.assets_lookup("index.html");
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(*html, page);
  auto bin = store.assets_lookup("noise.bin");
  ASSERT_TRUE(bin.has_value());
  EXPECT_EQ(*bin, noise);
}

TEST_F(EmbeddedAssetsWithContent, UnknownKeysAndDamagedStreamsAnswerAbsent) {
  EmbeddedAssetStore store{assets};
  for (const char* key : {"missing.html", "index.htm", "/index.html", "INDEX.HTML", ""}) {
    EXPECT_FALSE(store.assets_lookup(key).has_value()) << key;
  }
  EXPECT_FALSE(store.assets_lookup("cut.html").has_value())
      << "a truncated stream is not half an asset";
  EXPECT_FALSE(store.assets_lookup("trailing.html").has_value());
  EXPECT_FALSE(store.assets_lookup("garbage.bin").has_value());
}

TEST_F(EmbeddedAssetsWithContent, ListAndPolicyHashes) {
  EmbeddedAssetStore store{assets};
  const auto listed = store.assets_list();
  ASSERT_EQ(listed.size(), 5U);
  std::set<std::string_view> keys;
  for (const auto& asset : listed) keys.insert(asset.key);
  EXPECT_EQ(keys, (std::set<std::string_view>{"index.html", "noise.bin", "cut.html",
                                              "trailing.html", "garbage.bin"}));

  EXPECT_EQ(store.assets_policy_hashes("index.html"),
            (std::vector<std::string_view>{"'sha256-common='", "'sha256-index-one='",
                                           "'sha256-index-two='"}));
  EXPECT_EQ(store.assets_policy_hashes("other.html"),
            (std::vector<std::string_view>{"'sha256-common='"}));
}

TEST(PerfectHashMap, EveryKeyFindsItsOwnEntry) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("assets/file-" + std::to_string(i) + ".js");
  std::vector<std::pair<std::string_view, int>> items;
  for (int i = 0; i < 40; ++i) items.emplace_back(names[static_cast<std::size_t>(i)], i);
  auto made = make_table<int>(items, 0xfeedULL);
  for (int i = 0; i < 40; ++i) {
    const int* found = made.map.find(names[static_cast<std::size_t>(i)]);
    ASSERT_NE(found, nullptr) << names[static_cast<std::size_t>(i)];
    EXPECT_EQ(*found, i);
  }
  EXPECT_EQ(made.map.find("assets/file-40.js"), nullptr);
  EXPECT_EQ(PerfectHashMap<int>{}.find("anything"), nullptr);
}

TEST(DecompressBrotli, EmptyInputIsNotAStream) { EXPECT_FALSE(decompress_brotli({}).has_value()); }

}  // namespace
}  // namespace vex::context
