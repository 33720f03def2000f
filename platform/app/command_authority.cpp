// The command allow-list's patterns, its tables and the check of a page's call against them.
#include "platform/app/command_authority.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vex::app {

namespace {

using web::UrlPatternComponent;

// Puts `value` under `key` and gives back what it displaced.
template <class Value, class Compare>
std::optional<Value> insert_or_displace(std::map<std::string, Value, Compare>& map, std::string key,
                                        Value value) {
  auto [position, inserted] = map.try_emplace(std::move(key), std::move(value));
  if (inserted) return std::nullopt;
  std::optional<Value> displaced(std::move(position->second));
  position->second = std::move(value);
  return displaced;
}

std::string component_text(const web::UrlPattern& pattern, UrlPatternComponent which) {
  return std::string(pattern.component(which));
}

// A remote entry admits a remote call whose page address matches its pattern; a local entry admits
// local calls only.
bool origin_admits(const OriginRule& rule, const CallOrigin& origin) {
  if (std::holds_alternative<OriginLocal>(rule))
    return std::holds_alternative<CallOriginLocal>(origin);
  const auto* remote_call = std::get_if<CallOriginRemote>(&origin);
  if (remote_call == nullptr || remote_call->page == nullptr) return false;
  const OriginPattern& pattern = std::get<OriginRemote>(rule).pattern;
  return pattern.matcher != nullptr && pattern.matcher->test(*remote_call->page);
}

bool any_label_matches(const std::vector<LabelGlob>& globs, std::string_view label) {
  return std::any_of(globs.begin(), globs.end(), [label](const LabelGlob& glob) {
    return glob.matcher != nullptr && glob.matcher->matches(label);
  });
}

bool entry_admits(const CommandGrant& entry, std::string_view window_label,
                  std::string_view webview_label, const CallOrigin& origin) {
  if (!origin_admits(entry.origin, origin)) return false;
  return any_label_matches(entry.webview_patterns, webview_label) ||
         any_label_matches(entry.window_patterns, window_label);
}

}  // namespace

web::Result<OriginPattern> parse_origin_pattern(std::string_view text) {
  auto parsed = web::UrlPattern::parse(text);
  if (!parsed) {
    return web::make_error("invalid URL pattern `" + std::string(text) +
                           "`: " + parsed.error().description);
  }
  // An origin is about where a page comes from, not which of its pages it is: a pattern that says
  // nothing (or only "/") about the path, query or fragment admits every path, query and fragment.
  // Components the text leaves out are already "*" after parsing; empty ones are widened here.
  const std::string_view pathname = parsed->component(UrlPatternComponent::pathname);
  const std::string_view search = parsed->component(UrlPatternComponent::search);
  const std::string_view hash = parsed->component(UrlPatternComponent::hash);
  const bool widen_path = pathname.empty() || pathname == "/";
  const bool widen_search = search.empty();
  const bool widen_hash = hash.empty();

  std::shared_ptr<const web::UrlPattern> matcher;
  if (!widen_path && !widen_search && !widen_hash) {
    matcher = std::make_shared<const web::UrlPattern>(std::move(*parsed));
  } else {
    web::UrlPatternInit init;
    init.protocol = component_text(*parsed, UrlPatternComponent::protocol);
    init.username = component_text(*parsed, UrlPatternComponent::username);
    init.password = component_text(*parsed, UrlPatternComponent::password);
    init.hostname = component_text(*parsed, UrlPatternComponent::hostname);
    init.port = component_text(*parsed, UrlPatternComponent::port);
    init.pathname = widen_path ? std::string("*") : std::string(pathname);
    init.search = widen_search ? std::string("*") : std::string(search);
    init.hash = widen_hash ? std::string("*") : std::string(hash);
    auto widened = web::UrlPattern::parse(init);
    if (!widened) {
      return web::make_error("invalid URL pattern `" + std::string(text) +
                             "`: " + widened.error().description);
    }
    matcher = std::make_shared<const web::UrlPattern>(std::move(*widened));
  }
  return OriginPattern{std::string(text), std::move(matcher)};
}

web::Result<LabelGlob> compile_label_glob(std::string_view text) {
  auto compiled = web::Glob::compile(text);
  if (!compiled) {
    return web::make_error("invalid label glob `" + std::string(text) +
                           "`: " + compiled.error().description);
  }
  return LabelGlob{std::string(text), std::make_shared<const web::Glob>(std::move(*compiled))};
}

std::optional<std::vector<CommandGrant>> grant_table_insert(GrantTable& table, std::string key,
                                                            std::vector<CommandGrant> grants) {
  return insert_or_displace(table, std::move(key), std::move(grants));
}

CommandAuthority build_command_authority(PermissionCatalogue catalogue, CommandGrantTables tables) {
  CommandAuthority authority;
  authority.catalogue = std::move(catalogue);
  authority.allowed = std::move(tables.allowed);
  authority.denied = std::move(tables.denied);
  authority.command_scopes = std::move(tables.command_scopes);
  authority.global_scopes = std::move(tables.global_scopes);
  // The scope cache is keyed by the command scopes' ids in ascending order (the map's order).
  for (const auto& [id, scope] : authority.command_scopes) authority.scope_cache.emplace(id, scope);
  authority.has_app_permissions = tables.has_app_permissions;
  return authority;
}

std::optional<std::vector<CommandGrant>> resolve_command_access(const CommandAuthority& authority,
                                                                std::string_view key,
                                                                std::string_view window_label,
                                                                std::string_view webview_label,
                                                                const CallOrigin& origin) {
  auto admits = [&](const CommandGrant& entry) {
    return entry_admits(entry, window_label, webview_label, origin);
  };

  // A denial that covers the call wins over every grant.
  if (auto denied = authority.denied.find(key); denied != authority.denied.end()) {
    if (std::any_of(denied->second.begin(), denied->second.end(), admits)) return std::nullopt;
  }
  auto allowed = authority.allowed.find(key);
  if (allowed == authority.allowed.end()) return std::nullopt;
  std::vector<CommandGrant> admitting;
  std::copy_if(allowed->second.begin(), allowed->second.end(), std::back_inserter(admitting),
               admits);
  if (admitting.empty()) return std::nullopt;
  return admitting;
}

}  // namespace vex::app
