/*
 * Turns the events of yaml-cpp's parser into JSON values. Lists and mappings still being read form
 * a stack; a finished value goes through Add, which hands it to the one on top or, when the stack
 * is empty, to the documents. Anchored values are also kept aside for aliases to copy, within a
 * budget. Faults travel as parser exceptions, which ReadDocuments turns into a status after
 * salvaging what was read.
 */
#include "base/yaml.h"

#include <algorithm>
#include <map>
#include <sstream>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include "base/text.h"

namespace veltrane {
namespace {

json::value TypedScalar(const std::string& text) {
  if (EqualsIgnoreCase(text, "true")) return true;
  if (EqualsIgnoreCase(text, "false")) return false;
  // Only what ParseJson takes for a number becomes one; whatever else it accepts or refuses stays
  // text.
  if (auto number = ParseJson(text); number && number->is_number()) return *std::move(number);
  return json::value(text);
}

// Builds values from the parser's events, which can only be stopped by an exception.
class Builder : public YAML::EventHandler {
 public:
  Builder(Scalars scalars, std::vector<json::value>& documents)
      : scalars_(scalars), documents_(documents) {}

  void OnDocumentStart(const YAML::Mark& mark) override {
    // At some stray tokens the parser reports empty documents for ever without moving on.
    if (std::exchange(document_start_, mark.pos) == mark.pos) {
      throw YAML::ParserException(mark, "unexpected token");
    }
    // An anchor is valid only within its own document.
    anchors_.clear();
  }
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { Add(mark, {}, anchor); }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& text) override {
    // The parser gives plain scalars the tag "?" and quoted ones "!". Keys keep their text in
    // either mode, so that 1.10 as a key is not rewritten as a number.
    const bool typed = scalars_ == Scalars::kTyped && tag == "?" && !ExpectsKey();
    Add(mark, {typed ? TypedScalar(text) : json::value(text), kNodeWeight + text.size()}, anchor);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    const auto found = anchors_.find(anchor);
    // The parser itself refuses unknown anchors. One that is missing here belongs to a list or
    // mapping still open, as Add stores it only once it is complete.
    if (found == anchors_.end()) throw YAML::ParserException(mark, "an anchor contains itself");
    Add(mark, Copy(mark, found->second), YAML::NullAnchor);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Open(mark, json::array(), anchor);
  }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Open(mark, json::object(), anchor);
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapEnd() override { Close(); }

  // After a fault: makes a document of what has been read.
  void Salvage() {
    // Goes from the innermost outwards, so that each parent receives its child before it is moved
    // itself. A mapping with no pending key has no place for the child, which is dropped.
    for (; !open_.empty(); open_.pop_back()) {
      json::value value = std::move(open_.back().node.value);
      if (open_.size() == 1) {
        documents_.push_back(std::move(value));
      } else if (Frame& parent = open_.end()[-2]; parent.node.value.is_array() || parent.key) {
        Attach(parent, std::move(value));
      }
    }
  }

 private:
  // A value weighs about the bytes it takes. Aliases may copy this much in all.
  static constexpr size_t kNodeWeight = 32;
  // Counted over the whole stream, since copied_ is not reset between documents. Storing an
  // anchored value counts as a copy too.
  static constexpr size_t kAliasBudget = 64 << 20;

  struct Node {
    json::value value;
    size_t weight = kNodeWeight;
    // Levels of lists and mappings, its own included; 0 for a scalar.
    size_t depth = 0;
  };
  // A list or mapping that is still being read.
  struct Frame {
    Node node;
    YAML::Mark mark;
    YAML::anchor_t anchor;
    std::optional<std::string> key;
  };

  bool ExpectsKey() const {
    return !open_.empty() && open_.back().node.value.is_object() && !open_.back().key;
  }

  Node Copy(const YAML::Mark& mark, const Node& node) {
    // Charged before the copy is made, so that one over the budget takes no memory. A weight
    // includes all that lies below: a list of three one-letter scalars costs 32 + 3 * 33 = 131.
    copied_ += node.weight;
    if (copied_ > kAliasBudget) throw YAML::ParserException(mark, "excessive aliasing");
    return node;
  }

