// Fills records (base/record.h) from a request's query or body, and applies their rules.
#pragma once

#include "base/record_json.h"
#include "http/url.h"

namespace veltrane::http {

// Set `field` from a query value that is not empty. A value that does not fit fails with a
// message that names the key and the kind it wants, not the value.
Status ReadQueryValue(std::string_view key, std::string_view text, std::string& field);
Status ReadQueryValue(std::string_view key, std::string_view text, bool& field);
Status ReadQueryValue(std::string_view key, std::string_view text, int64_t& field);

// Keys match exactly, and only the first value of a key counts. An empty value is like none,
// except to an optional, which its key sets whatever the value; a required optional whose key is
// absent is refused with a message that names the key.
template <IsRecord T>
Result<T> BindQuery(const Query& query) {
  T record{};
  Status status;
  ForEachField(record, [&]<typename M>(const auto& field, M& value) {
    if (!status) return;
    const std::optional<std::string_view> text = query.Find(field.key);
    if constexpr (kIsA<M, std::optional>) {
      if (text) {
        status = ReadQueryValue(field.key, *text, value.emplace());
      } else if (field.required) {
        status = Fail(R"(the query parameter "{}" is required)", field.key);
      }
    } else if (field.flag) {
      if constexpr (std::same_as<M, bool>) value = text == "true";
    } else if (text && !text->empty()) {
      status = ReadQueryValue(field.key, *text, value);
    }
  });
  TRY(std::move(status));
  TRY(Validate(record));
  return record;
}

// Reads the first JSON value of `body` by the rules of DecodeInto, parsing and filling the record
// under `budget`: one that is exceeded fails the binding.
template <IsRecord T>
Result<T> BindJson(std::string_view body, JsonBudget& budget) {
  const auto source = TRY(ParseFirstJson(body, budget));
  T record{};
  TRY(DecodeInto(source, record, &budget));
  TRY(Validate(record));
  return record;
}

// Under the budget of a body of its length.
template <IsRecord T>
Result<T> BindJson(std::string_view body) {
  JsonBudget budget(BodyBudget(body.size()));
  return BindJson<T>(body, budget);
}

}  // namespace veltrane::http
