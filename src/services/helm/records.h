// The records of releases, charts and repositories, as the helm tool prints them and as they are
// answered.
#pragma once

#include <string>
#include <vector>

#include "base/raw_json.h"
#include "base/record.h"

namespace veltrane::helm {

// Where a single release that was asked for lives.
struct ObjectMeta {
  std::string name;
  std::string ns;

  static constexpr auto kRecord =
      Record("ObjectMeta",
      Field(&ObjectMeta::name, "Name", "name").OmitEmpty(),
      Field(&ObjectMeta::ns, "Namespace", "namespace").OmitEmpty());
};

// One release, as the release list prints it.
struct Release {
  std::string name;
  std::string ns;
  // A decimal number, as text.
  std::string revision;
  std::string updated;
  std::string status;
  // The chart's name and version, joined by "-".
  std::string chart;
  std::string app_version;
  // Set only when one release is read.
  ObjectMeta metadata;

  // The revision as a number: 0 when it is none, the nearest limit when it is too large.
  int64_t RevisionInt() const;
  RawJson Raw() const;

  static constexpr auto kRecord = Record("Release",
      Field(&Release::name, "Name", "name"),
      Field(&Release::ns, "Namespace", "namespace"),
      Field(&Release::revision, "Revision", "revision"),
      Field(&Release::updated, "Updated", "updated"),
      Field(&Release::status, "Status", "status"),
      Field(&Release::chart, "Chart", "chart"),
      Field(&Release::app_version, "AppVersion", "app_version"),
      Field(&Release::metadata, "ObjectMeta", "metadata"));
};

// One entry of a release's history.
struct ReleaseRevision {
  std::string app_version;
  std::string chart;
  std::string description;
  int64_t revision = 0;
  std::string status;
  std::string updated;

  static constexpr auto kRecord =
      Record("ReleaseRevision",
      Field(&ReleaseRevision::app_version, "AppVersion", "app_version"),
      Field(&ReleaseRevision::chart, "Chart", "chart"),
      Field(&ReleaseRevision::description, "Description", "description"),
      Field(&ReleaseRevision::revision, "Revision", "revision"),
      Field(&ReleaseRevision::status, "Status", "status"),
      Field(&ReleaseRevision::updated, "Updated", "updated"));
};

// The body of an install and of an upgrade. Its namespace is never used: the path's is.
struct ReleaseBody {
  std::string name;
  std::string ns;
  std::string chart;
  std::string version;
  // The release's values, as YAML.
  std::string values;

  static constexpr auto kRecord = Record("CreateRelease",
      Field(&ReleaseBody::name, "Name", "name").Required(),
      Field(&ReleaseBody::ns, "Namespace", "namespace"),
      Field(&ReleaseBody::chart, "Chart", "chart").Required(),
      Field(&ReleaseBody::version, "Version", "version").Required(),
      Field(&ReleaseBody::values, "Values", "values"));
};

// What the tool printed, for the answers that are text alone.
struct TextResponse {
  std::string text;

  static constexpr auto kRecord = Record("TextResponse", Field(&TextResponse::text, "Text", "text"));
};

struct Maintainer {
  std::string email;
  std::string name;

  static constexpr auto kRecord = Record("Maintainer",
      Field(&Maintainer::email, "Email", "email").OmitEmpty(),
      Field(&Maintainer::name, "Name", "name").OmitEmpty());
};

// One chart. Written with these keys; a chart file has its own (ChartFromFile).
struct Chart {
  std::string api_version;
  std::string app_version;
  std::string description;
  std::string home;
  std::string icon;
  std::vector<Maintainer> maintainers;
  std::string name;
  std::vector<std::string> sources;
  std::string version;

  RawJson Raw() const;

  static constexpr auto kRecord = Record("Chart",
      Field(&Chart::api_version, "APIVersion", "api_version").OmitEmpty(),
      Field(&Chart::app_version, "AppVersion", "app_version").Required(),
      Field(&Chart::description, "Description", "description").Required(),
      Field(&Chart::home, "Home", "home").OmitEmpty(),
      Field(&Chart::icon, "Icon", "icon").OmitEmpty(),
      Field(&Chart::maintainers, "Maintainers", "maintainers").OmitEmpty(),
      Field(&Chart::name, "Name", "name").Required(),
      Field(&Chart::sources, "Sources", "sources").OmitEmpty(),
      Field(&Chart::version, "Version", "version").Required());
};

struct ChartReadme {
  std::string text;

  static constexpr auto kRecord = Record("ChartReadme", Field(&ChartReadme::text, "Text", "text"));
};

struct ChartValues {
  std::string values;

  static constexpr auto kRecord =
      Record("ChartValues", Field(&ChartValues::values, "Values", "values").Required());
};

// A chart repository. The tool's list holds only the name and the address.
struct Repository {
  std::string name;
  std::string password;
  std::string url;
  std::string username;

  static constexpr auto kRecord = Record("Repository",
      Field(&Repository::name, "Name", "name").Required(),
      Field(&Repository::password, "Password", "password").OmitEmpty(),
      Field(&Repository::url, "URL", "url").Required(),
      Field(&Repository::username, "Username", "username").OmitEmpty());
};

}  // namespace veltrane::helm
