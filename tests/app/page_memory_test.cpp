// What a page may make the host hold: the pixel count of one image, checked before decoding, and
// the memory budget of a web view's resources, given back when resources close or the page goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/app/bridge.hpp"
#include "platform/app/image_resource.hpp"
#include "platform/app/resource_table.hpp"
#include "tests/app/commands_test_app.hpp"

namespace vex::app {
namespace {

using commands_testing::CommandsApp;

Json png_bytes(const char* name) {
  std::ifstream file(std::filesystem::path(VEXLORA_TEST_DATA_DIR) / "images" / name,
                     std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << name;
  return Json(bytes);
}

class PageMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test.built()); }
  web::Result<Json> load(const Json& bytes) {
    return test.call("image", "from_bytes", {{"bytes", bytes}});
  }
  std::uint64_t in_use() {
    return test.app().managed<ResourceTables>().of("main")->memory_in_use();
  }
  CommandsApp test;
};

// 260,983 bytes of PNG that decode to 16384 x 4096 pixels, 256 MiB of RGBA.
TEST_F(PageMemoryTest, AnImageOfTooManyPixelsIsRefusedBeforeDecoding) {
  auto answer = load(png_bytes("zeros_16384x4096.png"));
  ASSERT_FALSE(answer.has_value()) << "decoded as resource " << answer->dump();
  EXPECT_EQ(answer.error().description, "image size 16384x4096 is too large");
  EXPECT_EQ(in_use(), 0U);

  // The largest image allowed, for comparison.
  auto largest = load(png_bytes("zeros_4096x4096.png"));
  ASSERT_TRUE(largest.has_value()) << largest.error().description;
  EXPECT_EQ(in_use(), 4096U * 4096U * 4U);
}

TEST_F(PageMemoryTest, ImagesPastTheBudgetAreRefusedUntilResourcesAreClosed) {
  const Json image = png_bytes("zeros_4096x4096.png");  // 64 MiB held, twice that while decoding
  const std::uint64_t held = 4096U * 4096U * 4U;
  std::vector<std::uint32_t> rids;
  for (;;) {
    auto answer = load(image);
    if (!answer) {
      EXPECT_EQ(answer.error().description,
                "the page's memory budget of 268435456 bytes does not hold decoding a 4096x4096 "
                "image (134217728 "
                "bytes; " +
                    std::to_string(held * rids.size()) +
                    " in use): close resources the page no longer needs");
      break;
    }
    rids.push_back(answer->get<std::uint32_t>());
    ASSERT_LE(rids.size(), page_memory_budget / held) << "the budget was not enforced";
  }
  EXPECT_EQ(rids.size(), 3U);  // the fourth image's decoding does not fit beside three
  EXPECT_EQ(in_use(), held * 3);

  // Raw pixels count too.
  auto raw =
      test.call("image", "new",
                {{"rgba", Json(std::vector<std::uint8_t>(400, 0))}, {"width", 10}, {"height", 10}});
  ASSERT_TRUE(raw.has_value()) << raw.error().description;
  EXPECT_EQ(in_use(), held * 3 + 400);

  // Closing gives the budget back.
  ASSERT_TRUE(test.call("resources", "close", {{"rid", rids.back()}}).has_value());
  EXPECT_EQ(in_use(), held * 2 + 400);
  EXPECT_FALSE(load(image).has_value());  // 400 bytes short
  ASSERT_TRUE(test.call("resources", "close", {{"rid", *raw}}).has_value());
  EXPECT_EQ(in_use(), held * 2);
  auto again = load(image);
  ASSERT_TRUE(again.has_value()) << again.error().description;

  // So does the page going: the next document starts with the whole budget.
  ASSERT_TRUE(test.backend().navigate("main", "http://127.0.0.1:47998/app/other"));
  EXPECT_EQ(in_use(), 0U);
  for (int i = 0; i < 3; ++i) {
    auto fresh = load(image);
    ASSERT_TRUE(fresh.has_value()) << i << ": " << fresh.error().description;
  }
}

// A menu item's icon holds its own copy of the pixels, and counts while the item has it.
TEST_F(PageMemoryTest, MenuIconsCountAgainstTheBudget) {
  auto rid = load(png_bytes("zeros_4096x4096.png"));
  ASSERT_TRUE(rid.has_value()) << rid.error().description;
  const std::uint64_t held = 4096U * 4096U * 4U;
  std::vector<Json> items;
  for (int i = 0; i < 4; ++i) {
    auto item =
        test.call("menu", "new", {{"kind", "Icon"}, {"options", {{"text", "i"}, {"icon", *rid}}}});
    if (!item) {
      EXPECT_EQ(item.error().description,
                "invalid args `options.icon` for command `new`: the page's memory budget of "
                "268435456 bytes does not "
                "hold an icon of 67108864 bytes (67108864 bytes; 268435456 in use): close "
                "resources the page no "
                "longer needs");
      break;
    }
    items.push_back((*item)[0]);
  }
  EXPECT_EQ(items.size(), 3U);
  EXPECT_EQ(in_use(), held * 4);

  // Taking the icon away gives its share back; closing the image gives the image's back.
  ASSERT_TRUE(
      test.call("menu", "set_icon", {{"rid", items[0]}, {"kind", "Icon"}, {"icon", nullptr}})
          .has_value());
  EXPECT_EQ(in_use(), held * 3);
  ASSERT_TRUE(test.call("resources", "close", {{"rid", *rid}}).has_value());
  EXPECT_EQ(in_use(), held * 2);
}

TEST_F(PageMemoryTest, PixelsTooManyForOneAnswerAreRefusedUnread) {
  auto rid = load(png_bytes("zeros_4096x4096.png"));
  ASSERT_TRUE(rid.has_value()) << rid.error().description;
  auto answer = test.call("image", "rgba", {{"rid", *rid}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().description,
            "the pixels of image " + rid->dump() +
                " (67108864 bytes) are too many for one answer of at most 67108864 bytes");

  // Half of that fits in one answer (two characters a byte for zeros) and comes back whole.
  auto half = load(png_bytes("zeros_4096x2048.png"));
  ASSERT_TRUE(half.has_value()) << half.error().description;
  auto refused = test.call("image", "rgba", {{"rid", *half}});
  ASSERT_FALSE(refused.has_value());  // 33554432 bytes: "0," each is 64 MiB and the brackets
  EXPECT_EQ(refused.error().description, "the answer is larger than the limit of 67108864 bytes");
}

}  // namespace
}  // namespace vex::app
