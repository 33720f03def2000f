// url_host and parse_url on the cases this program meets: the navigation guard's hosts (special
// schemes lower-case and convert to ASCII; IP addresses as text, IPv6 in brackets), the
// deep-link scheme (not special: the host stays as written) and URLs without a host.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/web/url.hpp"

namespace vex::web {
namespace {

struct HostRow {
  const char* name;
  const char* input;
  std::optional<std::string_view> host;  // nullopt: the host is null
};

void PrintTo(const HostRow& row, std::ostream* os) { *os << row.input; }

class UrlHostTable : public testing::TestWithParam<HostRow> {};

TEST_P(UrlHostTable, GivesTheSerialisedHostOrNothing) {
  const HostRow& row = GetParam();
  const auto url = parse_url(row.input);
  ASSERT_TRUE(url) << url.error().description;
  EXPECT_TRUE(url->validate());
  EXPECT_EQ(url_host(*url), row.host);
  if (row.host) {
    // The view borrows from the URL's own buffer.
    const std::string_view href = url->href();
    EXPECT_GE(url_host(*url)->data(), href.data());
    EXPECT_LE(url_host(*url)->data() + url_host(*url)->size(), href.data() + href.size());
  }
}

using std::nullopt;
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlHostTable,
    testing::Values(
        HostRow{"https_lower_case", "https://vexlora.com/app/", "vexlora.com"},
        HostRow{"https_upper_case_is_lowered", "HTTPS://VEXLORA.Com/app/", "vexlora.com"},
        HostRow{"port_is_not_part_of_the_host", "https://vexlora.com:8443/", "vexlora.com"},
        HostRow{"trailing_dot_is_kept", "https://vexlora.com./", "vexlora.com."},
        HostRow{"credentials_do_not_hide_the_host", "https://vexlora.com@evil.example/",
                "evil.example"},
        HostRow{"user_and_password_before_the_host", "https://u:p@vexlora.com.evil.example/",
                "vexlora.com.evil.example"},
        HostRow{"backslash_ends_a_special_authority", "https://evil.example\\@vexlora.com/",
                "evil.example"},
        HostRow{"percent_encoded_dot_is_decoded", "https://vexlora.com%2Eevil.example/",
                "vexlora.com.evil.example"},
        HostRow{"ideographic_full_stop_is_a_dot",
                "https://vexlora\xE3\x80\x82"
                "com/",
                "vexlora.com"},
        HostRow{"internationalised_domain_to_ascii",
                "https://B\xC3\xBC"
                "cher.example/",
                "xn--bcher-kva.example"},
        HostRow{"fullwidth_letters_are_mapped",
                "https://\xEF\xBD\x96"
                "exlora.com/",
                "vexlora.com"},
        HostRow{"ipv4_dotted", "http://127.0.0.1:8642/app/", "127.0.0.1"},
        HostRow{"ipv4_hex_and_short_forms", "http://0x7f.1/", "127.0.0.1"},
        HostRow{"ipv4_octal", "http://0300.0250.0.01/", "192.168.0.1"},
        HostRow{"ipv4_single_number", "http://3232235521/", "192.168.0.1"},
        HostRow{"ipv6_in_brackets_compressed", "http://[2001:DB8:0:0:0:0:0:1]/", "[2001:db8::1]"},
        HostRow{"ipv6_with_embedded_ipv4", "http://[::ffff:192.168.0.1]/", "[::ffff:c0a8:1]"},
        HostRow{"ws_is_special", "WS://Socket.Example/", "socket.example"},
        HostRow{"non_special_keeps_case", "harrowmint://Open/Item?id=1", "Open"},
        HostRow{"non_special_ipv6", "harrowmint://[::1]/", "[::1]"},
        HostRow{"non_special_empty_host", "harrowmint:///x", ""},
        HostRow{"non_special_without_authority", "harrowmint:open/item", nullopt},
        HostRow{"file_without_host_is_empty", "file:///x", ""},
        HostRow{"file_localhost_is_empty", "file://localhost/x", ""},
        HostRow{"file_with_host", "file://Server/share", "server"},
        HostRow{"about_blank", "about:blank", nullopt},
        HostRow{"data_url", "data:text/html,<p>hi</p>", nullopt},
        HostRow{"mailto", "mailto:someone@vexlora.com", nullopt},
        HostRow{"tel", "tel:+15551234567", nullopt},
        HostRow{"javascript", "javascript:alert(1)", nullopt},
        HostRow{"leading_and_trailing_space_stripped", " \t https://vexlora.com/ \n",
                "vexlora.com"},
        HostRow{"tab_and_newline_inside_removed", "https://vex\tlora.\ncom/", "vexlora.com"}),
    [](const testing::TestParamInfo<HostRow>& row) { return std::string(row.param.name); });

struct FailureRow {
  const char* name;
  const char* input;
};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.input; }

class UrlFailureTable : public testing::TestWithParam<FailureRow> {};

