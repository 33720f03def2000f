// Operations on path texts with POSIX rules ("/" is the one separator, a path is absolute when it
// begins with "/"), purely lexical: nothing here looks at the file system. They follow the
// path module of the web's server-side runtimes, which the page's own code knows:
//   normalize("/a//b/./c/..") == "/a/b", normalize("") == ".", normalize("a/b/") == "a/b/",
//   normalize("../a") == "../a", normalize("/../a") == "/a";
//   join({"a", "", "/b", "../c"}) == "a/c"  (every part is joined, absolute ones too);
//   resolve(cwd, {"a", "/b", "c"}) == "/b/c"  (from the right, up to the first absolute part);
//   dirname("/a/b/") == "/a", dirname("a") == ".", dirname("/") == "/";
//   basename("/a/b.txt/") == "b.txt", basename("/") has none;
//   extension("a/b.tar.gz") == "gz" (without the dot), ".bashrc" and "a." have none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::app::posix_path {

[[nodiscard]] bool is_absolute(std::string_view path);
[[nodiscard]] std::string normalize(std::string_view path);
[[nodiscard]] std::string join(const std::vector<std::string>& parts);
// `cwd` is used when no part is absolute; it must itself be absolute.
[[nodiscard]] std::string resolve(std::string_view cwd, const std::vector<std::string>& parts);
[[nodiscard]] std::string dirname(std::string_view path);
// The last component; none for a path without one ("", "/", "//").
[[nodiscard]] std::optional<std::string> basename(std::string_view path);
// The last component without the suffix `ext`, when it ends with it and is more than it.
[[nodiscard]] std::optional<std::string> basename(std::string_view path, std::string_view ext);
// The text after the last "." of the last component; none when the component has no "." other
// than a leading one, or ends with the ".".
[[nodiscard]] std::optional<std::string> extension(std::string_view path);

}  // namespace vex::app::posix_path
