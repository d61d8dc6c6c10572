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
  EXPECT_EQ(ShownArguments({}), "[]");
}

TEST(MaskPasswords, MasksEveryAddressWithAPasswordAsTheCommandLineShowsIt) {
  const Arguments added = {"repo", "add", "--no-update", "r", "http://ann:pä ss\"w@h:1/c"};
  const struct {
    std::string_view text;
    Arguments arguments;
    std::string_view masked;
  } cases[] = {
      // As the tool words a repository it cannot reach, quoted and partly masked by itself.
      {"Error: looks like \"http://ann:Pa55-Secret@127.0.0.1:1/charts\" is not a valid chart "
       "repository or cannot be reached: Get \"http://ann:***@127.0.0.1:1/charts/index.yaml\": "
       "dial tcp 127.0.0.1:1: connect: connection refused\n",
       {},
       "Error: looks like \"http://ann:REDACTED@127.0.0.1:1/charts\" is not a valid chart "
       "repository or cannot be reached: Get "
       "\"http://ann:REDACTED@127.0.0.1:1/charts/index.yaml\": "
       "dial tcp 127.0.0.1:1: connect: connection refused\n"},
      // The repository list, where JSON escapes "&".
      {R"([{"name":"a","url":"http://ann:a\u0026b@h:1/c"},{"name":"b","url":"https://h/c"}])",
       {},
       R"([{"name":"a","url":"http://ann:REDACTED@h:1/c"},{"name":"b","url":"https://h/c"}])"},
      // Passwords that hold what a user part may: "@", ":", sub-delimiters, percent escapes.
      {"http://ann:p@ss@h/c oci://u:a:b@h:5000 x://u:a;b=c'(x)*+,!$~@h/ s3://u:p%40s%20s@h?q",
       {},
       "http://ann:REDACTED@h/c oci://u:REDACTED@h:5000 x://u:REDACTED@h/ s3://u:REDACTED@h?q"},
      // A password that no address may hold, when the tool repeats the address that was given.
      {"Error: invalid chart URL format: http://ann:pä ss\"w@h:1/c\n", added,
       "Error: invalid chart URL format: http://ann:REDACTED@h:1/c\n"},
      // Nothing to mask: no password, an empty one, or an "@" after the authority.
      {"http://ann@h:1/c http://ann:@h/ http://h:80/a:b@c mail ann@h:1 https://h",
       {},
       "http://ann@h:1/c http://ann:@h/ http://h:80/a:b@c mail ann@h:1 https://h"},
      {"", {"http://ann:p@h/"}, ""},
      {"ends in http://ann:p@h", {}, "ends in http://ann:REDACTED@h"},
      {"http://ann:p\\u00@h", {}, "http://ann:p\\u00@h"},
  };
  for (const auto& [text, arguments, masked] : cases) {
    EXPECT_EQ(MaskPasswords(std::string(text), arguments), masked) << text;
  }
}

TEST(Positional, RefusesWhatTheToolWouldTakeForAnOption) {
  EXPECT_TRUE(Positional("release name", "web"));
  EXPECT_TRUE(Positional("keyword", ""));
  EXPECT_EQ(ErrorOf(Positional("release name", "--all")),
            R"(release name "--all" must not begin with "-")");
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
