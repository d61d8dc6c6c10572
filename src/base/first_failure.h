// For steps that all run, whatever the earlier ones gave.
#pragma once

#include "base/result.h"

namespace veltrane {

// Remembers the first failure among the results that it is shown.
class FirstFailure {
 public:
  FirstFailure() = default;
  // An error for which `harmless` holds does not count.
  explicit FirstFailure(bool (*harmless)(const Error&)) : harmless_(harmless) {}

  template <typename T>
  void Note(const Result<T>& result) {
    if (result || !status_) return;
    if (harmless_ == nullptr || !harmless_(result.error())) status_ = Propagate(result.error());
  }

  // That failure, or success.
  const Status& status() const { return status_; }

 private:
  bool (*harmless_)(const Error&) = nullptr;
  Status status_;
};

}  // namespace veltrane
