/*
 * Splits the JSON of a list answer into its items, puts it together again and compares the text.
 * Items without a type receive the list's own; other members keep their spelling, and the items
 * always end up last. An answer that is no list of objects has to give an error, and a Status from
 * the server gives the server's message.
 */
#include "kube/list.h"

#include "results.h"

namespace veltrane::kube {
namespace {

// The list put together again, or the failure's message.
std::string Split(std::string_view body) {
  auto split = SplitListAnswer(std::string(body));
  return split ? std::move(*split).Whole().Joined() : split.error().message;
}

TEST(SplitListAnswer, PutsTheItemsTypeIntoThoseWithout) {
  // The type comes from the list: "PodList" without "List" gives "Pod". An item with either a kind
  // or an apiVersion of its own stays as it is, and a plain "List" leaves no kind to put in, so
  // its items stay too. Brackets inside strings do not count as structure. The empty object gets
  // no comma after the new members. Items that are null or absent become an empty array.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"kind":"PodList","apiVersion":"v1","metadata":{"resourceVersion":"5"},)"
       R"("items":[{"metadata":{"name":"a"}},{"kind":"Pod","metadata":{}},{"apiVersion":"x/v1"},{}]})",
       R"({"kind":"PodList","apiVersion":"v1","metadata":{"resourceVersion":"5"},)"
       R"("items":[{"apiVersion":"v1","kind":"Pod","metadata":{"name":"a"}},)"
       R"({"kind":"Pod","metadata":{}},{"apiVersion":"x/v1"},{"apiVersion":"v1","kind":"Pod"}]})"},
      // White space between the items goes, and stays within them.
      {" {\"kind\" : \"DeploymentList\" ,\"apiVersion\":\"apps/v1\",\n\"items\" : [ {\"a\" : 1} ,"
       "\n{ } ] }\n",
       R"({"kind":"DeploymentList","apiVersion":"apps/v1","items":[)"
       R"({"apiVersion":"apps/v1","kind":"Deployment","a" : 1},{"apiVersion":"apps/v1","kind":"Deployment" }]})"},
      // The list's own members stay as they were written; the type is read from them.
      {R"({"kind":"Pod\u004cist","apiVersion":"v1","items":[{"a":"{[\"]}:,"}]})",
       R"({"kind":"Pod\u004cist","apiVersion":"v1","items":[{"apiVersion":"v1","kind":"Pod","a":"{[\"]}:,"}]})"},
      {R"({"kind":"List","items":[{"a":1}]})", R"({"kind":"List","items":[{"a":1}]})"},
      {R"({"items":[{"a":1}],"kind":"PodList"})",
       R"({"kind":"PodList","items":[{"apiVersion":"","kind":"Pod","a":1}]})"},
      // No items.
      {R"({"kind":"PodList","items":[]})", R"({"kind":"PodList","items":[]})"},
      {R"({"kind":"PodList","items":[ ]})", R"({"kind":"PodList","items":[]})"},
      {R"({"kind":"PodList","items":null})", R"({"kind":"PodList","items":[]})"},
      {R"({"kind":"PodList"})", R"({"kind":"PodList","items":[]})"},
      {"{}", R"({"items":[]})"},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(Split(body), expected) << body;
}

TEST(SplitListAnswer, RefusesWhatIsNotAListOfObjects) {
  constexpr std::string_view kNotAList = "cannot decode the server's answer: not a list of objects";
  constexpr std::string_view kInvalid = "cannot decode the server's answer: invalid JSON";
  // Faults among the items, even bad syntax inside one, are reported as not a list of objects.
  // Invalid JSON is the error for faults around them: text after the end, a missing last brace, or
  // an array at the top.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"kind":"PodList","items":[{},1]})", kNotAList},
      {R"({"kind":"PodList","items":[{},[]]})", kNotAList},
      {R"({"kind":"PodList","items":{"a":{}}})", kNotAList},
      {R"({"kind":"PodList","items":"[]"})", kNotAList},
      {R"({"kind":"PodList","items":[{"a" 1}]})", kNotAList},
      {R"({"kind":"PodList","items":[{"a":1},,{}]})", kNotAList},
      {R"({"kind":"PodList","items":[{"a":1}]})"
       "x",
       kInvalid},
      {R"({"kind":"PodList","items":[{"a":1}])", kInvalid},
      {"[]", kInvalid},
      {R"({"kind":"Status","status":"Failure","message":"gone","code":410})", "gone"},
  };
  for (const auto& [body, expected] : cases) {
    // Only the beginning is compared, so a message may go on with details.
    EXPECT_THAT(Split(body), testing::StartsWith(std::string(expected))) << body;
  }
}

}  // namespace
}  // namespace veltrane::kube
