/*
 * Turns each workload form into the spec and status of its Kubernetes object. PodSpec describes
 * the single container, Template wraps it with a label, and the builders add what their kind needs
 * around that. Selector and Template take their label from the same form name, and they must stay
 * in step: the API server rejects a selector that does not match its own template.
 */
#include "services/forms/workloads.h"

#include "services/forms/object.h"

namespace veltrane::forms {
namespace {

// The volumes are used twice: the container's mounts and the pod's volumes refer to each other by
// name. An empty restart policy is left out, and Kubernetes then takes "Always".
json::object PodSpec(const Workload& form, std::string_view restart_policy = "") {
  const auto container = Object({{"name", form.name},
                                 {"image", form.image},
                                 IfSet("ports", ConvertToModel(form.ports)),
                                 IfSet("env", ConvertToModel(form.env)),
                                 {"resources", Object()},
                                 IfSet("volumeMounts", ConvertToModelVolumeMount(form.volumes))});
  return Object({IfSet("volumes", ConvertToModel(form.volumes)),
                 {"containers", ListOf(container)},
                 IfSet("restartPolicy", restart_policy)});
}

Member Template(const Workload& form, std::string_view restart_policy = "") {
  // The pods' metadata gets no name, since their controller makes one up for each.
  return {"template", Object({{"metadata", NewMetadata("", AppLabel(form.name))},
                              {"spec", PodSpec(form, restart_policy)}})};
}

Member Selector(const Workload& form) {
  return {"selector", Object({{"matchLabels", AppLabel(form.name)}})};
}

// Kubernetes refuses "Always" for a job, so the policy must be stated. A selector is not needed,
// as the API server generates one.
json::object JobSpec(const Workload& form) { return Object({Template(form, "Never")}); }

}  // namespace

json::object Build(const Deployment& form) {
  return SpecAndStatus({{"replicas", 1}, Selector(form), Template(form), {"strategy", Object()}});
}

json::object Build(const StatefulSet& form) {
  // The first list is the spec and the second the status, so the one replica here is wanted and
  // the zero below is observed.
  return SpecAndStatus({{"replicas", 1},
                        Selector(form),
                        Template(form),
                        {"serviceName", ""},
                        {"updateStrategy", Object()}},
                       {{"replicas", 0}});
}

// No replica count: a daemon set runs one pod on each node that fits.
json::object Build(const DaemonSet& form) {
  return SpecAndStatus({Selector(form), Template(form), {"updateStrategy", Object()}},
                       {{"currentNumberScheduled", 0},
                        {"numberMisscheduled", 0},
                        {"desiredNumberScheduled", 0},
                        {"numberReady", 0}});
}

json::object Build(const Pod& form) {
  return Object({{"spec", PodSpec(form)}, {"status", Object()}});
}

json::object Build(const Job& form) {
  return Object({{"spec", JobSpec(form)}, {"status", Object()}});
}

json::object Build(const CronJob& form) {
  const auto job = Object({{"metadata", NewMetadata("", Object())}, {"spec", JobSpec(form)}});
  return SpecAndStatus({{"schedule", form.schedule}, {"jobTemplate", job}});
}

json::object Build(const ReplicaSet& form) {
  return SpecAndStatus({{"replicas", 1}, Selector(form), Template(form)}, {{"replicas", 0}});
}

json::object Build(const ReplicationController& form) {
  // This older kind takes a plain map of labels as its selector, without "matchLabels".
  return SpecAndStatus({{"replicas", 1}, {"selector", AppLabel(form.name)}, Template(form)},
                       {{"replicas", 0}});
}

}  // namespace veltrane::forms
