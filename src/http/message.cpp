/*
 * Searches the header fields one by one in a vector, so repeated names survive Add, Get sees the
 * earliest, and Set leaves a single field in place of them.
 */
#include "http/message.h"

#include "base/text.h"

namespace veltrane::http {

std::string_view HeaderList::Get(std::string_view name) const {
  for (const auto& header : headers_) {
    if (EqualsIgnoreCase(header.name, name)) return header.value;
  }
  return "";
}

void HeaderList::Add(std::string_view name, std::string_view value) {
  headers_.push_back({std::string(name), std::string(value)});
}

void HeaderList::Set(std::string_view name, std::string_view value) {
  // `value` may point into a header that is about to go.
  Header header{std::string(name), std::string(value)};
  // The copy's name is passed, since `name` may point into the list as well. The new field goes to
  // the end: setting A in A, B gives B, A.
  Remove(header.name);
  headers_.push_back(std::move(header));
}

void HeaderList::Remove(std::string_view name) {
  std::erase_if(headers_,
                [&](const Header& header) { return EqualsIgnoreCase(header.name, name); });
}

Response TextResponse(int status, std::string text) {
  return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(text)};
}

}  // namespace veltrane::http
