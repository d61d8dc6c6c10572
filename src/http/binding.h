// Fills records (base/record.h) from a request's query or body, and applies their rules.
#pragma once

#include "base/record_json.h"
#include "http/url.h"

namespace veltrane::http {

// Set `field` from a query value that is not empty.
Status ReadQueryValue(std::string_view text, std::string& field);
Status ReadQueryValue(std::string_view text, bool& field);
Status ReadQueryValue(std::string_view text, int64_t& field);

// Keys match exactly, and only the first value of a key counts. An empty value is like none.
template <IsRecord T>
Result<T> BindQuery(const Query& query) {
  T record{};
  Status status;
  ForEachField(record, [&](const auto& field, auto& value) {
    const std::string_view text = query.Get(field.key);
    if (status && !text.empty()) status = ReadQueryValue(text, value);
  });
  TRY(std::move(status));
  TRY(Validate(record));
  return record;
}

// Reads the first JSON value of `body` by the rules of DecodeInto.
template <IsRecord T>
Result<T> BindJson(std::string_view body) {
  const auto source = TRY(ParseFirstJson(body));
  T record{};
  TRY(DecodeInto(source, record));
  TRY(Validate(record));
  return record;
}

}  // namespace veltrane::http
