// The basic URL parser (https://url.spec.whatwg.org/#concept-basic-url-parser) with no encoding
// override, no state override and no validation error callback, and the URL serialiser.
//
// The parser fills a `UrlRecord` whose path is kept serialised: each segment preceded by "/" (an
// opaque path as its text). "Append s to url's path" appends "/" and s, "shorten" cuts at the last
// "/". The record is then serialised once into the `Url`'s buffer, with the component offsets.
// Everything works on UTF-8 bytes: all the code points the parser branches on are ASCII, and a
// multi-byte sequence is percent-encoded byte by byte, which is what UTF-8 percent-encode does.
#include "platform/web/url.hpp"

#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "platform/web/character_sets.hpp"
#include "platform/web/host.hpp"
#include "platform/web/url_state.hpp"

namespace vex::web {
namespace {

constexpr std::uint32_t npos32 = UINT32_MAX;

// https://url.spec.whatwg.org/#special-scheme and its default port.
struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};
constexpr std::array<SpecialScheme, 6> special_schemes{
    {{"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

const SpecialScheme* find_special(std::string_view scheme) noexcept {
  for (const auto& special : special_schemes) {
    if (special.name == scheme) return &special;
  }
  return nullptr;
}

// https://url.spec.whatwg.org/#windows-drive-letter: an ASCII alpha followed by ":" or "|".
constexpr bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && chars::is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
// https://url.spec.whatwg.org/#normalized-windows-drive-letter
constexpr bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && chars::is_ascii_alpha(s[0]) && s[1] == ':';
}
// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
constexpr bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

constexpr bool equals_ascii_case_insensitive(std::string_view a, std::string_view lower) noexcept {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (chars::to_ascii_lower(a[i]) != lower[i]) return false;
  }
  return true;
}
// https://url.spec.whatwg.org/#single-dot-path-segment
constexpr bool is_single_dot_segment(std::string_view s) noexcept {
  return s == "." || equals_ascii_case_insensitive(s, "%2e");
}
// https://url.spec.whatwg.org/#double-dot-path-segment
constexpr bool is_double_dot_segment(std::string_view s) noexcept {
  return s == ".." || equals_ascii_case_insensitive(s, ".%2e") ||
         equals_ascii_case_insensitive(s, "%2e.") || equals_ascii_case_insensitive(s, "%2e%2e");
}

}  // namespace

// A URL record (https://url.spec.whatwg.org/#concept-url) while it is being parsed.
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  HostKind host_kind = HostKind::none;  // none: the host is null
  std::string host;                     // the serialised host
  std::optional<std::uint16_t> port;
  std::string path;  // serialised: "/" before each segment, or the opaque path
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  [[nodiscard]] bool is_special() const noexcept { return find_special(scheme) != nullptr; }
  void set_empty_host() {
    host_kind = HostKind::empty;
    host.clear();
  }
  void set_null_host() {
    host_kind = HostKind::none;
    host.clear();
  }
  // The first path segment, or nothing when the path is empty.
  [[nodiscard]] std::optional<std::string_view> first_segment() const noexcept {
    if (path.empty()) return std::nullopt;
    const std::string_view rest = std::string_view(path).substr(1);
    return rest.substr(0, rest.find('/'));
  }
  [[nodiscard]] bool path_has_one_segment() const noexcept {
    return !path.empty() && path.find('/', 1) == std::string::npos;
  }
  // https://url.spec.whatwg.org/#shorten-a-urls-path
  void shorten_path() {
    // 1. Assert: url does not have an opaque path.
    // 2. Let path be url's path.
    // 3. If url's scheme is "file", path's size is 1, and path[0] is a normalized Windows drive
    //    letter, then return.
    if (scheme == "file" && path_has_one_segment() &&
        is_normalized_windows_drive_letter(*first_segment())) {
      return;
    }
    // 4. Remove path's last item, if any.
    const std::size_t last = path.rfind('/');
    if (last != std::string::npos) path.resize(last);
  }
  void append_segment(std::string_view segment) {
    path.push_back('/');
    path.append(segment);
  }
};

class UrlParser {
 public:
  static Result<Url> parse(std::string_view input, const Url* base);
  static UrlRecord record_of(const Url& url);
  static Result<Url> serialize(const UrlRecord& record);
};

UrlRecord UrlParser::record_of(const Url& url) {
  UrlRecord record;
  record.scheme = std::string(url.scheme());
  record.username = std::string(url.username());
  record.password = std::string(url.password());
  record.host_kind = url.host_kind_;
  record.host = std::string(url.hostname());
  record.port = url.port_;
  record.path = std::string(url.pathname());
  record.opaque_path = url.opaque_path_;
  const std::string_view href = url.href();
  if (url.search_start_ != npos32) {
    const std::size_t end = url.hash_start_ != npos32 ? url.hash_start_ : href.size();
    record.query = std::string(href.substr(url.search_start_ + 1, end - url.search_start_ - 1));
  }
  if (url.hash_start_ != npos32) {
    record.fragment = std::string(href.substr(url.hash_start_ + 1));
  }
  return record;
}

