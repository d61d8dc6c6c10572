// Which build is running.
#pragma once

#include <string>

#include "base/record.h"

namespace veltrane::api {

struct BuildInfo {
  std::string build_date;
  std::string git_branch;
  std::string git_commit;
  std::string git_state;
  std::string git_summary;

  static constexpr auto kRecord = Record("BuildInfo",
      Field(&BuildInfo::build_date, "BuildDate", "buildDate"),
      Field(&BuildInfo::git_branch, "GitBranch", "gitBranch"),
      Field(&BuildInfo::git_commit, "GitCommit", "gitCommit"),
      Field(&BuildInfo::git_state, "GitState", "gitState"),
      Field(&BuildInfo::git_summary, "GitSummary", "gitSummary"));
};

// Defined by cmake/BuildInfo.cmake. The texts are empty for a build outside a git checkout.
BuildInfo ThisBuild();

}  // namespace veltrane::api
