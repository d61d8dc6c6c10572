#include "base/json.h"

#include <algorithm>
#include <set>

namespace veltrane {

json::object& ObjectAt(json::object& root, std::initializer_list<std::string_view> path) {
  json::object* object = &root;
  for (const auto key : path) {
    json::value& member = (*object)[key];
    object = member.is_object() ? &member.get_object() : &member.emplace_object();
  }
  return *object;
}

void SortMembers(json::value& value) {
  if (auto* array = value.if_array()) std::ranges::for_each(*array, SortMembers);
  if (auto* object = value.if_object()) {
    std::set<std::string_view> keys;
    for (const auto& member : *object) keys.insert(member.key());
    json::object sorted;
    for (const auto key : keys) SortMembers(sorted[key] = std::move(object->at(key)));
    *object = std::move(sorted);
  }
}

JsonView JsonView::operator[](std::string_view key) const {
  const json::value* member = Members().if_contains(key);
  return member != nullptr ? JsonView(*member) : JsonView();
}

std::string_view JsonView::TextView() const {
  return IsText() ? std::string_view(value_->get_string()) : "";
}

bool JsonView::Bool() const { return value_ != nullptr && value_->is_bool() && value_->get_bool(); }

int64_t JsonView::Int() const {
  json::error_code ignored;
  return value_ != nullptr ? value_->to_number<int64_t>(ignored) : 0;
}

std::optional<double> JsonView::Number() const {
  if (value_ == nullptr || !value_->is_number()) return std::nullopt;
  return value_->to_number<double>();
}

std::vector<JsonView> JsonView::Items() const {
  if (!IsArray()) return {};
  return {value_->get_array().begin(), value_->get_array().end()};
}

std::vector<std::string> JsonView::Texts() const {
  std::vector<std::string> texts;
  for (const JsonView item : Items()) texts.push_back(item.Text());
  return texts;
}

const json::object& JsonView::Members() const {
  static const json::object kNone;
  return object_ != nullptr ? *object_ : kNone;
}

json::value JsonView::Copy() const {
  if (object_ != nullptr) return *object_;
  return value_ != nullptr ? *value_ : json::value();
}

}  // namespace veltrane
