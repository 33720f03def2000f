// resolve_command_access against the application's authority: a lookup among 93 keys and a scan of
// the key's 7, 14 or 21 entries, each at most one URL-pattern match and one glob match.
#include <benchmark/benchmark.h>

#include "context/application_context_builder.hpp"
#include "platform/app/command_authority.hpp"

namespace {

using vex::app::CallOrigin;
using vex::app::CallOriginLocal;
using vex::app::CallOriginRemote;

// Builds the whole application context on the first call and keeps it in a function-local static.
// Each benchmark then times only the access check, never the build, and the returned reference
// stays valid for the rest of the run.
const vex::app::CommandAuthority& authority() {
  static const vex::app::ApplicationContext context =
      vex::context::build_application_context(vex::context::EmbeddedAssets{});
  return context.command_authority;
}

// Times one access decision for a fixed key, window and origin. The same window text goes into
// both window arguments of resolve_command_access.
void check(benchmark::State& state, std::string_view key, std::string_view window,
           const CallOrigin& origin) {
  // Fetched before the loop, so the first call's context build falls outside the timed iterations.
  const auto& built = authority();
  for (auto _ : state) {
    auto decision = vex::app::resolve_command_access(built, key, window, window, origin);
    // Marks the decision as used, so the call cannot be optimised away.
    benchmark::DoNotOptimize(decision);
  }
}

void BM_LocalAllowed(benchmark::State& state) {
  check(state, "plugin:window|minimize", "main", CallOrigin{CallOriginLocal{}});
}
BENCHMARK(BM_LocalAllowed);

void BM_LocalAllowedThreeGrants(benchmark::State& state) {
  // The same window and local origin as BM_LocalAllowed but another key, so the two keys' scans
  // can be compared.
  check(state, "plugin:event|listen", "main", CallOrigin{CallOriginLocal{}});
}
BENCHMARK(BM_LocalAllowedThreeGrants);

// The last of the six remote origins: every earlier entry is tried first.
void BM_RemoteAllowedLastOrigin(benchmark::State& state) {
  // Parsed once into a static, so the pointer given to CallOriginRemote stays valid across
  // iterations and the parse itself is never timed.
  static const auto page = vex::web::parse_url("https://accounts.google.com/o/oauth2/v2/auth?x=1");
  check(state, "plugin:window|minimize", "main", CallOrigin{CallOriginRemote{&*page}});
}
BENCHMARK(BM_RemoteAllowedLastOrigin);

void BM_RemoteAllowedHostedSite(benchmark::State& state) {
  static const auto page = vex::web::parse_url("https://vexlora.com/pricing");
  check(state, "plugin:window|title", "main", CallOrigin{CallOriginRemote{&*page}});
}
BENCHMARK(BM_RemoteAllowedHostedSite);

void BM_RefusedUnknownKey(benchmark::State& state) {
  // Times a refusal for a key meant to be absent from the authority's table.
  check(state, "plugin:window|set_title", "main", CallOrigin{CallOriginLocal{}});
}
BENCHMARK(BM_RefusedUnknownKey);

void BM_RefusedLookAlikeOrigin(benchmark::State& state) {
  // The host starts with the hosted site's name but carries a further suffix, so this times how
  // long it takes to refuse such a host.
  static const auto page = vex::web::parse_url("https://vexlora.com.evil.example/");
  check(state, "plugin:event|listen", "main", CallOrigin{CallOriginRemote{&*page}});
}
BENCHMARK(BM_RefusedLookAlikeOrigin);

void BM_RefusedOtherWindow(benchmark::State& state) {
  // BM_LocalAllowed's key and origin, but the window "settings" instead of "main", so the window
  // alone separates the two results.
  check(state, "plugin:window|minimize", "settings", CallOrigin{CallOriginLocal{}});
}
BENCHMARK(BM_RefusedOtherWindow);

}  // namespace
