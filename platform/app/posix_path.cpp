/*
 * Lexical POSIX path operations built around two helpers. normalized_segments splits a path at
 * "/", drops empty and "." segments and folds "..", and joined puts the segments back together
 * with a leading "/" when the path is absolute. normalize and resolve end in that pair, and join
 * ends in normalize. dirname, basename and extension instead trim trailing separators and then
 * search for the last "/" or ".". The segments are views into the text they were split from, so
 * that text must outlive them.
 */
#include "platform/app/posix_path.hpp"

namespace vex::app::posix_path {

namespace {

// The segments of a path with "." and empty segments dropped and ".." applied. Above the start, a
// relative path keeps its ".." segments; an absolute one drops them (the root's parent is the
// root).
std::vector<std::string_view> normalized_segments(std::string_view path, bool absolute) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  // The "<=" makes the loop visit start == size once. This keeps the last segment when there is no
  // trailing "/". With "a/b/" that final pass sees an empty segment, which is skipped.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // A ".." pops a real segment if there is one. Otherwise a relative path keeps it: "a/../.."
      // pops "a" and then keeps "..", giving "..". For "/.." the ".." is dropped.
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
      } else if (!absolute) {
        segments.push_back(segment);
      }
      continue;
    }
    segments.push_back(segment);
  }
  return segments;
}

std::string joined(const std::vector<std::string_view>& segments, bool absolute) {
  std::string text = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) text += '/';
    text += segments[i];
  }
  return text;
}

// The path without its trailing separators, keeping a lone root.
std::string_view trim_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  // The empty path normalises to ".", neither "" nor "/".
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  // The trailing "/" is noted before splitting loses it, and is added back below: "a/b/" stays
  // "a/b/". The result "/" gets no second slash.
  const bool trailing_separator = path.back() == '/';
  std::string text = joined(normalized_segments(path, absolute), absolute);
  // An empty result means every segment cancelled out, as in "a/.." giving ".".
  if (text.empty()) return ".";
  if (trailing_separator && text != "/") text += '/';
  return text;
}

std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) {
    // Empty parts add no separator, so {"a", "", "b"} joins to "a/b". An absolute part in the
    // middle is appended as it stands, and normalize then collapses its doubled "/".
    if (part.empty()) continue;
    if (!text.empty()) text += '/';
    text += part;
  }
  // A list whose parts are all empty builds "", which normalize turns into ".".
  return normalize(text);
}

std::string resolve(std::string_view cwd, const std::vector<std::string>& parts) {
  std::string text;
  bool absolute = false;
  // Walks from the last part leftward, prepending each part, and stops after the first absolute
  // one. For {"a", "/b", "c"} it builds "c", then "/b/c", and never reaches "a".
  for (auto part = parts.rbegin(); part != parts.rend() && !absolute; ++part) {
    if (part->empty()) continue;
    text = text.empty() ? *part : *part + "/" + text;
    absolute = is_absolute(*part);
  }
  // Without an absolute part, cwd goes in front, and an empty list resolves to cwd itself. The
  // text is always normalised as absolute, so a ".." above the root is dropped.
  if (!absolute) text = text.empty() ? std::string(cwd) : std::string(cwd) + "/" + text;
  return joined(normalized_segments(text, true), true);
}

std::string dirname(std::string_view path) {
  const bool absolute = is_absolute(path);
  // Trailing separators are trimmed first, so "/a/b/" is handled as "/a/b". The part before the
  // last "/" is then trimmed again, which turns "/a//b" into "/a".
  path = trim_trailing_separators(path);
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  path = trim_trailing_separators(path.substr(0, slash));
  // An empty remainder means the only "/" left was the leading one. "/a", "/" and "//" all end
  // here and give "/".
  if (path.empty()) return absolute ? "/" : ".";
  return std::string(path);
}

std::optional<std::string> basename(std::string_view path) {
  path = trim_trailing_separators(path);
  // For "/" the trimmed text is "/", nothing follows its slash, and so there is no name.
  std::string_view name =
      path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> basename(std::string_view path, std::string_view ext) {
  auto name = basename(path);
  // The name must be strictly longer than ext. basename("a/.txt", ".txt") therefore keeps ".txt"
  // rather than returning an empty name.
  if (name && !ext.empty() && name->size() > ext.size() && name->ends_with(ext)) {
    name->resize(name->size() - ext.size());
  }
  return name;
}

std::optional<std::string> extension(std::string_view path) {
  auto name = basename(path);
  if (!name) return std::nullopt;
  auto dot = name->rfind('.');
  // dot == 0 rules out a leading-dot name such as ".bashrc", and a dot in last place rules out
  // "a.". Since the last dot counts, "b.tar.gz" gives "gz".
  if (dot == std::string::npos || dot == 0 || dot + 1 == name->size()) return std::nullopt;
  return name->substr(dot + 1);
}

}  // namespace vex::app::posix_path
