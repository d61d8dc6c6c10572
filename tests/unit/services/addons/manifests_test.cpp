#include "services/addons/manifests.h"

#include "results.h"

namespace veltrane::addons {
namespace {

TEST(Manifests, AreFoundByTheirExactPath) {
  EXPECT_THAT(Must(Asset("argocd/argocd-basic.json")), testing::HasSubstr("example-argocd"));
  EXPECT_EQ(Must(Asset(R"(operators\olm\01.olm.json)")), Must(Asset("operators/olm/01.olm.json")));
  for (const std::string name : {"OPERATORS/olm/01.olm.json", "/operators/olm/01.olm.json",
                                 "operators/crds", R"(operators\none.json)"}) {
    EXPECT_EQ(ErrorOf(Asset(name)), "Asset " + name + " not found");
  }
}

}  // namespace
}  // namespace veltrane::addons