// https://url.spec.whatwg.org/#concept-url-serializer, recording where each component starts.
Result<Url> UrlParser::serialize(const UrlRecord& record) {
  const std::size_t most = record.scheme.size() + 4 + record.username.size() +
                           record.password.size() + 2 + record.host.size() + 6 + 2 +
                           record.path.size() + (record.query ? record.query->size() + 1 : 0) +
                           (record.fragment ? record.fragment->size() + 1 : 0);
  // The standard sets no length limit; the offsets are 32-bit, so a serialisation that could reach
  // 4 GiB is the one URL this type cannot hold.
  if (most >= npos32) return make_error("too-long: the URL's serialisation would not fit in 4 GiB");
  Url url;
  std::string& out = url.buffer_;
  const bool has_credentials = !record.username.empty() || !record.password.empty();
  out.reserve(most);
  const auto here = [&out] { return static_cast<std::uint32_t>(out.size()); };
  // 1. Let output be url's scheme and U+003A (:) concatenated.
  out += record.scheme;
  out.push_back(':');
  url.protocol_end_ = here();
  // 2. If url's host is non-null:
  if (record.host_kind != HostKind::none) {
    // 2.1. Append "//" to output.
    out += "//";
    // 2.2. If url includes credentials, then: append url's username; if url's password is not the
    //      empty string, append U+003A (:) and url's password; append U+0040 (@).
    out += record.username;
    url.username_end_ = here();
    if (has_credentials) {
      if (!record.password.empty()) {
        out.push_back(':');
        out += record.password;
      }
      out.push_back('@');
    }
    // 2.3. Append url's host, serialized, to output.
    url.host_start_ = here();
    out += record.host;
    url.host_end_ = here();
    // 2.4. If url's port is non-null, append U+003A (:) followed by url's port, serialized.
    if (record.port) {
      out.push_back(':');
      out += std::to_string(*record.port);
    }
  } else {
    url.username_end_ = url.host_start_ = url.host_end_ = url.protocol_end_;
    // 3. If url's host is null, url does not have an opaque path, url's path's size is greater
    //    than 1, and url's path[0] is the empty string, then append U+002F (/) followed by U+002E
    //    (.) to output.
    if (!record.opaque_path && record.path.size() >= 2 && record.path[0] == '/' &&
        record.path[1] == '/') {
      out += "/.";
    }
  }
  // 4. Append the result of URL path serializing url to output.
  url.pathname_start_ = here();
  out += record.path;
  // 5. If url's query is non-null, append U+003F (?), followed by url's query, to output.
  if (record.query) {
    url.search_start_ = here();
    out.push_back('?');
    out += *record.query;
  }
  // 6. If exclude fragment is false and url's fragment is non-null, then append U+0023 (#),
  //    followed by url's fragment, to output.
  if (record.fragment) {
    url.hash_start_ = here();
    out.push_back('#');
    out += *record.fragment;
  }
  url.port_ = record.port;
  url.host_kind_ = record.host_kind;
  url.special_ = record.is_special();
  url.opaque_path_ = record.opaque_path;
  assert(url.validate());
  return url;
}

