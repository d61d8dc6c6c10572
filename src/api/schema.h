// Swagger 2.0 schemas, made from record declarations.
#pragma once

#include "base/json.h"
#include "base/record.h"

namespace veltrane::api {

// What an optional holds, or the type itself.
template <typename T>
struct UnwrappedType {
  using Type = T;
};
template <typename T>
struct UnwrappedType<std::optional<T>> {
  using Type = T;
};
template <typename T>
using Unwrapped = typename UnwrappedType<T>::Type;

// The Swagger type of a text, a bool or an integer.
template <typename T>
inline constexpr std::string_view kSchemaType = std::same_as<T, bool>          ? "boolean"
                                                : std::integral<T>             ? "integer"
                                                : std::same_as<T, std::string> ? "string"
                                                                               : "object";

// The schema of a field's type. A record is added to `definitions` and referred to.
template <typename T>
json::object SchemaOf(json::object& definitions) {
  json::object schema;
  if constexpr (kIsA<T, std::optional>) {
    schema = SchemaOf<typename T::value_type>(definitions);
  } else if constexpr (kIsA<T, std::vector>) {
    schema["type"] = "array";
    schema.emplace("items", SchemaOf<typename T::value_type>(definitions));
  } else if constexpr (kIsA<T, std::map>) {
    schema["type"] = "object";
    schema.emplace("additionalProperties", SchemaOf<typename T::mapped_type>(definitions));
  } else if constexpr (IsRecord<T>) {
    json::object properties;
    json::array required;
    const T sample{};
    ForEachField(sample, [&]<typename M>(const auto& field, const M&) {
      json::object property = SchemaOf<M>(definitions);
      if (const auto texts = field.suggestions; !texts.empty()) {
        property["enum"] = json::array(texts.begin(), texts.end());
      }
      properties.emplace(field.key, std::move(property));
      if (field.required) required.emplace_back(field.key);
    });
    const std::string name = "models." + std::string(T::kRecord.name);
    json::object& definition = definitions[name].emplace_object();
    definition["type"] = "object";
    if (!required.empty()) definition["required"] = std::move(required);
    definition["properties"] = std::move(properties);
    schema["$ref"] = "#/definitions/" + name;
  } else {
    schema["type"] = kSchemaType<T>;
  }
  return schema;
}

}  // namespace veltrane::api
