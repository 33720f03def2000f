/*
 * Builds the application's package record, parsing the version text so that a malformed one ends
 * in a fatal error.
 */
#include "context/package_metadata.hpp"

#include <string>
#include <utility>

#include "platform/runtime/runtime.hpp"

namespace vex::context {

app::PackageMetadata build_package_metadata(std::string_view version) {
  std::string display_name(product_name);
  web::SemanticVersion parsed_version;
  {
    const std::string text(version);  // released once parsed
    auto parsed = web::parse_semantic_version(text);
    // Reported with package_version_failure and the parser's own description.
    if (!parsed) rt::raise_fatal_error(package_version_failure, parsed.error().description);
    parsed_version = std::move(*parsed);
  }
  // Only the display name and the version vary; the other three fields are fixed texts.
  return app::PackageMetadata{
      .display_name = std::move(display_name),
      .version = std::move(parsed_version),
      .authors = "VEXLORA",
      .description = "VEXLORA Desktop App",
      .package_name = "vexlora-desktop",
  };
}

}  // namespace vex::context
