#include "base/path.h"

#include <vector>

#include "base/environment.h"
#include "base/text.h"

namespace veltrane {

std::string JoinPath(std::string_view folder, std::string_view rest) {
  const std::string whole =
      folder.empty() ? std::string(rest) : std::string(folder).append("/").append(rest);
  if (whole.empty()) return "";
  const bool rooted = whole.front() == '/';

  std::vector<std::string> elements;
  for (auto& element : Split(whole, '/')) {
    if (element.empty() || element == ".") continue;
    if (element == ".." && !elements.empty() && elements.back() != "..") {
      elements.pop_back();
    } else if (element != ".." || !rooted) {
      elements.push_back(std::move(element));
    }
  }
  if (rooted) return "/" + Join(elements, "/");
  return elements.empty() ? "." : Join(elements, "/");
}

std::string ExpandPath(std::string_view path) {
  if (path == "~") return env::Get("HOME");
  if (path.starts_with("~/")) return JoinPath(env::Get("HOME"), path.substr(2));
  return std::string(path);
}

std::string FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace veltrane