Result<Url> UrlParser::parse(std::string_view input, const Url* base_url) {
  // 1.2. If input contains any leading or trailing C0 control or space, invalid-URL-unit
  //      validation error. Remove any leading and trailing C0 control or space from input.
  while (!input.empty() && chars::is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && chars::is_c0_control_or_space(input.back())) input.remove_suffix(1);
  // 2. If input contains any ASCII tab or newline, invalid-URL-unit validation error.
  // 3. Remove all ASCII tab or newline from input. (Rare: the copy is made only when needed.)
  std::string without_tabs;
  const bool has_tab_or_newline = input.find('\t') != std::string_view::npos ||
                                  input.find('\n') != std::string_view::npos ||
                                  input.find('\r') != std::string_view::npos;
  if (has_tab_or_newline) [[unlikely]] {
    without_tabs.reserve(input.size());
    for (const char c : input) {
      if (!chars::is_ascii_tab_or_newline(c)) without_tabs.push_back(c);
    }
    input = without_tabs;
  }

  std::optional<UrlRecord> base_record;
  if (base_url != nullptr) base_record = record_of(*base_url);
  const UrlRecord* base = base_record ? &*base_record : nullptr;

  UrlRecord url;
  // 4. Let state be state override if given, or scheme start state otherwise.
  state current = state::scheme_start;
  // 6. (No encoding override: UTF-8.)
  // 7. Let buffer be the empty string.
  std::string buffer;
  // 8. Let atSignSeen, insideBrackets, and passwordTokenSeen be false.
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  bool port_digits_seen = false;
  // Whether url is special, updated whenever its scheme is set.
  bool special = false;
  // 9. Let pointer be a pointer for input.
  std::ptrdiff_t pointer = 0;
  const auto size = static_cast<std::ptrdiff_t>(input.size());
  const auto remaining_starts_with = [&](char c) {
    return pointer + 1 < size && input[static_cast<std::size_t>(pointer + 1)] == c;
  };

  // 10. Keep running the following state machine by switching on state. If after a run pointer
  //     points to the EOF code point, go to the next step. Otherwise, increase pointer by 1 and
  //     continue with the state machine.
  while (true) {
    // c: the code point at pointer (a UTF-8 byte here), or EOF (-1).
    const int c =
        pointer < size ? static_cast<unsigned char>(input[static_cast<std::size_t>(pointer)]) : -1;
    const char ch = static_cast<char>(c);
    switch (current) {
      case state::scheme_start: {
        // 1. If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme
        // state.
        if (c != -1 && chars::is_ascii_alpha(ch)) {
          buffer.push_back(chars::to_ascii_lower(ch));
          current = state::scheme;
        } else {
          // 2. Otherwise, if state override is not given, set state to no scheme state and
          //    decrease pointer by 1.
          current = state::no_scheme;
          --pointer;
        }
        break;
      }

      case state::scheme: {
        // 1. If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c,
        //    lowercased, to buffer.
        if (c != -1 && (chars::is_ascii_alphanumeric(ch) || ch == '+' || ch == '-' || ch == '.')) {
          buffer.push_back(chars::to_ascii_lower(ch));
        } else if (c == ':') {
          // 2. Otherwise, if c is U+003A (:), then:
          // 2.2. Set url's scheme to buffer.
          url.scheme = std::move(buffer);
          special = url.is_special();
          // 2.4. Set buffer to the empty string.
          buffer.clear();
          if (url.scheme == "file") {
            // 2.5. If url's scheme is "file", then: if remaining does not start with "//",
            //      special-scheme-missing-following-solidus validation error; set state to file
            //      state.
            current = state::file;
          } else if (special && base != nullptr && base->scheme == url.scheme) {
            // 2.6. Otherwise, if url is special, base is non-null, and base's scheme is url's
            //      scheme: assert base is special; set state to special relative or authority
            //      state.
            current = state::special_relative_or_authority;
          } else if (special) {
            // 2.7. Otherwise, if url is special, set state to special authority slashes state.
            current = state::special_authority_slashes;
          } else if (remaining_starts_with('/')) {
            // 2.8. Otherwise, if remaining starts with an U+002F (/), set state to path or
            //      authority state and increase pointer by 1.
            current = state::path_or_authority;
            ++pointer;
          } else {
            // 2.9. Otherwise, set url's path to the empty string and set state to opaque path
            //      state.
            url.path.clear();
            url.opaque_path = true;
            current = state::opaque_path;
          }
        } else {
          // 3. Otherwise, if state override is not given, set buffer to the empty string, state
          //    to no scheme state, and start over (from the first code point in input).
          buffer.clear();
          current = state::no_scheme;
          pointer = -1;
        }
        break;
      }

      case state::no_scheme: {
        // 1. If base is null, or base has an opaque path and c is not U+0023 (#),
        //    missing-scheme-non-relative-URL validation error, return failure.
        if (base == nullptr || (base->opaque_path && c != '#')) {
          return make_error(
              "missing-scheme-non-relative-URL: the input has no scheme and no base URL it could "
              "be relative to");
        }
        if (base->opaque_path && c == '#') {
          // 2. Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme to
          //    base's scheme, url's path to base's path, url's query to base's query, url's
          //    fragment to the empty string, and set state to fragment state.
          url.scheme = base->scheme;
          special = url.is_special();
          url.path = base->path;
          url.opaque_path = true;
          url.query = base->query;
          url.fragment.emplace();
          current = state::fragment;
        } else if (base->scheme != "file") {
          // 3. Otherwise, if base's scheme is not "file", set state to relative state and
          //    decrease pointer by 1.
          current = state::relative;
          --pointer;
        } else {
          // 4. Otherwise, set state to file state and decrease pointer by 1.
          current = state::file;
          --pointer;
        }
        break;
      }

      case state::special_relative_or_authority: {
        // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
        //    authority ignore slashes state and increase pointer by 1.
        if (c == '/' && remaining_starts_with('/')) {
          current = state::special_authority_ignore_slashes;
          ++pointer;
        } else {
          // 2. Otherwise, special-scheme-missing-following-solidus validation error, set state to
          //    relative state and decrease pointer by 1.
          current = state::relative;
          --pointer;
        }
        break;
      }

      case state::path_or_authority: {
        // 1. If c is U+002F (/), then set state to authority state.
        if (c == '/') {
          current = state::authority;
        } else {
          // 2. Otherwise, set state to path state, and decrease pointer by 1.
          current = state::path;
          --pointer;
        }
        break;
      }

      case state::relative: {
        // 1. Assert: base's scheme is not "file".
        // 2. Set url's scheme to base's scheme.
        url.scheme = base->scheme;
        special = url.is_special();
        if (c == '/') {
          // 3. If c is U+002F (/), then set state to relative slash state.
          current = state::relative_slash;
        } else if (special && c == '\\') {
          // 4. Otherwise, if url is special and c is U+005C (\), invalid-reverse-solidus
          //    validation error, set state to relative slash state.
          current = state::relative_slash;
        } else {
          // 5. Otherwise: set url's username to base's username, url's password to base's
          //    password, url's host to base's host, url's port to base's port, url's path to a
          //    clone of base's path, and url's query to base's query.
          url.username = base->username;
          url.password = base->password;
          url.host_kind = base->host_kind;
          url.host = base->host;
          url.port = base->port;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            // 5.2. If c is U+003F (?), then set url's query to the empty string, and state to
            //      query state.
            url.query.emplace();
            current = state::query;
          } else if (c == '#') {
            // 5.3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and
            //      state to fragment state.
            url.fragment.emplace();
            current = state::fragment;
          } else if (c != -1) {
            // 5.4. Otherwise, if c is not the EOF code point: set url's query to null; shorten
            //      url's path; set state to path state and decrease pointer by 1.
            url.query.reset();
            url.shorten_path();
            current = state::path;
            --pointer;
          }
        }
        break;
      }

      case state::relative_slash: {
        if (special && (c == '/' || c == '\\')) {
          // 1. If url is special and c is U+002F (/) or U+005C (\), then: if c is U+005C (\),
          //    invalid-reverse-solidus validation error; set state to special authority ignore
          //    slashes state.
          current = state::special_authority_ignore_slashes;
        } else if (c == '/') {
          // 2. Otherwise, if c is U+002F (/), then set state to authority state.
          current = state::authority;
        } else {
          // 3. Otherwise, set url's username to base's username, url's password to base's
          //    password, url's host to base's host, url's port to base's port, state to path
          //    state, and then, decrease pointer by 1.
          url.username = base->username;
          url.password = base->password;
          url.host_kind = base->host_kind;
          url.host = base->host;
          url.port = base->port;
          current = state::path;
          --pointer;
        }
        break;
      }

      case state::special_authority_slashes: {
        // 1. If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
        //    authority ignore slashes state and increase pointer by 1.
        if (c == '/' && remaining_starts_with('/')) {
          current = state::special_authority_ignore_slashes;
          ++pointer;
        } else {
          // 2. Otherwise, special-scheme-missing-following-solidus validation error, set state to
          //    special authority ignore slashes state and decrease pointer by 1.
          current = state::special_authority_ignore_slashes;
          --pointer;
        }
        break;
      }

      case state::special_authority_ignore_slashes: {
        // 1. If c is neither U+002F (/) nor U+005C (\), then set state to authority state and
        //    decrease pointer by 1.
        if (c != '/' && c != '\\') {
          current = state::authority;
          --pointer;
        }
        // 2. Otherwise, special-scheme-missing-following-solidus validation error.
        break;
      }

      case state::authority: {
        if (c == '@') {
          // 1. If c is U+0040 (@), then:
          // 1.1. Invalid-credentials validation error.
          // 1.2. If atSignSeen is true, then prepend "%40" to buffer.
          if (at_sign_seen) buffer.insert(0, "%40");
          // 1.3. Set atSignSeen to true.
          at_sign_seen = true;
          // 1.4. For each codePoint in buffer: if codePoint is U+003A (:) and passwordTokenSeen
          //      is false, then set passwordTokenSeen to true and continue; otherwise UTF-8
          //      percent-encode codePoint using the userinfo percent-encode set and append it to
          //      url's password if passwordTokenSeen is true, or to url's username otherwise.
          std::string_view rest = buffer;
          if (!password_token_seen) {
            const std::size_t colon = rest.find(':');
            chars::percent_encode_append(url.username, rest.substr(0, colon),
                                         chars::userinfo_percent_encode_set);
            if (colon == std::string_view::npos) {
              rest = {};
            } else {
              password_token_seen = true;
              rest = rest.substr(colon + 1);
            }
          }
          chars::percent_encode_append(url.password, rest, chars::userinfo_percent_encode_set);
          // 1.5. Set buffer to the empty string.
          buffer.clear();
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // 2. Otherwise, if one of the following is true (c is the EOF code point, U+002F (/),
          //    U+003F (?), or U+0023 (#); url is special and c is U+005C (\)), then:
          // 2.1. If atSignSeen is true and buffer is the empty string, host-missing validation
          //      error, return failure.
          if (at_sign_seen && buffer.empty()) {
            return make_error("host-missing: the URL has credentials but no host");
          }
          // 2.2. Decrease pointer by buffer's code point length + 1, set buffer to the empty
          //      string, and set state to host state.
          pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          current = state::host;
        } else {
          // 3. Otherwise, append c to buffer. (Done for the whole run up to the next code point
          //    this state acts on, at once.)
          const std::size_t end = chars::find_first_in(
              input, static_cast<std::size_t>(pointer) + 1,
              special ? chars::authority_delimiters_special : chars::authority_delimiters);
          buffer.append(input.substr(static_cast<std::size_t>(pointer),
                                     end - static_cast<std::size_t>(pointer)));
          pointer = static_cast<std::ptrdiff_t>(end) - 1;
        }
        break;
      }

      case state::host:
      case state::hostname: {
        // 1. (State override with a "file" scheme only.)
        if (c == ':' && !inside_brackets) {
          // 2. Otherwise, if c is U+003A (:) and insideBrackets is false, then:
          // 2.1. If buffer is the empty string, host-missing validation error, return failure.
          if (buffer.empty()) {
            return make_error("host-missing: the URL has a port but no host");
          }
          // 2.3. Let host be the result of host parsing buffer with url is not special.
          // 2.4. If host is failure, then return failure.
          auto host = parse_host(buffer, !special);
          if (!host) return std::move(host).error();
          // 2.5. Set url's host to host, buffer to the empty string, and state to port state.
          url.host_kind = host->kind;
          url.host = std::move(host->text);
          buffer.clear();
          current = state::port;
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // 3. Otherwise, if one of the following is true (c is the EOF code point, U+002F (/),
          //    U+003F (?), or U+0023 (#); url is special and c is U+005C (\)), then decrease
          //    pointer by 1, and then:
          --pointer;
          // 3.1. If url is special and buffer is the empty string, host-missing validation error,
          //      return failure.
          if (special && buffer.empty()) {
            return make_error("host-missing: the URL has no host");
          }
          // 3.3. Let host be the result of host parsing buffer with url is not special.
          // 3.4. If host is failure, then return failure.
          auto host = parse_host(buffer, !special);
          if (!host) return std::move(host).error();
          // 3.5. Set url's host to host, buffer to the empty string, and state to path start
          //      state.
          url.host_kind = host->kind;
          url.host = std::move(host->text);
          buffer.clear();
          current = state::path_start;
        } else {
          // 4. Otherwise: if c is U+005B ([), then set insideBrackets to true; if c is U+005D
          //    (]), then set insideBrackets to false; append c to buffer.
          //    (c and the run of ordinary code points after it are appended at once.)
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          const std::size_t end = chars::find_first_in(
              input, static_cast<std::size_t>(pointer) + 1,
              special ? chars::host_delimiters_special : chars::host_delimiters);
          buffer.append(input.substr(static_cast<std::size_t>(pointer),
                                     end - static_cast<std::size_t>(pointer)));
          pointer = static_cast<std::ptrdiff_t>(end) - 1;
        }
        break;
      }

      case state::port: {
        if (c != -1 && chars::is_ascii_digit(ch)) {
          // 1. If c is an ASCII digit, append c to buffer. (Leading zeros are not kept and the
          //    value is checked as it grows, so the buffer never holds more than 5 digits.)
          port_digits_seen = true;
          if (!(buffer.empty() && ch == '0')) buffer.push_back(ch);
          if (buffer.size() > 5) {
            return make_error("port-out-of-range: the port is greater than 65535");
          }
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // 2. Otherwise, if one of the following is true (c is the EOF code point, U+002F (/),
          //    U+003F (?), or U+0023 (#); url is special and c is U+005C (\); state override is
          //    given), then:
          // 2.1. If buffer is not the empty string, then:
          if (port_digits_seen) {
            // 2.1.1. Let port be the mathematical integer value that is represented by buffer in
            //        radix-10 using ASCII digits for digits with values 0 through 9.
            unsigned value = 0;
            std::from_chars(buffer.data(), buffer.data() + buffer.size(), value);
            // 2.1.2. If port is greater than 2^16 - 1, port-out-of-range validation error, return
            //        failure.
            if (value > 65535) {
              return make_error("port-out-of-range: the port is greater than 65535");
            }
            // 2.1.3. Set url's port to null, if port is url's scheme's default port; otherwise to
            //        port.
            const SpecialScheme* scheme = find_special(url.scheme);
            if (scheme != nullptr && scheme->default_port == value) {
              url.port.reset();
            } else {
              url.port = static_cast<std::uint16_t>(value);
            }
            // 2.1.4. Set buffer to the empty string.
            buffer.clear();
          }
          // 2.3. Set state to path start state and decrease pointer by 1.
          current = state::path_start;
          --pointer;
        } else {
          // 3. Otherwise, port-invalid validation error, return failure.
          return make_error("port-invalid: the port is not a number");
        }
        break;
      }

      case state::file: {
        // 1. Set url's scheme to "file".
        url.scheme = "file";
        special = true;
        // 2. Set url's host to the empty string.
        url.set_empty_host();
        if (c == '/' || c == '\\') {
          // 3. If c is U+002F (/) or U+005C (\), then: if c is U+005C (\),
          //    invalid-reverse-solidus validation error; set state to file slash state.
          current = state::file_slash;
        } else if (base != nullptr && base->scheme == "file") {
          // 4. Otherwise, if base is non-null and base's scheme is "file":
          // 4.1. Set url's host to base's host, url's path to a clone of base's path, and url's
          //      query to base's query.
          url.host_kind = base->host_kind;
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            // 4.2. If c is U+003F (?), then set url's query to the empty string and state to
            //      query state.
            url.query.emplace();
            current = state::query;
          } else if (c == '#') {
            // 4.3. Otherwise, if c is U+0023 (#), set url's fragment to the empty string and
            //      state to fragment state.
            url.fragment.emplace();
            current = state::fragment;
          } else if (c != -1) {
            // 4.4. Otherwise, if c is not the EOF code point:
            // 4.4.1. Set url's query to null.
            url.query.reset();
            // 4.4.2. If the code point substring from pointer to the end of input does not start
            //        with a Windows drive letter, then shorten url's path.
            if (!starts_with_windows_drive_letter(
                    input.substr(static_cast<std::size_t>(pointer)))) {
              url.shorten_path();
            } else {
              // 4.4.3. Otherwise: file-invalid-Windows-drive-letter validation error; set url's
              //        path to « ».
              url.path.clear();
            }
            // 4.4.4. Set state to path state and decrease pointer by 1.
            current = state::path;
            --pointer;
          }
        } else {
          // 5. Otherwise, set state to path state, and decrease pointer by 1.
          current = state::path;
          --pointer;
        }
        break;
      }

      case state::file_slash: {
        if (c == '/' || c == '\\') {
          // 1. If c is U+002F (/) or U+005C (\), then: if c is U+005C (\),
          //    invalid-reverse-solidus validation error; set state to file host state.
          current = state::file_host;
        } else {
          // 2. Otherwise:
          // 2.1. If base is non-null and base's scheme is "file", then:
          if (base != nullptr && base->scheme == "file") {
            // 2.1.1. Set url's host to base's host.
            url.host_kind = base->host_kind;
            url.host = base->host;
            // 2.1.2. If the code point substring from pointer to the end of input does not start
            //        with a Windows drive letter and base's path[0] is a normalized Windows drive
            //        letter, then append base's path[0] to url's path.
            const auto base_first = base->first_segment();
            if (!starts_with_windows_drive_letter(
                    input.substr(static_cast<std::size_t>(pointer))) &&
                base_first && is_normalized_windows_drive_letter(*base_first)) {
              url.append_segment(*base_first);
            }
          }
          // 2.2. Set state to path state, and decrease pointer by 1.
          current = state::path;
          --pointer;
        }
        break;
      }

      case state::file_host: {
        if (c == -1 || c == '/' || c == '\\' || c == '?' || c == '#') {
          // 1. If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?), or U+0023 (#),
          //    then decrease pointer by 1 and then:
          --pointer;
          if (is_windows_drive_letter(buffer)) {
            // 1.1. If state override is not given and buffer is a Windows drive letter,
            //      file-invalid-Windows-drive-letter-host validation error, set state to path
            //      state. (This is a (platform-independent) Windows drive letter quirk. buffer is
            //      not reset here and instead used in the path state.)
            current = state::path;
          } else if (buffer.empty()) {
            // 1.2. Otherwise, if buffer is the empty string, then: set url's host to the empty
            //      string; set state to path start state.
            url.set_empty_host();
            current = state::path_start;
          } else {
            // 1.3. Otherwise, run these steps:
            // 1.3.1. Let host be the result of host parsing buffer with url is not special.
            // 1.3.2. If host is failure, then return failure.
            auto host = parse_host(buffer, !special);
            if (!host) return std::move(host).error();
            // 1.3.3. If host is "localhost", then set host to the empty string.
            if (host->text == "localhost") {
              host->kind = HostKind::empty;
              host->text.clear();
            }
            // 1.3.5. Set url's host to host.
            url.host_kind = host->kind;
            url.host = std::move(host->text);
            // 1.3.6. Set buffer to the empty string and state to path start state.
            buffer.clear();
            current = state::path_start;
          }
        } else {
          // 2. Otherwise, append c to buffer.
          buffer.push_back(ch);
        }
        break;
      }

      case state::path_start: {
        if (special) {
          // 1. If url is special, then: if c is U+005C (\), invalid-reverse-solidus validation
          //    error; set state to path state; if c is neither U+002F (/) nor U+005C (\), then
          //    decrease pointer by 1.
          current = state::path;
          if (c != '/' && c != '\\') --pointer;
        } else if (c == '?') {
          // 2. Otherwise, if state override is not given and c is U+003F (?), set url's query to
          //    the empty string and state to query state.
          url.query.emplace();
          current = state::query;
        } else if (c == '#') {
          // 3. Otherwise, if state override is not given and c is U+0023 (#), set url's fragment
          //    to the empty string and state to fragment state.
          url.fragment.emplace();
          current = state::fragment;
        } else if (c != -1) {
          // 4. Otherwise, if c is not the EOF code point: set state to path state; if c is not
          //    U+002F (/), then decrease pointer by 1.
          current = state::path;
          if (c != '/') --pointer;
        }
        // 5. (State override with a null host only.)
        break;
      }

      case state::path: {
        const bool slash = c == '/' || (special && c == '\\');
        if (c == -1 || slash || c == '?' || c == '#') {
          // 1. If one of the following is true (c is the EOF code point or U+002F (/); url is
          //    special and c is U+005C (\); state override is not given and c is U+003F (?) or
          //    U+0023 (#)), then:
          // 1.1. If url is special and c is U+005C (\), invalid-reverse-solidus validation error.
          if (is_double_dot_segment(buffer)) {
            // 1.2. If buffer is a double-dot URL path segment, then: shorten url's path; if
            //      neither c is U+002F (/), nor url is special and c is U+005C (\), append the
            //      empty string to url's path.
            url.shorten_path();
            if (!slash) url.append_segment({});
          } else if (is_single_dot_segment(buffer) && !slash) {
            // 1.3. Otherwise, if buffer is a single-dot URL path segment and if neither c is
            //      U+002F (/), nor url is special and c is U+005C (\), append the empty string to
            //      url's path.
            url.append_segment({});
          } else if (!is_single_dot_segment(buffer)) {
            // 1.4. Otherwise, if buffer is not a single-dot URL path segment, then:
            // 1.4.1. If url's scheme is "file", url's path is empty, and buffer is a Windows drive
            //        letter, then replace the second code point in buffer with U+003A (:). (This
            //        is a (platform-independent) Windows drive letter quirk.)
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            // 1.4.2. Append buffer to url's path.
            url.append_segment(buffer);
          }
          // 1.5. Set buffer to the empty string.
          buffer.clear();
          if (c == '?') {
            // 1.6. If c is U+003F (?), then set url's query to the empty string and state to
            //      query state.
            url.query.emplace();
            current = state::query;
          } else if (c == '#') {
            // 1.7. If c is U+0023 (#), then set url's fragment to the empty string and state to
            //      fragment state.
            url.fragment.emplace();
            current = state::fragment;
          }
        } else {
          // 2. Otherwise: (invalid-URL-unit validation errors only), UTF-8 percent-encode c using
          //    the path percent-encode set and append the result to buffer. (Done for the whole
          //    run up to the next delimiter at once.)
          const std::size_t end = chars::find_first_in(
              input, static_cast<std::size_t>(pointer) + 1,
              special ? chars::path_delimiters_special : chars::path_delimiters);
          chars::percent_encode_append(buffer,
                                       input.substr(static_cast<std::size_t>(pointer),
                                                    end - static_cast<std::size_t>(pointer)),
                                       chars::path_percent_encode_set);
          pointer = static_cast<std::ptrdiff_t>(end) - 1;
        }
        break;
      }

      case state::opaque_path: {
        if (c == '?') {
          // 1. If c is U+003F (?), then set url's query to the empty string and state to query
          //    state.
          url.query.emplace();
          current = state::query;
        } else if (c == '#') {
          // 2. Otherwise, if c is U+0023 (#), then set url's fragment to the empty string and
          //    state to fragment state.
          url.fragment.emplace();
          current = state::fragment;
        } else if (c == ' ') {
          // 3. Otherwise, if c is U+0020 SPACE: if remaining starts with U+003F (?) or U+0023
          //    (#), then append "%20" to url's path; otherwise, append U+0020 SPACE to url's path.
          if (remaining_starts_with('?') || remaining_starts_with('#')) {
            url.path += "%20";
          } else {
            url.path.push_back(' ');
          }
        } else if (c != -1) {
          // 4. Otherwise, if c is not the EOF code point: (validation errors only), UTF-8
          //    percent-encode c using the C0 control percent-encode set and append the result to
          //    url's path.
          //    (Done for the whole run up to the next "?", "#" or space at once.)
          const std::size_t end = chars::find_first_in(input, static_cast<std::size_t>(pointer) + 1,
                                                       chars::opaque_path_delimiters);
          chars::percent_encode_append(url.path,
                                       input.substr(static_cast<std::size_t>(pointer),
                                                    end - static_cast<std::size_t>(pointer)),
                                       chars::c0_control_percent_encode_set);
          pointer = static_cast<std::ptrdiff_t>(end) - 1;
        }
        break;
      }

      case state::query: {
        // 2. If one of the following is true (state override is not given and c is U+0023 (#);
        //    c is the EOF code point), then: let queryPercentEncodeSet be the special-query
        //    percent-encode set if url is special, or the query percent-encode set otherwise;
        //    percent-encode after encoding, with encoding, buffer, and queryPercentEncodeSet, and
        //    append the result to url's query; set buffer to the empty string; if c is U+0023
        //    (#), then set url's fragment to the empty string and state to fragment state.
        // 3. Otherwise, if c is not the EOF code point, append c to buffer.
        // (With UTF-8 the buffer can be skipped: the run up to "#" or EOF is encoded at once.)
        const std::size_t start = static_cast<std::size_t>(pointer);
        const std::size_t hash = input.find('#', start);
        const std::size_t end = hash == std::string_view::npos ? input.size() : hash;
        chars::percent_encode_append(
            *url.query, input.substr(start, end - start),
            special ? chars::special_query_percent_encode_set : chars::query_percent_encode_set);
        if (hash != std::string_view::npos) {
          pointer = static_cast<std::ptrdiff_t>(hash);
          url.fragment.emplace();
          current = state::fragment;
        } else {
          pointer = size;
        }
        break;
      }

      case state::fragment: {
        // 1. If c is not the EOF code point: (validation errors only), UTF-8 percent-encode c
        //    using the fragment percent-encode set and append the result to url's fragment.
        // (Done for the rest of the input at once: nothing ends the fragment but EOF.)
        if (c != -1) {
          chars::percent_encode_append(*url.fragment,
                                       input.substr(static_cast<std::size_t>(pointer)),
                                       chars::fragment_percent_encode_set);
          pointer = size;
        }
        break;
      }
    }
    if (pointer >= size) break;
    ++pointer;
  }
  // 11. Return url.
  return serialize(url);
}

