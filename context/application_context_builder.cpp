#include "context/application_context_builder.hpp"

#include <memory>
#include <utility>

#include "context/command_allow_list.hpp"
#include "context/default_window_icon.hpp"
#include "context/package_metadata.hpp"
#include "context/page_scripts.hpp"
#include "context/permission_catalogue.hpp"
#include "context/shell_configuration.hpp"

namespace vex::context {

app::ApplicationContext build_application_context(EmbeddedAssets assets) {
  // 1. Configuration: identity, the window `main`, the hosted address (parsed twice), icons,
  //    packaging and plugin settings.
  app::ShellConfiguration configuration = build_shell_configuration();

  // 2. The asset store owns the value from here on.
  std::unique_ptr<app::AssetStore> asset_store = std::make_unique<EmbeddedAssetStore>(assets);

  // 3. Package metadata, with the version parsed from its text.
  app::PackageMetadata package_metadata = build_package_metadata();

  // 4. The permission catalogue.
  app::PermissionCatalogue catalogue = build_permission_catalogue();

  // 5. The grant tables.
  app::CommandGrantTables grant_tables = build_command_grant_tables();

  // 6. The authority over both.
  app::CommandAuthority authority =
      app::build_command_authority(std::move(catalogue), std::move(grant_tables));

  // 7. The record.
  return app::ApplicationContext{
      .configuration = std::move(configuration),
      .asset_store = std::move(asset_store),
      .default_window_icon = default_window_icon(),
      .application_icon_bytes = std::nullopt,
      .package_metadata = std::move(package_metadata),
      .command_authority = std::move(authority),
      .global_api_scripts = global_api_scripts(),
  };
}

}  // namespace vex::context
