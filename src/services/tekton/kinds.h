// Tekton's resources, known by their plurals: discovery tells their scopes.
#pragma once

#include "kube/resource.h"

namespace veltrane::tekton {

inline constexpr kube::Resource kTasks{"tekton.dev", "v1beta1", "tasks"};
inline constexpr kube::Resource kClusterTasks{"tekton.dev", "v1beta1", "clustertasks"};
inline constexpr kube::Resource kPipelines{"tekton.dev", "v1beta1", "pipelines"};
inline constexpr kube::Resource kTaskRuns{"tekton.dev", "v1beta1", "taskruns"};
inline constexpr kube::Resource kPipelineRuns{"tekton.dev", "v1beta1", "pipelineruns"};
inline constexpr kube::Resource kPipelineResources{"tekton.dev", "v1alpha1", "pipelineresources"};

}  // namespace veltrane::tekton