// --- Url getters -------------------------------------------------------------------------------

std::string_view Url::href() const noexcept { return buffer_; }

std::string_view Url::protocol() const noexcept {
  return std::string_view(buffer_).substr(0, protocol_end_);
}

std::string_view Url::scheme() const noexcept {
  return protocol_end_ == 0 ? std::string_view()
                            : std::string_view(buffer_).substr(0, protocol_end_ - 1);
}

std::string_view Url::username() const noexcept {
  if (host_kind_ == HostKind::none) return {};
  return std::string_view(buffer_).substr(protocol_end_ + 2, username_end_ - protocol_end_ - 2);
}

std::string_view Url::password() const noexcept {
  if (host_kind_ == HostKind::none || username_end_ >= host_start_ || buffer_[username_end_] != ':')
    return {};
  return std::string_view(buffer_).substr(username_end_ + 1, host_start_ - username_end_ - 2);
}

std::string_view Url::host() const noexcept {
  if (host_kind_ == HostKind::none) return {};
  return std::string_view(buffer_).substr(host_start_, pathname_start_ - host_start_);
}

std::string_view Url::hostname() const noexcept {
  return std::string_view(buffer_).substr(host_start_, host_end_ - host_start_);
}

std::string_view Url::port() const noexcept {
  if (!port_) return {};
  return std::string_view(buffer_).substr(host_end_ + 1, pathname_start_ - host_end_ - 1);
}

