// A step of the build: writes context/hosted_address.hpp for one context, with the hosted address
// and its host as the program's own URL parser gives it. An address that does not parse, or has no
// host, fails the build with a message naming it.
//
//   write_hosted_address ADDRESS OUTPUT
//   write_hosted_address ADDRESS OUTPUT --unchecked-host HOST
//
// The second form writes HOST as given without parsing ADDRESS: only for a test program whose
// address is deliberately one the parser refuses, so that its context build fails at run time.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "context/host_tools/host_rules.hpp"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "error: %s\n", message.c_str());
  return 1;
}

// Writes `text` to `path` through a file beside it, so a failed step leaves no header behind.
bool write_file(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  const bool unchecked = argc == 5 && std::string_view(argv[3]) == "--unchecked-host";
  if (argc != 3 && !unchecked) {
    return fail("usage: write_hosted_address ADDRESS OUTPUT [--unchecked-host HOST]");
  }
  const std::string_view address = argv[1];
  const std::filesystem::path output = argv[2];

  std::string host;
  if (unchecked) {
    host = argv[4];
  } else {
    auto parsed = vex::context::host_tools::hosted_host_of(address);
    if (!parsed) return fail(parsed.error().description);
    host = std::move(*parsed);
  }
  std::error_code ignored;
  std::filesystem::remove(output, ignored);
  std::filesystem::create_directories(output.parent_path(), ignored);
  if (!write_file(output, vex::context::host_tools::hosted_address_header(address, host))) {
    return fail("cannot write " + output.string());
  }
  return 0;
}
