// What an API server says when it says no.
#pragma once

#include "base/json.h"
#include "http/message.h"

namespace veltrane::kube {

// The error of an answer with a failing status: the message of its Status object, or else a stock
// sentence followed by `request`, as Request::Describe gives it.
Error Refusal(const http::Response& response, std::string_view request);

// The error that a Status object stands for.
Error StatusError(JsonView status);

inline bool IsForbidden(const Error& error) { return error.peer_status == 403; }
inline bool IsNotFound(const Error& error) { return error.peer_status == 404; }
inline bool IsAlreadyExists(const Error& error) { return error.peer_reason == "AlreadyExists"; }

}  // namespace veltrane::kube
