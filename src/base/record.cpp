#include "base/record.h"

#include "base/text.h"

namespace veltrane::record_detail {

bool IsNumeric(std::string_view text) {
  if (text.starts_with('+') || text.starts_with('-')) text.remove_prefix(1);
  const size_t point = text.find('.');
  return IsDigits(text.substr(0, point)) &&
         (point == std::string_view::npos || IsDigits(text.substr(point + 1)));
}

void ReportBrokenRule(std::string& report, std::string_view path, std::string_view field,
                      std::string_view rule) {
  if (!report.empty()) report += '\n';
  report += fmt::format("Key: '{0}.{1}' Error:Field validation for '{1}' failed on the '{2}' tag",
                        path, field, rule);
}

}  // namespace veltrane::record_detail