std::string_view Url::pathname() const noexcept {
  const std::uint32_t end = search_start_ != npos32 ? search_start_
                            : hash_start_ != npos32 ? hash_start_
                                                    : static_cast<std::uint32_t>(buffer_.size());
  return std::string_view(buffer_).substr(pathname_start_, end - pathname_start_);
}

std::string_view Url::search() const noexcept {
  if (search_start_ == npos32) return {};
  const std::uint32_t end =
      hash_start_ != npos32 ? hash_start_ : static_cast<std::uint32_t>(buffer_.size());
  if (end - search_start_ <= 1) return {};
  return std::string_view(buffer_).substr(search_start_, end - search_start_);
}

std::string_view Url::hash() const noexcept {
  if (hash_start_ == npos32 || buffer_.size() - hash_start_ <= 1) return {};
  return std::string_view(buffer_).substr(hash_start_);
}

bool Url::is_special() const noexcept { return special_; }
HostKind Url::host_kind() const noexcept { return host_kind_; }
bool Url::has_opaque_path() const noexcept { return opaque_path_; }
std::optional<std::uint16_t> Url::port_number() const noexcept { return port_; }

// https://url.spec.whatwg.org/#concept-url-origin, serialised
// (https://html.spec.whatwg.org/multipage/browsers.html#ascii-serialisation-of-an-origin).
std::string Url::origin() const {
  const std::string_view scheme_name = scheme();
  if (scheme_name == "blob") {
    // Let pathURL be the result of parsing the result of URL path serializing url. If it is not
    // failure and its scheme is "http", "https" or "file", return pathURL's origin; otherwise a
    // new opaque origin.
    auto path_url = parse_url(pathname());
    if (path_url && (path_url->scheme() == "http" || path_url->scheme() == "https")) {
      return path_url->origin();
    }
    return "null";
  }
  if (special_ && scheme_name != "file") {
    // A tuple origin: scheme "://" host, then ":" and port when the port is non-null.
    std::string out;
    out.reserve(pathname_start_);
    out += scheme_name;
    out += "://";
    out += host();
    return out;
  }
  return "null";
}

