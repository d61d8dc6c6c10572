// The public catalogue of operators, an outside service. Its answers are passed on as data.
#pragma once

#include "base/context.h"
#include "base/json.h"
#include "services/settings/settings.h"

namespace veltrane::operators {

// Both fail when no catalogue is configured, on an error status, on an answer of more than 16 MiB,
// and on one that is not JSON.
Result<json::value> ListOperatorsManagement(const Context& context,
                                            const settings::Settings& settings);
Result<json::value> GetOperatorManagement(const Context& context,
                                          const settings::Settings& settings,
                                          std::string_view name);

}  // namespace veltrane::operators
