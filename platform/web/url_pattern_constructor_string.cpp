// https://urlpattern.spec.whatwg.org/#constructor-string-parsing: splits a pattern string such as
// "https://*.example.com/:path*" into its components.
#include <cstdint>
#include <optional>

#include "platform/web/character_sets.hpp"
#include "platform/web/url_pattern_canonicalize.hpp"
#include "platform/web/url_pattern_component.hpp"
#include "platform/web/url_pattern_init.hpp"
#include "platform/web/url_pattern_tokenizer.hpp"
#include "platform/web/utf8.hpp"

namespace vex::web::url_pattern {

namespace {

// https://urlpattern.spec.whatwg.org/#constructor-string-parser-state
enum class State : std::uint8_t {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done
};

class ConstructorStringParser {
 public:
  // get_safe_token relies on tokens_ ending with the end token, and make_component_string relies
  // on each token's index being a position in input_.
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
      : input_(std::move(input)), tokens_(std::move(tokens)) {}

  Result<UrlPatternInit> run() {
    // While parser's token index is less than parser's token list size:
    while (token_index_ < tokens_.size()) {
      // Reset on every pass; change_state and rewind set it to 0 so the index stays exactly where
      // they put it.
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::end) {
        if (state_ == State::init) {
          // The string has no protocol: it is relative to a base URL.
          rewind();
          // Nothing before the end was a protocol, so the whole input is read again from its first
          // token: a leading "#" or "?" starts that component past the separator, and anything
          // else starts the pathname at token 0, whose own state then finds any later "?" or "#".
          if (is_hash_prefix()) {
            change_state(State::hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else {
            change_state(State::pathname, 0);
          }
          // The increment is 0 here, so the index stays at the rewound position for the next pass.
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::authority) {
          // An authority without "@": all of it is the hostname.
          rewind_and_set_state(State::hostname);
          token_index_ += token_increment_;
          continue;
        }
        // Writes the open component from component_start_ up to the end token's index.
        change_state(State::done, 0);
        break;
      }
      // Tokens inside "{...}" are passed over, so a ":", "/" or "?" in a group never changes
      // state; the depth counts nested groups.
      if (is_group_open()) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        // The close token itself still reaches the switch, where no check matches a token of that
        // type.
        if (is_group_close()) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      switch (state_) {
        case State::init:
          if (is_protocol_suffix()) rewind_and_set_state(State::protocol);
          break;
        case State::protocol:
          if (is_protocol_suffix()) {
            // The flag is computed before change_state moves component_start_, because
            // make_component_string still has to slice the protocol text. A special scheme goes to
            // authority even without "//" (e.g. "https:example.com"); a non-special one without
            // it, e.g. "foo:bar", goes to pathname.
            if (auto computed = compute_protocol_matches_a_special_scheme_flag(); !computed) {
              return std::move(computed).error();
            }
            State next_state = State::pathname;
            // Skipping 1 passes the ":"; skipping 3 passes ":", "/" and "/".
            std::size_t skip = 1;
            if (next_is_authority_slashes()) {
              next_state = State::authority;
              skip = 3;
            } else if (protocol_matches_a_special_scheme_) {
              next_state = State::authority;
            }
            change_state(next_state, skip);
          }
          break;
        case State::authority:
          // An "@" means the authority holds credentials, so it is read again as username; a "/",
          // "?" or "#" seen before any "@" means it is only a host.
          if (is_identity_terminator()) {
            rewind_and_set_state(State::username);
          } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
            rewind_and_set_state(State::hostname);
          }
          break;
        case State::username:
          if (is_password_prefix()) {
            change_state(State::password, 1);
          } else if (is_identity_terminator()) {
            change_state(State::hostname, 1);
          }
          break;
        case State::password:
          if (is_identity_terminator()) change_state(State::hostname, 1);
          break;
        case State::hostname:
          if (is_ipv6_open()) {
            ++hostname_ipv6_bracket_depth_;
          } else if (is_ipv6_close()) {
            --hostname_ipv6_bracket_depth_;
          } else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
            change_state(State::port, 1);
          } else if (is_pathname_start()) {
            change_state(State::pathname, 0);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else if (is_hash_prefix()) {
            change_state(State::hash, 1);
          }
          break;
        case State::port:
          if (is_pathname_start()) {
            change_state(State::pathname, 0);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else if (is_hash_prefix()) {
            change_state(State::hash, 1);
          }
          break;
        case State::pathname:
          if (is_search_prefix()) {
            change_state(State::search, 1);
          } else if (is_hash_prefix()) {
            change_state(State::hash, 1);
          }
          break;
        case State::search:
          if (is_hash_prefix()) change_state(State::hash, 1);
          break;
        case State::hash:
        case State::done:
          break;
      }
      token_index_ += token_increment_;
    }
    // If parser's result["hostname"] exists and parser's result["port"] does not exist, then set
    // parser's result["port"] to the empty string.
    if (result_.hostname && !result_.port) result_.port = std::string();
    return std::move(result_);
  }

 private:
  // The result field of a component state (init, authority and done have none: never asked).
  std::optional<std::string>& field(State state) {
    switch (state) {
      case State::protocol:
        return result_.protocol;
      case State::username:
        return result_.username;
      case State::password:
        return result_.password;
      case State::hostname:
        return result_.hostname;
      case State::port:
        return result_.port;
      case State::pathname:
        return result_.pathname;
      case State::search:
        return result_.search;
      default:
        return result_.hash;
    }
  }

  static bool one_of(State state, std::initializer_list<State> states) {
    for (const State s : states) {
      if (s == state) return true;
    }
    return false;
  }

  // https://urlpattern.spec.whatwg.org/#change-state
  void change_state(State new_state, std::size_t skip) {
    // The component being left is written before the index moves: from its start token up to the
    // current token, which it excludes, so separators such as ":" or "@" are not part of it.
    if (state_ != State::init && state_ != State::authority && state_ != State::done) {
      field(state_) = make_component_string();
    }
    if (state_ != State::init && new_state != State::done) {
      if (one_of(state_, {State::protocol, State::authority, State::username, State::password}) &&
          one_of(new_state, {State::port, State::pathname, State::search, State::hash}) &&
          !result_.hostname) {
        result_.hostname = std::string();
      }
      if (one_of(state_, {State::protocol, State::authority, State::username, State::password,
                          State::hostname, State::port}) &&
          one_of(new_state, {State::search, State::hash}) && !result_.pathname) {
        result_.pathname = protocol_matches_a_special_scheme_ ? "/" : "";
      }
      if (one_of(state_, {State::protocol, State::authority, State::username, State::password,
                          State::hostname, State::port, State::pathname}) &&
          new_state == State::hash && !result_.search) {
        result_.search = std::string();
      }
    }
    state_ = new_state;
    // After the skip, the index points at the new component's first token; an increment of 0 keeps
    // run from stepping over it.
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  // https://urlpattern.spec.whatwg.org/#rewind
  void rewind() {
    // Goes back to the component's first token so the same tokens are read again; an increment of
    // 0 keeps the index there.
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // https://urlpattern.spec.whatwg.org/#get-a-safe-token
  const Token& get_safe_token(std::size_t index) const {
    // Lets lookahead such as token_index_ + 2 run past the list without bounds checks; it needs
    // tokens_ to be non-empty.
    if (index < tokens_.size()) return tokens_[index];
    return tokens_.back();  // the end token
  }

  // https://urlpattern.spec.whatwg.org/#is-a-non-special-pattern-char
  bool is_non_special_pattern_char(std::size_t index, char value) const {
    const Token& token = get_safe_token(index);
    // Only a one-code-point token of type character, escaped_char or invalid_char counts. A ":"
    // inside a name, a regexp or a modifier never acts as a separator.
    if (token.value.size() != 1 || token.value.front() != value) return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_char ||
           token.type == TokenType::invalid_char;
  }
  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ':'); }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, '/') &&
           is_non_special_pattern_char(token_index_ + 2, '/');
  }
  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, '@'); }
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ':'); }
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ':'); }
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, '/'); }
  // https://urlpattern.spec.whatwg.org/#is-a-search-prefix
  bool is_search_prefix() const {
    // A "?" token of another type starts the search unless it directly follows a name, a regexp, a
    // group close or "*"; e.g. the "?" of "/:id?" is read as a modifier.
    if (is_non_special_pattern_char(token_index_, '?')) return true;
    if (tokens_[token_index_].value.size() != 1 || tokens_[token_index_].value.front() != '?')
      return false;
    // A "?" modifier after a name, group, regexp or wildcard is a modifier, not the query.
    if (token_index_ == 0) return true;
    const Token& previous = get_safe_token(token_index_ - 1);
    return previous.type != TokenType::name && previous.type != TokenType::regexp &&
           previous.type != TokenType::close && previous.type != TokenType::asterisk;
  }
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, '#'); }
  bool is_group_open() const { return tokens_[token_index_].type == TokenType::open; }
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::close; }
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, '['); }
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, ']'); }

  // https://urlpattern.spec.whatwg.org/#make-a-component-string
  std::string make_component_string() const {
    // The start goes through get_safe_token because a skip of 3 can move component_start_ past the
    // last token.
    const Token& token = tokens_[token_index_];
    const std::size_t start = get_safe_token(component_start_).index;
    const std::size_t end = token.index;
    return utf8::from_code_points(std::u32string_view(input_).substr(start, end - start));
  }

  // https://urlpattern.spec.whatwg.org/#compute-protocol-matches-a-special-scheme-flag
  Result<void> compute_protocol_matches_a_special_scheme_flag() {
    // The protocol text is compiled as a pattern, so "http{s}?" or "*" set the flag when they
    // match any of ftp, file, http, https, ws or wss. A compile error ends run with that error.
    // The flag is never cleared.
    const std::string protocol_string = make_component_string();
    auto component = Component::compile(protocol_string, canonicalize_protocol, default_options());
    if (!component) return std::move(component).error();
    if (component->matches_a_special_scheme()) protocol_matches_a_special_scheme_ = true;
    return {};
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  // Signed, so an unmatched "]" makes it negative, and from then on "==0" is false for the port
  // check.
  int hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_a_special_scheme_ = false;
  State state_ = State::init;
};

