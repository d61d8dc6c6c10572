#include <algorithm>

#include "base/config/escape.h"
#include "base/config/formats.h"
#include "base/text.h"

namespace veltrane {
namespace {

// A recursive-descent reader. Every step leaves `rest_` at the next token.
class HclReader {
 public:
  explicit HclReader(std::string_view text) : text_(text), rest_(text) { Advance(0); }

  Result<json::value> ReadFile() {
    json::object body;
    while (!rest_.empty()) TRY(ReadItem(body, 0));
    return body;
  }

 private:
  auto Expected(std::string_view what) const {
    return Fail("hcl: line {}: expected {}", std::count(text_.begin(), rest_.begin(), '\n') + 1,
                what);
  }

  // Steps over `count` bytes and the white space and comments behind them.
  void Advance(size_t count) {
    for (;;) {
      rest_.remove_prefix(std::min(rest_.find_first_not_of(" \t\r\n", count), rest_.size()));
      if (rest_.starts_with('#') || rest_.starts_with("//")) {
        count = rest_.find('\n');
      } else if (rest_.starts_with("/*") && rest_.substr(2).contains("*/")) {
        count = rest_.find("*/", 2) + 2;
      } else {
        return;
      }
    }
  }

  bool Take(char token) {
    if (!rest_.starts_with(token)) return false;
    Advance(1);
    return true;
  }

  // A quoted string, or a bare name, number or boolean.
  Result<std::string> ReadText() {
    if (rest_.starts_with('"')) {
      const std::string_view content = rest_.substr(1, FindUnescaped(rest_.substr(1), "\"\n"));
      if (!rest_.substr(1 + content.size()).starts_with('"')) return Expected("a closing quote");
      Advance(content.size() + 2);
      return Explain("hcl", ResolveEscapes(content));
    }
    std::string word(rest_.begin(), std::ranges::find_if_not(rest_, [](char c) {
                       return IsLetter(c) || IsDigit(c) || std::string_view("_-+.").contains(c);
                     }));
    if (word.empty()) return Expected("a name or a value");
    Advance(word.size());
    return word;
  }

  // "<<END", lines, "END". With "<<-" the lines lose the indentation of the last one.
  Result<std::string> ReadHeredoc() {
    const auto lines = Split(rest_, '\n');
    const bool indented = rest_.starts_with("<<-");
    const std::string_view marker = Trim(std::string_view(lines.front()).substr(indented ? 3 : 2));
    const auto last = std::find_if(lines.begin() + 1, lines.end(),
                                   [&](const std::string& line) { return Trim(line) == marker; });
    if (marker.empty() || last == lines.end()) return Expected("the end of the heredoc");

    const size_t indentation = indented ? last->find(marker) : 0;
    std::string content;
    for (const auto& line : std::span(lines.begin() + 1, last)) {
      content.append(line, std::min({indentation, line.find_first_not_of(" \t"), line.size()})) +=
          '\n';
    }
    Advance(Join(std::span(lines.begin(), last + 1), "\n").size());
    return content;
  }

  Status ReadValue(json::value& value, size_t depth) {
    if (depth > kMaxNesting) return Expected("less nesting");
    if (Take('{')) {
      // A second block of one name adds to the first.
      json::object& body = value.is_object() ? value.get_object() : value.emplace_object();
      while (!Take('}')) TRY(ReadItem(body, depth + 1));
    } else if (Take('[')) {
      json::array& items = value.emplace_array();
      while (!Take(']')) {
        TRY(ReadValue(items.emplace_back(nullptr), depth + 1));
        if (!Take(',') && !rest_.starts_with(']')) return Expected("',' or ']'");
      }
    } else {
      value = TRY(rest_.starts_with("<<") ? ReadHeredoc() : ReadText());
    }
    return {};
  }

  // An attribute, or a block with any number of labels.
  Status ReadItem(json::object& body, size_t depth) {
    json::value* value = &body[TRY(ReadText())];
    if (!Take('=') && !Take(':')) {
      while (!rest_.starts_with('{')) {
        const auto label = ReadText();
        if (!label || ++depth > kMaxNesting) return Expected("'=' or '{'");
        value = &(value->is_object() ? value->get_object() : value->emplace_object())[*label];
      }
    }
    TRY(ReadValue(*value, depth));
    Take(',');
    return {};
  }

  const std::string_view text_;
  std::string_view rest_;
};

}  // namespace

Result<json::value> ParseHcl(std::string_view text) { return HclReader(text).ReadFile(); }

}  // namespace veltrane
