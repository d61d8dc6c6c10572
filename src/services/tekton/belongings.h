// What belongs to a Tekton object, found by the labels that Tekton's controller puts on runs and
// their pods: the task runs of a task or cluster task, the pipeline runs of a pipeline, and the
// pods of a task run or pipeline run. The owner is not read first, so one that does not exist has
// nothing; a cluster without Tekton fails for the kinds whose runs it cannot list.
#pragma once

#include "services/cluster/related.h"

namespace veltrane::tekton {

// Task runs labelled "tekton.dev/task=<name>" in the subject's namespace.
Result<cluster::Related> RunsOfTask(const Context& context, const cluster::Subject& subject);

// Task runs labelled "tekton.dev/clusterTask=<name>" in every namespace.
Result<cluster::Related> RunsOfClusterTask(const Context& context, const cluster::Subject& subject);

// Pipeline runs labelled "tekton.dev/pipeline=<name>" in the subject's namespace.
Result<cluster::Related> RunsOfPipeline(const Context& context, const cluster::Subject& subject);

// Pods labelled "tekton.dev/taskRun=<name>", each row with its whole pod.
Result<cluster::Related> PodsOfTaskRun(const Context& context, const cluster::Subject& subject);

// Pods labelled "tekton.dev/pipelineRun=<name>", each row with its whole pod.
Result<cluster::Related> PodsOfPipelineRun(const Context& context, const cluster::Subject& subject);

}  // namespace veltrane::tekton
