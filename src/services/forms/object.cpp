#include "services/forms/object.h"

namespace veltrane::forms {

json::object Object(std::initializer_list<Member> members) {
  json::object object;
  for (const auto& [key, value, written] : members) {
    if (written) object.emplace(key, value);
  }
  return object;
}

json::array ListOf(json::value item) {
  json::array list;
  list.push_back(std::move(item));
  return list;
}

json::object SpecAndStatus(std::initializer_list<Member> spec,
                           std::initializer_list<Member> status) {
  return Object({{"spec", Object(spec)}, {"status", Object(status)}});
}

json::object AppLabel(std::string_view name) { return Object({{"app", name}}); }

json::object NewMetadata(std::string_view name, const json::object& labels) {
  return Object({IfSet("name", name), {"creationTimestamp", nullptr}, IfSet("labels", labels)});
}

}  // namespace veltrane::forms
