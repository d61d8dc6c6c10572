// Where the Operator Lifecycle Manager keeps things, once the add-on has installed it.
#pragma once

#include "kube/resource.h"

namespace veltrane::addons::olm {

// Its own namespace, which holds the catalog source.
inline constexpr std::string_view kNamespace = "olm";
inline constexpr std::string_view kCatalogSource = "operatorhubio-catalog";
// Shared by the operators that watch every namespace.
inline constexpr std::string_view kOperatorsNamespace = "operators";

inline constexpr std::string_view kGroup = "operators.coreos.com";

inline constexpr kube::Resource kCatalogSources{kGroup, "v1alpha1", "catalogsources"};
inline constexpr kube::Resource kClusterServiceVersions{kGroup, "v1alpha1",
                                                        "clusterserviceversions"};
inline constexpr kube::Resource kOperatorGroups{kGroup, "v1", "operatorgroups"};
inline constexpr kube::Resource kSubscriptions{kGroup, "v1alpha1", "subscriptions"};
inline constexpr kube::Resource kPackageManifests{"packages.operators.coreos.com", "v1",
                                                  "packagemanifests"};

// Its definitions, and those of operators, are addressed in this version.
inline constexpr kube::Resource kDefinitions{"apiextensions.k8s.io", "v1",
                                             "customresourcedefinitions"};

}  // namespace veltrane::addons::olm
