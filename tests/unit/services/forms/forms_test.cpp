#include "services/forms/forms.h"

#include "http/binding.h"
#include "results.h"
#include "services/forms/container.h"

namespace veltrane::forms {
namespace {

// The members that a form's body builds, or the builder's error.
template <typename T>
std::string Built(std::string_view body) {
  const auto members = Result<json::object>(Build(Must(http::BindJson<T>(body))));
  return members ? WriteJson(*members) : "error: " + members.error().message;
}

TEST(Forms, BuildersWriteQuantitiesAndDataCanonicallyOrFail) {
  const struct {
    std::string (*build)(std::string_view);
    std::string_view body;
    std::string_view built;
  } cases[] = {
      {Built<ResourceQuota>,
       R"({"name":"q","hard":[{"key":"requests.cpu","value":"0.5"},{"key":"pods","value":"1"},
           {"key":"pods","value":"10"}]})",
       R"({"spec":{"hard":{"pods":"10","requests.cpu":"500m"}},"status":{}})"},
      {Built<ResourceQuota>, R"({"name":"q","hard":[{"key":"pods","value":"1K"}]})",
       "error: unable to parse quantity's suffix"},
      {Built<ResourceQuota>, R"({"name":"q","hard":[{"key":"pods"}]})",
       "error: quantities must match the regular expression "
       "'^([+-]?[0-9.]+)([eEinumkKMGTP]*[-+]?[0-9]*)$'"},
      {Built<LimitRange>, R"({"name":"l","specPodMemoryMax":"1024Mi","specPodCpuDefault":"x"})",
       R"({"spec":{"limits":[{"type":"Pod","max":{"memory":"1Gi"}},{"type":"Container"}]}})"},
      {Built<PersistentVolumeClaim>, R"({"name":"c","capacityStorage":"1.5Gi"})",
       R"({"spec":{"accessModes":["ReadWriteOnce"],"resources":{"requests":{"storage":"1536Mi"}}},)"
       R"("status":{}})"},
      {Built<Secret>, R"({"name":"s","data":[{"key":"b","value":"YQ=="},{"key":"a"},
           {"key":"b","value":"AP\r\n8="}]})",
       R"({"data":{"a":"","b":"AP8="}})"},
      {Built<Secret>,
       R"({"name":"s","data":[{"key":"a","value":"c2VjcmV0"},{"key":"b","value":"s3cret!"}]})",
       "error: illegal base64 data at input byte 6"},
  };
  for (const auto& [build, body, built] : cases) EXPECT_EQ(build(body), built) << body;
}

TEST(Forms, ContainersTakeOnlyTheTypesThatTheyKnow) {
  const ContainerEnvs env = Must(http::BindJson<Pod>(R"({"name":"p","image":"i","env":[
      {"type":"Text","name":"a","value":"1"},
      {"type":"text","name":"b","value":"2"},
      {"type":"ConfigMap","name":"c","value":"3","valueFrom":{"configMapKeyRef":{"name":"m","key":"k"}}},
      {"type":"Secret","name":"d","valueFrom":{"secretKeyRef":{"key":"k"}}}]})"))
                                .env;
  EXPECT_EQ(WriteJson(ConvertToModel(env)),
            R"([{"name":"a","value":"1"},{"name":"b"},)"
            R"({"name":"c","valueFrom":{"configMapKeyRef":{"name":"m","key":"k"}}},)"
            R"({"name":"d","valueFrom":{"secretKeyRef":{"key":"k"}}}])");

  const ContainerVolumes volumes = Must(http::BindJson<Pod>(R"({"name":"p","image":"i","volumes":[
      {"type":"Pvc","name":"a","claimName":"c","mountPath":"/a","readOnly":true},
      {"type":"Secret","name":"b","secretName":"s","mountPath":"/b","readOnly":true},
      {"type":"ConfigMap","name":"c","configMapName":"m","mountPath":"/c"},
      {"type":"pvc","name":"d","mountPath":"/d"}]})"))
                                       .volumes;
  EXPECT_EQ(WriteJson(ConvertToModel(volumes)),
            R"([{"name":"a","persistentVolumeClaim":{"claimName":"c"}},)"
            R"({"name":"b","secret":{"secretName":"s"}},{"name":"c","configMap":{"name":"m"}}])");
  EXPECT_EQ(WriteJson(ConvertToModelVolumeMount(volumes)),
            R"([{"name":"a","readOnly":true,"mountPath":"/a"},{"name":"b","mountPath":"/b"},)"
            R"({"name":"c","mountPath":"/c"}])");
}

}  // namespace
}  // namespace veltrane::forms
