// The app family's facts about the application, answered from the application context on the main
// thread (the synchronous bridge commands):
//
//   version        -> the configuration's version, else the package's
//   name           -> the configuration's product name, else the package's display name
//   identifier     -> the application identifier
//   bundle_type    -> how the running program was packaged, or null
//   vexkit_version -> the platform layer's own version
//
// bundle_type: the page API knows the installer kinds "deb", "rpm", "appimage" (and other desktops'
// "nsis", "msi", "app"). The kind is a fact of the build, set by a packaging build through the
// compile definition VEXKIT_BUNDLE_TYPE; a program built and run from its build tree, as here, was
// packaged by nothing and answers null, which the page API reads as "not packaged".
#include <string>

#include "platform/app/app.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/app/platform_version.hpp"

namespace vex::app {

namespace {

web::Result<Json> version(const Invoke& invoke) {
  const ApplicationContext& context = invoke.app.context();
  if (context.configuration.version) return Json(*context.configuration.version);
  return Json(context.package_metadata.version.to_string());
}

web::Result<Json> name(const Invoke& invoke) {
  const ApplicationContext& context = invoke.app.context();
  if (context.configuration.display_name) return Json(*context.configuration.display_name);
  return Json(context.package_metadata.display_name);
}

web::Result<Json> identifier(const Invoke& invoke) {
  return Json(invoke.app.context().configuration.identifier);
}

web::Result<Json> bundle_type(const Invoke& /*invoke*/) {
#ifdef VEXKIT_BUNDLE_TYPE
  return Json(std::string(VEXKIT_BUNDLE_TYPE));
#else
  return Json(nullptr);
#endif
}

web::Result<Json> vexkit_version(const Invoke& /*invoke*/) {
  return Json(std::string(platform_version));
}

}  // namespace

Plugin create_app_plugin() {
  PluginBuilder builder = new_plugin_builder("app");
  add_plugin_command(builder, "version", Command{version, CommandThread::main});
  add_plugin_command(builder, "name", Command{name, CommandThread::main});
  add_plugin_command(builder, "identifier", Command{identifier, CommandThread::main});
  add_plugin_command(builder, "bundle_type", Command{bundle_type, CommandThread::main});
  add_plugin_command(builder, "vexkit_version", Command{vexkit_version, CommandThread::main});
  return std::move(*build_plugin(std::move(builder)));
}

}  // namespace vex::app