bool Url::validate() const noexcept {
  const auto size = static_cast<std::uint32_t>(buffer_.size());
  if (protocol_end_ == 0 || protocol_end_ > size || buffer_[protocol_end_ - 1] != ':') return false;
  if (!(protocol_end_ <= username_end_ && username_end_ <= host_start_ &&
        host_start_ <= host_end_ && host_end_ <= pathname_start_ && pathname_start_ <= size)) {
    return false;
  }
  if (host_kind_ == HostKind::none) {
    if (username_end_ != protocol_end_ || host_start_ != protocol_end_ ||
        host_end_ != protocol_end_)
      return false;
    const std::uint32_t gap = pathname_start_ - host_end_;
    if (gap != 0 && !(gap == 2 && buffer_.compare(host_end_, 2, "/.") == 0)) return false;
  } else {
    if (buffer_.compare(protocol_end_, 2, "//") != 0 || username_end_ < protocol_end_ + 2)
      return false;
    if ((host_kind_ == HostKind::empty) != (host_start_ == host_end_)) return false;
    if (host_start_ != username_end_ && buffer_[host_start_ - 1] != '@') return false;
    if (port_.has_value() != (host_end_ != pathname_start_)) return false;
    if (port_ && (buffer_[host_end_] != ':' || port() != std::to_string(*port_))) return false;
  }
  if (search_start_ != npos32 &&
      (search_start_ < pathname_start_ || search_start_ >= size || buffer_[search_start_] != '?')) {
    return false;
  }
  if (hash_start_ != npos32) {
    if (hash_start_ >= size || buffer_[hash_start_] != '#') return false;
    if (hash_start_ < pathname_start_ || (search_start_ != npos32 && hash_start_ < search_start_))
      return false;
  }
  if (!opaque_path_ && special_ && (pathname().empty() || pathname().front() != '/')) return false;
  return true;
}

Result<Url> parse_url(std::string_view input, const Url* base) {
  return UrlParser::parse(input, base);
}

std::optional<std::string_view> url_host(const Url& url) noexcept {
  if (url.host_kind() == HostKind::none) return std::nullopt;
  return url.hostname();
}

}  // namespace vex::web
