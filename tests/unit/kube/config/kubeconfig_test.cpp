/*
 * Writes small configuration files into a fresh folder, loads them in a given order and compares
 * the chosen context, the server and the authorization as one string. The order of the files
 * decides which definition of a name counts, so the same two files give different connections when
 * they are swapped.
 */
#include "kube/config/kubeconfig.h"

#include <stdlib.h>

#include <fstream>

#include "results.h"

namespace veltrane::kube {
namespace {

// "two" defines again some names of "one", and adds its own.
constexpr std::string_view kOne = R"(
current-context: ""
contexts:
- {name: first, context: {cluster: shared, user: ann}}
clusters:
- {name: shared, cluster: {server: "https://one:6443"}}
users:
- {name: ann, user: {tokenFile: token}}
)";

constexpr std::string_view kTwo = R"(
current-context: second
contexts:
- {name: first, context: {cluster: other, user: bob}}
- {name: second, context: {cluster: shared, user: bob}}
- {name: plain, context: {cluster: lone, user: ann}}
clusters:
- {name: shared, cluster: {server: "https://two:6443"}}
- {name: other, cluster: {server: "https://other:6443"}}
- {name: lone, cluster: {server: "lone:8080"}}
users:
- {name: bob, user: {username: b, password: p}}
- {name: ann, user: {token: t2}}
)";

class Kubeconfig : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "kubeconfig-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why it gets the string's own buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern + "/";
    Write("one", kOne);
    Write("two", kTwo);
    // "one" names this file by a relative path, which is looked up beside the configuration. The
    // line end must not become part of the token.
    Write("token", "t1\n");
  }

  void Write(const std::string& name, std::string_view text) const {
    std::ofstream(folder_ + name) << text;
  }

  // "context server authorization" of the connection, or the error.
  std::string Loaded(std::initializer_list<std::string_view> names, std::string_view context) {
    std::vector<std::string> paths;
    // An empty name stays an empty path instead of turning into the folder itself.
    for (const auto name : names) paths.push_back(name.empty() ? "" : folder_ + std::string(name));
    const auto config = loader_.Load(paths, context, {});
    if (!config) return "error: " + config.error().message;
    return fmt::format("{} {} {}", config->context, config->endpoint.server.Text(),
                       config->authorization);
  }

  std::string folder_;
  KubeconfigLoader loader_;
};

TEST_F(Kubeconfig, MergesFilesByTheFirstDefinitionOfEachName) {
  // In the first case the empty current-context of "one" does not count, so "second" comes from
  // "two". Its cluster "shared" is still the one defined in "one", and bob's name and password
  // give Basic with the base64 of "b:p". For "plain" the server without a scheme becomes http, and
  // the authorization is empty although ann has a token.
  const struct {
    std::initializer_list<std::string_view> files;
    std::string_view context;
    std::string_view loaded;
  } cases[] = {
      {{"one", "two"}, "", "second https://one:6443 Basic Yjpw"},
      {{"one", "two"}, "first", "first https://one:6443 Bearer t1"},
      {{"two", "one"}, "first", "first https://other:6443 Basic Yjpw"},
      {{"", "absent", "one"}, "first", "first https://one:6443 Bearer t1"},
      {{"two"}, "plain", "plain http://lone:8080 "},
      {{"one"}, "", "error: invalid configuration: no configuration has been provided"},
      {{"one", "two"}, "third", R"(error: context "third" does not exist)"},
  };
  for (const auto& [files, context, loaded] : cases) {
    EXPECT_EQ(Loaded(files, context), loaded) << context;
  }
}

}  // namespace
}  // namespace veltrane::kube
