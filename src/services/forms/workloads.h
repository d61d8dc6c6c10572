// The forms of the kinds that run an image. Each makes pods of one container, which is named like
// the object, and keeps one replica where the kind counts them.
#pragma once

#include "kube/resource.h"
#include "services/forms/container.h"

namespace veltrane::forms {

// What these forms can say. Each record offers some of it, and the rest stays empty.
struct Workload {
  std::string image;
  std::string name;
  ContainerPorts ports;
  ContainerEnvs env;
  ContainerVolumes volumes;

  static constexpr auto kImage = Field(&Workload::image, "Image", "image").Required();
  static constexpr auto kName = Field(&Workload::name, "Name", "name").Required();
  static constexpr auto kPorts = Field(&Workload::ports, "Ports", "ports");
  static constexpr auto kEnv = Field(&Workload::env, "Env", "env");
  static constexpr auto kVolumes = Field(&Workload::volumes, "Volumes", "volumes");
};

struct Deployment : Workload {
  static constexpr auto kRecord = Record(kube::kDeployments.kind,
      kImage, kName, kPorts, kEnv, kVolumes);
};

struct StatefulSet : Workload {
  static constexpr auto kRecord =
      Record(kube::kStatefulSets.kind,
      kImage, kName, kPorts, kEnv, kVolumes);
};

struct DaemonSet : Workload {
  static constexpr auto kRecord = Record(kube::kDaemonSets.kind,
      kImage, kName, kPorts, kEnv, kVolumes);
};

struct Pod : Workload {
  static constexpr auto kRecord = Record(kube::kPods.kind, kImage, kName, kPorts, kEnv, kVolumes);
};

struct Job : Workload {
  static constexpr auto kRecord = Record(kube::kJobs.kind, kImage, kName, kEnv, kVolumes);
};

struct CronJob : Workload {
  std::string schedule;  // the API server's to judge

  static constexpr auto kSchedule = Field(&CronJob::schedule, "Schedule", "schedule").Required();
  static constexpr auto kRecord = Record(kube::kCronJobs.kind,
      kImage, kName, kSchedule, kEnv, kVolumes);
};

struct ReplicaSet : Workload {
  static constexpr auto kRecord = Record(kube::kReplicaSets.kind, kImage, kName);
};

struct ReplicationController : Workload {
  static constexpr auto kRecord = Record(kube::kReplicationControllers.kind, kImage, kName);
};

json::object Build(const Deployment& form);
json::object Build(const StatefulSet& form);
json::object Build(const DaemonSet& form);
json::object Build(const Pod& form);
json::object Build(const Job& form);
json::object Build(const CronJob& form);
json::object Build(const ReplicaSet& form);
json::object Build(const ReplicationController& form);

}  // namespace veltrane::forms
