#include "services/helm/runner.h"

#include "results.h"
#include "services/helm/charts.h"
#include "services/helm/records.h"

namespace veltrane::helm {
namespace {

using ::testing::ElementsAre;

TEST(PrepareArgs, EndsWithTheNamespaceTheContextAndTheCaller) {
  const struct {
    Scope scope;
    Arguments expected;
  } cases[] = {
      {{.context = "prod", .ns = "ci"}, {"ls", "--namespace", "ci", "--kube-context", "prod"}},
      {{.context = "prod"}, {"ls", "--all-namespaces", "--kube-context", "prod"}},
      {{.context = "prod", .ns = "ci", .in_cluster = true}, {"ls", "--namespace", "ci"}},
      {{.context = "prod", .caller = {"ann", "a,,b"}, .in_cluster = true},
       {"ls", "--all-namespaces", "--kube-as-user", "ann", "--kube-as-group", "a",
        "--kube-as-group", "b"}},
      {{.context = "prod", .caller = {"", "a"}},
       {"ls", "--all-namespaces", "--kube-context", "prod"}},
  };
  for (const auto& [scope, expected] : cases) EXPECT_EQ(PrepareArgs(scope, {"ls"}), expected);
}

TEST(ShownArguments, MaskPasswords) {
  EXPECT_EQ(ShownArguments({"repo", "add", "n", "https://u:p@h:1/x@y", "--username", "u",
                            "--password", "secret", "--password"}),
            "[repo add n https://u:REDACTED@h:1/x@y --username u --password REDACTED --password]");
  EXPECT_EQ(ShownArguments({"https://u@h/", "http://h/a:b@c", "--password", "--password", "x"}),
            "[https://u@h/ http://h/a:b@c --password REDACTED REDACTED]");
  // Addresses that only the caller's own passwords mask.
  const Secrets secrets{"https://deploy:Zm9v/YmFy+cXV4=@h:1/", "u:S27noscheme@h:1/"};
  EXPECT_EQ(ShownArguments(
                {"repo", "add", "tok", "https://deploy:Zm9v/YmFy+cXV4=@h:1/", "u:S27noscheme@h:1/"},
                secrets),
            "[repo add tok https://deploy:REDACTED@h:1/ u:REDACTED@h:1/]");
  EXPECT_EQ(ShownArguments({}), "[]");
}

TEST(Positional, RefusesWhatTheToolWouldTakeForAnOption) {
  EXPECT_TRUE(Positional("release name", "web"));
  EXPECT_TRUE(Positional("keyword", ""));
  EXPECT_EQ(ErrorOf(Positional("release name", "--all")),
            R"(release name "--all" must not begin with "-")");
  const auto* chart = "-http://u:pa/ss@h/c.tgz";
  EXPECT_EQ(ErrorOf(Positional("chart", chart, Secrets{chart})),
            R"(chart "-http://u:REDACTED@h/c.tgz" must not begin with "-")");
}

TEST(IsChartOf, TakesOnlyAVersionAfterTheName) {
  for (const auto* chart : {"nginx-1", "nginx-1.10", "nginx-v1.2.0-rc.1", "nginx-10.0.a"}) {
    EXPECT_TRUE(IsChartOf(chart, "nginx")) << chart;
  }
  for (const auto* chart : {"nginx-ingress-4.0.1", "nginx-", "nginx", "nginx-v", "nginx-1.",
                            "nginx-1.x", "nginx-1a", "nginx1.0", "xnginx-1.0", "nginx-.1"}) {
    EXPECT_FALSE(IsChartOf(chart, "nginx")) << chart;
  }
  EXPECT_FALSE(IsChartOf("nginx-1.0", "r/nginx"));
}

TEST(Release, RevisionIntReadsADecimalOrGivesZero) {
  const std::pair<const char*, int64_t> cases[] = {{"7", 7},
                                                   {"+3", 3},
                                                   {"-1", -1},
                                                   {"", 0},
                                                   {"abc", 0},
                                                   {" 1", 0},
                                                   {"99999999999999999999", INT64_MAX},
                                                   {"-99999999999999999999", INT64_MIN},
                                                   {"+", 0}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(Release{.revision = text}.RevisionInt(), expected) << text;
  }
}

TEST(DecodeList, KeepsWhatFitsAndRefusesWhatIsNoList) {
  const auto releases =
      Must(DecodeList<Release>(R"([{"name": "a", "revision": 2, "chart": "c-1"}, 3])"));
  ASSERT_EQ(releases.size(), 2);
  EXPECT_EQ(releases[0].name, "a");
  EXPECT_EQ(releases[0].revision, "");
  EXPECT_EQ(releases[0].chart, "c-1");
  for (const auto* output : {"", "null", "{}", "[", "Error"}) {
    EXPECT_FALSE(DecodeList<Release>(output)) << output;
  }
  EXPECT_THAT(Must(DecodeList<Repository>("[]")), ElementsAre());
}

}  // namespace
}  // namespace veltrane::helm