  void CheckDepth(const YAML::Mark& mark, size_t below) const {
    // Adds the levels around a value to those inside it, so that an alias to a deep value counts
    // in full.
    if (open_.size() + below > kMaxNesting) throw YAML::ParserException(mark, "nested too deeply");
  }

  void Open(const YAML::Mark& mark, json::value empty, YAML::anchor_t anchor) {
    CheckDepth(mark, 1);
    open_.push_back({{std::move(empty), kNodeWeight, 1}, mark, anchor});
  }

  void Close() {
    // Must leave the stack first, as Add expects the parent on top.
    Frame frame = std::move(open_.back());
    open_.pop_back();
    Add(frame.mark, std::move(frame.node), frame.anchor);
  }

  void Add(const YAML::Mark& mark, Node node, YAML::anchor_t anchor) {
    CheckDepth(mark, node.depth);
    if (anchor != YAML::NullAnchor) anchors_[anchor] = Copy(mark, node);
    if (open_.empty()) return documents_.push_back(std::move(node.value));

    Frame& parent = open_.back();
    parent.node.weight += node.weight;
    parent.node.depth = std::max(parent.node.depth, node.depth + 1);
    if (!ExpectsKey()) return Attach(parent, std::move(node.value));
    if (node.value.is_structured()) throw YAML::ParserException(mark, "a key is not a scalar");
    // A null key, or an alias to a typed scalar, is written as JSON, such as "null".
    parent.key = node.value.is_string() ? JsonView(node.value).Text() : WriteJson(node.value);
  }

  static void Attach(Frame& parent, json::value value) {
    if (auto* array = parent.node.value.if_array()) return array->push_back(std::move(value));
    json::object& mapping = parent.node.value.get_object();
    // Clearing the key makes the mapping expect a key next.
    const std::string key = *std::exchange(parent.key, std::nullopt);
    if (key != "<<" || !value.is_structured()) {
      mapping[key] = std::move(value);
      return;
    }
    for (const JsonView source :
         value.is_array() ? JsonView(value).Items() : std::vector{JsonView(value)}) {
      // Unlike the assignment above, emplace keeps a member that is there. So a mapping's own keys
      // win whether they stand before or after the merge, and the first of several sources wins.
      for (const auto& member : source.Members()) mapping.emplace(member.key(), member.value());
    }
  }

  const Scalars scalars_;
  std::vector<json::value>& documents_;
  std::vector<Frame> open_;
  std::map<YAML::anchor_t, Node> anchors_;
  size_t copied_ = 0;
  int document_start_ = -1;
};

Status ReadDocuments(std::string_view text, Scalars scalars, size_t most,
                     std::vector<json::value>& documents) {
  Builder builder(scalars, documents);
  try {
    std::istringstream stream{std::string(text)};
    YAML::Parser parser(stream);
    while (documents.size() < most && parser.HandleNextDocument(builder)) {
    }
    return {};
  } catch (const YAML::Exception& fault) {
    builder.Salvage();
    // The parser counts lines from 0.
    return Fail("yaml: line {}: {}", fault.mark.line + 1, fault.msg);
  }
}

}  // namespace

Result<std::vector<json::value>> ParseYamlStream(std::string_view text, Scalars scalars) {
  std::vector<json::value> documents;
  TRY(ReadDocuments(text, scalars, SIZE_MAX, documents));
  return documents;
}

Result<json::value> ParseYaml(std::string_view text, Scalars scalars) {
  json::value document;
  TRY(ParseYamlPartly(text, scalars, document));
  return document;
}

Status ParseYamlPartly(std::string_view text, Scalars scalars, json::value& document) {
  std::vector<json::value> documents;
  Status status = ReadDocuments(text, scalars, 1, documents);
  // Without any document, the caller's value stays as it was.
  if (!documents.empty()) document = std::move(documents.front());
  return status;
}

}  // namespace veltrane
