#include "base/json.h"

namespace veltrane {

json::object& ObjectAt(json::object& root, std::initializer_list<std::string_view> path) {
  json::object* object = &root;
  for (const auto key : path) {
    json::value& member = (*object)[key];
    object = member.is_object() ? &member.get_object() : &member.emplace_object();
  }
  return *object;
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
