// A record is a plain struct that declares its fields once:
//
//   struct Ingress {
//     std::string host;
//     std::vector<IngressPath> paths;
//
//     static constexpr auto kRecord = Record("Ingress",
//         Field(&Ingress::host, "Host", "host").Required(),
//         Field(&Ingress::paths, "Paths", "paths").OmitEmpty());
//   };
//
// Reading and writing JSON (record_json.h), binding a query, validation messages and the API
// document all come from that declaration.
//
// A field is a text, a bool, an integer, a JSON value, another record, or a std::optional,
// std::vector or text-keyed std::map of those. A plain vector is never null: where an absent list
// differs from an empty one, the field is an optional vector.
#pragma once

#include <concepts>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/result.h"

namespace veltrane {

template <typename T>
concept IsRecord = requires { T::kRecord; };

template <typename T, template <typename...> typename Template>
inline constexpr bool kIsA = false;
template <template <typename...> typename Template, typename... Arguments>
inline constexpr bool kIsA<Template<Arguments...>, Template> = true;

template <typename Owner, typename T>
struct Field {
  using Type = T;

  // Validation messages call the field `field_name`; JSON and queries call it `field_key`.
  constexpr Field(T Owner::* field, std::string_view field_name, std::string_view field_key)
      : member(field), name(field_name), key(field_key) {}

  // A text must not be empty, a number not 0, an optional not absent.
  constexpr Field Required() const {
    static_assert(!kIsA<T, std::vector>, "a required list may be empty: make it an optional");
    return With(&Field::required);
  }
  // A text must be a decimal number.
  constexpr Field Numeric() const { return With(&Field::numeric); }
  // Left out of the JSON when it is empty, zero, false or absent.
  constexpr Field OmitEmpty() const { return With(&Field::omit_empty); }
  // In a query, a bool that the exact text "true" alone sets: any other text leaves it false, and
  // none is refused.
  constexpr Field Flag() const {
    static_assert(std::same_as<T, bool>, "only a bool is a flag");
    return With(&Field::flag);
  }
  // What the API document says about the field.
  constexpr Field Describe(std::string_view text) const {
    Field copy = *this;
    copy.description = text;
    return copy;
  }
  // The texts that the API document lists for the field. Others are taken all the same.
  constexpr Field Suggest(std::span<const std::string_view> texts) const {
    Field copy = *this;
    copy.suggestions = texts;
    return copy;
  }

  T Owner::* member;
  std::string_view name;
  std::string_view key;
  std::string_view description;
  std::span<const std::string_view> suggestions;
  bool required = false;
  bool numeric = false;
  bool omit_empty = false;
  bool flag = false;

 private:
  constexpr Field With(bool Field::* setting) const {
    Field copy = *this;
    copy.*setting = true;
    return copy;
  }
};

// A record inside another whose keys stand among those of the outer one.
template <typename Owner, typename T>
struct Embed : Field<Owner, T> {
  constexpr explicit Embed(T Owner::* field) : Field<Owner, T>(field, T::kRecord.name, "") {}
};

template <typename... Fields>
struct Record {
  constexpr explicit Record(std::string_view record_name, Fields... record_fields)
      : name(record_name), fields(record_fields...) {}

  // The same fields under another name: for a struct that derives from a record.
  constexpr Record Renamed(std::string_view other) const {
    Record copy = *this;
    copy.name = other;
    return copy;
  }

  // These fields and then `more`, under the same name: for a struct that derives from a record and
  // adds members of its own. Validation messages then name the fields as this record's.
  template <typename... More>
  constexpr Record<Fields..., More...> With(More... more) const {
    return std::apply(
        [&](const Fields&... own) { return Record<Fields..., More...>(name, own..., more...); },
        fields);
  }

  std::string_view name;
  std::tuple<Fields...> fields;
};

// Calls visit(field, value) for each field in order, with those of embedded records in their place.
template <typename R, typename Visitor>
void ForEachField(R& record, Visitor&& visit) {
  const auto visit_one = [&]<typename F>(const F& field) {
    if constexpr (kIsA<F, Embed>) {
      ForEachField(record.*field.member, visit);
    } else {
      visit(field, record.*field.member);
    }
  };
  std::apply([&](const auto&... fields) { (visit_one(fields), ...); }, R::kRecord.fields);
}

// Whether a field's value is what it would be had nothing set it. A record never is.
template <typename T>
bool IsEmpty(const T& value) {
  if constexpr (std::is_arithmetic_v<T> || kIsA<T, std::optional>) {
    return !value;
  } else if constexpr (requires { value.is_null(); }) {
    return value.is_null();
  } else if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else {
    return false;
  }
}

namespace record_detail {

bool IsNumeric(std::string_view text);
void ReportBrokenRule(std::string& report, std::string_view path, std::string_view field,
                      std::string_view rule);

template <IsRecord R>
void CheckRules(const R& record, const std::string& path, std::string& report) {
  const auto check = [&]<typename F>(const F& field) {
    using T = typename F::Type;
    const T& value = record.*field.member;
    if (field.required && IsEmpty(value)) ReportBrokenRule(report, path, field.name, "required");
    if constexpr (std::same_as<T, std::string>) {
      if (field.numeric && !IsNumeric(value)) ReportBrokenRule(report, path, field.name, "numeric");
    } else if constexpr (IsRecord<T>) {
      CheckRules(value, path + "." + std::string(field.name), report);
    } else if constexpr (kIsA<T, std::optional>) {
      if constexpr (IsRecord<typename T::value_type>) {
        if (value) CheckRules(*value, path + "." + std::string(field.name), report);
      }
    }
  };
  std::apply([&](const auto&... fields) { (check(fields), ...); }, R::kRecord.fields);
}

}  // namespace record_detail

// Applies the rules of the record and of the records nested in it, but not of those in lists.
// The message has a line for each broken rule.
template <IsRecord R>
Status Validate(const R& record) {
  std::string report;
  record_detail::CheckRules(record, std::string(R::kRecord.name), report);
  if (!report.empty()) return Propagate(Error{std::move(report)});
  return {};
}

}  // namespace veltrane
