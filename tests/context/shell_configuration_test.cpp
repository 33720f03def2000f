// The configuration record and the window `main`.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "context/hosts.hpp"
#include "context/shell_configuration.hpp"
#include "context/window_definition.hpp"
#include "platform/app/window_reader.hpp"
#include "shared_context.hpp"

namespace vex::context {
namespace {

using testing::shared_context;

// The configuration comes from the shared context, which is built once per test binary by
// build_application_context.
const app::ShellConfiguration& configuration() { return shared_context().configuration; }

TEST(ShellConfiguration, IdentifierIsTheMakersDomainReversedThenDesktop) {
  EXPECT_EQ(configuration().identifier, "com.vexlora.desktop");
}

// The dev-server URL and the front-end location must hold the same address and equal hosted_url,
// yet keep separate href storage. Each is therefore its own parse result.
TEST(ShellConfiguration, HostedAddressIsParsedTwiceIntoEqualSeparateUrls) {
  const auto& build = configuration().build_section;
  ASSERT_TRUE(build.dev_server_url.has_value());
  ASSERT_TRUE(build.front_end_location.has_value());
  // get_if yields null when the location holds another alternative, and the ASSERT stops before it
  // is dereferenced.
  const auto* remote = std::get_if<app::RemoteUrl>(&*build.front_end_location);
  ASSERT_NE(remote, nullptr) << "the front-end location is the remote_url variant";
  EXPECT_EQ(remote->url, *build.dev_server_url);
  EXPECT_EQ(remote->url.href(), hosted_url);
  // Comparing the data() pointers checks that the two URL objects do not share one buffer.
  EXPECT_NE(remote->url.href().data(), build.dev_server_url->href().data())
      << "two parses, two buffers";
  EXPECT_EQ(remote->url.hostname(), hosted_host);
}

TEST(ShellConfiguration, FiveIconFilesInOrder) {
  const std::vector<std::string> expected = {"icons/32x32.png", "icons/128x128.png",
                                             "icons/128x128@2x.png", "icons/icon.icns",
                                             "icons/icon.ico"};
  EXPECT_EQ(configuration().packaging_section.icon_files, expected);
}

TEST(ShellConfiguration, IconFilesExistAndAreWhatTheirNamesSay) {
  auto read = [](const std::string& name) {
    // Icon paths are taken relative to two directories above VEXLORA_TEST_DATA_DIR. A file that
    // cannot be opened yields an empty string, which the size assertion then rejects.
    std::ifstream in(std::string(VEXLORA_TEST_DATA_DIR) + "/../../" + name, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
  };
  // Reads width and height from fixed offsets of the PNG data as two 32-bit big-endian values.
  auto png_size = [](const std::string& data) {
    // The IHDR chunk: width and height, big-endian, at bytes 16 and 20.
    auto be32 = [&](std::size_t at) {
      // Each char is cast to uint8_t first so a byte with its high bit set is not sign-extended
      // before shifting. Bytes 00 00 01 00 at offset 16 give 256.
      return (std::uint32_t(std::uint8_t(data[at])) << 24U) |
             (std::uint32_t(std::uint8_t(data[at + 1])) << 16U) |
             (std::uint32_t(std::uint8_t(data[at + 2])) << 8U) |
             std::uint32_t(std::uint8_t(data[at + 3]));
    };
    return std::pair(be32(16), be32(20));
  };
  // The @2x file must be 256 pixels square, twice the 128 in its name.
  for (auto [name, size] : {std::pair("icons/32x32.png", 32U), std::pair("icons/128x128.png", 128U),
                            std::pair("icons/128x128@2x.png", 256U)}) {
    SCOPED_TRACE(name);
    const std::string data = read(name);
    // At least 25 bytes are needed, since the height occupies bytes 20 to 23.
    ASSERT_GT(data.size(), 24U);
    EXPECT_EQ(data.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png_size(data), std::pair(size, size));
  }
  EXPECT_EQ(read("icons/icon.icns").substr(0, 4), "icns");
  // The explicit length 4 is needed because the literal starts with null bytes. Without it the
  // std::string would be empty.
  EXPECT_EQ(read("icons/icon.ico").substr(0, 4), std::string("\0\0\1\0", 4));
}

TEST(ShellConfiguration, PluginSettingsHoldOnlyTheDeepLinkScheme) {
  const auto& settings = configuration().plugin_settings;
  // Exactly one plugin entry. The shell plugin has a permission manifest but no settings entry.
  ASSERT_EQ(settings.size(), 1U);
  EXPECT_EQ(settings.count("shell"), 0U);
  ASSERT_EQ(settings.count("deep-link"), 1U);
  // Compared as parsed JSON, so key order and whitespace in the expected text do not matter.
  EXPECT_EQ(settings.at("deep-link"),
            app::Json::parse(R"({"desktop": {"schemes": ["harrowmint"]}})"));
}

TEST(ShellConfiguration, SectionsAsTheRunningProgramReadsThem) {
  const auto& app_section = configuration().app_section;
  EXPECT_TRUE(app_section.expose_global_api);
  EXPECT_FALSE(app_section.mac_private_api);
  EXPECT_FALSE(app_section.linux_app_id);
  EXPECT_FALSE(app_section.tray_icon.has_value());
  const auto& security = app_section.security;
  EXPECT_FALSE(security.lock_prototypes);
  EXPECT_FALSE(security.content_security_policy.has_value());
  EXPECT_FALSE(security.dev_content_security_policy.has_value());
  EXPECT_FALSE(security.extra_response_headers.has_value());
  EXPECT_TRUE(std::holds_alternative<app::IsolationDirect>(security.isolation));
  EXPECT_TRUE(security.inline_capabilities.empty());

  const auto& packaging = configuration().packaging_section;
  EXPECT_TRUE(packaging.packaging_enabled);
  // get_if yields null if the WebView runtime is installed some other way, and the ASSERT guards
  // the reads that follow.
  const auto* install =
      std::get_if<app::FetchBootstrapper>(&packaging.windows_packaging.webview_runtime_install);
  ASSERT_NE(install, nullptr);
  EXPECT_TRUE(install->silent);
  EXPECT_TRUE(packaging.windows_packaging.installer_allows_downgrade);
  EXPECT_EQ(packaging.linux_packaging.rpm.release, "1");
  EXPECT_EQ(packaging.macos_packaging.minimum_system_version, "10.13");
  EXPECT_EQ(packaging.ios_packaging.minimum_system_version, "14.0");
  EXPECT_EQ(packaging.android_packaging.min_sdk_version, 24U);
  EXPECT_FALSE(packaging.android_packaging.version_code.has_value());
  EXPECT_FALSE(packaging.android_packaging.auto_increment_version_code);
}

// ---- the window `main`
// ----------------------------------------------------------------------------

TEST(MainWindow, OneWindowLabelledMain) {
  // Later tests index windows[0] without checking the size, and this test pins that there is
  // exactly one window.
  const auto& windows = configuration().app_section.windows;
  ASSERT_EQ(windows.size(), 1U);
  EXPECT_EQ(windows[0].label, "main");
}

// Exactly eight keys differ from what the window reader gives an empty description.
TEST(MainWindow, EightKeysDifferFromTheReadersDefaults) {
  // Reads an empty object to get every default, then overrides eight fields. Whole-struct equality
  // then shows that no other field differs.
  auto defaults = app::read_window_definition(app::Json::object());
  ASSERT_TRUE(defaults) << defaults.error().description;
  app::WindowDefinition expected = *defaults;
  expected.center = true;
  expected.width = 1440;
  expected.height = 900;
  expected.min_width = 1024;
  expected.min_height = 700;
  expected.title = "VEXLORA";
  expected.hidden_title = true;
  expected.accept_first_mouse = true;
  const app::WindowDefinition& main = configuration().app_section.windows[0];
  EXPECT_TRUE(main == expected) << "a key other than the eight differs from its default";

  // And each of the eight does differ from its default.
  EXPECT_NE(main.center, defaults->center);
  // These checks catch an override that happens to equal its default, which would let the equality
  // above pass with fewer than eight real differences.
  EXPECT_NE(main.width, defaults->width);
  EXPECT_NE(main.height, defaults->height);
  EXPECT_NE(main.min_width, defaults->min_width);
  EXPECT_NE(main.min_height, defaults->min_height);
  EXPECT_NE(main.title, defaults->title);
  EXPECT_NE(main.hidden_title, defaults->hidden_title);
  EXPECT_NE(main.accept_first_mouse, defaults->accept_first_mouse);
}

TEST(MainWindow, SizeLimitsAndStartState) {
  const app::WindowDefinition& main = configuration().app_section.windows[0];
  // std::get throws if the URL is not a content path, and the throw fails the test.
  EXPECT_EQ(std::get<app::AppContentPath>(main.url).path, "index.html");
  EXPECT_FALSE(main.max_width.has_value());
  EXPECT_FALSE(main.max_height.has_value());
  EXPECT_FALSE(main.x.has_value());
  EXPECT_FALSE(main.y.has_value());
  EXPECT_TRUE(main.resizable && main.minimizable && main.maximizable && main.closable);
  EXPECT_TRUE(main.decorations && main.shadow && main.focus && main.visible && main.create);
  EXPECT_FALSE(main.maximized || main.fullscreen || main.skip_taskbar);
}

TEST(MainWindow, OpensOnTheHostedAddressItself) {
  const auto& main = configuration().app_section.windows[0];
  // A content path of "index.html" resolves to the remote front-end location itself, so the start
  // address is exactly hosted_url.
  auto address = app::resolve_window_url(main, *configuration().build_section.front_end_location);
  ASSERT_TRUE(address) << address.error().description;
  EXPECT_EQ(*address, hosted_url);
}

}  // namespace
}  // namespace vex::context
