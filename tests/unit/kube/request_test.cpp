#include "kube/request.h"

#include "kube/refusal.h"
#include "results.h"

namespace veltrane::kube {
namespace {

TEST(Request, NoNameChangesThePath) {
  const std::pair<Request, std::string_view> cases[] = {
      {Request::List(kPods, "", {.label_selector = "a in (b),c=d&e"}),
       "/api/v1/pods?labelSelector=a+in+%28b%29%2Cc%3Dd%26e"},
      {Request::Get(kDeployments, "n", "a?b#c d\n").Subresource("scale"),
       "/apis/apps/v1/namespaces/n/deployments/a%3Fb%23c%20d%0A/scale"},
      {Request::Get(kClusterRoles, "", "system:node"),
       "/apis/rbac.authorization.k8s.io/v1/clusterroles/system:node"},
      {Request::Get(kPods, "n", "a/b"), R"(invalid resource name "a/b": [may not contain '/'])"},
      {Request::Get(kPods, "..", "a"), R"(invalid namespace "..": [may not be '..'])"},
      {Request::Delete(kPods, "n", ""), "resource name may not be empty"},
      {Request::List({"..", "v1", "a"}, ""), R"(invalid API group "..": [may not be '..'])"},
      {Request::List({"a", "v1", "%2e"}, ""), R"(invalid resource "%2e": [may not contain '%'])"},
  };
  for (const auto& [request, expected] : cases) {
    const auto built = request.Build();
    EXPECT_EQ(built ? built->target : built.error().message, expected);
  }
}

TEST(Request, NamesANamespaceOnlyWhereTheResourceLivesInOne) {
  // Known only by their plurals, as discovery or the fall-back to the core group gives them.
  constexpr Resource kWidgets{"example.com", "v1", "widgets"};
  constexpr Resource kUnknown{"", "v1", "storageclasses"};
  const struct {
    Request request;
    std::string_view path;
  } cases[] = {
      {Request::Get(kPods, "n", "a"), "/api/v1/namespaces/n/pods/a"},
      {Request::Get(kPods, "", "a"), "/api/v1/pods/a"},
      {Request::Get(kNodes, "n", "a"), "/api/v1/nodes/a"},
      {Request::Get(kNodes, "", "a"), "/api/v1/nodes/a"},
      {Request::List(kClusterRoleBindings, "n"),
       "/apis/rbac.authorization.k8s.io/v1/clusterrolebindings"},
      {Request::Get(kNodes, "..", "a"), "/api/v1/nodes/a"},
      {Request::Get(kWidgets, "n", "a"), "/apis/example.com/v1/namespaces/n/widgets/a"},
      {Request::Get(kWidgets, "", "a"), "/apis/example.com/v1/widgets/a"},
      {Request::List(kUnknown, "n"), "/api/v1/namespaces/n/storageclasses"},
      {Request::List(kUnknown, ""), "/api/v1/storageclasses"},
  };
  for (const auto& [request, path] : cases) EXPECT_EQ(Must(request.Build()).target, path);
}

TEST(Refusal, WithoutAStatusObjectIsAStockSentence) {
  const std::string request = Request::Get(kDeployments, "n", "web").Describe();
  EXPECT_EQ(Refusal({403, {}, "no entry\n"}, request).message,
            "no entry (get deployments.apps web)");
  EXPECT_EQ(Refusal({502, {}, "bad gateway"}, "").message,
            R"(an error on the server ("bad gateway") has prevented the request from succeeding)");
}

}  // namespace
}  // namespace veltrane::kube
