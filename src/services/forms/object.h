// Writes JSON as Kubernetes' own types do: members in a fixed order, some written even when they
// are empty and some not.
//
//   Object({IfSet("name", port.name), {"port", port.number}})
#pragma once

#include "base/record_json.h"

namespace veltrane::forms {

struct Member {
  // The value is anything that ToJson takes.
  template <typename T>
  Member(std::string_view name, const T& content, bool is_written = true)
      : key(name), value(ToJson(content)), written(is_written) {}

  std::string_view key;
  json::value value;
  bool written;
};

// A member that is left out when it is empty, zero or false.
template <typename T>
Member IfSet(std::string_view key, const T& value) {
  return {key, value, !IsEmpty(value)};
}

json::object Object(std::initializer_list<Member> members = {});

// A list of one item.
json::array ListOf(json::value item);

// {"spec": {...}, "status": {...}}. A new object's status holds only its counters, at zero.
json::object SpecAndStatus(std::initializer_list<Member> spec,
                           std::initializer_list<Member> status = {});

// The label that ties together what the forms make: a workload's pods carry it, and a service of
// the same name selects it.
json::object AppLabel(std::string_view name);

// The "metadata" of an object or a template that no cluster has stored yet.
json::object NewMetadata(std::string_view name, const json::object& labels);

}  // namespace veltrane::forms
