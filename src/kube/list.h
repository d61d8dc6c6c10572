// Lists of objects.
#pragma once

#include <functional>
#include <vector>

#include "base/spliced_text.h"
#include "kube/client.h"

namespace veltrane::kube {

// The items of a list, parsed, in the server's order. Fails unless each is an object.
Result<std::vector<json::object>> FetchItems(const Context& context, const Client& client,
                                             const Request& request);

// The items of a list as one array, checked but not parsed. Fails unless each is an object.
Result<RawJson> RelayItems(const Context& context, const Client& client, const Request& request);

// How many items a list has. None of them is built.
Result<size_t> CountItems(const Context& context, const Client& client, const Request& request);

// A list in two JSON texts, put together without parsing an item.
struct SplitList {
  // An object of the list's own members: all but "items".
  RawJson fields;
  // An array, mostly in pieces of the answer. The API server leaves "apiVersion" and "kind" out of
  // the items of its built-in lists; here every item has them.
  SplicedText items;

  // The list as one object again.
  SplicedText Whole() &&;
};

// Receives a list and splits it. The answer is checked while it arrives, and its items are sent
// on as they came, with the two members put in where they are missing.
Result<SplitList> ReceiveList(const Context& context, const Client& client, const Request& request);

// Splits the body of a list answer, as ReceiveList does.
Result<SplitList> SplitListAnswer(std::string body);

// Like FetchItems, for long lists of which little is kept: each item is parsed, shown to `visit`
// and dropped before the next. The first failure of `visit` is the result.
Status ForEachItem(const Context& context, const Client& client, const Request& request,
                   const std::function<Status(const json::value& item)>& visit);

}  // namespace veltrane::kube