TEST_P(UrlFailureTable, IsRefusedWithADescription) {
  const auto url = parse_url(GetParam().input);
  ASSERT_FALSE(url) << "parsed to " << url->href();
  EXPECT_FALSE(url.error().description.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlFailureTable,
    testing::Values(FailureRow{"no_scheme_no_base", "vexlora.com/app/"}, FailureRow{"empty", ""},
                    FailureRow{"special_without_host", "https:///"},
                    FailureRow{"credentials_without_host", "https://user@/x"},
                    FailureRow{"port_without_host", "https://:443/"},
                    FailureRow{"space_in_domain", "https://vex lora.com/"},
                    FailureRow{"percent_encoded_nul_in_domain", "https://vex%00lora.com/"},
                    FailureRow{"forbidden_code_point_in_opaque_host", "harrowmint://a<b/"},
                    FailureRow{"port_too_large", "https://vexlora.com:65536/"},
                    FailureRow{"port_not_a_number", "https://vexlora.com:80a/"},
                    FailureRow{"ipv4_part_too_large", "http://192.168.0.256/"},
                    FailureRow{"ipv4_too_many_parts", "http://1.2.3.4.5/"},
                    FailureRow{"ipv4_like_with_letters", "http://1.2.3.09/"},
                    FailureRow{"ipv6_unclosed", "http://[::1/"},
                    FailureRow{"ipv6_two_compressions", "http://[1::2::3]/"},
                    FailureRow{"ipv6_too_few_pieces", "http://[1:2:3]/"},
                    FailureRow{"invalid_idna", "https://xn--a.\xC3\x9F/"},
                    FailureRow{"invalid_utf8_in_domain", "https://vex\xFFlora.com/"},
                    FailureRow{"soft_hyphen_only_domain", "https://\xC2\xAD/"}),
    [](const testing::TestParamInfo<FailureRow>& row) { return std::string(row.param.name); });

// Length alone never stops a URL from parsing: addresses of several mebibytes, with the length in
// each component in turn, parse to the same href with the host where it belongs.
struct LongRow {
  const char* name;
  std::string prefix;  // the filler follows
  std::string suffix;
  std::string_view (Url::*component)() const noexcept;  // where the filler ends up
};

void PrintTo(const LongRow& row, std::ostream* os) { *os << row.name; }

class UrlLength : public testing::TestWithParam<LongRow> {};

TEST_P(UrlLength, SeveralMebibytesParse) {
  const LongRow& row = GetParam();
  constexpr std::size_t filler = (6U << 20U) + 7U;
  const std::string input = row.prefix + std::string(filler, 'a') + row.suffix;
  const auto url = parse_url(input);
  ASSERT_TRUE(url) << url.error().description;
  EXPECT_EQ(url->href(), input);
  EXPECT_GE(((*url).*row.component)().size(), filler);
  if (row.component != &Url::hostname) {
    EXPECT_EQ(url_host(*url), std::optional<std::string_view>("evil.example"));
  }
  EXPECT_TRUE(url->validate());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UrlLength,
    testing::Values(LongRow{"path", "http://evil.example/", "/x", &Url::pathname},
                    LongRow{"query", "http://evil.example/x/?", "", &Url::search},
                    LongRow{"fragment", "https://evil.example/#", "", &Url::hash},
                    LongRow{"username", "https://", "@evil.example/", &Url::username},
                    LongRow{"host", "https://", ".evil.example/", &Url::hostname}),
    [](const testing::TestParamInfo<LongRow>& row) { return std::string(row.param.name); });

// Percent-encoding triples the bytes that need it; a long text of them still parses in full.
TEST(UrlLength, PercentEncodedGrowthParses) {
  const std::string input = "http://evil.example/x?" + std::string(3U << 20U, ' ') + "end";
  const auto url = parse_url(input);
  ASSERT_TRUE(url) << url.error().description;
  EXPECT_EQ(url->search().size(), 1 + 3 * (3U << 20U) + 3);
  EXPECT_TRUE(url->search().ends_with("%20%20end"));
  EXPECT_TRUE(url->validate());
}

// A relative reference resolves against the base; the result owns its own buffer.
TEST(UrlBase, RelativeReferenceResolvesAgainstTheBase) {
  const auto base = parse_url("https://vexlora.com/app/index.html?x#y");
  ASSERT_TRUE(base);
  const auto url = parse_url("../settings/../help?q=1", &*base);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://vexlora.com/help?q=1");
  EXPECT_EQ(url_host(*url), std::optional<std::string_view>("vexlora.com"));
  EXPECT_TRUE(url->validate());
}

// The ICU IDNA object is opened once and shared: concurrent internationalised host parsing from
// several threads gives the same results as on one thread.
TEST(UrlThreads, InternationalisedHostsParseConcurrently) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://b\xC3\xBC"
       "cher.example/",
       "xn--bcher-kva.example"},
      {"https://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/",
       "xn--r8jz45g.xn--zckzah"},
      {"https://fa\xC3\x9F.de/", "xn--fa-hia.de"}};
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&cases, &wrong, t] {
      for (int i = 0; i < 300; ++i) {
        const auto& [input, host] = cases[static_cast<std::size_t>(i) % cases.size()];
        const auto url = parse_url(input);
        if (!url || url->hostname() != host) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const int count : wrong) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace vex::web
