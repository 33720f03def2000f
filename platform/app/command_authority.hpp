// The command allow-list as the framework consults it for every bridge call of a page.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/app/json.hpp"
#include "platform/app/permissions.hpp"
#include "platform/web/glob.hpp"
#include "platform/web/result.hpp"
#include "platform/web/url.hpp"
#include "platform/web/url_pattern.hpp"

namespace vex::app {

// A remote origin: the pattern as written and its compiled matcher, shared (atomically
// reference-counted) between copies of the same entry.
struct OriginPattern {
  std::string source_text;
  std::shared_ptr<const web::UrlPattern> matcher;
};

// A window or web-view label pattern.
struct LabelGlob {
  std::string source_text;
  std::shared_ptr<const web::Glob> matcher;
};

struct OriginLocal {};
struct OriginRemote {
  OriginPattern pattern;
};
using OriginRule = std::variant<OriginLocal, OriginRemote>;

struct CommandGrant {
  std::optional<std::uint64_t> scope_id;
  std::vector<LabelGlob> window_patterns;
  std::vector<LabelGlob> webview_patterns;
  OriginRule origin;
};

// Ordered by the bytes of the command key; lookups take a string_view.
using GrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;
using ResolvedScope = Json;

struct CommandGrantTables {
  GrantTable allowed;
  GrantTable denied;
  std::map<std::uint64_t, ResolvedScope> command_scopes;
  std::map<std::string, ResolvedScope> global_scopes;
  bool has_app_permissions = false;
};

class CommandAuthority {
 public:
  PermissionCatalogue catalogue;
  GrantTable allowed;
  GrantTable denied;
  std::map<std::uint64_t, ResolvedScope> command_scopes;
  std::map<std::string, ResolvedScope> global_scopes;
  std::map<std::uint64_t, ResolvedScope> scope_cache;
  struct GlobalScopeCache {
    std::mutex lock;
    std::map<std::string, ResolvedScope> scopes;
  };
  std::unique_ptr<GlobalScopeCache> global_scope_cache = std::make_unique<GlobalScopeCache>();
  bool has_app_permissions = false;
};

// Pattern compilation. parse_origin_pattern replaces an absent or empty query and fragment, and an
// absent, empty or "/" path, by "*" before compiling.
web::Result<OriginPattern> parse_origin_pattern(std::string_view text);
web::Result<LabelGlob> compile_label_glob(std::string_view text);

// Insert a key's list; gives back the list displaced, if any.
std::optional<std::vector<CommandGrant>> grant_table_insert(GrantTable& table, std::string key,
                                                            std::vector<CommandGrant> grants);

CommandAuthority build_command_authority(PermissionCatalogue catalogue, CommandGrantTables tables);

// Where a call comes from: the application's own content, or a remote page with its address.
struct CallOriginLocal {};
struct CallOriginRemote {
  const web::Url* page;  // borrowed for the duration of the check
};
using CallOrigin = std::variant<CallOriginLocal, CallOriginRemote>;

// The entries of the key's list that admit the call, or nothing. Looks in `denied` first: a
// denied call gives nothing.
std::optional<std::vector<CommandGrant>> resolve_command_access(const CommandAuthority& authority,
                                                                std::string_view key,
                                                                std::string_view window_label,
                                                                std::string_view webview_label,
                                                                const CallOrigin& origin);

}  // namespace vex::app
