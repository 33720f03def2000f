// The image and resources families through the bridge: images made from pixels and decoded from
// PNG, JPEG and ICO data or files, their size checks, and releasing them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/commands_test_app.hpp"

namespace vex::app {
namespace {

using commands_testing::CommandsApp;

// Joins the build-time test data directory with the images folder and the given name. An empty
// name gives the folder itself, which one test relies on.
std::filesystem::path image_file(const char* name) {
  return std::filesystem::path(VEXLORA_TEST_DATA_DIR) / "images" / name;
}

Json file_bytes(const char* name) {
  std::ifstream file(image_file(name), std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << name;
  // The bytes become a JSON array of numbers, the form the commands' bytes argument takes.
  return Json(bytes);
}

// Each test builds its own commands application, so resource ids and tables do not carry over
// between tests.
class ImageCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test.built()); }
  // Returns the resource id from a successful answer. If the answer is not an unsigned number, it
  // records the failure and returns 0, so the rest of the test still runs.
  std::uint32_t rid_of(const Json& answer) {
    EXPECT_TRUE(answer.is_number_unsigned()) << answer.dump();
    return answer.is_number_unsigned() ? answer.get<std::uint32_t>() : 0;
  }
  CommandsApp test;
};

// Sixteen bytes for 2 × 2 pixels at 4 bytes each: opaque red, green and blue, then white at alpha
// 128. The partial alpha shows that pixels are kept unchanged and not premultiplied.
const Json rgba_2x2 = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};

TEST_F(ImageCommandTest, NewKeepsThePixelsItIsGiven) {
  auto rid = rid_of(test.value("image", "new", {{"rgba", rgba_2x2}, {"width", 2}, {"height", 2}}));
  EXPECT_EQ(test.value("image", "size", {{"rid", rid}}), (Json{{"width", 2}, {"height", 2}}));
  EXPECT_EQ(test.value("image", "rgba", {{"rid", rid}}), rgba_2x2);
}

