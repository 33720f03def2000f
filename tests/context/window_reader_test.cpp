// The window reader: keys, their hyphenated spellings, defaults and clear errors.
#include <gtest/gtest.h>

#include "platform/app/window_reader.hpp"

namespace vex::app {
namespace {

// Records a failure but still returns a default definition so the caller can carry on. gtest
// evaluates the streamed message only on failure, so read.error() is touched only when the read
// failed.
WindowDefinition read_ok(const Json& description) {
  auto read = read_window_definition(description);
  EXPECT_TRUE(read) << description.dump() << ": " << read.error().description;
  return read ? *read : WindowDefinition{};
}

// Returns an empty string on an unexpected success, so a caller's substring search finds nothing
// and fails as well.
std::string read_error(const Json& description) {
  auto read = read_window_definition(description);
  EXPECT_FALSE(read) << description.dump() << " was accepted";
  return read ? std::string() : read.error().description;
}

// An empty object must equal a default-constructed definition: label "main", content path
// "index.html", the default title, 800 by 600.
TEST(WindowReader, LeftOutKeysTakeTheirDefaults) {
  const WindowDefinition read = read_ok(Json::object());
  EXPECT_TRUE(read == WindowDefinition{});
  EXPECT_EQ(read.label, "main");
  EXPECT_EQ(std::get<AppContentPath>(read.url).path, "index.html");
  EXPECT_EQ(read.title, default_window_title);
  EXPECT_EQ(read.width, 800);
  EXPECT_EQ(read.height, 600);
}

// An explicit null for a key, whether a number, text or enum, reads exactly as if the key were
// absent.
TEST(WindowReader, NullIsTheSameAsLeavingTheKeyOut) {
  EXPECT_TRUE(read_ok(Json::parse(R"({"minWidth": null, "title": null, "theme": null})")) ==
              WindowDefinition{});
}

// Every hyphenated spelling reads the same field as its camelCase key.
struct SpellingCase {
  // Used as the gtest parameter name, so it must contain only letters, digits and underscores.
  const char* name;
  const char* camel;
  const char* hyphenated;
  // Parsed as JSON, so text values carry their own quotes in the literal.
  const char* value;  // JSON
};

class WindowReaderSpelling : public ::testing::TestWithParam<SpellingCase> {};

// Builds two single-key objects with the same value, one per spelling, and reads both.
TEST_P(WindowReaderSpelling, HyphenatedKeyGivesTheSameDefinition) {
  const SpellingCase& c = GetParam();
  Json camel = Json::object();
  camel[c.camel] = Json::parse(c.value);
  Json hyphenated = Json::object();
  hyphenated[c.hyphenated] = Json::parse(c.value);
  const WindowDefinition from_camel = read_ok(camel);
  EXPECT_TRUE(from_camel == read_ok(hyphenated));
  // Guards each case: a value equal to the default would make the two reads equal even if the
  // reader ignored the key.
  EXPECT_FALSE(from_camel == WindowDefinition{})
      << "the value must differ from the default to show anything";
}

// Each row's name becomes its test name. The "_underscored" row shows that
// disableInputAccessoryView also accepts an underscore spelling.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowReaderSpelling,
    ::testing::Values(
        SpellingCase{"user_agent", "userAgent", "user-agent", R"("Agent/1")"},
        SpellingCase{"drag_drop_enabled", "dragDropEnabled", "drag-drop-enabled", "false"},
        SpellingCase{"min_width", "minWidth", "min-width", "1024"},
        SpellingCase{"min_height", "minHeight", "min-height", "700"},
        SpellingCase{"max_width", "maxWidth", "max-width", "2000"},
        SpellingCase{"max_height", "maxHeight", "max-height", "1500"},
        SpellingCase{"prevent_overflow", "preventOverflow", "prevent-overflow",
                     R"({"width": 4, "height": 8})"},
        SpellingCase{"always_on_bottom", "alwaysOnBottom", "always-on-bottom", "true"},
        SpellingCase{"always_on_top", "alwaysOnTop", "always-on-top", "true"},
        SpellingCase{"visible_on_all_workspaces", "visibleOnAllWorkspaces",
                     "visible-on-all-workspaces", "true"},
        SpellingCase{"content_protected", "contentProtected", "content-protected", "true"},
        SpellingCase{"skip_taskbar", "skipTaskbar", "skip-taskbar", "true"},
        SpellingCase{"title_bar_style", "titleBarStyle", "title-bar-style", R"("overlay")"},
        SpellingCase{"traffic_light_position", "trafficLightPosition", "traffic-light-position",
                     R"({"x": 1, "y": 2})"},
        SpellingCase{"hidden_title", "hiddenTitle", "hidden-title", "true"},
        SpellingCase{"accept_first_mouse", "acceptFirstMouse", "accept-first-mouse", "true"},
        SpellingCase{"tabbing_identifier", "tabbingIdentifier", "tabbing-identifier", R"("tabs")"},
        SpellingCase{"additional_browser_args", "additionalBrowserArgs", "additional-browser-args",
                     R"("--x")"},
        SpellingCase{"window_effects", "windowEffects", "window-effects",
                     R"({"effects": ["blur"], "radius": 3})"},
        SpellingCase{"proxy_url", "proxyUrl", "proxy-url", R"("http://127.0.0.1:3128/")"},
        SpellingCase{"zoom_hotkeys_enabled", "zoomHotkeysEnabled", "zoom-hotkeys-enabled", "true"},
        SpellingCase{"browser_extensions_enabled", "browserExtensionsEnabled",
                     "browser-extensions-enabled", "true"},
        SpellingCase{"use_https_scheme", "useHttpsScheme", "use-https-scheme", "true"},
        SpellingCase{"background_color", "backgroundColor", "background-color", R"("#102030")"},
        SpellingCase{"background_throttling", "backgroundThrottling", "background-throttling",
                     R"("suspend")"},
        SpellingCase{"javascript_disabled", "javascriptDisabled", "javascript-disabled", "true"},
        SpellingCase{"allow_link_preview", "allowLinkPreview", "allow-link-preview", "false"},
        SpellingCase{"disable_input_accessory_view", "disableInputAccessoryView",
                     "disable-input-accessory-view", "true"},
        SpellingCase{"disable_input_accessory_view_underscored", "disableInputAccessoryView",
                     "disable_input_accessory_view", "true"},
        SpellingCase{"data_directory", "dataDirectory", "data-directory", R"("/tmp/profile")"},
        SpellingCase{"data_store_identifier", "dataStoreIdentifier", "data-store-identifier",
                     "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]"},
        SpellingCase{"scroll_bar_style", "scrollBarStyle", "scroll-bar-style",
                     R"("fluentOverlay")"}),
    [](const ::testing::TestParamInfo<SpellingCase>& row) { return std::string(row.param.name); });

// Mixes both spellings in one object ("min-width" beside "minHeight"), which the reader accepts
// because they name different fields.
TEST(WindowReader, MainWindowDescription) {
  const WindowDefinition read = read_ok(Json::parse(R"({
    "label": "main", "url": "index.html", "title": "VEXLORA", "width": 1440, "height": 900,
    "min-width": 1024, "minHeight": 700, "center": true, "hiddenTitle": true, "acceptFirstMouse": true})"));
  EXPECT_EQ(read.min_width, 1024);
  EXPECT_EQ(read.min_height, 700);
  EXPECT_EQ(read.width, 1440);
  EXPECT_TRUE(read.center);
  EXPECT_EQ(read.title, "VEXLORA");
}

TEST(WindowReader, UrlKinds) {
  // Json{{"url", text}} builds an object with the single key "url".
  auto url_of = [](const char* text) { return read_ok(Json{{"url", text}}).url; };
  // Cases show the classification: an http or https address becomes ExternalUrl, even a loopback
  // address with a port. Another scheme becomes CustomProtocolUrl. Text without a scheme stays an
  // AppContentPath verbatim.
  const WindowUrl external = url_of("https://vexlora.com/app/");
  ASSERT_TRUE(std::holds_alternative<ExternalUrl>(external));
  EXPECT_EQ(std::get<ExternalUrl>(external).url.href(), "https://vexlora.com/app/");
  EXPECT_TRUE(std::holds_alternative<ExternalUrl>(url_of("http://127.0.0.1:8080/")));
  EXPECT_TRUE(std::holds_alternative<CustomProtocolUrl>(url_of("harrowmint://open/item")));
  const WindowUrl content = url_of("settings/page.html");
  ASSERT_TRUE(std::holds_alternative<AppContentPath>(content));
  EXPECT_EQ(std::get<AppContentPath>(content).path, "settings/page.html");
}

TEST(WindowReader, BackgroundColourForms) {
  auto colour_of = [](const Json& value) {
    return read_ok(Json{{"backgroundColor", value}}).background_color;
  };
  // Three hex digits double each digit, so "#1a2" gives 0x11, 0xaa, 0x22. The 3- and 6-digit forms
  // take alpha 255, 8 digits take alpha from the last pair, and upper-case hex is accepted.
  EXPECT_EQ(colour_of("#1a2"), (Color{0x11, 0xaa, 0x22, 255}));
  EXPECT_EQ(colour_of("#10203f"), (Color{0x10, 0x20, 0x3f, 255}));
  EXPECT_EQ(colour_of("#10203F80"), (Color{0x10, 0x20, 0x3f, 0x80}));
  // The object form takes red, green and blue as required members, with alpha defaulting to 255
  // when left out.
  EXPECT_EQ(colour_of(Json::parse(R"({"red": 1, "green": 2, "blue": 3, "alpha": 4})")),
            (Color{1, 2, 3, 4}));
  EXPECT_EQ(colour_of(Json::parse(R"({"red": 1, "green": 2, "blue": 3})")), (Color{1, 2, 3, 255}));
}

struct ErrorCase {
  const char* name;
  const char* description;  // JSON
  // Only a substring of the error text is matched, so the surrounding wording may change freely.
  const char* expected;     // a part of the error text
};

class WindowReaderError : public ::testing::TestWithParam<ErrorCase> {};

// Each description must be refused, and its error text must contain the row's expected fragment.
TEST_P(WindowReaderError, IsRefusedWithAClearText) {
  const ErrorCase& c = GetParam();
  const std::string error = read_error(Json::parse(c.description));
  EXPECT_NE(error.find(c.expected), std::string::npos) << error;
}

// Errors name the key in backticks, with a dotted path for nested members such as
// backgroundColor.red. Colour members must fit 0 to 255, and dataStoreIdentifier needs exactly 16
// numbers that each fit a byte. Keys are case-sensitive ("minwidth" is unknown), and giving both
// spellings is refused even with equal values.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, WindowReaderError,
    ::testing::Values(
        ErrorCase{"not_an_object", R"(["main"])", "expected an object, found array"},
        ErrorCase{"unknown_key", R"({"minwidth": 3})", "unknown window key `minwidth`"},
        ErrorCase{"both_spellings", R"({"minWidth": 3, "min-width": 3})", "given twice"},
        ErrorCase{"flag_as_text", R"({"center": "true"})",
                  "`center`: expected true or false, found string"},
        ErrorCase{"number_as_text", R"({"width": "1440"})",
                  "`width`: expected a number, found string"},
        ErrorCase{"title_as_number", R"({"title": 5})", "`title`: expected a text, found number"},
        ErrorCase{"url_as_object", R"({"url": {}})", "`url`: expected a text"},
        ErrorCase{"unknown_theme", R"({"theme": "blue"})", "unknown value \"blue\""},
        ErrorCase{"unknown_title_bar_style", R"({"titleBarStyle": "Visible"})",
                  "unknown value \"Visible\""},
        ErrorCase{"unknown_throttling", R"({"backgroundThrottling": "never"})",
                  "`backgroundThrottling`"},
        ErrorCase{"unknown_scroll_bar_style", R"({"scrollBarStyle": "fluent"})",
                  "`scrollBarStyle`"},
        ErrorCase{"colour_without_hash", R"({"backgroundColor": "102030"})", "`backgroundColor`"},
        ErrorCase{"colour_of_five_digits", R"({"backgroundColor": "#10203"})", "`backgroundColor`"},
        ErrorCase{"colour_not_hex", R"({"backgroundColor": "#10g030"})", "not a hex digit"},
        ErrorCase{"colour_byte_too_large",
                  R"({"backgroundColor": {"red": 256, "green": 0, "blue": 0}})",
                  "`backgroundColor.red`"},
        ErrorCase{"colour_byte_negative",
                  R"({"backgroundColor": {"red": 0, "green": -1, "blue": 0}})",
                  "`backgroundColor.green`"},
        ErrorCase{"colour_missing_blue", R"({"backgroundColor": {"red": 0, "green": 0}})",
                  "missing member `blue`"},
        ErrorCase{"data_store_too_short", R"({"dataStoreIdentifier": [1, 2, 3]})",
                  "expected 16 numbers, found 3"},
        ErrorCase{"data_store_not_bytes",
                  R"({"dataStoreIdentifier": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,300]})",
                  "`dataStoreIdentifier`"},
        ErrorCase{"proxy_not_a_url", R"({"proxyUrl": "not a url"})", "`proxyUrl`"},
        ErrorCase{"overflow_margin_incomplete", R"({"preventOverflow": {"width": 3}})",
                  "missing member `height`"},
        ErrorCase{"effects_unknown_member", R"({"windowEffects": {"blur": true}})",
                  "unknown member `blur`"},
        ErrorCase{"traffic_light_as_list", R"({"trafficLightPosition": [1, 2]})",
                  "expected an object"}),
    [](const ::testing::TestParamInfo<ErrorCase>& row) { return std::string(row.param.name); });

// ---- the start address
// ---------------------------------------------------------------------------

TEST(ResolveWindowUrl, ContentPathsAgainstTheFrontEndLocation) {
  // The front-end location here ends in a slash, so relative paths join under its last directory.
  auto front = web::parse_url("https://vexlora.com/app/");
  ASSERT_TRUE(front);
  const FrontEndSource source = RemoteUrl{*front};
  // Returns either the resolved address or "error: " plus the reason, so a failure shows up in the
  // EXPECT_EQ diff.
  auto resolve = [&](const Json& url) {
    auto resolved = resolve_window_url(read_ok(Json{{"url", url}}), source);
    return resolved ? *resolved : "error: " + resolved.error().description;
  };
  // "index.html" is special and gives the front-end location unchanged. Other relative paths join
  // as ordinary URLs, a leading slash replaces the whole path, and absolute or custom-scheme URLs
  // pass through unchanged.
  EXPECT_EQ(resolve("index.html"), "https://vexlora.com/app/")
      << "the front-end location itself, not below it";
  EXPECT_EQ(resolve("settings.html"), "https://vexlora.com/app/settings.html");
  EXPECT_EQ(resolve("/root.html"), "https://vexlora.com/root.html");
  EXPECT_EQ(resolve("https://example.org/x"), "https://example.org/x");
  EXPECT_EQ(resolve("harrowmint://open"), "harrowmint://open");
}

// A local-directory front end has no URL to join against, so the default "index.html" content path
// fails with a "not a URL" reason.
TEST(ResolveWindowUrl, ContentPathWithoutAFrontEndUrlIsAnError) {
  const FrontEndSource directory = LocalDirectory{"/srv/app"};
  auto resolved = resolve_window_url(WindowDefinition{}, directory);
  ASSERT_FALSE(resolved);
  EXPECT_NE(resolved.error().description.find("not a URL"), std::string::npos);
}

}  // namespace
}  // namespace vex::app