// What the parser makes of "scheme://host/path" when nothing in it can start a group, a name, a
// regexp, an escape, credentials, a port, an IPv6 address, a search or a hash: the scheme is an
// ASCII alpha followed by ASCII alphanumerics, "." and "-" (so the protocol state's special-scheme
// flag compiles), the host is ASCII alphanumerics, "." and "-", and the path is "/" followed by
// ASCII other than "?", "#", "{", "}", "(", ")", "\\" and ":" (so "*" and "+" are modifiers the
// pathname state passes over). The parser then goes init -> protocol -> authority -> hostname ->
// pathname -> done and sets exactly these four components; nullopt for any other input.
std::optional<UrlPatternInit> split_plain_absolute_pattern(std::string_view input) {
  const std::size_t scheme_end = input.find(':');
  if (scheme_end == std::string_view::npos || scheme_end == 0 ||
      input.substr(scheme_end, 3) != "://") {
    return std::nullopt;
  }
  const std::string_view scheme = input.substr(0, scheme_end);
  const auto is_host_char = [](char c) {
    return chars::is_ascii_alphanumeric(c) || c == '.' || c == '-';
  };
  // The first character is checked on its own. After that, each scheme character, the first
  // included, has to pass the same test as a host character.
  if (!chars::is_ascii_alpha(scheme.front())) return std::nullopt;
  for (const char c : scheme) {
    if (!is_host_char(c)) return std::nullopt;
  }
  const std::string_view rest = input.substr(scheme_end + 3);
  const std::size_t host_end = rest.find('/');
  if (host_end == std::string_view::npos || host_end == 0) return std::nullopt;
  const std::string_view host = rest.substr(0, host_end);
  for (const char c : host) {
    if (!is_host_char(c)) return std::nullopt;
  }
  const std::string_view path = rest.substr(host_end);
  for (const char c : path) {
    // Bytes of non-ASCII characters are rejected, so any UTF-8 input goes through the tokenizer.
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    switch (c) {
      case '?':
      case '#':
      case '{':
      case '}':
      case '(':
      case ')':
      case '\\':
      case ':':
        return std::nullopt;
      default:
        break;
    }
  }
  UrlPatternInit result;
  result.protocol = std::string(scheme);
  result.hostname = std::string(host);
  // Matches run(), which gives port "" when a hostname is set without a port.
  result.port = std::string();
  result.pathname = std::string(path);
  return result;
}

}  // namespace

Result<UrlPatternInit> parse_constructor_string(std::string_view input) {
  // Inputs the split rejects take the token route; the split's comment claims the same result as
  // that route for every input it accepts.
  if (auto split = split_plain_absolute_pattern(input)) return std::move(*split);
  return parse_constructor_string_by_tokens(input);
}

Result<UrlPatternInit> parse_constructor_string_by_tokens(std::string_view input) {
  // Tokens index code points, not bytes, so make_component_string slices input_ per code point;
  // any error the tokenizer returns is passed on.
  std::u32string code_points = utf8::to_code_points(input);
  auto tokens = tokenize(code_points, TokenizePolicy::lenient);
  if (!tokens) return std::move(tokens).error();
  return ConstructorStringParser(std::move(code_points), std::move(*tokens)).run();
}

}  // namespace vex::web::url_pattern