// The new command's argument and size checks. Each row gives the args and a fragment of the
// expected error.
TEST_F(ImageCommandTest, NewChecksTheSize) {
  struct Row {
    const char* name;
    Json args;
    std::string error;
  };
  // For example, 1 × 2 needs 2 × 2 × 4 = 8 bytes against the 16 given. With both sides at
  // 4294967295, the area does not fit in 32 bits, yet it is still reported as too large.
  const Row rows[] = {
      {"too_few_bytes",
       {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
       "image of size 1x1 needs 4 bytes of RGBA, found 3"},
      {"too_many_bytes",
       {{"rgba", rgba_2x2}, {"width", 1}, {"height", 2}},
       "image of size 1x2 needs 8 bytes of RGBA, found 16"},
      {"empty", {{"rgba", Json::array()}, {"width", 0}, {"height", 0}}, "image size 0x0 is empty"},
      {"too_wide",
       {{"rgba", Json::array()}, {"width", 70000}, {"height", 1}},
       "image size 70000x1 is too large"},
      {"overflowing_area",
       {{"rgba", Json::array()}, {"width", 4294967295U}, {"height", 4294967295U}},
       "image size 4294967295x4294967295 is too large"},
      {"byte_out_of_range",
       {{"rgba", {0, 0, 0, 256}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: element 3 is not a byte (a whole number from 0 to "
       "255)"},
      {"negative_byte",
       {{"rgba", {0, -1, 0, 0}}, {"width", 1}, {"height", 1}},
       "element 1 is not a byte"},
      {"rgba_text",
       {{"rgba", "AAAA"}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: expected an array of bytes, found string"},
      {"missing_height",
       {{"rgba", {0, 0, 0, 0}}, {"width", 1}},
       "invalid args `height` for command `new`: missing required key"},
      {"fractional_width",
       {{"rgba", {0, 0, 0, 0}}, {"width", 1.5}, {"height", 1}},
       "invalid args `width` for command `new`: expected a whole number"},
  };
  // Only a substring of the error must appear, which is why some rows give just the tail, such as
  // "element 1 is not a byte". SCOPED_TRACE labels each failure with its row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto message = test.error("image", "new", row.args);
    EXPECT_NE(message.find(row.error), std::string::npos) << message;
  }
}

TEST_F(ImageCommandTest, FromBytesDecodesPngJpegAndIco) {
  auto png = rid_of(test.value("image", "from_bytes", {{"bytes", file_bytes("rgba_2x2.png")}}));
  EXPECT_EQ(test.value("image", "rgba", {{"rid", png}}), rgba_2x2);

  // No alpha channel in the file: every pixel comes out opaque.
  auto rgb = rid_of(test.value("image", "from_bytes", {{"bytes", file_bytes("rgb_3x1.png")}}));
  // Three pixels of 4 bytes each, with alpha filled in as 255.
  EXPECT_EQ(test.value("image", "rgba", {{"rid", rgb}}),
            (Json{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}));

  auto jpeg = rid_of(test.value("image", "from_bytes", {{"bytes", file_bytes("solid_16x16.jpg")}}));
  EXPECT_EQ(test.value("image", "size", {{"rid", jpeg}}), (Json{{"width", 16}, {"height", 16}}));
  Json pixels = test.value("image", "rgba", {{"rid", jpeg}});
  ASSERT_EQ(pixels.size(), 16U * 16U * 4U);
  // #3366cc, within the rounding of the lossy format.
  EXPECT_NEAR(pixels[0].get<int>(), 0x33, 3);
  EXPECT_NEAR(pixels[1].get<int>(), 0x66, 3);
  EXPECT_NEAR(pixels[2].get<int>(), 0xcc, 3);
  EXPECT_EQ(pixels[3], 255);

  auto ico = rid_of(test.value("image", "from_bytes", {{"bytes", file_bytes("icon_16.ico")}}));
  EXPECT_EQ(test.value("image", "size", {{"rid", ico}}), (Json{{"width", 16}, {"height", 16}}));
  Json icon_pixels = test.value("image", "rgba", {{"rid", ico}});
  ASSERT_EQ(icon_pixels.size(), 16U * 16U * 4U);
  // Only the first pixel's colour is checked, as 0xcc, 0x33, 0x66 in RGBA order.
  EXPECT_EQ(icon_pixels[0], 0xcc);
  EXPECT_EQ(icon_pixels[1], 0x33);
  EXPECT_EQ(icon_pixels[2], 0x66);
}

TEST_F(ImageCommandTest, FromBytesRefusesWhatIsNotAnImageItDecodes) {
  struct Row {
    const char* name;
    Json bytes;
    std::string error;
  };
  // Each row must fail with the given fragment. jpeg_without_frame is just a start-of-image marker
  // followed by end-of-image. gif_zero_size is a GIF89a header whose 16-bit width and height are
  // both 0.
  const Row rows[] = {
      {"empty", Json::array(), "unsupported image format"},
      {"text", Json(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}),
       "unsupported image format"},
      {"svg", Json(std::vector<std::uint8_t>{'<', 's', 'v', 'g', '>'}), "unsupported image format"},
      {"truncated_png", file_bytes("truncated.png"), "invalid png image"},
      {"png_magic_then_garbage",
       Json{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D',
            'R',  0,   0,   0,   2,    0,    0,    0,    2, 9, 9, 9,  9,   9},
       "invalid png image"},
      // Refused from the header alone, before a decoder takes memory for the pixels.
      {"png_declares_huge_size", file_bytes("huge_declared.png"),
       "image size 100000x100000 is too large"},
      {"jpeg_declares_huge_size", file_bytes("huge_declared.jpg"),
       "image size 60000x60000 is too large"},
      {"gif_declares_huge_size", file_bytes("huge_declared.gif"),
       "image size 65535x65535 is too large"},
      {"png_header_cut", Json{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H'},
       "invalid png image: truncated header"},
      {"png_other_chunk_first", Json{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13,
                                     't',  'E', 'X', 't', 0,    0,    0,    1,    0, 0, 0, 1},
       "invalid png image: no IHDR chunk first"},
      {"ico_embeds_huge_png", file_bytes("huge_embedded_png.ico"),
       "image size 100000x100000 is too large"},
      {"ico_directory_cut", Json{0, 0, 1, 0, 2, 0, 16, 16}, "invalid ico image: truncated header"},
      {"jpeg_without_frame", Json{0xFF, 0xD8, 0xFF, 0xD9}, "invalid jpeg image: no frame header"},
      {"gif_zero_size", Json{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, ';'},
       "image size 0x0 is empty"},
  };
  // As above, matching is by substring, so rows may name only the distinctive part of the error.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto message = test.error("image", "from_bytes", {{"bytes", row.bytes}});
    EXPECT_NE(message.find(row.error), std::string::npos) << message;
  }
  // The exact text is compared here, because a missing key gives a fixed message.
  EXPECT_EQ(test.error("image", "from_bytes", Json::object()),
            "invalid args `bytes` for command `from_bytes`: missing required key");
}

// from_path reads the same file as from_bytes, so the pixels must match rgba_2x2.
TEST_F(ImageCommandTest, FromPathReadsImageFiles) {
  auto rid =
      rid_of(test.value("image", "from_path", {{"path", image_file("rgba_2x2.png").string()}}));
  EXPECT_EQ(test.value("image", "rgba", {{"rid", rid}}), rgba_2x2);

  auto missing = test.error("image", "from_path", {{"path", image_file("missing.png").string()}});
  EXPECT_NE(missing.find("no image file at"), std::string::npos) << missing;
  // An empty name yields the images directory itself, which counts as no image file.
  auto folder = test.error("image", "from_path", {{"path", image_file("").string()}});
  EXPECT_NE(folder.find("no image file at"), std::string::npos) << folder;
  // On Linux this is a readable text file, so it gets past the file check and fails on format.
  auto not_image = test.error("image", "from_path", {{"path", "/proc/self/status"}});
  EXPECT_NE(not_image.find("unsupported image format"), std::string::npos) << not_image;
  // An empty path is refused as an argument error before any file is touched.
  EXPECT_EQ(test.error("image", "from_path", {{"path", ""}}),
            "invalid args `path` for command `from_path`: empty path");
  EXPECT_EQ(test.error("image", "from_path", {{"path", 1}}),
            "invalid args `path` for command `from_path`: expected a string, found number");
}

TEST_F(ImageCommandTest, CloseReleasesTheImage) {
  auto rid =
      rid_of(test.value("image", "new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}));
  // A successful close answers JSON null.
  EXPECT_EQ(test.value("resources", "close", {{"rid", rid}}), Json(nullptr));
  EXPECT_EQ(test.error("image", "size", {{"rid", rid}}),
            "resource id " + std::to_string(rid) + " not found");
  // A second close of the same id fails like any unknown id.
  EXPECT_EQ(test.error("resources", "close", {{"rid", rid}}),
            "resource id " + std::to_string(rid) + " not found");
  EXPECT_EQ(test.error("resources", "close", Json::object()),
            "invalid args `rid` for command `close`: missing required key");
  // Position 0 means the error only has to start with the argument prefix; the rest of the text is
  // not fixed.
  EXPECT_EQ(
      test.error("image", "rgba", {{"rid", "1"}}).find("invalid args `rid` for command `rgba`"),
      0U);
}

// A page's resources live as long as the page: a new document starts with an empty table.
TEST_F(ImageCommandTest, ANewPageDoesNotSeeTheResourcesOfTheOldOne) {
  auto rid =
      rid_of(test.value("image", "new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}));
  // Loading a new document in "main" under the front end address starts that page with a fresh
  // resource table.
  ASSERT_TRUE(test.backend().navigate("main", std::string(commands_testing::front_end) + "next"));
  EXPECT_EQ(test.error("image", "size", {{"rid", rid}}),
            "resource id " + std::to_string(rid) + " not found");
}

TEST_F(ImageCommandTest, AMenuIsNotAnImage) {
  Json menu = test.value("menu", "new", {{"kind", "Menu"}});
  // The menu's answer is an array whose first element is its resource id.
  auto rid = menu[0].get<std::uint32_t>();
  EXPECT_EQ(test.error("image", "size", {{"rid", rid}}),
            "resource id " + std::to_string(rid) + " is not an image");
  // Ids are never reused: a released id stays unknown.
  auto image =
      rid_of(test.value("image", "new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}));
  // The image is created after the menu, so a larger id shows that ids keep increasing.
  EXPECT_GT(image, rid);
}

}  // namespace
}  // namespace vex::app
