// Records (record.h) to JSON and back.
//
// A type whose JSON form is not that of its fields brings its own:
//   json::value ToJson() const;
//   Status FromJson(const json::value&);
#pragma once

#include "base/json.h"
#include "base/raw_json.h"
#include "base/record.h"

namespace veltrane {

// The JSON form of a record, or of anything that can be a record's field.
template <typename T>
json::value ToJson(const T& value) {
  if constexpr (requires { value.ToJson(); }) {
    return value.ToJson();
  } else if constexpr (IsRecord<T>) {
    json::object object;
    ForEachField(value, [&](const auto& field, const auto& member) {
      if (!field.omit_empty || !IsEmpty(member)) object.emplace(field.key, ToJson(member));
    });
    return object;
  } else if constexpr (kIsA<T, std::optional>) {
    return value ? ToJson(*value) : json::value();
  } else if constexpr (kIsA<T, std::vector>) {
    json::array array;
    array.reserve(value.size());
    for (const auto& item : value) array.push_back(ToJson(item));
    return array;
  } else if constexpr (kIsA<T, std::map>) {
    json::object object;
    for (const auto& [key, item] : value) object.emplace(key, ToJson(item));
    return object;
  } else {
    return json::value(value);
  }
}

template <typename T>
RawJson ToRawJson(const T& value) {
  if constexpr (std::same_as<T, json::value> || std::same_as<T, json::object>) {
    return {WriteJson(value)};
  } else {
    return {WriteJson(ToJson(value))};
  }
}

namespace record_detail {

// Fills values from JSON. It goes on after a mismatch and remembers the first.
class Decoder {
 public:
  // `budget`, if any, is charged for the items of the lists and maps that are filled, which may
  // take more room than the values that they come from, and filling stops where it is exceeded.
  // What is copied of the tree, texts and JSON values, takes no more room than the tree itself,
  // since each part of it is read once.
  explicit Decoder(JsonBudget* budget = nullptr) : budget_(budget) {}

  template <typename T>
  void Read(const json::value& source, std::string_view key, T& target) {
    if constexpr (requires { target.FromJson(source); }) {
      if (auto read = target.FromJson(source); !read && status_) status_ = std::move(read);
    } else if constexpr (std::same_as<T, json::value>) {
      target = source;
    } else if constexpr (kIsA<T, std::optional>) {
      if (source.is_null()) return target.reset();
      Read(source, key, target ? *target : target.emplace());
    } else if (!source.is_null()) {
      ReadPresent(source, key, target);
    }
  }

  const Status& status() const { return status_; }

 private:
  void ReadPresent(const json::value& source, std::string_view key, std::string& target);
  void ReadPresent(const json::value& source, std::string_view key, bool& target);
  void ReadPresent(const json::value& source, std::string_view key, int32_t& target);
  void ReadPresent(const json::value& source, std::string_view key, int64_t& target);
  void ReadPresent(const json::value& source, std::string_view key, uint64_t& target);
  void ReadPresent(const json::value& source, std::string_view key, json::object& target);
  void ReadPresent(const json::value& source, std::string_view key, json::array& target);

  template <typename T>
  void ReadPresent(const json::value& source, std::string_view key, std::vector<T>& target) {
    if (!Expect(source.is_array(), source, key, "a list")) return;
    const json::array& items = source.get_array();
    if (!Afford(items.size() * sizeof(T))) return;
    target.clear();
    target.reserve(items.size());
    for (const auto& item : items) {
      if (Expect(!item.is_null(), item, key, "a list item")) Read(item, key, target.emplace_back());
    }
  }

  template <typename T>
  void ReadPresent(const json::value& source, std::string_view key,
                   std::map<std::string, T>& target) {
    if (!Expect(source.is_object(), source, key, "an object")) return;
    // A node of the tree holds three links and a colour beside its member.
    constexpr size_t kNode = sizeof(typename std::map<std::string, T>::value_type) + 32;
    if (!Afford(source.get_object().size() * kNode)) return;
    for (const auto& member : source.get_object()) Read(member.value(), key, target[member.key()]);
  }

  template <IsRecord R>
  void ReadPresent(const json::value& source, std::string_view key, R& target) {
    if (!Expect(source.is_object(), source, key, "an object")) return;
    ForEachField(target, [&](const auto& field, auto& member) {
      if (const auto* found = Find(source.get_object(), field.key)) Read(*found, field.key, member);
    });
  }

  // The member of exactly that key, or else the last one that differs from it only in case.
  static const json::value* Find(const json::object& object, std::string_view key);

  // Returns `fits`, and notes the mismatch when it is false.
  bool Expect(bool fits, const json::value& source, std::string_view key, std::string_view wanted);

  // Charges the budget with `bytes`; false, and the failure noted, when they do not fit.
  bool Afford(size_t bytes) {
    if (budget_ == nullptr || budget_->Charge(bytes)) return true;
    if (status_) status_ = Fail("JSON text too large to bind");
    return false;
  }

  JsonBudget* budget_;
  Status status_;
};

}  // namespace record_detail

// Reads `source` over `target`. Keys match in any case, unknown keys are ignored, and null leaves
// a field as it was (an optional becomes absent). A value of the wrong type, a number that does not
// fit and a null in a list fail; everything else is taken all the same. No rule is applied. With
// a budget, the lists and maps that are filled are charged to it (see Decoder).
template <typename T>
Status DecodeInto(const json::value& source, T& target, JsonBudget* budget = nullptr) {
  record_detail::Decoder decoder(budget);
  decoder.Read(source, "", target);
  return decoder.status();
}

// A new T from JSON text, by the rules of DecodeInto.
template <typename T>
Result<T> Decode(std::string_view text) {
  const auto source = TRY(ParseJson(text));
  T target{};
  TRY(DecodeInto(source, target));
  return target;
}

}  // namespace veltrane
