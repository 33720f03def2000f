// The host the program compiles in is the one our own URL parser gives for the hosted address,
// whatever form the address takes (the build writes it with write_hosted_address); an address
// without one fails that step with a message naming it; and the host-table check catches a table
// that drifts from the parser.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "context/host_tools/host_rules.hpp"
#include "context/hosts.hpp"
#include "platform/web/url.hpp"

extern char** environ;

namespace vex::context::host_tools {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr const char* write_hosted_address_program = VEXLORA_WRITE_HOSTED_ADDRESS;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct StepRun {
  int exit_code = -1;
  std::string err;
  std::filesystem::path header;
};

// A folder of its own for one run of the step, removed afterwards.
class StepFolder {
 public:
  StepFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vexlora-hosted-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~StepFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  StepFolder(const StepFolder&) = delete;
  StepFolder& operator=(const StepFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs the build's write_hosted_address on `address`, as the build does.
StepRun write_hosted_address(const StepFolder& folder, const std::string& address) {
  StepRun run;
  run.header = folder.path() / "context" / "hosted_address.hpp";
  const std::string err_path = (folder.path() / "stderr.txt").string();
  std::string program = write_hosted_address_program;
  std::string address_arg = address;
  std::string header_arg = run.header.string();
  char* argv[] = {program.data(), address_arg.data(), header_arg.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.err = read_file(err_path);
  return run;
}

// The text of the string literal the generated header gives `name`, with its octal escapes undone.
std::string generated_value(const std::string& header, const std::string& name) {
  std::smatch match;
  const std::regex line("std::string_view " + name + " = \"((?:[^\"\\\\]|\\\\[0-7]{3})*)\";");
  if (!std::regex_search(header, match, line)) return "<no " + name + " in the header>";
  std::string escaped = match[1].str();
  std::string value;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\') {
      value += static_cast<char>(std::stoi(escaped.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      value += escaped[i];
    }
  }
  return value;
}

struct AddressForm {
  const char* name;
  const char* address;
  const char* host;  // what the parser gives, written out
};

class HostedAddressForm : public ::testing::TestWithParam<AddressForm> {};

// The step's host is url_host(parse_url(address)), and that is the serialised host: never the text
// between "//" and the next ":" or "/".
TEST_P(HostedAddressForm, CompiledInHostIsWhatTheUrlParserGives) {
  const AddressForm& form = GetParam();
  StepFolder folder;
  StepRun run = write_hosted_address(folder, form.address);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string header = read_file(run.header);

  auto url = web::parse_url(form.address);
  ASSERT_TRUE(url) << url.error().description;
  const std::string parsed_host(web::url_host(*url).value_or("<none>"));
  EXPECT_EQ(generated_value(header, "hosted_host"), parsed_host);
  EXPECT_EQ(generated_value(header, "hosted_host"), form.host);
  EXPECT_EQ(generated_value(header, "hosted_url"), form.address)
      << "the address itself is compiled in as given";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HostedAddressForm,
    ::testing::Values(AddressForm{"userinfo", "https://user:secret@vexlora.com/app/",
                                  "vexlora.com"},
                      AddressForm{"port", "https://vexlora.com:8443/app/", "vexlora.com"},
                      AddressForm{"ipv6_literal", "https://[0:0::1]:8443/app/", "[::1]"},
                      AddressForm{"ipv4_in_hex", "http://0x7f.1/app/", "127.0.0.1"},
                      AddressForm{"percent_encoded", "https://vexl%4Fra.com/app/", "vexlora.com"},
                      AddressForm{"idn",
                                  "https://b\xC3\xBC"
                                  "cher.example/app/",
                                  "xn--bcher-kva.example"},
                      AddressForm{"upper_case", "https://VEXLORA.COM/app/", "vexlora.com"},
                      AddressForm{"trailing_dot", "https://vexlora.com./app/", "vexlora.com."},
                      AddressForm{"loopback_with_port", "http://127.0.0.1:47123/app/", "127.0.0.1"},
                      AddressForm{"opaque_host_keeps_case", "vexlora-app://Vexlora.Example/app/",
                                  "Vexlora.Example"}),
    [](const ::testing::TestParamInfo<AddressForm>& row) { return std::string(row.param.name); });

struct RefusedAddress {
  const char* name;
  const char* address;
  const char* reason;
};

class RefusedHostedAddress : public ::testing::TestWithParam<RefusedAddress> {};

TEST_P(RefusedHostedAddress, FailsTheStepNamingTheAddressAndWritesNothing) {
  const RefusedAddress& refused = GetParam();
  StepFolder folder;
  StepRun run = write_hosted_address(folder, refused.address);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr(std::string("error: hosted address `") + refused.address + "` " +
                                 refused.reason));
  EXPECT_FALSE(std::filesystem::exists(run.header)) << read_file(run.header);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RefusedHostedAddress,
    ::testing::Values(RefusedAddress{"space_in_host", "http://exa mple.com:99999/app/",
                                     "does not parse as a URL: "},
                      RefusedAddress{"port_out_of_range", "https://vexlora.com:99999/app/",
                                     "does not parse as a URL: "},
                      RefusedAddress{"relative", "/app/", "does not parse as a URL: "},
                      RefusedAddress{"bad_ipv6", "https://[::1/app/", "does not parse as a URL: "},
                      RefusedAddress{"no_host", "mailto:team@vexlora.com", "has no host"},
                      RefusedAddress{"empty_host", "file:///app/", "has no host"}),
    [](const ::testing::TestParamInfo<RefusedAddress>& row) {
      return std::string(row.param.name);
    });

// ---- the host-table check --------------------------------------------------------------------

TEST(HostTableCheck, TheCompiledInTableAgreesWithTheParser) {
  EXPECT_THAT(host_table_problems({.hosted_url = hosted_url,
                                   .hosted_host = hosted_host,
                                   .exact_hosts = exact_hosts,
                                   .domain_suffixes = domain_suffixes,
                                   .remote_origin_hosts = remote_origin_hosts}),
              IsEmpty());
}

// A table to spoil one entry at a time.
struct Table {
  std::string_view hosted_url = "https://vexlora.com/app/";
  std::string_view hosted_host = "vexlora.com";
  std::vector<std::string_view> exact = {"vexlora.com", "fonts.example.net"};
  std::vector<std::string_view> suffixes = {".example.org"};
  std::vector<std::string_view> origins = {"vexlora.com", "fonts.example.net"};

  [[nodiscard]] std::vector<std::string> problems() const {
    return host_table_problems({.hosted_url = hosted_url,
                                .hosted_host = hosted_host,
                                .exact_hosts = exact,
                                .domain_suffixes = suffixes,
                                .remote_origin_hosts = origins});
  }
};

TEST(HostTableCheck, ASoundTableHasNoProblems) { EXPECT_THAT(Table{}.problems(), IsEmpty()); }

TEST(HostTableCheck, AHostedHostOtherThanTheParsersIsNamedWithTheAddress) {
  Table table;
  table.hosted_url = "https://user@VEXLORA.com:8443/app/";
  table.hosted_host = "user@vexlora.com";  // what a pattern over the text would take
  table.exact[0] = table.origins[0] = table.hosted_host;
  EXPECT_THAT(table.problems(),
              ::testing::ElementsAre("hosted address `https://user@VEXLORA.com:8443/app/`: the URL "
                                     "parser gives the host `vexlora.com`, the host table holds "
                                     "`user@vexlora.com`"));
}

TEST(HostTableCheck, AnUnparsableHostedAddressIsNamed) {
  Table table;
  table.hosted_url = "https://[vexlora.com]/app/";
  auto problems = table.problems();
  ASSERT_EQ(problems.size(), 1U);
  EXPECT_THAT(problems[0],
              HasSubstr("hosted address `https://[vexlora.com]/app/` does not parse as a URL"));
}

TEST(HostTableCheck, TheHostedHostMustBeInBothLists) {
  Table table;
  table.exact = {"fonts.example.net"};
  table.origins = {"fonts.example.net"};
  EXPECT_THAT(
      table.problems(),
      ::testing::ElementsAre(HasSubstr("is not among the exact hosts of the navigation allow-list"),
                             HasSubstr("is not among the hosts of the remote origins")));
}

struct SpoiltEntry {
  const char* name;
  const char* entry;
  const char* message;
};

class HostTableEntry : public ::testing::TestWithParam<SpoiltEntry> {};

TEST_P(HostTableEntry, AnEntryTheParserWouldNotGiveIsNamed) {
  const SpoiltEntry& spoilt = GetParam();
  Table exact_table;
  exact_table.exact.push_back(spoilt.entry);
  EXPECT_THAT(exact_table.problems(),
              ::testing::ElementsAre(
                  StartsWith(std::string("exact host `") + spoilt.entry + "` " + spoilt.message)));
  Table origin_table;
  origin_table.origins.push_back(spoilt.entry);
  EXPECT_THAT(origin_table.problems(),
              ::testing::ElementsAre(StartsWith(std::string("remote-origin host `") + spoilt.entry +
                                                "` " + spoilt.message)));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, HostTableEntry,
    ::testing::Values(
        SpoiltEntry{"upper_case", "Fonts.Example.net",
                    "is not a host as the URL parser gives it: it gives `fonts.example.net`"},
        SpoiltEntry{"idn",
                    "b\xC3\xBC"
                    "cher.example",
                    "is not a host as the URL parser gives it: it gives `xn--bcher-kva.example`"},
        SpoiltEntry{"percent_encoded", "ex%41mple.net",
                    "is not a host as the URL parser gives it: it gives `example.net`"},
        SpoiltEntry{"with_port", "example.net:443",
                    "is not a host as the URL parser gives it: it gives `example.net`"},
        SpoiltEntry{"ipv6_unbracketed_form", "[0::1]",
                    "is not a host as the URL parser gives it: it gives `[::1]`"},
        SpoiltEntry{"unparsable", "exa mple.net", "does not parse in `https://exa mple.net/`: "}),
    [](const ::testing::TestParamInfo<SpoiltEntry>& row) { return std::string(row.param.name); });

TEST(HostTableCheck, ADomainSuffixMustBeginWithADotAndBeKeptAsWritten) {
  Table table;
  table.suffixes = {"example.org", ".Example.org"};
  EXPECT_THAT(table.problems(),
              ::testing::ElementsAre(
                  "domain suffix `example.org` does not begin with a dot",
                  "a host ending in the domain suffix `a.Example.org` is not a host as the URL "
                  "parser gives it: it gives `a.example.org`"));
}

TEST(HostLiteral, EscapesWhatIsNotPrintableAscii) {
  EXPECT_EQ(cpp_string_literal("vexlora.com"), "\"vexlora.com\"");
  EXPECT_EQ(cpp_string_literal("a\"b\\c?d\xC3\xBC\n"), "\"a\\042b\\134c\\077d\\303\\274\\012\"");
}

}  // namespace
}  // namespace vex::context::host_tools
